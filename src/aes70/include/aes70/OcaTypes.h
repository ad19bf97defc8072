#pragma once
// AES70 base data types with their OCP.1 encodings.

#include <aes70/OcaMarshal.h>
#include <aes70/aes70_export.h>

#include <array>
#include <cstdint>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

using OcaBoolean = bool;
using OcaInt8 = std::int8_t;
using OcaInt16 = std::int16_t;
using OcaInt32 = std::int32_t;
using OcaUint8 = std::uint8_t;
using OcaUint16 = std::uint16_t;
using OcaUint32 = std::uint32_t;
using OcaUint64 = std::uint64_t;
using OcaFloat32 = float;
using OcaFloat64 = double;
using OcaONo = OcaUint32;
using OcaSessionID = OcaUint16;
using OcaDB = OcaFloat32;
using OcaTimeInterval = OcaFloat32;
using OcaFrequency = OcaFloat32;
using OcaTemperature = OcaFloat32;
using OcaDeviceState = OcaUint16;
using OcaComponent = OcaUint16;

enum class OcaStatus : OcaUint8 {
    OK = 0,
    ProtocolVersionError = 1,
    DeviceError = 2,
    Locked = 3,
    BadFormat = 4,
    BadONo = 5,
    ParameterError = 6,
    ParameterOutOfRange = 7,
    NotImplemented = 8,
    InvalidRequest = 9,
    ProcessingFailed = 10,
    BadMethod = 11,
    PartiallySucceeded = 12,
    Timeout = 13,
    BufferOverflow = 14,
};

enum class OcaMuteState : OcaUint8 { Muted = 1, Unmuted = 2 };
enum class OcaPolarityState : OcaUint8 { NonInverted = 1, Inverted = 2 };
enum class OcaWaveformType : OcaUint8 {
    None = 0,
    DC = 1,
    Sine = 2,
    Square = 3,
    Impulse = 4,
    NoisePink = 5,
    NoiseWhite = 6,
    PolarityTest = 7,
};
enum class OcaResetCause : OcaUint8 { PowerOn = 0, InternalError = 1, Upgrade = 2, ExternalRequest = 3 };
enum class OcaNotificationDeliveryMode : OcaUint8 { Reliable = 1, Fast = 2 };
enum class OcaPropertyChangeType : OcaUint8 {
    CurrentChanged = 1,
    MinChanged = 2,
    MaxChanged = 3,
    ItemAdded = 4,
    ItemChanged = 5,
    ItemDeleted = 6,
};

// The status name, e.g. "BadONo"; unknown values give their number.
AES70_EXPORT std::string ValueToString(OcaStatus status);

// A fixed sequence of fields encoded one after another; Derived gives tie() (const and non-const).
template <typename Derived>
class OcaStruct : public IOcaMarshal {
public:
    void Marshal(IOcaWriter& writer) const override
    {
        std::apply([&](const auto&... f) { (ocp1::marshal(writer, f), ...); },
                   static_cast<const Derived&>(*this).tie());
    }
    bool Unmarshal(IOcaReader& reader) override
    {
        Derived copy(static_cast<const Derived&>(*this));
        const bool ok = std::apply([&](auto&... f) { return (ocp1::unmarshal(reader, f) && ...); }, copy.tie());
        if (ok)
            static_cast<Derived&>(*this) = std::move(copy);
        return ok;
    }
    std::uint32_t GetSize(const IOcaWriter&) const override
    {
        return static_cast<std::uint32_t>(ocp1::encode(static_cast<const Derived&>(*this)).size());
    }
    std::string ToString() const override { return {}; }
    friend bool operator==(const Derived& a, const Derived& b) { return a.tie() == b.tie(); }
    friend bool operator!=(const Derived& a, const Derived& b) { return !(a == b); }
};

