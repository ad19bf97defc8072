#pragma once
// One value that the amplifier driver exchanges with an amplifier, whatever the transport,
// and the template that binds such an object to one value inside a record of the driver's mirror.

#include <quibeldevices-common/LazySignal.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <type_traits>

// Header-only, but shared by several libraries: keep the type information visible to all of them.
#define QUIBEL_DEVICES_COMMON_VISIBLE __attribute__((visibility("default")))

namespace quibel::devices::common {

// Result of the read and send operations.
enum ObjectStatus : std::uint32_t {
    OK = 0,
    SUBSCRIBE_FAILED = 1,
    SEND_NOT_STARTED = 3,
    READ_NOT_STARTED = 4,
    SEND_FAILED = 5,
    READ_FAILED = 6,
    REQUEST_FAILED = 8,
    WRITE_PENDING = 9,
};

// Bits of IObject::flags: how the driver handles the object.
enum ObjectFlag : std::uint32_t {
    READ_CONFIGURATION = 1,
    WRITE_CONFIGURATION = 2,
    READ_ON_CONNECT = 4,
    DSP_QUEUE = 8,
    SETTING_QUEUE = 32,
    POLL = 64,
};

class QUIBEL_DEVICES_COMMON_VISIBLE IObject {
public:
    IObject(std::uint32_t flags, std::int32_t index) : index(index), flags(flags) {}
    virtual ~IObject() = default;
    IObject(const IObject&) = delete;
    IObject& operator=(const IObject&) = delete;

    virtual ObjectStatus ReadAsync() { return OK; }
    virtual ObjectStatus SendAsync() { return OK; }
    virtual ObjectStatus ReadSync() { return OK; }
    virtual ObjectStatus SendSync() { return OK; }
    virtual std::uint32_t objectId() const { return 0; }
    virtual std::uint32_t objectStatus() const { return 0; }
    // Whether the record and the object's own copy differ.
    virtual bool test() = 0;
    // Takes a newly read value into the record when it differs; true when it did.
    virtual bool fetch() = 0;
    // Takes the record's value into the object's own copy, ready for a send.
    virtual void update() = 0;
    virtual bool waitingForReadResult() const { return false; }
    virtual bool waitingForWriteResult() const { return false; }

    LazySignal<void()> changed;
    std::int32_t index;
    // Written by the driver's and the network worker's threads, hence atomic.
    std::atomic<bool> writePending{false};
    std::uint32_t flags;
};

namespace detail {
// Floats compare as numbers (NaN never equal, +0 == -0), texts by content, all else byte for byte.
template <typename T>
bool differs(const T& a, const T& b)
{
    if constexpr (std::is_floating_point_v<T>) {
        return !(a == b);
    } else if constexpr (std::is_same_v<T, std::string>) {
        return a != b;
    } else {
        static_assert(std::is_trivially_copyable_v<T>, "records are compared byte for byte");
        return std::memcmp(&a, &b, sizeof(T)) != 0;
    }
}
} // namespace detail

// Binds a device object to one T inside a Data record through a getter and a setter.
template <typename Data, typename T>
class IObjectT {
public:
    using Getter = std::function<const T(const Data&, std::int32_t, std::int32_t)>;
    using Setter = std::function<void(Data&, std::int32_t, std::int32_t, const T&)>;

    IObjectT(Data& data, std::uint32_t /*flags, kept by the IObject part*/, std::int32_t index1, std::int32_t index2)
        : value(), index1(index1), index2(index2), data(data)
    {
    }
    IObjectT(const IObjectT&) = default;
    IObjectT& operator=(const IObjectT&) = delete;
    virtual ~IObjectT() = default;

    virtual void updateValue(const T& v)
    {
        if (&v != &value)
            value = v;
    }
    virtual T fetchValue() { return value; }

    // Throw std::bad_function_call while unbound.
    bool test() { return detail::differs(getter(data, index1, index2), fetchValue()); }
    void update() { updateValue(getter(data, index1, index2)); }
    bool fetch()
    {
        if (!test())
            return false;
        setter(data, index1, index2, fetchValue());
        return true;
    }

    Getter getter;
    Setter setter;
    T value;
    std::int32_t index1;
    std::int32_t index2;
    Data& data;
};

} // namespace quibel::devices::common
