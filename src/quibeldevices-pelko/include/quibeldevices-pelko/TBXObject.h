#pragma once
// Device objects of the serial link: one TBX parameter (address, object id, sub index) read
// and written synchronously, and the template that binds it to one value of the driver's mirror.

#include <quibeldevices-pelko/PelkoData.h>
#include <quibeldevices-pelko/quibeldevices-pelko_export.h>

#include <quibeldevices-common/IObject.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

class QSerialPort;

namespace quibel::devices::tbx {

class QUIBELDEVICES_PELKO_EXPORT TBXObject : public common::IObject {
public:
    TBXObject(std::uint16_t address, std::uint32_t objectId, std::uint32_t subIndex, std::uint32_t flags,
              int index);
    ~TBXObject() override;

    using common::IObject::ReadSync;
    using common::IObject::SendSync;
    // Request and answer, 5000 ms each; 8 on any failure (also without a port). The buffer
    // changes only when an answer is accepted; a write's acknowledgement copies nothing.
    common::ObjectStatus ReadSync(char* buffer, int size);
    common::ObjectStatus SendSync(char* buffer, int size);

    void setSerialPort(std::shared_ptr<QSerialPort> port);

    std::uint16_t address() const { return m_address; }
    // The parameter's id on the link; objectId() of a serial object stays 0.
    std::uint32_t tbxObjectId() const { return m_objectId; }
    std::uint32_t subIndex() const { return m_subIndex; }

    // What an amplifier holds behind the parameter, for a model of one (the pty simulator):
    // the record the value lives in (its address and size), the payload of the record's value,
    // and a payload taken into the record (false, nothing changed, for a payload of another size).
    virtual std::pair<const void*, std::size_t> record() const { return {nullptr, 0}; }
    virtual std::size_t payloadSize() const { return 0; }
    virtual std::string payloadFromRecord() { return {}; }
    virtual bool payloadIntoRecord(const std::string& /*payload*/) { return false; }

private:
    std::shared_ptr<QSerialPort> m_serialPort;
    std::uint16_t m_address;
    std::uint32_t m_objectId;
    std::uint32_t m_subIndex;
};

// The payload is T's bytes as they lie in memory; a text travels as 32 NUL-padded bytes.
template <typename Data, typename T>
class QUIBEL_DEVICES_COMMON_VISIBLE TBXObjectT : public common::IObjectT<Data, T>, public TBXObject {
    using Typed = common::IObjectT<Data, T>;
    static_assert(std::is_same_v<T, std::string> || std::is_trivially_copyable_v<T>);

public:
    static constexpr int kTextSize = 32;
    static constexpr int kPayloadSize = std::is_same_v<T, std::string> ? kTextSize : int(sizeof(T));

    TBXObjectT(Data& data, std::uint16_t address, std::uint32_t objectId, std::uint32_t subIndex,
               std::uint32_t flags, int index1, int index2)
        : Typed(data, flags, index1, index2), TBXObject(address, objectId, subIndex, flags, index1)
    {
    }

    common::ObjectStatus ReadSync() override
    {
        Payload payload{};
        const common::ObjectStatus status = TBXObject::ReadSync(payload.bytes, kPayloadSize);
        if (status == common::OK)
            this->value = payload.decode();
        return status;
    }

    common::ObjectStatus SendSync() override
    {
        Payload payload(this->value);
        return TBXObject::SendSync(payload.bytes, kPayloadSize);
    }

    bool test() override { return Typed::test(); }
    void update() override { Typed::update(); }