// UTF-8 text; on the wire a u16 count of code points, then the UTF-8 bytes.
class AES70_EXPORT OcaString : public IOcaMarshal {
public:
    OcaString() = default;
    OcaString(std::string value) : m_value(std::move(value)) {}
    OcaString(const char* value) : m_value(value ? value : "") {}
    const std::string& GetString() const { return m_value; }
    void SetString(std::string value) { m_value = std::move(value); }
    void Marshal(IOcaWriter& writer) const override;
    bool Unmarshal(IOcaReader& reader) override;
    std::uint32_t GetSize(const IOcaWriter& writer) const override;
    std::string ToString() const override { return m_value; }
    friend bool operator==(const OcaString& a, const OcaString& b) { return a.m_value == b.m_value; }
    friend bool operator!=(const OcaString& a, const OcaString& b) { return !(a == b); }

private:
    std::string m_value;
};

// Bytes with a u16 length.
class AES70_EXPORT OcaBlob : public IOcaMarshal {
public:
    OcaBlob() = default;
    explicit OcaBlob(std::vector<OcaUint8> bytes) : m_bytes(std::move(bytes)) {}
    OcaBlob(const OcaUint8* bytes, std::size_t count) : m_bytes(bytes, bytes + count) {}
    const std::vector<OcaUint8>& GetBytes() const { return m_bytes; }
    const OcaUint8* GetData() const { return m_bytes.data(); }
    OcaUint16 GetDataSize() const { return static_cast<OcaUint16>(m_bytes.size()); }
    bool IsEmpty() const { return m_bytes.empty(); }
    void Marshal(IOcaWriter& writer) const override;
    bool Unmarshal(IOcaReader& reader) override;
    std::uint32_t GetSize(const IOcaWriter& writer) const override;
    std::string ToString() const override;
    friend bool operator==(const OcaBlob& a, const OcaBlob& b) { return a.m_bytes == b.m_bytes; }
    friend bool operator!=(const OcaBlob& a, const OcaBlob& b) { return !(a == b); }

private:
    std::vector<OcaUint8> m_bytes;
};

// Exactly N bytes, no length on the wire.
template <std::size_t N>
class OcaBlobFixedLen : public IOcaMarshal {
public:
    OcaBlobFixedLen() { m_bytes.fill(0); }
    explicit OcaBlobFixedLen(const std::array<OcaUint8, N>& bytes) : m_bytes(bytes) {}
    const std::array<OcaUint8, N>& GetBytes() const { return m_bytes; }
    std::array<OcaUint8, N>& GetBytes() { return m_bytes; }
    void Marshal(IOcaWriter& writer) const override { writer.WriteBytes(m_bytes.data(), N); }
    bool Unmarshal(IOcaReader& reader) override { return reader.ReadBytes(m_bytes.data(), N); }
    std::uint32_t GetSize(const IOcaWriter& writer) const override { return writer.GetSizeBytes(N); }
    std::string ToString() const override { return {}; }
    friend bool operator==(const OcaBlobFixedLen& a, const OcaBlobFixedLen& b) { return a.m_bytes == b.m_bytes; }

private:
    std::array<OcaUint8, N> m_bytes;
};

// A u16 count of bits, then the bits packed most significant first.
class AES70_EXPORT OcaBitstring : public IOcaMarshal {
public:
    OcaBitstring() = default;
    OcaBitstring(OcaUint16 nrBits, std::vector<OcaUint8> bytes);
    OcaUint16 GetNrBits() const { return m_nrBits; }
    const std::vector<OcaUint8>& GetBytes() const { return m_bytes; }
    bool GetBit(OcaUint16 index) const;
    void Marshal(IOcaWriter& writer) const override;
    bool Unmarshal(IOcaReader& reader) override;
    std::uint32_t GetSize(const IOcaWriter& writer) const override;
    std::string ToString() const override;
    friend bool operator==(const OcaBitstring& a, const OcaBitstring& b)
    {
        return a.m_nrBits == b.m_nrBits && a.m_bytes == b.m_bytes;
    }

private:
    OcaUint16 m_nrBits = 0;
    std::vector<OcaUint8> m_bytes;
};

