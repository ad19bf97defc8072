#pragma once
// A device object without a transport: its own copy is set by the test (as a read would),
// so binding, test, update and fetch can be driven directly.

#include <quibeldevices-common/IObject.h>

namespace pelkotest {

template <typename Data, typename T>
class MirrorObject : public quibel::devices::common::IObjectT<Data, T>, public quibel::devices::common::IObject {
    using Typed = quibel::devices::common::IObjectT<Data, T>;

public:
    MirrorObject(Data& data, std::uint32_t flags, int index1, int index2)
        : Typed(data, flags, index1, index2), IObject(flags, index1)
    {
    }

    bool test() override { return Typed::test(); }
    void update() override { Typed::update(); }
    bool fetch() override
    {
        if (!Typed::test())
            return false;
        changed();
        Typed::fetch();
        return true;
    }
};

} // namespace pelkotest
