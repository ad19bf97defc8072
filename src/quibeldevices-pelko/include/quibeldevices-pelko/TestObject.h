#pragma once
// Network device objects for parameters the amplifier has no AES70 object for: reads and
// sends succeed at once without traffic, so the value lives only in the driver.

#include <quibeldevices-pelko/BlobObject.h>

#include <mutex>

namespace quibel::devices::pelko {

template <typename T>
class QUIBEL_DEVICES_COMMON_VISIBLE TestObject : public vanto::OcaObject, public IAsyncDelegate {
public:
    // The object number is kept for objectId and never used for a request.
    TestObject(const std::uint16_t& session, std::uint32_t objectNumber)
        : OcaObject(session, objectNumber, 0, -1), m_buffer()
    {
    }
    ~TestObject() override { unsubscribeForDestruction(); }

    common::ObjectStatus ReadAsync() override { return common::OK; }
    common::ObjectStatus SendAsync() override { return common::OK; }
    common::ObjectStatus ReadSync() override { return common::OK; }
    common::ObjectStatus SendSync() override { return common::OK; }
    void CommandCallback(OcaUint32, void*) override { m_asyncResult = common::OK; }

    T fetchValue() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_buffer;
    }
    void updateValue(const T& value)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_buffer = value;
    }

private:
    T m_buffer;
};

template <typename Data, typename T>
class QUIBEL_DEVICES_COMMON_VISIBLE TestObjectT : public detail::OcaBinding<Data, T, TestObject<T>> {
public:
    TestObjectT(Data& data, const std::uint16_t& session, std::uint32_t objectNumber, std::uint32_t /*flags*/,
                int index1, int index2)
        : detail::OcaBinding<Data, T, TestObject<T>>(data, index1, index2, session, objectNumber)
    {
    }
};

} // namespace quibel::devices::pelko