struct AES70_EXPORT OcaMethodID : OcaStruct<OcaMethodID> {
    OcaMethodID() = default;
    OcaMethodID(OcaUint16 level, OcaUint16 index) : DefLevel(level), MethodIndex(index) {}
    OcaUint16 DefLevel = 0;
    OcaUint16 MethodIndex = 0;
    auto tie() const { return std::tie(DefLevel, MethodIndex); }
    auto tie() { return std::tie(DefLevel, MethodIndex); }
};

struct AES70_EXPORT OcaEventID : OcaStruct<OcaEventID> {
    OcaEventID() = default;
    OcaEventID(OcaUint16 level, OcaUint16 index) : DefLevel(level), EventIndex(index) {}
    OcaUint16 DefLevel = 0;
    OcaUint16 EventIndex = 0;
    auto tie() const { return std::tie(DefLevel, EventIndex); }
    auto tie() { return std::tie(DefLevel, EventIndex); }
};

struct AES70_EXPORT OcaPropertyID : OcaStruct<OcaPropertyID> {
    OcaPropertyID() = default;
    OcaPropertyID(OcaUint16 level, OcaUint16 index) : DefLevel(level), PropertyIndex(index) {}
    OcaUint16 DefLevel = 0;
    OcaUint16 PropertyIndex = 0;
    auto tie() const { return std::tie(DefLevel, PropertyIndex); }
    auto tie() { return std::tie(DefLevel, PropertyIndex); }
};

struct AES70_EXPORT OcaEvent : OcaStruct<OcaEvent> {
    OcaEvent() = default;
    OcaEvent(OcaONo emitter, OcaEventID id) : EmitterONo(emitter), EventID(id) {}
    OcaONo EmitterONo = 0;
    OcaEventID EventID;
    auto tie() const { return std::tie(EmitterONo, EventID); }
    auto tie() { return std::tie(EmitterONo, EventID); }
};

struct AES70_EXPORT OcaMethod : OcaStruct<OcaMethod> {
    OcaMethod() = default;
    OcaMethod(OcaONo ono, OcaMethodID id) : ONo(ono), MethodID(id) {}
    OcaONo ONo = 0;
    OcaMethodID MethodID;
    auto tie() const { return std::tie(ONo, MethodID); }
    auto tie() { return std::tie(ONo, MethodID); }
};

// A class id: a u16 count of fields, then the u16 fields.
class AES70_EXPORT OcaClassID : public IOcaMarshal {
public:
    OcaClassID() = default;
    OcaClassID(std::initializer_list<OcaUint16> fields) : m_fields(fields) {}
    explicit OcaClassID(std::vector<OcaUint16> fields) : m_fields(std::move(fields)) {}
    OcaUint16 GetFieldCount() const { return static_cast<OcaUint16>(m_fields.size()); }
    const std::vector<OcaUint16>& GetFields() const { return m_fields; }
    void Marshal(IOcaWriter& writer) const override { ocp1::marshal(writer, m_fields); }
    bool Unmarshal(IOcaReader& reader) override { return ocp1::unmarshal(reader, m_fields); }
    std::uint32_t GetSize(const IOcaWriter& writer) const override
    {
        return writer.GetSizeUint16() * (1 + GetFieldCount());
    }
    std::string ToString() const override;
    friend bool operator==(const OcaClassID& a, const OcaClassID& b) { return a.m_fields == b.m_fields; }

private:
    std::vector<OcaUint16> m_fields;
};

struct AES70_EXPORT OcaClassIdentification : OcaStruct<OcaClassIdentification> {
    OcaClassID ClassID;
    OcaUint16 ClassVersion = 2;
    auto tie() const { return std::tie(ClassID, ClassVersion); }
    auto tie() { return std::tie(ClassID, ClassVersion); }
};

