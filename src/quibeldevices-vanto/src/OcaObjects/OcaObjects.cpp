#include <quibeldevices-vanto/OcaObjects.h>

#include <quibelcommon-log/Log.h>

#include <algorithm>

namespace quibel::devices::vanto {

#define VANTO_WRAPPERS(X)                                                                          \
    X(AudioLevelSensorObject) X(BitstringActuatorObject) X(BitstringSensorObject) X(BooleanActuatorObject) \
    X(BooleanSensorObject) X(DelayObject) X(DeviceManagerDeviceNameObject) X(DeviceManagerRoleObject) \
    X(DeviceManagerSerialNumberObject) X(DeviceManagerGetStateObject) X(DeviceManagerGetResetCauseObject) \
    X(DeviceManagerClearResetCauseObject) X(DeviceManagerSetResetKeyObject) X(DynamicsAttackTimeObject) \
    X(DynamicsReleaseTimeObject) X(DynamicsThresholdObject) X(FirmwareManagerGetComponentObject)  \
    X(Float32ActuatorObject) X(Float32SensorObject) X(GainObject) X(Int16SensorObject) X(MuteObject) \
    X(NetworkMediaPortDanteConnectionObject) X(NetworkMediaPortDanteAddConnectionObject)          \
    X(NetworkMediaPortDanteDeleteConnectionObject) X(PolarityObject)                              \
    X(OcaSignalGeneratorStartFrequency1Object) X(OcaSignalGeneratorLevelObject)                   \
    X(OcaSignalGeneratorEnableObject) X(OcaSignalGeneratorWaveformObject) X(OcaSignalGeneratorStartObject) \
    X(OcaSignalGeneratorStopObject) X(StringActuatorObject) X(SwitchObject) X(TemperatureActuatorObject) \
    X(TemperatureSensorObject) X(Uint32SensorObject) X(Uint8SensorObject) X(WorkerEnableObject)  \
    X(WorkerLabelObject)
#define VANTO_DESTRUCTOR(Name) Name::~Name() = default;
VANTO_WRAPPERS(VANTO_DESTRUCTOR)
#undef VANTO_DESTRUCTOR

namespace {
std::vector<bool> unpack(const OcaBitstring& bits)
{
    std::vector<bool> out;
    for (OcaUint16 i = 0; i < bits.GetNrBits(); ++i)
        out.push_back(bits.GetBit(i));
    return out;
}

OcaBitstring pack(const std::vector<bool>& bits)
{
    std::vector<OcaUint8> bytes((bits.size() + 7) / 8, 0);
    for (std::size_t i = 0; i < bits.size(); ++i)
        if (bits[i])
            bytes[i / 8] |= static_cast<OcaUint8>(0x80u >> (i % 8));
    return OcaBitstring(static_cast<OcaUint16>(bits.size()), std::move(bytes));
}
} // namespace

std::vector<bool>& BitstringActuatorObject::fetchValue()
{
    m_bits = unpack(cache().value);
    return m_bits;
}

void BitstringActuatorObject::updateValue(const std::vector<bool>& bits)
{
    changeCache([&](Cache& c) { c.value = pack(bits); });
}

std::vector<bool>& BitstringSensorObject::fetchValue()
{
    m_bits = unpack(cache().value);
    return m_bits;
}

void BitstringSensorObject::updateValue(std::vector<bool> bits)
{
    changeCache([&](Cache& c) { c.value = pack(bits); });
}

int DeviceManagerSetResetKeyObject::fetchValue() const
{
    return withCache([](const Cache& c) { return c.value; });
}

void DeviceManagerSetResetKeyObject::updateValue(int value)
{
    changeCache([&](Cache& c) { c.value = value; });
}

void DeviceManagerSetResetKeyObject::setResetKey(const OcaBlobFixedLen<16>& key, const OcaNetworkAddress& address)
{
    changeCache([&](Cache& c) {
        c.key = key;
        c.address = address;
    });
}

bool access::ResetKey::refuseEmpty(const Cache& c)
{
    const auto& bytes = c.key.GetBytes();
    if (std::any_of(bytes.begin(), bytes.end(), [](OcaUint8 b) { return b != 0; }))
        return false;
    QB_LOG_WARNING << "SetResetKey refused: the reset key is empty";
    return true;
}

float DynamicsThresholdObject::fetchValue() const
{
    return withCache([](const Cache& c) { return c.value.Value; });
}

void DynamicsThresholdObject::updateValue(float value)
{
    changeCache([&](Cache& c) { c.value = OcaDBr(value, 0); });
}

std::string FirmwareVersionsText(const std::vector<OcaVersion>& versions)
{
    static const char* const names[] = {"Bootloader", "Fpga",          "MicroBlaze",   "DanteApi",
                                        "Gateway",    "CryptoBlock",   "IpifInterace", "Hostprocessor"};
    std::string text;
    for (std::size_t i = 0; i < versions.size(); ++i) {
        const auto& v = versions[i];
        text += i < sizeof names / sizeof names[0] ? std::string(names[i]) : std::to_string(i);
        text += ":  " + std::to_string(v.Major) + "." + std::to_string(v.Minor) + "." + std::to_string(v.Build) + "\r\n";
    }
    return text;
}

std::string FirmwareManagerGetComponentObject::getVersions() const
{
    return FirmwareVersionsText(versions());
}

std::vector<OcaVersion> FirmwareManagerGetComponentObject::versions() const
{
    return withCache([](const Cache& c) { return c.versions; });
}

std::string FirmwareManagerGetComponentObject::fetchValue() const
{
    return withCache([](const Cache& c) { return c.text; });
}

void FirmwareManagerGetComponentObject::updateValue(const std::string& text)
{
    changeCache([&](Cache& c) {
        c.text = text;
        c.versions.clear();
    });
}

bool MuteObject::fetchValue() const
{
    return state() == static_cast<std::uint32_t>(OcaMuteState::Muted);
}

void MuteObject::updateValue(bool muted)
{
    changeCache([&](Cache& c) { c.value = muted ? OcaMuteState::Muted : OcaMuteState::Unmuted; });
}

std::uint32_t MuteObject::state() const
{
    return withCache([](const Cache& c) { return static_cast<std::uint32_t>(c.value); });
}

bool PolarityObject::fetchValue() const
{
    return withCache([](const Cache& c) { return c.value == OcaPolarityState::Inverted; });
}

void PolarityObject::updateValue(bool inverted)
{
    changeCache([&](Cache& c) { c.value = inverted ? OcaPolarityState::Inverted : OcaPolarityState::NonInverted; });
}

// Dante media ports: the connection travels as (id 0, text, the port's own number, default end
// point and stream parameters, not secure, status 0, 0, 0); the device assigns the id.
namespace {
OcaNetworkMediaConnection newConnection(OcaONo port, const std::string& text)
{
    OcaNetworkMediaConnection c;
    c.id = 0;
    c.text = text;
    c.ownerPort = port;
    return c;
}

// The object shows the port's first connection.
OcaStatus takeFirst(OcaStatus status, const std::vector<OcaNetworkMediaConnection>& list, AUDIOCONNECTION& c)
{
    if (status == OcaStatus::OK && !list.empty()) {
        c.connectionId = list.front().id;
        c.connectionText = list.front().text.GetString();
    }
    return status;
}

OcaStatus takeAssignedId(OcaStatus status, OcaUint16 id, AUDIOCONNECTION& c)
{
    if (status == OcaStatus::OK)
        c.connectionId = id;
    return status;
}
} // namespace

OcaStatus access::MediaConnectionBase::get(Session s, OcaONo o, Cache& c)
{
    std::vector<OcaNetworkMediaConnection> list;
    return takeFirst(OcaNetworkMediaPortProxy::GetConnections(s, o, list), list, c);
}

OcaStatus access::MediaConnectionBase::endGet(Session s, OcaUint32 h, Cache& c)
{
    std::vector<OcaNetworkMediaConnection> list;
    return takeFirst(OcaNetworkMediaPortProxy::EndGetConnections(s, h, list), list, c);
}

OcaStatus access::MediaConnectionBase::add(Session s, OcaONo o, Cache& c)
{
    OcaUint16 id = 0;
    const OcaStatus status = OcaNetworkMediaPortProxy::AddConnection(s, o, newConnection(o, c.connectionText), id);
    return takeAssignedId(status, id, c);
}

OcaStatus access::MediaConnection::set(Session s, OcaONo o, Cache& c)
{
    std::vector<OcaNetworkMediaConnection> list;
    if (OcaNetworkMediaPortProxy::GetConnections(s, o, list) == OcaStatus::OK && !list.empty())
        OcaNetworkMediaPortProxy::DeleteConnection(s, o, list.front().id);
    return add(s, o, c);
}

bool access::MediaAddConnection::beginGet(Session s, OcaONo o, OcaUint32& h, IAsyncDelegate* d)
{
    return OcaNetworkMediaPortProxy::BeginGetConnections(s, o, h, d, nullptr);
}

bool access::MediaAddConnection::beginSet(Session s, OcaONo o, const Cache& c, OcaUint32& h, IAsyncDelegate* d)
{
    return OcaNetworkMediaPortProxy::BeginAddConnection(s, o, newConnection(o, c.connectionText), h, d, nullptr);
}

OcaStatus access::MediaAddConnection::endSet(Session s, OcaUint32 h, Cache& c)
{
    OcaUint16 id = 0;
    const OcaStatus status = OcaNetworkMediaPortProxy::EndAddConnection(s, h, id);
    return takeAssignedId(status, id, c);
}

OcaStatus access::MediaDeleteConnection::set(Session s, OcaONo o, Cache& c)
{
    const OcaStatus status = OcaNetworkMediaPortProxy::DeleteConnection(s, o, c.connectionId);
    if (status == OcaStatus::OK)
        c = AUDIOCONNECTION();
    return status;
}

bool access::MediaDeleteConnection::beginSet(Session s, OcaONo o, const Cache& c, OcaUint32& h, IAsyncDelegate* d)
{
    return OcaNetworkMediaPortProxy::BeginDeleteConnection(s, o, c.connectionId, h, d, nullptr);
}

OcaStatus access::MediaDeleteConnection::endSet(Session s, OcaUint32 h, Cache& c)
{
    const OcaStatus status = OcaNetworkMediaPortProxy::EndDeleteConnection(s, h);
    if (status == OcaStatus::OK)
        c = AUDIOCONNECTION();
    return status;
}

} // namespace quibel::devices::vanto
