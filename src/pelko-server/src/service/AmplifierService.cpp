// Amplifier life cycle, presets, speaker settings, firmware and read-back.

#include <pelko-server/service/AmplifierService.h>

#include <pelko-server/driver/DriverService.h>
#include <pelko-server/entity/ChangeWitness.h>
#include <pelko-server/entity/InputBounds.h>
#include <pelko-server/service/ChannelRackServices.h>
#include <pelko-server/service/DelayXOverServices.h>
#include <pelko-server/service/DiscoveryServices.h>
#include <pelko-server/service/EqualiserServices.h>
#include <pelko-server/service/FaultJournalService.h>
#include <pelko-server/service/LimiterFaderServices.h>
#include <pelko-server/service/PresetSceneServices.h>
#include <pelko-server/service/StoreTimerServices.h>
#include <pelko-server/service/VuSettingServices.h>

#include <quibelcommon-common/Utf8.h>
#include <quibelcommon-log/Log.h>
#include <quibelserver-application/FrameworkServices.h>
#include <quibelserver-common/HostInterface.h>
#include <quibelserver-model/EntityContext.h>

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <chrono>
#include <future>
#include <exception>
#include <iterator>
#include <stdexcept>

namespace pelko::server {

namespace {

// The meter record is read by byte offset: one block of 36 bytes per channel, so channel 1 has its
// flags byte at 36 + 16 = 52 and its impedance float at 36 + 28 = 64. readBack uses these offsets
// for channels 0 and 1 only, and they must change together with the SUPERMETER layout.
constexpr std::size_t kMeterBlockBytes = 36;
constexpr std::size_t kMeterFlagsByte = 16;
constexpr std::size_t kMeterImpedanceByte = 28;
constexpr unsigned char kImpedanceValidBit = 0x40;

// The byte comes from the device's record, so it is range-checked before the cast: 0 to 2 map to
// the enumerator of that value, and a byte such as 7 becomes GEQ_TYP_CONST_Q instead of an enum
// value that has no name.
GEQFilterType geqTypeFromByte(std::uint8_t type)
{
    return type <= 2 ? GEQFilterType(type) : GEQ_TYP_CONST_Q;
}

// Mirrors geqTypeFromByte. The cast to unsigned turns a negative value into a large one, so a
// single comparison rejects both ends of the range.
std::uint8_t geqTypeToByte(GEQFilterType type)
{
    return unsigned(type) <= 2 ? std::uint8_t(type) : std::uint8_t(GEQ_TYP_CONST_Q);
}

// Notification texts are formatted into 512 bytes.
std::string formatMessage(const char* format, const std::string& argument)
{
    char buffer[512];
    // snprintf ends the text with a zero and cuts it at 511 bytes, so a long name or path shortens
    // the message instead of overrunning the buffer. The format must hold exactly one %s, as only
    // one argument is passed.
    std::snprintf(buffer, sizeof buffer, format, argument.c_str());
    return buffer;
}

// An entry of the fault journal, where the journal is registered.
void journal(quibel::server::ServiceResolver* services, const Amplifier* amplifier, const char* event,
             const char* change)
{
    // Both a null resolver and an unregistered journal simply leave the event unrecorded, so
    // callers need no check of their own. The amplifier may be null too, as it is for the
    // project-wide entries.
    if (const auto journal = services ? services->get<FaultJournalService>() : nullptr)
        journal->record(amplifier, "", event, change);
}

} // namespace

// The database outlives the service: none of its subscriptions may call into a service gone.
AmplifierService::~AmplifierService()
{
    // The qualified call runs this class's own unload. It does no harm after an earlier unload,
    // since disconnecting a closed connection has no effect and the bindings are empty by then.
    AmplifierService::unload();
}

// Gives an empty pointer for a null amplifier, which lets methods such as storePreset and
// loadPreset test only the driver before they use both.
DriverPtr AmplifierService::findDriver(const Amplifier* amplifier) const
{
    if (!amplifier)
        return DriverPtr();
    return require<DriverService>().getDriver(amplifier->getDriver());
}

// ---- life cycle ----------------------------------------------------------------------------

void AmplifierService::loaded()
{
    // Attaching comes before the discovered devices are looked at, because attach sets the state
    // to NOT_DISCOVERED. In the other order it would wipe out the DISCOVERED state just given.
    for (Amplifier* amplifier : db()->all<Amplifier>())
        attach(amplifier);
    // The subscriptions below report only later changes, so devices that are already in the
    // database are applied here by hand.
    for (DiscoveredDevice* device : db()->all<DiscoveredDevice>())
        setDiscovered(device->getSerialNumber(), true);
    // Assigning a new connection does not close the old one. Without these two calls a second load
    // would leave the earlier handlers subscribed, and each device would be handled twice.
    m_discoveredAdded.disconnect();
    m_discoveredDeleted.disconnect();
    m_discoveredAdded =
        db()->onAdd<DiscoveredDevice>([this](DiscoveredDevice* device) { setDiscovered(device->getSerialNumber(), true); });
    m_discoveredDeleted = db()->onDelete<DiscoveredDevice>(
        [this](std::shared_ptr<DiscoveredDevice> device) { setDiscovered(device->getSerialNumber(), false); });
}

// Ties an amplifier already in the database to its driver, then puts it in the state of an
// amplifier not yet seen. With readValues false the amplifier keeps the values it holds. Without a
// driver the binding is skipped, but the state and online flag are still reset.
void AmplifierService::attach(Amplifier* amplifier, bool readValues)
{
    if (!amplifier)
        return;
    if (const DriverPtr driver = findDriver(amplifier)) {
        bindIncoming(amplifier, driver);
        if (readValues)
            readBack(amplifier, driver);
        // Bound after the read-back, so the values readBack has just put into the amplifier do not
        // travel back to the driver through these connections.
        bindOutgoing(amplifier, driver);
    }
    // A value set as requested is announced even when it is the one held: an opened show holds
    // these already.
    if (amplifier->getState() != NOT_DISCOVERED)
        amplifier->setState(NOT_DISCOVERED, false);
    if (amplifier->getOnline())
        amplifier->setOnline(false, false);
}

// Closes the discovery subscriptions and every connection recorded through recordBinding. The
// drivers are left as they are: this neither unlocks them nor takes them offline.
void AmplifierService::unload()
{
    m_discoveredAdded.disconnect();
    m_discoveredDeleted.disconnect();
    for (auto& entry : m_bindings)
        for (auto& connection : entry.second)
            connection.disconnect();
    // Clearing the map alone would not be enough, since destroying a signals2 connection object
    // leaves its slot connected. Hence the explicit disconnects above.
    m_bindings.clear();
}

void AmplifierService::goOnline(bool reading)
{
    // Set before any driver is started, because connectionChanged and connectionFailed announce a
    // loss only while this flag is set.
    m_projectOnline = true;
    // Both sets belong to one online session. Once they are empty, the next arrival of each
    // amplifier counts as its first connection, which decides the wording in connectionChanged.
    m_lost.clear();
    m_connected.clear();
    journal(services(), nullptr, "project", reading ? "online reading" : "online writing");
    for (Amplifier* amplifier : db()->all<Amplifier>()) {
        if (const DriverPtr driver = findDriver(amplifier)) {
            // Each driver gets its lock value before it goes online; disconnectAmplifier resets it
            // to 0 before going offline. An amplifier without a driver is passed over.
            driver->setLock(1);
            driver->goOnline(reading);
        }
    }
    require<AmplifierRackService>().setSpeakerSettingChanged(false);
    // The timer carries the generation it was started in. If goOffline has run since, the numbers
    // differ (say 4 held, 5 current) and the late lock is dropped, so panels that were unlocked on
    // leaving stay unlocked even when the project is online again by then.
    const std::uint64_t generation = m_onlineGeneration;
    require<TimerService>().startTimer(m_lockDelay, [generation](quibel::server::EntityContext& context) {
        // The service is looked up when the timer fires instead of being captured, since it may be
        // gone by that time.
        const auto self = context.services()->get<AmplifierService>();
        if (self && self->m_onlineGeneration == generation)
            self->setAllFrontPanelsLocked(true);
    });
    // Locks at once; the timer above repeats it after m_lockDelay. The repeat is not lost on
    // panels already marked as locked, because a value set as requested is announced even when it
    // is the one held.
    setAllFrontPanelsLocked(true);
}

// Asks each amplifier's driver for a preview and returns one row per amplifier, ordered by index.
// The call blocks until the slowest read has ended, and progress runs on the calling thread. An
// amplifier without a driver, or a project that is already online, gives a row with an empty
// preview.
std::vector<AmplifierService::OnlinePreview>
AmplifierService::previewGoOnline(const std::function<void(std::size_t, std::size_t)>& progress) const
{
    std::vector<Amplifier*> amplifiers = db()->all<Amplifier>();
    // A stable sort, so amplifiers sharing an index keep the order in which the database lists
    // them.
    std::stable_sort(amplifiers.begin(), amplifiers.end(),
                     [](const Amplifier* a, const Amplifier* b) { return a->getIndex() < b->getIndex(); });
    // The amplifiers are read side by side, each on its own port; all are done before the answer.
    using Preview = quibel::devices::pelko::ConfigurationPreview;
    // Exactly one future is added per amplifier, whichever branch is taken. The rows at the end
    // rely on reads[i] belonging to amplifiers[i].
    std::vector<std::future<Preview>> reads;
    for (const Amplifier* amplifier : amplifiers) {
        const DriverPtr driver = findDriver(amplifier);
        // An online project has its drivers running: nothing to compare then.
        if (!driver || m_projectOnline)
            reads.push_back(std::async(std::launch::deferred, [] { return Preview{}; }));
        else
            reads.push_back(std::async(std::launch::async, [driver] { return driver->previewConfiguration(); }));
    }
    // How many have ended, told as it changes: a silent amplifier takes a time-out, the others
    // answer at once.
    std::vector<bool> ended(reads.size(), false);
    std::size_t done = 0;
    const auto tell = [&] {
        if (progress)
            progress(done, reads.size());
    };
    // Told once before any waiting, so the caller learns the total early. With three amplifiers of
    // which one is silent, the calls may be (0, 3), (2, 3) and (3, 3).
    tell();
    while (done < reads.size()) {
        const std::size_t before = done;
        bool waited = false;
        for (std::size_t i = 0; i < reads.size(); ++i) {
            // Without the 20 ms wait the loop would spin at full speed; with a wait on every read,
            // a pass would grow by 20 ms for each silent amplifier. Only the first unfinished read
            // is waited for, and the rest are polled with zero.
            if (ended[i])
                continue;
            // One short wait per pass, on the first read still going; the others are looked at.
            const auto status = reads[i].wait_for(std::chrono::milliseconds(waited ? 0 : 20));
            waited = true;
            // Ready and deferred both count as ended; only a time-out keeps the read in the loop.
            if (status != std::future_status::timeout) {
                ended[i] = true;
                ++done;
            }
        }
        if (done != before)
            tell();
    }
    std::vector<OnlinePreview> rows;
    for (std::size_t i = 0; i < amplifiers.size(); ++i)
        rows.push_back({amplifiers[i]->id(), reads[i].get()});
    return rows;
}

void AmplifierService::goOffline()
{
    // Makes a lock timer still pending from goOnline harmless, as it compares this number before
    // it acts.
    ++m_onlineGeneration;
    // Cleared before the drivers are taken offline. Otherwise connectionChanged would announce
    // each intended disconnection as a lost amplifier.
    m_projectOnline = false;
    m_lost.clear();
    m_connected.clear();
    journal(services(), nullptr, "project", "offline");
    // The panels are released before the loop below takes the drivers offline.
    setAllFrontPanelsLocked(false);
    for (Amplifier* amplifier : db()->all<Amplifier>())
        disconnectAmplifier(amplifier);
}

// Used for the whole project by goOffline and for a single amplifier by removeAmplifier. The
// meters are cleared even when there is no driver, so no last reading stays on display.
void AmplifierService::disconnectAmplifier(Amplifier* amplifier)
{
    if (!amplifier)
        return;
    if (const DriverPtr driver = findDriver(amplifier)) {
        driver->setLock(0);
        driver->goOffline();
    }
    clearMeters(amplifier);
}

// Each meter is reset and then committed. Channels that are missing or have no meter are skipped.
void AmplifierService::clearMeters(Amplifier* amplifier)
{
    if (!amplifier)
        return;
    auto& meters = require<VuService>();
    for (AmplifierChannel* channel : amplifier->channels()) {
        if (Vu* vu = channel ? channel->getVu() : nullptr) {
            meters.reset(vu);
            meters.commit(vu);
        }
    }
}

// ---- amplifiers ----------------------------------------------------------------------------

Amplifier* AmplifierService::createAmplifier(const std::string& serialNumber, ConnectionInterface interfaceType)
{
    // The amplifier is held by this pointer alone until it is added to the database at the end,
    // when its channels, driver values and bindings are already in place.
    const auto amplifier = make<Amplifier>();
    amplifier->setSerialNumber(serialNumber, false);
    amplifier->setName("", false);
    amplifier->setBridged(false, false);
    amplifier->setFrontPanelLocked(true, false);
    amplifier->setFirmwareVersion("", false);
    amplifier->setUptime(0, false);
    amplifier->setFindActive(false, false);
    amplifier->setState(UNKNOWN, false);
    amplifier->setPresetTitle("", false);
    amplifier->setPresetSlot("", false);
    amplifier->setOnline(false, false);
    amplifier->setStandby(false, false);
    amplifier->setStandbyState(false, false);
    // -1 means that no preset is assigned to the input; presetName turns such a slot into an empty
    // name.
    amplifier->setGpi1PresetIndex(-1, false);
    amplifier->setGpi2PresetIndex(-1, false);
    // Recorded so that the saved amplifier agrees with its driver's protocol.
    amplifier->setInterfaceType(interfaceType, false);

    const auto firmware = make<FirmwareUpdate>();
    firmware->setProgress(0.0, false);
    firmware->setState(FW_IDLE, false);
    firmware->setFilename("", false);
    firmware->setLog("", false);
    amplifier->setFirmwareUpdate(firmware.get());

    const auto flags = make<AmplifierErrorFlags>();
    db()->add(flags);
    amplifier->setErrorFlags(flags.get());

    auto& channels = require<AmplifierChannelService>();
    // Two channels with indexes 0 and 1, labelled Ch0 and Ch1. The index is what addresses the
    // channel in the driver calls, so it must be set before the read-back further down.
    for (std::uint32_t index = 0; index < 2; ++index) {
        AmplifierChannel* channel = channels.create();
        channel->setAmplifier(amplifier.get());
        amplifier->addChannel(channel);
        channel->setIndex(index, false);
        channel->setLabel("Ch" + std::to_string(index), false);
    }

    const DriverPtr driver = require<DriverService>().createDriver(int(interfaceType));
    // Stores the new driver's id in the amplifier as well, which is what makes findDriver work
    // from here on. It runs before both bind calls, so the values it sets do not pass through
    // those connections.
    readBack(amplifier.get(), driver);
    readSpeakerEqAndLoadLimits(amplifier.get(), driver);
    bindIncoming(amplifier.get(), driver);
    bindOutgoing(amplifier.get(), driver);

    // A new amplifier starts muted. This has to follow readBack, which sets the mute from the
    // driver and would undo it, and it is passed as a change of the project's own (false) rather
    // than as a value read from the device.
    auto& faders = require<RelativeFaderService>();
    for (AmplifierChannel* channel : amplifier->channels())
        faders.setMute(channel->getFader(), true, false);

    db()->add(firmware);
    db()->add(amplifier);
    return amplifier.get();
}

void AmplifierService::removeAmplifier(const boost::uuids::uuid& amplifierId)
{
    auto* amplifier = db()->get<Amplifier>(amplifierId);
    if (!amplifier)
        return;
    // The entity-to-driver connections go first: nothing may reach the driver being removed.
    unbindOutgoing(amplifier);
    // Must happen while the driver still exists: this unlocks it, takes it offline and clears the
    // meters through the channels destroyed below.
    if (amplifier->getOnline())
        disconnectAmplifier(amplifier);
    require<DriverService>().removeDriver(amplifier->getDriver());
    auto& channels = require<AmplifierChannelService>();
    // A copy of the list, because destroying a channel may change the amplifier's own list while
    // the loop is running over it.
    const std::vector<AmplifierChannel*> owned = amplifier->channels();
    for (AmplifierChannel* channel : owned)
        channels.destroy(channel);
    if (AmplifierRack* rack = amplifier->getRack())
        rack->removeAmplifier(amplifier);
    // The ids are taken before anything is deleted, and either may be absent. The amplifier itself
    // goes last, as everything above still reads from it.
    const auto firmware = amplifier->firmwareUpdateId();
    const auto flags = amplifier->errorFlagsId();
    if (firmware)
        db()->deleteEntity(*firmware);
    if (flags)
        db()->deleteEntity(*flags);
    // Passed as a copy, since the caller's reference may point at the id inside the very entity
    // that is being deleted.
    db()->deleteEntity(boost::uuids::uuid(amplifierId));
}

void AmplifierService::setInterfaceType(Amplifier* amplifier, ConnectionInterface interfaceType)
{
    if (!amplifier)
        return;
    try {
        // The old connections are closed before the protocol changes, so edits are not sent to the
        // driver being replaced.
        unbindOutgoing(amplifier);
        const DriverPtr driver = require<DriverService>().changeProtocol(amplifier->getDriver(), int(interfaceType));
        if (!driver)
            throw std::runtime_error("amplifier has no driver");
        // Takes over the driver's id and values before the bindings are made, in the same order as
        // createAmplifier.
        readBack(amplifier, driver);
        bindIncoming(amplifier, driver);
        bindOutgoing(amplifier, driver);
        // Written last: if a step above throws, the amplifier keeps the interface type it had.
        amplifier->setInterfaceType(interfaceType, false);
    } catch (const std::exception&) {
        QB_LOG_ERROR << "Couldn't change the interface type";
    }
}

void AmplifierService::setSerialNumber(Amplifier* amplifier, const std::string& serialNumber)
{
    if (!amplifier)
        return;
    // The driver is pointed at the new serial number first, then the amplifier records it. Without
    // a driver only the record changes.
    if (const DriverPtr driver = findDriver(amplifier))
        driver->setConnection(serialNumber);
    amplifier->setSerialNumber(serialNumber, false);
}

void AmplifierService::setName(Amplifier* amplifier, const std::string& name, bool fromDevice)
{
    if (amplifier)
        amplifier->setName(name, fromDevice);
}

void AmplifierService::setStandby(Amplifier* amplifier, bool standby, bool fromDevice)
{
    if (amplifier)
        amplifier->setStandby(standby, fromDevice);
}

// Clearing the scenes happens here and not in the entity's setter. readBack calls that setter
// directly, so reading the bridge state from a driver leaves the stored scenes alone.
void AmplifierService::setBridged(Amplifier* amplifier, bool bridged, bool fromDevice)
{
    if (!amplifier)
        return;
    amplifier->setBridged(bridged, fromDevice);
    // No stored system preset matches the amplifier's channel layout any more, whoever changed it.
    if (Scene* scene = db()->first<Scene>())
        require<SceneService>().clearAll(scene);
}

void AmplifierService::setFirmwareVersion(Amplifier* amplifier, const std::string& version)
{
    if (amplifier)
        amplifier->setFirmwareVersion(version, false);
}

void AmplifierService::setState(Amplifier* amplifier, AmplifierState state)
{
    if (amplifier)
        amplifier->setState(state, false);
}

void AmplifierService::setIndex(Amplifier* amplifier, std::uint32_t index)
{
    if (!amplifier)
        return;
    amplifier->setIndex(index, false);
    // The identify text contains the index, so an amplifier being identified is sent the new one
    // at once, for example SLOT 4 in place of SLOT 3.
    if (amplifier->getFindActive())
        identify(amplifier, true);
}

void AmplifierService::identify(Amplifier* amplifier, bool on)
{
    if (!amplifier)
        return;
    const std::string text = "SLOT " + std::to_string(amplifier->getIndex());
    // m_finder, when set, replaces the discovered device service entirely. In both cases
    // findActive records what was requested, not an answer from the device.
    if (m_finder)
        m_finder(amplifier->getSerialNumber(), on, text);
    else
        findDevice(amplifier->getSerialNumber(), on, text);
    amplifier->setFindActive(on, false);
}

void AmplifierService::findDevice(const std::string& serialNumber, bool on, const std::string& text)
{
    // The discovered device service drives the identify display of every device.
    if (const auto discovered = services()->get<DiscoveredDeviceService>())
        discovered->findDevice(serialNumber, on, text);
}

void AmplifierService::setDiscovered(const std::string& serialNumber, bool discovered)
{
    // A device without a serial number (a port closed to the user) is no amplifier of the rack.
    if (serialNumber.empty())
        return;
    // The loop does not stop at the first match, so several amplifiers entered with the same
    // serial number change state together.
    for (Amplifier* amplifier : db()->all<Amplifier>())
        if (amplifier->getSerialNumber() == serialNumber)
            amplifier->setState(discovered ? DISCOVERED : NOT_DISCOVERED, false);
}

void AmplifierService::setAllFrontPanelsLocked(bool locked)
{
    for (Amplifier* amplifier : db()->all<Amplifier>())
        amplifier->setFrontPanelLocked(locked, false);
}

void AmplifierService::unbindOutgoing(Amplifier* amplifier)
{
    // find rather than operator[], which would add an empty entry for an amplifier that has no
    // bindings.
    const auto it = m_bindings.find(amplifier);
    if (it == m_bindings.end())
        return;
    for (auto& connection : it->second)
        connection.disconnect();
    m_bindings.erase(it);
}

void AmplifierService::recordBinding(Amplifier* amplifier, boost::signals2::connection connection)
{
    // The map is keyed by the amplifier's address, so the entry must be removed through
    // unbindOutgoing before the amplifier is deleted, as removeAmplifier does.
    m_bindings[amplifier].push_back(std::move(connection));
}

// ---- presets, speaker settings, firmware ---------------------------------------------------

std::string AmplifierService::presetName(std::int32_t slot)
{
    // Slots count from 0 and names from 1: slot 0 gives U1 and slot 9 gives U10. A negative slot
    // gives an empty name, which setGpiPreset uses for an input without a preset.
    return slot < 0 ? std::string() : "U" + std::to_string(slot + 1);
}

void AmplifierService::storePreset(Amplifier* amplifier, std::uint32_t slot, const std::string& title)
{
    const DriverPtr driver = findDriver(amplifier);
    if (!driver)
        return;
    amplifier->setPresetTitle(title, false);
    // The slot is marked and the title handed over before the store request, which itself carries
    // only the slot's name. clearPreset takes the mark away again.
    driver->setPresetsToWrite(int(slot), true);
    driver->setPresettitle(title);
    driver->setStorePreset(presetName(std::int32_t(slot)));
}

void AmplifierService::loadPreset(Amplifier* amplifier, std::uint32_t slot)
{
    const DriverPtr driver = findDriver(amplifier);
    if (!driver)
        return;
    // The title, mutes and levels below are read from the driver, so the load request has to come
    // first.
    driver->setLoadPreset(presetName(std::int32_t(slot)));
    // Cut to the byte limit of the field without splitting a UTF-8 character.
    amplifier->setPresetTitle(
        quibel::common::utf8::within(driver->presettitle(), maxTextBytes(Amplifier::FIELD_PRESETTITLE)), false);
    auto& faders = require<RelativeFaderService>();
    for (AmplifierChannel* channel : amplifier->channels()) {
        const unsigned int ch = channel->getIndex();
        // The faders take the driver's values and are marked as coming from the device (true).
        faders.setMute(channel->getFader(), driver->outputmute(ch), true);
        faders.setGain(channel->getFader(), double(driver->outputlevel(ch)), true);
    }
}

void AmplifierService::clearPreset(Amplifier* amplifier, std::uint32_t slot)
{
    const DriverPtr driver = findDriver(amplifier);
    if (!driver)
        return;
    driver->clearPreset(int(slot));
    driver->setPresetsToWrite(int(slot), false);
}

void AmplifierService::setGpiPreset(Amplifier* amplifier, std::int32_t slot, std::uint32_t gpi)
{
    // The amplifier has two inputs; other numbers would name one it does not have.
    if (gpi != 1 && gpi != 2)
        return;
    const DriverPtr driver = findDriver(amplifier);
    if (!driver)
        return;
    if (gpi == 1)
        amplifier->setGpi1PresetIndex(slot, false);
    else
        amplifier->setGpi2PresetIndex(slot, false);
    // Inputs are numbered 1 and 2 here but 0 and 1 in the driver, hence the subtraction. The check
    // at the top also keeps a gpi of 0 from wrapping round to a huge number.
    driver->setGpiPreset(gpi - 1, presetName(slot));
}

void AmplifierService::loadSpeakerSetting(Amplifier* amplifier, std::uint32_t channel, const std::string& content)
{
    // Marked on the rack even when the amplifier has no driver to write to; goOnline clears the
    // mark. clearSpeakerSetting does the same.
    require<AmplifierRackService>().setSpeakerSettingChanged(true);
    if (const DriverPtr driver = findDriver(amplifier))
        writeSpeakerSetting(driver, channel, [&] { driver->loadSpeakerSetting(channel, content); });
}

void AmplifierService::clearSpeakerSetting(Amplifier* amplifier, std::uint32_t channel)
{
    require<AmplifierRackService>().setSpeakerSettingChanged(true);
    if (const DriverPtr driver = findDriver(amplifier))
        writeSpeakerSetting(driver, channel, [&] { driver->clearSpeakerSetting(channel); });
}

void AmplifierService::resetInputRouting(Amplifier* amplifier, std::int32_t position)
{
    // The position is both the place in the channel list and the choice of input: 0 routes the
    // first channel to A, 1 the second to B. Anything else is ignored, as is a position the list
    // does not reach.
    if (!amplifier || position < 0 || position > 1)
        return;
    const auto& channels = amplifier->channels();
    if (std::size_t(position) >= channels.size())
        return;
    require<AmplifierChannelService>().setInputRouting(channels[std::size_t(position)], position == 0 ? "A" : "B");
}

void AmplifierService::updateFirmware(Amplifier* amplifier, const std::string& path)
{
    if (!amplifier)
        return;
    try {
        const std::string image = quibel::server::HostInterface().readAllstring(path);
        // An empty image would erase the amplifier's application and leave nothing to run.
        if (image.empty())
            throw std::runtime_error("empty firmware image");
        if (FirmwareUpdate* firmware = amplifier->getFirmwareUpdate()) {
            // The log and state of an earlier update are reset before the driver starts the new
            // one, so that its progress is not wiped.
            firmware->setLog("", false);
            firmware->setState(FW_IDLE, false);
        }
        if (const DriverPtr driver = findDriver(amplifier))
            driver->updateFirmware(image);
    } catch (const std::exception&) {
        // Reached for an unreadable file, an empty image and an exception thrown by the driver
        // alike. The user gets the path in a notification where that service is registered, and
        // the log gets it either way.
        const std::string message = formatMessage("Couldn't load firmware file %s", path);
        if (const auto notifications = services()->get<quibel::server::NotificationService>())
            notifications->create(message);
        QB_LOG_INFO << message;
    }
}

// ---- connection ----------------------------------------------------------------------------

std::string AmplifierService::displayName(const Amplifier* amplifier)
{
    if (!amplifier)
        return std::string();
    // The serial number stands in while the amplifier has no name, so a message can still tell
    // which one it means.
    return amplifier->getName().empty() ? amplifier->getSerialNumber() : amplifier->getName();
}

std::string AmplifierService::channelName(const AmplifierChannel* channel)
{
    if (!channel)
        return std::string();
    // Index 0 is A and any other index is B. With an amplifier called Left the result is Left A;
    // with neither name nor serial number it is just the letter.
    const std::string letter = channel->getIndex() == 0 ? "A" : "B";
    const std::string amplifier = displayName(channel->getAmplifier());
    return amplifier.empty() ? letter : amplifier + " " + letter;
}

namespace {

// A loss: the client keeps it on screen until the amplifier is back, or the user dismisses it. A
// warning (something done on the user's behalf) stays until dismissed.
constexpr quibel::server::NotificationType kAlarm = quibel::server::NOTIFICATION_ERROR;

// The items' names, as many as fit a journal entry's field, then how many more there are.
std::string itemNames(const std::vector<quibel::devices::pelko::Difference>& differences, std::size_t room)
{
    std::string names;
    for (std::size_t k = 0; k < differences.size(); ++k) {
        const std::string more = ", and " + std::to_string(differences.size() - k) + " more";
        const std::string next = (k > 0 ? ", " : "") + differences[k].item;
        const bool last = k + 1 == differences.size();
        // A name is added only if the closing remark for the names left would still fit after it.
        // With a, b and c and room for 15 bytes, a passes (1 + 12), but b would need 4 + 12 = 16,
        // so the result is a, and 2 more. The last name needs no such reserve.
        if (names.size() + next.size() + (last ? 0 : more.size()) > room) {
            names += more;
            break;
        }
        names += next;
    }
    return names;
}

} // namespace

void AmplifierService::announce(const Amplifier* amplifier, const std::string& change, const std::string& message,
                                quibel::server::NotificationType kind)
{
    // One event goes to three places: the journal gets the short change, the log and the
    // notification the full message. The notification carries the amplifier's id, or a nil id when
    // there is no amplifier.
    journal(services(), amplifier, "connection", change.c_str());
    QB_LOG_INFO << message;
    if (const auto notifications = services()->get<quibel::server::NotificationService>())
        notifications->create(message, kind, amplifier ? amplifier->id() : boost::uuids::uuid{});
}

void AmplifierService::connectionChanged(Amplifier* amplifier, bool online)
{
    // Compares with the online flag the amplifier still holds, so this must be called before the
    // new value is stored; afterwards it would see no change and announce nothing.
    if (!amplifier || online == amplifier->getOnline())
        return;
    // The erase tells whether the amplifier had been reported as lost and forgets it in the same
    // step. A new loss puts the id back just below.
    const bool wasLost = m_lost.erase(amplifier->id()) > 0;
    const std::string name = displayName(amplifier);
    if (!online && m_projectOnline) {
        m_lost.insert(amplifier->id());
        announce(amplifier, "lost", formatMessage("Connection to amplifier %s lost", name), kAlarm);
        return;
    }
    if (!online)
        return;
    // insert reports whether the id was new, so first is true once per amplifier until goOnline or
    // goOffline empties the set.
    const bool first = m_connected.insert(amplifier->id()).second;
    // What it came back with, when that was not what it played when it was lost; at a first
    // connection, what the project's values were written over unread.
    const DriverPtr driver = findDriver(amplifier);
    const auto differences = driver ? driver->cameBackDifferent() : std::vector<quibel::devices::pelko::Difference>{};
    // With equal settings only a return after a reported loss is worth a message; an ordinary
    // first connection stays silent.
    if (differences.empty()) {
        if (wasLost)
            announce(amplifier, "back", formatMessage("Connection to amplifier %s is back", name),
                     quibel::server::NOTIFICATION_INFO);
        return;
    }
    const std::string change = first ? "connected with other settings: " : "back with other settings: ";
    // The prefix and the names share one journal field, so the names get only the bytes the prefix
    // leaves over.
    const std::string names = itemNames(differences, maxTextBytes(FaultJournalEntry::FIELD_CHANGE) - change.size());
    announce(amplifier, change + names,
             formatMessage("%s", name + (first ? " connected" : " came back") + " with other settings: " + names
                                     + "; the project's were written"),
             quibel::server::NOTIFICATION_WARNING);
}

void AmplifierService::connectionFailed(Amplifier* amplifier, const std::string& reason)
{
    // Once while it stays away; its arrival later is announced as back.
    if (!amplifier || !m_projectOnline || amplifier->getOnline() || !m_lost.insert(amplifier->id()).second)
        return;
    announce(amplifier, reason, formatMessage("%s", displayName(amplifier) + " " + reason), kAlarm);
}

// ---- read-back -----------------------------------------------------------------------------

void AmplifierService::readBack(Amplifier* amplifier, const DriverPtr& driver)
{
    if (!amplifier || !driver)
        return;
    // Links the amplifier to the driver when the driver is a new one. The comparison avoids
    // announcing an id that has not changed.
    if (amplifier->getDriver() != driver->getId())
        amplifier->setDriver(driver->getId(), false);
    amplifier->setName(quibel::common::utf8::within(driver->devicename(), maxTextBytes(Amplifier::FIELD_NAME)), true);
    // The project file holds the version; the driver knows one only once it has read the device.
    const std::string revision = driver->revision();
    if (!revision.empty())
        amplifier->setFirmwareVersion(revision, true);
    amplifier->setBridged(driver->bridged(), true);
    amplifier->setUptime(driver->uptime(), true);
    amplifier->setPresetTitle(
        quibel::common::utf8::within(driver->presettitle(), maxTextBytes(Amplifier::FIELD_PRESETTITLE)), true);
    amplifier->setPresetSlot(driver->loadpreset(), true);
    amplifier->setStandbyState(driver->standbystate() != 0, true);

    auto& channels = require<AmplifierChannelService>();
    auto& faders = require<RelativeFaderService>();
    auto& delays = require<DelayService>();
    auto& points = require<PEQFilterPointService>();
    auto& xovers = require<XOverFilterService>();
    auto& meters = require<VuService>();
    auto& limiters = require<PeakLimiterService>();
    auto& flags = require<AmplifierChannelErrorFlagsService>();
    const SUPERMETER meter = driver->supermeter();
    // The record is copied into plain bytes, from which the flags and the impedance are picked by
    // offset. memcpy is also used for the float, as it does not depend on alignment.
    unsigned char meterBytes[sizeof(SUPERMETER)];
    std::memcpy(meterBytes, &meter, sizeof meter);

    for (AmplifierChannel* channel : amplifier->channels()) {
        if (!channel)
            continue;
        const unsigned int ch = channel->getIndex();
        // Set only when it differs, unlike the values below, since this call has no argument that
        // marks the routing as read from the device.
        if (const std::string routing = driver->outputrouting(ch); routing != channel->getInputRouting())
            channels.setInputRouting(channel, routing);
        faders.setGain(channel->getFader(), double(driver->outputlevel(ch)), true);
        faders.setMute(channel->getFader(), driver->outputmute(ch), true);
        delays.set(channel->getDelay(), driver->outputdelay(ch), true);
        if (PEQFilterBank* peq = channel->getPeq())
            for (PEQFilterPoint* point : peq->eqs())
                points.set(point, driver->outputusereqsetting(ch, point->getIndex()), true);
        applyGraphicEq(channel->getGeq(), driver->outputgraphicseq(ch));
        if (XOverFilter* xover = channel->getXover()) {
            xovers.set(xover, driver->outputxoverhipass(ch), driver->outputxoverlopass(ch), driver->outputpolarity(ch),
                       double(driver->outputtrim(ch)), true);
            // The crossover has a delay of its own, separate from the channel delay set above.
            delays.set(xover->getDelay(), driver->outputxoverdelay(ch), true);
        }
        // The meter record is read for two channel blocks only; a higher index would be taken from
        // beyond them.
        if (ch < 2) {
            const unsigned char* block = meterBytes + kMeterBlockBytes * ch;
            float impedance = 0.0f;
            std::memcpy(&impedance, block + kMeterImpedanceByte, sizeof impedance);
            meters.setImpedance(channel->getVu(), (block[kMeterFlagsByte] & kImpedanceValidBit) != 0,
                                double(impedance));
        }
        limiters.set(channel->getPeakLimiter(), driver->limiter(ch), true);
        flags.setWord(channel->getErrorFlags(), driver->channelflags(ch), false);
    }
}

void AmplifierService::readSpeakerEqAndLoadLimits(Amplifier* amplifier, const DriverPtr& driver)
{
    if (!amplifier || !driver)
        return;
    auto& points = require<PEQFilterPointService>();
    for (AmplifierChannel* channel : amplifier->channels()) {
        if (!channel)
            continue;
        const unsigned int ch = channel->getIndex();
        if (PEQFilterBank* speaker = channel->getSpeakerPeq()) {
            for (PEQFilterPoint* point : speaker->eqs()) {
                if (!point)
                    continue;
                // The driver may have no value for a band or for the load limits. The amplifier
                // then keeps what it has instead of being given zeros.
                if (const auto band = driver->speakerEqBand(ch, point->getIndex()))
                    points.set(point, *band, true);
            }
        }
        if (const auto limits = driver->loadLimits(ch)) {
            channel->setLoadLimitLow(double(limits->first), true);
            channel->setLoadLimitHigh(double(limits->second), true);
        }
    }
}

void AmplifierService::applyGraphicEq(GEQFilterBank* bank, const GEQ_PRM& record)
{
    if (!bank)
        return;
    bank->setQuality(double(record.quality), true);
    bank->setEnable(record.eqSwitch != 0, true);
    bank->setType(geqTypeFromByte(record.type), true);
    for (GEQFilterPoint* point : bank->eqs()) {
        // A null point is given index 31, one past the last band, so the next check skips it
        // together with any index out of range.
        const std::uint32_t i = point ? point->getIndex() : 31;
        if (i >= 31)
            continue;
        point->setGain(double(record.bandGain[i]), true);
        // The bypass flags are packed with the highest bit first. Band 10 lies in byte 10 / 8 = 1
        // at shift 7 - 2 = 5, which is mask 0x20.
        point->setBypass((record.bandFlags[i / 8] >> (7 - i % 8)) & 1u, true);
    }
}

GEQ_PRM AmplifierService::toGraphicEq(const GEQFilterBank* bank)
{
    GEQ_PRM record;
    // Zeroing the whole record gives bands without a point a gain of 0 and no bypass, and lets the
    // loop below merely add flag bits. A null bank returns this zeroed record.
    std::memset(&record, 0, sizeof record);
    if (!bank)
        return record;
    record.quality = float(bank->getQuality());
    record.eqSwitch = bank->getEnable() ? 1 : 0;
    record.type = geqTypeToByte(bank->getType());
    for (const GEQFilterPoint* point : bank->eqs()) {
        const std::uint32_t i = point ? point->getIndex() : 31;
        if (i >= 31)
            continue;
        record.bandGain[i] = float(point->getGain());
        if (point->getBypass())
            record.bandFlags[i / 8] |= std::uint8_t(0x80u >> (i % 8));
    }
    return record;
}

} // namespace pelko::server