    std::pair<const void*, std::size_t> record() const override { return {&this->data, sizeof(Data)}; }
    std::size_t payloadSize() const override { return kPayloadSize; }
    std::string payloadFromRecord() override
    {
        const Payload payload(this->getter(this->data, this->index1, this->index2));
        return std::string(payload.bytes, kPayloadSize);
    }
    bool payloadIntoRecord(const std::string& bytes) override
    {
        if (bytes.size() != static_cast<std::size_t>(kPayloadSize))
            return false;
        Payload payload;
        std::memcpy(payload.bytes, bytes.data(), kPayloadSize);
        this->setter(this->data, this->index1, this->index2, payload.decode());
        return true;
    }
    // Emits while the record still holds the old value.
    bool fetch() override
    {
        if (!Typed::test())
            return false;
        this->changed();
        Typed::fetch();
        return true;
    }

private:
    // The value's bytes on the link. A bool goes as 0 or 1 and comes back true for any non-zero
    // byte, so no foreign byte ever becomes a bool.
    struct Payload {
        Payload() = default;
        explicit Payload(const T& v)
        {
            if constexpr (std::is_same_v<T, std::string>) {
                std::memcpy(bytes, v.data(), std::min<std::size_t>(v.size(), kTextSize));
            } else if constexpr (std::is_same_v<T, bool>) {
                bytes[0] = v ? 1 : 0;
            } else {
                std::memcpy(bytes, &v, sizeof(T));
            }
        }
        T decode() const
        {
            if constexpr (std::is_same_v<T, std::string>) {
                return std::string(bytes, ::strnlen(bytes, kTextSize));
            } else if constexpr (std::is_same_v<T, bool>) {
                return bytes[0] != 0;
            } else {
                T v;
                std::memcpy(&v, bytes, sizeof(T));
                return v;
            }
        }
        char bytes[kPayloadSize] = {};
    };
};

// Every pair the object maps and the probes use.
#define QUIBEL_TBX_OBJECT_INSTANCES(X)                                                                           \
    X(pelko::PelkoData, unsigned char)                                                                           \
    X(pelko::PelkoData, bool)                                                                                    \
    X(pelko::PelkoData, unsigned short)                                                                          \
    X(pelko::PelkoData, pelko::DEVICEFLAGS)                                                                      \
    X(pelko::PelkoData, unsigned int)                                                                            \
    X(pelko::PelkoData, pelko::PELKOPROTOCOL)                                                                    \
    X(pelko::PelkoData, pelko::CHANNELFLAGS)                                                                     \
    X(pelko::PelkoData, pelko::LOCKFLAGS)                                                                        \
    X(pelko::PelkoData, pelko::VUPEAKHOLD)                                                                       \
    X(pelko::PelkoData, pelko::FIND_PARAMS)                                                                      \
    X(pelko::PelkoData, pelko::DEVICE_PRESET::TITLE)                                                             \
    X(pelko::PelkoData, pelko::REVISION)                                                                         \
    X(pelko::PelkoData, pelko::SERIAL)                                                                           \
    X(pelko::PelkoData, pelko::SUPERMETER)                                                                       \
    X(pelko::PelkoData, pelko::DEVICE_SETTING)                                                                   \
    X(pelko::PelkoData, pelko::LOGIC_SCREEN)                                                                     \
    X(pelko::PelkoData, pelko::OUTPUTCHAN_PRESET)                                                                \
    X(pelko::PelkoData, pelko::DEVICE_PRESET)                                                                    \
    X(pelko::DEVICE_PRESET, unsigned char)                                                                       \
    X(pelko::DEVICE_PRESET, bool)                                                                                \
    X(pelko::DEVICE_PRESET, float)                                                                               \
    X(pelko::DEVICE_PRESET, pelko::DELAY_PRM)                                                                    \
    X(pelko::DEVICE_PRESET, pelko::XOVER_PRM)                                                                    \
    X(pelko::DEVICE_PRESET, pelko::ROUTE_OC_PRM)                                                                 \
    X(pelko::DEVICE_PRESET, pelko::PEQ_PRM)                                                                      \
    X(pelko::DEVICE_PRESET, pelko::PEAK_LIMITER_PRM)                                                             \
    X(pelko::DEVICE_PRESET, pelko::DEVICE_PRESET::TITLE)                                                         \
    X(pelko::DEVICE_PRESET, pelko::TEMP_LIMITER_PRM)                                                             \
    X(pelko::DEVICE_PRESET, pelko::GEQ_PRM)                                                                      \
    X(pelko::DEVICE_PRESET, pelko::FIR_PRM)                                                                      \
    X(pelko::DEVICE_PRESET, pelko::SPEAKER_SETTING)                                                              \
    X(pelko::DEVICE_PRESET, std::string)                                                                         \
    X(pelko::DEVICE_SETTING, unsigned char)                                                                      \
    X(pelko::DEVICE_SETTING, short)                                                                              \
    X(pelko::DEVICE_SETTING, float)                                                                              \
    X(pelko::SUPERMETER, float)

} // namespace quibel::devices::tbx