// A block member as GetMembers lists it.
struct AES70_EXPORT OcaObjectIdentification : OcaStruct<OcaObjectIdentification> {
    OcaONo ONo = 0;
    OcaClassIdentification ClassIdentification;
    auto tie() const { return std::tie(ONo, ClassIdentification); }
    auto tie() { return std::tie(ONo, ClassIdentification); }
};

// A member anywhere below a block, with the block that holds it (GetMembersRecursive).
struct AES70_EXPORT OcaBlockMember : OcaStruct<OcaBlockMember> {
    OcaObjectIdentification MemberObjectIdentification;
    OcaONo ContainerObjectNumber = 0;
    auto tie() const { return std::tie(MemberObjectIdentification, ContainerObjectNumber); }
    auto tie() { return std::tie(MemberObjectIdentification, ContainerObjectNumber); }
};

// A manager of the device as the device manager's GetManagers lists it.
struct AES70_EXPORT OcaManagerDescriptor : OcaStruct<OcaManagerDescriptor> {
    OcaONo ONo = 0;
    OcaString Name;
    OcaClassID ClassID;
    OcaUint16 ClassVersion = 0;
    auto tie() const { return std::tie(ONo, Name, ClassID, ClassVersion); }
    auto tie() { return std::tie(ONo, Name, ClassID, ClassVersion); }
};

struct AES70_EXPORT OcaVersion : OcaStruct<OcaVersion> {
    OcaVersion() = default;
    OcaVersion(OcaUint32 major, OcaUint32 minor, OcaUint32 build, OcaComponent component)
        : Major(major), Minor(minor), Build(build), Component(component)
    {
    }
    OcaUint32 Major = 0;
    OcaUint32 Minor = 0;
    OcaUint32 Build = 0;
    OcaComponent Component = 0;
    auto tie() const { return std::tie(Major, Minor, Build, Component); }
    auto tie() { return std::tie(Major, Minor, Build, Component); }
};

// A level relative to a reference level.
struct AES70_EXPORT OcaDBr : OcaStruct<OcaDBr> {
    OcaDBr() = default;
    OcaDBr(OcaDB value, OcaDB ref) : Value(value), Ref(ref) {}
    OcaDB Value = 0;
    OcaDB Ref = 0;
    auto tie() const { return std::tie(Value, Ref); }
    auto tie() { return std::tie(Value, Ref); }
};

struct AES70_EXPORT OcaModelGUID : OcaStruct<OcaModelGUID> {
    OcaBlobFixedLen<1> Reserved;
    OcaBlobFixedLen<3> MfrCode;
    OcaBlobFixedLen<4> ModelCode;
    OcaUint32 GetManufacturerCode() const;
    OcaUint32 GetModelCode() const;
    auto tie() const { return std::tie(Reserved, MfrCode, ModelCode); }
    auto tie() { return std::tie(Reserved, MfrCode, ModelCode); }
};

struct AES70_EXPORT OcaModelDescription : OcaStruct<OcaModelDescription> {
    OcaString Manufacturer;
    OcaString Name;
    OcaString Version;
    // "Manufacturer Name Version"
    std::string ToString() const override;
    auto tie() const { return std::tie(Manufacturer, Name, Version); }
    auto tie() { return std::tie(Manufacturer, Name, Version); }
};

// The AES70 network address: an opaque blob whose OCP.1 content is an Ocp1NetworkAddress.
using OcaNetworkAddress = OcaBlob;

struct AES70_EXPORT Ocp1NetworkAddress : OcaStruct<Ocp1NetworkAddress> {
    Ocp1NetworkAddress() = default;
    Ocp1NetworkAddress(std::string host, OcaUint16 port) : DestHost(std::move(host)), Port(port) {}
    OcaString DestHost;
    OcaUint16 Port = 0;
    OcaNetworkAddress ToNetworkAddress() const { return OcaBlob(ocp1::encode(*this)); }
    auto tie() const { return std::tie(DestHost, Port); }
    auto tie() { return std::tie(DestHost, Port); }
};
