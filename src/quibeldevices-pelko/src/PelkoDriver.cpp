/*
 * Sets up and resets a device driver whose values sit in the mirror `data` behind property slots.
 * The constructor stores model and protocol, then init creates the objects for that protocol,
 * fills in default values and connects the change callbacks, in that order. Changes made
 * afterwards reach the device through pushWrite, which sorts them into one of three queues. The
 * preset methods copy between the audible preset, the user presets and the factory rows, with the
 * model code deciding which factory rows count. Direct access to `data` after construction goes
 * through `mutex`.
 */
#include "PelkoDriverTemplates.h"

#include <quibeldevices-pelko/FactoryPresetTable.h>

#include <algorithm>

namespace quibel::devices::pelko {

namespace {

// The device setting of a fresh driver.
DEVICE_SETTING defaultDeviceSetting()
{
    // Value-initialised, so each field not assigned below starts at zero.
    DEVICE_SETTING s{};
    s.reserved2 = 1;
    s.airTemperature = 20.0f;
    s.initialPreset = -1;
    s.presetNumber = 0;
    s.reserved48 = 0x14;
    s.reserved52 = 5;
    s.reserved53 = 10;
    s.loadMin0 = 1.0f;
    s.loadMax0 = 30.0f;
    s.loadMin1 = 1.0f;
    s.loadMax1 = 30.0f;
    return s;
}

// Levels and peak holds at -128 dB, everything else zero.
SUPERMETER blankMeter()
{
    SUPERMETER meter{};
    for (auto& channel : meter.channel) {
        channel.inputLevel = -128;
        channel.outputLevel = -128;
        channel.inputPeakHold = -128;
        channel.outputPeakHold = -128;
    }
    return meter;
}

} // namespace

PelkoDriver::PelkoDriver(const boost::uuids::uuid& id, PELKOPROTOCOL protocol, std::uint8_t modelCode)
    : TBXDevice(id), OcaDeviceEx()
{
    // Both must be stored before init: the protocol picks the objects, and clearPreset looks up
    // the factory rows by model code.
    data.hardwareId = modelCode;
    data.protocol = protocol;
    init();
}

PelkoDriver::~PelkoDriver()
{
    stopThread();
    {
        // A mark may outlive the driver. With its pointer cleared, its destructor returns early
        // and its queries give empty results.
        detail::Lock lock(mutex);
        for (SavedFilesMark* mark : m_marks)
            mark->m_driver = nullptr;
    }
    // The network service must not call back into a driver that is going away.
    OcaDeviceEx::Disconnect();
}

void PelkoDriver::init()
{
    // The objects come first because initCallbacks skips a slot that is still empty, which would
    // leave that value without a callback.
    if (data.protocol != PROTOCOL_TBX) {
        AddOCADeviceObjects();
        AddOCAChannelObjects();
    } else {
        AddTBXDeviceObjects();
        AddTBXChannelObjects();
    }
    initializeData();
    initCallbacks();
}

void PelkoDriver::stateChanged(common::State value, std::string text, float progress)
{
    // Stored before the signal, so a listener that reads the state already sees the new one.
    state = value;
    stateSignal(value, text, progress);
}

bool PelkoDriver::pushWrite(std::shared_ptr<common::IObject> object)
{
    // Between two connections of a call the change waits for the reconnect, which writes it
    // before it reads the rest; before a call's first connect the direction decides.
    const bool reconnecting = running && callWasOnline;
    if (!object || (state != common::ONLINE && !reconnecting))
        return false;
    // Values that live only in the driver have no parameter on the link.
    if (const auto* tbxObject = dynamic_cast<const tbx::TBXObject*>(object.get());
        tbxObject && tbxObject->address() == 0)
        return false;
    // The DSP flag is tested first, so an object carrying both flags goes to the DSP queue alone.
    // writePending is set before the push, so whoever takes the object from the queue finds it
    // marked.
    if (object->flags & common::DSP_QUEUE) {
        object->writePending = true;
        dspQueue.push(object);
        return true;
    }
    if (object->flags & common::SETTING_QUEUE) {
        object->writePending = true;
        deviceSettingQueue.push(object);
        return true;
    }
    object->writePending = true;
    writeQueue.push(object);
    return true;
}

void PelkoDriver::sessionChanged(std::uint16_t session, bool up)
{
    // Events of another session are ignored. The state is set directly here, without stateSignal.
    if (session == m_sessionId)
        state = up ? common::SESSION_CREATED : common::SESSION_CLOSED;
}

std::string PelkoDriver::getDevice() const
{
    return data.protocol == PROTOCOL_TBX ? deviceName() : std::string();
}

std::string PelkoDriver::getVersion() const
{
    return data.protocol == PROTOCOL_TBX ? deviceVersion() : std::string();
}

void PelkoDriver::initializeData()
{
    setDeviceSetting(defaultDeviceSetting());
    resetRealtimeData();
    clearPreset(-1);
    setBridged(false);
    setLinked(false);
    setRevision(std::string());
    setRemoteControl(1);
    setLoadPreset("F01");
    setStandby(0);
    detail::Lock lock(mutex);
    // Gives the list its full length; setPresetsToWrite ignores an index beyond the current size.
    data.presetsToWrite.assign(kUserPresets, false);
    // The debounced values keep the blank state resetRealtimeData announced.
    data.debounceTimes = DebounceTimes{};
    data.debouncedStandbyState = 0;
}

void PelkoDriver::resetRealtimeData()
{
    // supermeterChangedCallback calls this with the mutex already held, so the mutex must be
    // recursive.
    detail::Lock lock(mutex);
    const SUPERMETER blank = blankMeter();
    // Raw and debounced values are blanked together, so neither shows old readings. A slot without
    // a property is skipped.
    for (const auto* meter : {&m_supermeter[0], &m_debouncedsupermeter[0]}) {
        if (*meter)
            (*meter)->setValue(blank);
    }
    for (const auto* flags : {&m_deviceflags[0], &m_debounceddeviceflags[0]}) {
        if (*flags)
            (*flags)->setRawValue(DEVICEFLAGS{});
    }
    for (std::size_t c = 0; c < 2; ++c) {
        for (const auto* flags : {&m_channelflags[c], &m_debouncedchannelflags[c]}) {
            if (*flags)
                (*flags)->setRawValue(CHANNELFLAGS{});
        }
    }
}

DEVICE_PRESET PelkoDriver::getDefaultPreset() const
{
    return factoryPresetTable()[0];
}

void PelkoDriver::clearAudiblePreset()
{
    setAudiblePreset(getDefaultPreset());
}

void PelkoDriver::clearPreset(int index)
{
    // An index from 0 to kUserPresets - 1 resets that one user preset, -1 resets all user presets
    // and factory rows, and any other index does nothing.
    const DEVICE_PRESET preset = getDefaultPreset();
    if (index >= 0 && index < kUserPresets) {
        setUserPreset(static_cast<unsigned int>(index), preset);
        return;
    }
    if (index != -1)
        return;
    for (unsigned int i = 0; i < kUserPresets; ++i)
        setUserPreset(i, preset);
    // Every row is blanked first, so rows beyond the model's own count hold the default preset and
    // not leftovers.
    for (unsigned int n = 0; n < kFactoryPresetRows; ++n)
        setFactoryPreset(n, preset);
    std::uint8_t model = 0;
    {
        detail::Lock lock(mutex);
        model = data.hardwareId;
    }
    const FactoryPresetRowList& list = factoryPresetRowList(model);
    // A negative count is raised to 0 before the cast, as -1 would turn into a huge size_t. The
    // smallest of the three limits keeps the loop inside both the row list and the model's count.
    const auto count = std::min<std::size_t>(
        {static_cast<std::size_t>(std::max<std::int16_t>(get_factory_preset_count(), 0)), list.count, list.rows.size()});
    for (std::size_t n = 0; n < count; ++n)
        setFactoryPreset(static_cast<unsigned int>(n), factoryPresetTable()[list.rows[n]]);
}

void PelkoDriver::transferDevicePresetToAudiblePreset(int index)
{
    if (index < 0)
        return;
    if (index < kUserPresets) {
        setAudiblePreset(userpreset(static_cast<unsigned int>(index)));
        return;
    }
    const int slot = index - kFirstFactoryPreset;
    // Bounded by the model's count and by the storage, since the slot indexes data.factoryPreset
    // directly.
    if (slot >= get_factory_preset_count() || slot >= static_cast<int>(kFactoryPresetRows))
        return;
    DEVICE_PRESET preset;
    {
        // Copied under the lock, which is released before the setter runs.
        detail::Lock lock(mutex);
        preset = data.factoryPreset[slot];
    }
    setAudiblePreset(preset);
}

void PelkoDriver::transferAudiblePresetToDevicePreset(int index)
{
    // One unsigned comparison refuses both ends: -1 becomes 4294967295 and fails like any index
    // that is too large.
    if (static_cast<unsigned int>(index) < static_cast<unsigned int>(kUserPresets))
        setUserPreset(static_cast<unsigned int>(index), audiblepreset());
}

int PelkoDriver::translateToPresetIndex(int index)
{
    detail::Lock lock(mutex);
    return factoryPositionToRowNumber(data.hardwareId, index);
}

int PelkoDriver::translateFromPresetIndex(int index)
{
    detail::Lock lock(mutex);
    return factoryRowToPositionNumber(data.hardwareId, index);
}

std::int16_t PelkoDriver::get_preset_count()
{
    detail::Lock lock(mutex);
    return presetCount(data.hardwareId);
}

std::int16_t PelkoDriver::get_factory_preset_count()
{
    detail::Lock lock(mutex);
    return factoryPresetCount(data.hardwareId);
}

void PelkoDriver::setPresetsToWrite(int index, bool write)
{
    detail::Lock lock(mutex);
    // Must run before the change, so that open marks keep the document as it was.
    keepSavedFilesAt(&data.presetsToWrite, sizeof data.presetsToWrite);
    auto& marks = data.presetsToWrite;
    if (index == -1)
        marks.assign(kUserPresets, write);
    else if (index >= 0 && static_cast<std::size_t>(index) < marks.size())
        marks[static_cast<std::size_t>(index)] = write;
}

std::vector<bool> PelkoDriver::presetsToWrite()
{
    detail::Lock lock(mutex);
    return data.presetsToWrite;
}

} // namespace quibel::devices::pelko
