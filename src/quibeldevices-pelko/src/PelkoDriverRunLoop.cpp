// The driver thread: going online and offline, the connection state machine, the queue
// drains, the parameter poll and the transfers made when a connection comes up.

#include "NetworkProbes.h"
#include "PelkoDriverTemplates.h"

#include <quibeldevices-pelko/FactoryPresetTable.h>
#include <quibeldevices-pelko/TBXFirmware.h>

#include <quibeldevices-vanto/OcaObject.h>

#include <quibelcommon-log/Log.h>

#include <boost/uuid/uuid_io.hpp>

#include <QSerialPort>

#include <cstring>
#include <optional>
#include <utility>

namespace quibel::devices::pelko {

namespace {

constexpr const char* kLoop = "quibel::devices::pelko::PelkoDriver::RunLoop";
constexpr const char* kOnConnect = "quibel::devices::pelko::PelkoDriver::readParametersOnConnect";
constexpr const char* kReadConfiguration = "quibel::devices::pelko::PelkoDriver::readConfiguration";
constexpr const char* kWriteConfiguration = "quibel::devices::pelko::PelkoDriver::writeConfiguration";
constexpr std::uint16_t kPresetFormatVersion = 2;
constexpr auto kPass = std::chrono::milliseconds(50);
constexpr std::int64_t kNsPerMs = 1000000;
constexpr int kOfflineWaits = 50;
constexpr unsigned long kOfflineWaitMs = 100;

void logLine(quibel::common::log::SeverityLevel severity, const char* function, const std::string& text)
{
    BOOST_LOG_SEV(quibel::common::log::globalDefaultLogger(), severity) << "[" << function << "] " << text;
}

bool ok(common::ObjectStatus status)
{
    return status == common::OK;
}

} // namespace

std::int64_t PelkoDriver::nowNs() const
{
    if (clock)
        return clock();
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool PelkoDriver::elapsedMoreThan(std::int64_t since, std::int64_t ms) const
{
    return (nowNs() - since) / kNsPerMs > ms;
}

std::string PelkoDriver::portSuffix() const
{
    const auto port = serialPort;
    return port ? port->portName().toStdString() : std::string();
}

std::string PelkoDriver::uuidSuffix() const
{
    return "/" + boost::uuids::to_string(id);
}

std::string PelkoDriver::currentConnection() const
{
    std::lock_guard<std::mutex> lock(m_connectionMutex);
    return connection;
}

// ---- life cycle ----------------------------------------------------------------------------

ConfigurationPreview PelkoDriver::previewConfiguration()
{
    ConfigurationPreview preview;
    // The thread may not start on the port while the probe holds it. A thread on its way out
    // (just put offline) is waited for a while: it closes the port as it ends.
    std::unique_lock<std::mutex> life(m_lifeMutex);
    for (int waits = 0; m_threadActive; ++waits) {
        if (running || waits >= kOfflineWaits)
            return preview;
        life.unlock();
        QThread::wait(kOfflineWaitMs);
        life.lock();
    }
    WrittenConfiguration project;
    std::vector<int> userPresets;
    {
        std::lock_guard<std::recursive_mutex> lock(mutex);
        project.preset = data.audiblePreset;
        project.setting = data.deviceSetting;
        if (data.protocol == PROTOCOL_TBX) {
            // What writeConfiguration sends over the serial link besides the two records.
            project.serial = true;
            project.linked = data.linked;
            project.bridged = data.bridged;
            for (std::size_t k = 0; k < data.presetsToWrite.size() && k < std::size_t(kUserPresets); ++k) {
                const std::uint32_t fingerprint = presetFingerprint(data.userPreset[k]);
                if (data.presetsToWrite[k] && fingerprint != data.userPresetFingerprint[k]) {
                    project.userPresets.emplace_back(static_cast<int>(k), fingerprint);
                    userPresets.push_back(static_cast<int>(k));
                }
            }
        }
    }
    const std::uint32_t expected = presetFingerprint(project.preset);
    if (data.protocol == PROTOCOL_TBX) {
        ConfigurationRead read(serialService, currentConnection(), expected, userPresets);
        read.start();
        read.wait();
        preview = previewOf(project, read.result());
        m_unreadByPreview = !preview.present;
        return preview;
    }
    const auto numberOf = [](const auto& slot) {
        const auto object = slot ? slot->object() : nullptr;
        return object ? object->objectId() : 0u;
    };
    const HeldObjects held{numberOf(m_fingerprint[0]), numberOf(m_devicesetting[0]), numberOf(m_audiblepreset[0])};
    preview = previewOf(project, readNetworkConfiguration(vantoService(), currentConnection(), held, expected));
    m_unreadByPreview = !preview.present;
    return preview;
}

bool PelkoDriver::goOnline(bool readConfiguration)
{
    std::lock_guard<std::mutex> lock(m_lifeMutex);
    if (m_unreadByPreview.exchange(false) && !readConfiguration)
        m_compareFirstConnection = true;
    if (m_threadActive) {
        const common::State now = state;
        const bool idle = now == common::OFFLINE || now == common::GOTO_SLEEP;
        if (running && !idle)
            return true;
        // A stop under way completes its disconnect; the loop then connects again, in a fresh
        // call when the direction asked now is not the running call's.
        if (readConfiguration != callReadsConfiguration)
            reconnectRequested = true;
        readConfigurationOnConnect = readConfiguration;
        // Asked anew: the next connect goes the way asked, as a call's first does.
        callWasOnline = false;
        if (idle)
            goingOffline = false;
        stopAfterSleep = false;
        running = true;
        return true;
    }
    // The previous thread has left run(); collect it before starting a new one.
    while (!QThread::wait(1000)) {
    }
    readConfigurationOnConnect = readConfiguration;
    running = true;
    goingOffline = false;
    stopAfterSleep = false;
    m_threadActive = true;
    QThread::start(QThread::InheritPriority);
    return true;
}

void PelkoDriver::goOffline()
{
    m_compareFirstConnection = false;
    if (!running.exchange(false))
        return;
    goingOffline = true;
    stopAfterSleep = true;
    loopWait.notify_all();
}

void PelkoDriver::setConnection(const std::string& value)
{
    {
        std::lock_guard<std::mutex> lock(m_connectionMutex);
        if (&value != &connection)
            connection = value;
    }
    if (state == common::ONLINE) {
        // The running call keeps its direction; a fresh call reads the new amplifier's data.
        readConfigurationOnConnect = true;
        reconnectRequested = true;
        goingOffline = true;
    }
}

void PelkoDriver::run()
{
    if (firmwareUpdateMode) {
        runFirmwareUpdate();
        std::lock_guard<std::mutex> lock(m_lifeMutex);
        m_threadActive = false;
        return;
    }
    for (;;) {
        bool reading = true;
        {
            std::lock_guard<std::mutex> lock(m_lifeMutex);
            if (!running) {
                m_threadActive = false;
                return;
            }
            // goOnline compares with this under the same lock.
            reading = readConfigurationOnConnect;
            callReadsConfiguration = reading;
        }
        RunLoop(reading);
    }
}

bool PelkoDriver::updateFirmware(const std::string& image)
{
    std::lock_guard<std::mutex> lock(m_lifeMutex);
    const common::State now = state;
    if (const auto refusal =
            tbx::firmwareUpdateRefusal(now, m_threadActive || QThread::isRunning(), firmwareUpdateMode, image)) {
        // Reported, not stored: the state belongs to the run loop, which may have moved on.
        stateSignal(now, *refusal, 0.0f);
        return false;
    }
    firmwareImage = image;
    firmwareUpdateMode = true;
    m_updateClock.reset();
    m_threadActive = true;
    QThread::start(QThread::InheritPriority);
    return true;
}

void PelkoDriver::runFirmwareUpdate()
{
    tbx::UpdateClock& waits = firmwareClock ? *firmwareClock : static_cast<tbx::UpdateClock&>(m_updateClock);
    tbx::FirmwareUpdater updater(waits,
                                 [this](common::State s, std::string text, float progress) {
                                     stateChanged(s, std::move(text), progress);
                                 });
    std::string device = deviceName();
    std::string version = deviceVersion();
    updater.RunUpdateFirmware(serialPort, tbx::serialPortNameFor(serialService, currentConnection()), device,
                              version, firmwareImage, [this] { firmwareUpdateMode = false; });
    setWelcomeLines(device, version);
}

void PelkoDriver::stopThread()
{
    {
        std::lock_guard<std::mutex> lock(m_lifeMutex);
        if (running.exchange(false)) {
            goingOffline = true;
            stopAfterSleep = true;
        }
    }
    m_updateClock.stop();
    loopWait.notify_all();
    // Every state reaches its end within the link time-outs and a port claim's patience; say so
    // when it takes long, and end a thread stuck past all of them rather than wait for ever.
    constexpr unsigned long kSliceMs = 5000;
    constexpr unsigned long kPatienceMs = 30000;
    const char* const where = "quibel::devices::pelko::PelkoDriver::~PelkoDriver";
    for (unsigned long waited = 0; !QThread::wait(kSliceMs); waited += kSliceMs) {
        if (waited + kSliceMs >= kPatienceMs) {
            logLine(quibel::common::log::ERROR, where,
                    "the driver thread did not stop within " + std::to_string(kPatienceMs / 1000) + " s: ended" +
                        uuidSuffix());
            QThread::terminate();
            QThread::wait(kSliceMs);
            break;
        }
        logLine(quibel::common::log::INFO, where, "waiting for the driver thread" + uuidSuffix());
    }
}

// ---- run loop ------------------------------------------------------------------------------

void PelkoDriver::RunLoop(bool readConfiguration)
{
    using quibel::common::log::DEBUG;
    using quibel::common::log::INFO;

    if (!serialPort)
        serialPort = std::make_shared<QSerialPort>();
    stateChanged(common::OFFLINE, std::string(), 0.0f);
    bool loop = running;
    callWasOnline = false;
    m_onlineThisConnection = false;
    {
        std::lock_guard<std::mutex> lock(m_cameBackMutex);
        m_cameBackDifferent.clear();
    }
    lastStandbyPoll = nowNs();
    std::uint32_t localFingerprint = 0;
    bool loggedNoService = false;

    const auto audibleFingerprint = [this] {
        detail::Lock lock(mutex);
        return presetFingerprint(data.audiblePreset);
    };
    // Told once per call, and only before its first connection: later failures are a loss.
    bool failureReported = false;
    const auto reportFailure = [&](const char* reason) {
        if (callWasOnline || failureReported || leaving())
            return;
        failureReported = true;
        logLine(INFO, kLoop, std::string("amplifier ") + reason + " " + currentConnection());
        // Reported, not stored: the state stays the loop's.
        stateSignal(state.load(), reason, 0.0f);
    };

    while (loop) {
        const common::State current = state;
        switch (current) {
        case common::OFFLINE:
            if (reconnectRequested.exchange(false)) {
                // Asked for while this call paused: a fresh call takes the current direction.
                loop = false;
                break;
            }
            stateChanged(common::CONNECTING, std::string(), 0.0f);
            break;

        case common::CONNECTING:
            if (data.protocol == PROTOCOL_TBX) {
                if (!TBXDevice::Connect(currentConnection(), PELKO_PRODUCT_ID, PELKO_VENDOR_ID)) {
                    if (goingOffline)
                        stateChanged(common::ABORT, std::string(), 0.0f);
                    else
                        reportFailure(DID_NOT_CONNECT);
                    break;
                }
                if (std::strncmp(getVersion().c_str(), PELKO_FIRMWAREVERSION_DURING_DEVELOPMENT,
                                 std::strlen(PELKO_FIRMWAREVERSION_DURING_DEVELOPMENT))
                    < 0) {
                    goingOffline = true;
                    logLine(DEBUG, kLoop, "firmware too old" + portSuffix());
                    stateChanged(common::ABORT, "firmware too old", 0.0f);
                    break;
                }
                for (const auto& object : objects) {
                    if (auto* tbxObject = dynamic_cast<tbx::TBXObject*>(object.get()))
                        tbxObject->setSerialPort(serialPort);
                }
                const auto serialObject = m_serial[0] ? m_serial[0]->object() : nullptr;
                if (serialService && serialObject && !ok(serialObject->ReadSync())) {
                    // It sent its welcome and answers nothing: every later step would wait out
                    // its time-out too.
                    goingOffline = true;
                    logLine(DEBUG, kLoop, "no answer to the serial number" + portSuffix());
                    reportFailure(DOES_NOT_ANSWER);
                    stateChanged(common::ABORT, std::string(), 0.0f);
                } else if (serialService && serialObject) {
                    SERIAL read{};
                    if (auto typed = std::dynamic_pointer_cast<common::IObjectT<PelkoData, SERIAL>>(serialObject))
                        read = typed->fetchValue();
                    const std::string serial(read.text, strnlen(read.text, sizeof(read.text)));
                    if (serial == currentConnection()) {
                        stateChanged(common::SESSION_CREATED, std::string(), 0.0f);
                    } else {
                        goingOffline = true;
                        logLine(DEBUG, kLoop, "serialnumber does not fit" + portSuffix());
                        stateChanged(common::ABORT, "serialnumber does not fit", 0.0f);
                    }
                } else {
                    stateChanged(common::SESSION_CREATED, std::string(), 0.0f);
                }
            } else {
                if (OcaDeviceEx::Connect(currentConnection())) {
                    loggedNoService = false;
                    // The network worker reports the session up on its own thread, at any moment
                    // from here on: the wait begins only if that report has not moved the state
                    // on already, else it would be overwritten and the loop wait for it for ever.
                    common::State connecting = common::CONNECTING;
                    if (state.compare_exchange_strong(connecting, common::WAIT_SESSION))
                        stateSignal(common::WAIT_SESSION, std::string(), 0.0f);
                } else {
                    if (!loggedNoService) {
                        // Retried every pass; one line is enough.
                        loggedNoService = true;
                        logLine(INFO, kLoop, "network connect failed " + currentConnection());
                    }
                    reportFailure(DID_NOT_CONNECT);
                }
                if (goingOffline)
                    stateChanged(common::ABORT, std::string(), 0.0f);
            }
            break;

        case common::WAIT_SESSION:
            if (goingOffline)
                stateChanged(common::ABORT, std::string(), 0.0f);
            break;

        case common::SESSION_CREATED:
            if (data.protocol != PROTOCOL_TBX && !answers()) {
                // A session that the amplifier accepted and then never answered on: one time-out,
                // not one for each subscription and read that would follow.
                goingOffline = true;
                logLine(INFO, kLoop, "no answer on the session " + currentConnection());
                reportFailure(DOES_NOT_ANSWER);
                stateChanged(common::ABORT, std::string(), 0.0f);
                break;
            }
            SubscribeObjects();
            logLine(INFO, kLoop, "SESSION_CREATED " + portSuffix());
            m_channelFlagsTold = false;
            m_deviceFlagsTold = false;
            readParametersOnConnect();
            if (callWasOnline && cameBackWithOtherSettings()) {
                // It was playing the driver's values when it was lost: they go back, the changes
                // made meanwhile among them.
                writeConfiguration();
                writeChangesMadeMeanwhile();
            } else if (callWasOnline) {
                // A reconnect: what the user changed meanwhile goes out, the rest is read.
                writeChangesMadeMeanwhile();
                this->readConfiguration();
            } else {
                compareBeforeFirstConnection(!readConfiguration);
                if (readConfiguration)
                    this->readConfiguration();
                else
                    writeConfiguration();
            }
            if (goingOffline) {
                stateChanged(common::ABORT, std::string(), 0.0f);
            } else {
                localFingerprint = audibleFingerprint();
                stateChanged(common::CONFIGURED, std::string(), 0.0f);
            }
            break;

        case common::CONFIGURED:
            logLine(INFO, kLoop, "CONFIGURED " + portSuffix());
            if (goingOffline) {
                stateChanged(common::ABORT, std::string(), 0.0f);
                break;
            }
            m_transferFailed = false;
            m_onlineThisConnection = true;
            m_compareFirstConnection = false;
            stateChanged(common::ONLINE, std::string(), 0.0f);
            callWasOnline = true;
            if (!sendRemoteControl()) {
                logLine(INFO, kLoop, "setting remotecontrol failed " + portSuffix());
                transferFailed();
            }
            break;

        case common::ONLINE:
            onlinePass(localFingerprint, audibleFingerprint);
            break;

        case common::DISCONNECTING:
            if (data.protocol == PROTOCOL_TBX) {
                closeSerialport(serialPort);
            } else {
                UnsubscribeObjects();
                OcaDeviceEx::Disconnect();
            }
            stateChanged(common::SESSION_CLOSED, std::string(), 0.0f);
            writeQueue.clear();
            readQueue.clear();
            break;

        case common::SESSION_CLOSED:
            if (m_onlineThisConnection) {
                // What it played when the connection ended, to compare with when it is back.
                m_onlineThisConnection = false;
                detail::Lock lock(mutex);
                m_lostPreset = data.audiblePreset;
                m_lostSetting = data.deviceSetting;
            }
            // Told once what it played is kept: a change after the line is one made meanwhile.
            logLine(INFO, kLoop, "SESSION_CLOSED " + uuidSuffix());
            resetRealtimeData();
            stateChanged(common::GOTO_SLEEP, std::string(), 0.0f);
            break;

        case common::GOTO_SLEEP:
            stateChanged(common::OFFLINE, std::string(), 0.0f);
            logLine(INFO, kLoop, "GOTO SLEEP " + uuidSuffix());
            if (stopAfterSleep || reconnectRequested.exchange(false)) {
                // Ends this call: run() stops, or starts a fresh call with the current direction.
                loop = false;
            } else {
                logLine(INFO, kLoop, "GOTO SLEEP " + uuidSuffix());
                std::unique_lock<std::mutex> lock(loopMutex);
                loopWait.wait_for(lock, std::chrono::milliseconds(1000), [this] { return stopAfterSleep.load(); });
            }
            break;

        case common::ABORT:
            goingOffline = false;
            stateChanged(common::DISCONNECTING, std::string(), 0.0f);
            break;

        default:
            break;
        }
        if (loop) {
            std::unique_lock<std::mutex> lock(loopMutex);
            loopWait.wait_for(lock, kPass, [this] { return stopAfterSleep && goingOffline; });
        }
    }

    // Changes queued after the last disconnect have no reconnect left to go out with.
    callWasOnline = false;
    writeQueue.clear();
    readQueue.clear();
    serialPort.reset();
    stateChanged(common::OFFLINE, std::string(), 0.0f);
}

void PelkoDriver::transferFailed()
{
    m_transferFailed = true;
    goingOffline = true;
}

bool PelkoDriver::leaving() const
{
    return goingOffline && (stopAfterSleep || reconnectRequested);
}

bool PelkoDriver::writeWaits(std::uint32_t flags)
{
    // A network driver's changes travel in the write queue: its reads wait for that queue too.
    const bool network = data.protocol != PROTOCOL_TBX;
    const bool plainWaiting = network && writeQueue.size() != 0;
    if (flags & common::DSP_QUEUE)
        return dspQueue.size() != 0 || plainWaiting;
    if (flags & common::SETTING_QUEUE)
        return deviceSettingQueue.size() != 0 || plainWaiting;
    return false;
}

bool PelkoDriver::heldBack(const common::IObject& object)
{
    if (!callWasOnline)
        return false;
    // A network object marks its own pending write; a serial object's mark stays set once
    // queued, so there its queue tells.
    if (data.protocol != PROTOCOL_TBX && object.writePending)
        return true;
    if (!(object.flags & (common::DSP_QUEUE | common::SETTING_QUEUE)))
        return writeQueue.size() != 0;
    return writeWaits(object.flags);
}

template <typename Failed>
bool PelkoDriver::readUnlessHeldBack(const std::shared_ptr<common::IObject>& object, Failed failed)
{
    if (heldBack(*object))
        return false;
    const common::ObjectStatus status = object->ReadSync();
    if (ok(status)) {
        // A change queued during the read is not taken back either.
        detail::Lock lock(mutex);
        if (heldBack(*object))
            return false;
        object->fetch();
        return true;
    }
    // A network object whose change was queued meanwhile is not read: no failure.
    if (status == common::WRITE_PENDING && heldBack(*object))
        return false;
    failed();
    goingOffline = true;
    return false;
}

void PelkoDriver::writeChangesMadeMeanwhile()
{
    if (goingOffline)
        return;
    processDeviceSettingQueue();
    processDSPQueue();
    drainWriteQueue();
}

bool PelkoDriver::sendRemoteControl()
{
    const auto object = m_remotecontrol[0] ? m_remotecontrol[0]->object() : nullptr;
    if (!object)
        return true;
    {
        detail::Lock lock(mutex);
        object->update();
    }
    return ok(object->SendSync());
}

void PelkoDriver::writeReleaseBeforeClosing()
{
    // Going offline hands the amplifier back to its front panel: of the queued writes only the
    // lock and remote-control values go out, and a link that fails one gets no second try.
    const auto lockObject = m_lock[0] ? m_lock[0]->object() : nullptr;
    const auto remoteObject = m_remotecontrol[0] ? m_remotecontrol[0]->object() : nullptr;
    while (const auto object = writeQueue.tryPop()) {
        object->writePending = false;
        if (object != lockObject && object != remoteObject)
            continue;
        {
            detail::Lock lock(mutex);
            object->update();
        }
        if (!ok(object->SendSync())) {
            logLine(quibel::common::log::DEBUG, kLoop, "releasing remote control failed " + portSuffix());
            break;
        }
    }
}

bool PelkoDriver::refresh(const std::shared_ptr<common::IObject>& object)
{
    // The caller holds the driver mutex; a new value has run the change callbacks already.
    return object->fetch();
}

void PelkoDriver::onlinePass(std::uint32_t& localFingerprint, const std::function<std::uint32_t()>& audibleFingerprint)
{
    using quibel::common::log::DEBUG;
    const auto objectOf = [](const auto& slot) { return slot ? slot->object() : nullptr; };

    processDeviceSettingQueue();
    processDSPQueue();
    processWriteQueue();
    processReadQueue();
    if (goingOffline) {
        // A link that failed a transfer would only wait out the time-out once more.
        if (stopAfterSleep && !m_transferFailed)
            writeReleaseBeforeClosing();
        stateChanged(common::ABORT, std::string(), 0.0f);
        return;
    }

    if (const auto meter = objectOf(m_supermeter[0]); meter && ok(meter->ReadSync())) {
        detail::Lock lock(mutex);
        refresh(meter);
        checkSupermeterDebounceTimes();
        // Unknown since the connection came up: what the amplifier reports now is told even
        // when it is what the blank start held.
        if (!std::exchange(m_channelFlagsTold, true))
            for (const auto& flags : m_debouncedchannelflags)
                if (flags)
                    flags->announce();
    } else {
        transferFailed();
        logLine(DEBUG, kLoop, "supermeter aborted " + portSuffix());
    }

    const auto flags = objectOf(m_deviceflags[0]);
    const bool skipped = goingOffline;
    if (!skipped && flags && ok(flags->ReadSync())) {
        detail::Lock lock(mutex);
        refresh(flags);
        checkDeviceflagsDebounceTimes();
        if (!std::exchange(m_deviceFlagsTold, true) && m_debounceddeviceflags[0])
            m_debounceddeviceflags[0]->announce();
    } else {
        // Skipped after a failed meter read, or on the way offline: only a read of its own fails.
        if (skipped)
            goingOffline = true;
        else
            transferFailed();
        logLine(DEBUG, kLoop, "deviceflags aborted " + portSuffix());
    }

    const bool network = data.protocol != PROTOCOL_TBX;
    const auto settingQuiet = [&] { return !writeWaits(common::SETTING_QUEUE); };
    const auto dspQuiet = [&] { return !writeWaits(common::DSP_QUEUE); };
    // A change queued between the quiet test and the read holds the object back; not a failure.
    const auto readBack = [](const std::shared_ptr<common::IObject>& object) {
        const common::ObjectStatus status = object->ReadSync();
        return status == common::WRITE_PENDING ? std::optional<bool>() : std::optional<bool>(ok(status));
    };

    const auto setting = objectOf(m_devicesetting[0]);
    // The network amplifier's setting is polled, not read on every pass.
    if (!goingOffline && setting && settingQuiet() && elapsedMoreThan(lastDeviceSettingWrite, 2000)
        && (!network || elapsedMoreThan(lastDeviceSettingPoll, 2000))) {
        lastDeviceSettingPoll = nowNs();
        const auto read = readBack(setting);
        if (read && *read) {
            bool changed = false;
            {
                detail::Lock lock(mutex);
                if (settingQuiet())
                    changed = refresh(setting);
            }
            if (changed)
                logLine(DEBUG, kLoop, "devicesetting changed");
        } else if (read) {
            transferFailed();
            logLine(DEBUG, kLoop, "devicesetting aborted " + portSuffix());
        }
    }

    const auto fingerprint = objectOf(m_fingerprint[0]);
    if (!goingOffline && fingerprint && dspQuiet() && elapsedMoreThan(lastDspWrite, 2000)) {
        if (ok(fingerprint->ReadSync())) {
            detail::Lock lock(mutex);
            refresh(fingerprint);
            localFingerprint = audibleFingerprint();
        } else {
            transferFailed();
            logLine(DEBUG, kLoop, "fingerprint aborted " + portSuffix());
        }
        std::uint32_t amplifiers = 0;
        {
            detail::Lock lock(mutex);
            amplifiers = data.fingerprint;
        }
        const auto audible = objectOf(m_audiblepreset[0]);
        const auto read = audible && localFingerprint != amplifiers ? readBack(audible) : std::optional<bool>();
        if (read) {
            if (*read) {
                bool changed = false;
                {
                    detail::Lock lock(mutex);
                    if (dspQuiet())
                        changed = refresh(audible);
                }
                if (changed)
                    logLine(DEBUG, kLoop, "fetched audible preset ");
            } else {
                transferFailed();
                logLine(DEBUG, kLoop, "audiblepreset aborted " + portSuffix());
            }
        }
    }

    processParameterPollQueue(std::chrono::steady_clock::time_point(std::chrono::nanoseconds(nowNs())));

    if (goingOffline)
        return;
    if (elapsedMoreThan(lastStandbyPoll, 1000)) {
        lastStandbyPoll = nowNs();
        const auto standby = objectOf(m_standbystate[0]);
        if (standby && ok(standby->ReadSync())) {
            detail::Lock lock(mutex);
            refresh(standby);
            checkStandbyStateDebounceTimes();
        } else {
            transferFailed();
            logLine(DEBUG, kLoop, "standbystate aborted " + devicename());
        }
    }
    if (!goingOffline && elapsedMoreThan(lastRemoteControl, 2000)) {
        lastRemoteControl = nowNs();
        if (!sendRemoteControl()) {
            transferFailed();
            logLine(DEBUG, kLoop, "setting remotecontrol " + portSuffix());
        }
    }
}

// ---- queues --------------------------------------------------------------------------------

template <typename Transfer>
bool PelkoDriver::drain(common::ObjectMessageQeue<common::IObject>& queue, Transfer transfer)
{
    const std::size_t count = queue.size();
    for (std::size_t i = 0; i < count; ++i) {
        const auto object = queue.pop();
        if (!object)
            break;
        if (!transfer(object)) {
            transferFailed();
            return false;
        }
    }
    return true;
}

bool PelkoDriver::processDeviceSettingQueue()
{
    if (goingOffline)
        return false;
    return drain(deviceSettingQueue, [this](const std::shared_ptr<common::IObject>& object) {
        {
            detail::Lock lock(mutex);
            object->update();
        }
        if (!ok(object->SendSync()))
            return false;
        lastDeviceSettingWrite = nowNs();
        return true;
    });
}

bool PelkoDriver::processDSPQueue()
{
    if (goingOffline)
        return false;
    return drain(dspQueue, [this](const std::shared_ptr<common::IObject>& object) {
        {
            detail::Lock lock(mutex);
            object->update();
        }
        if (!ok(object->SendSync()))
            return false;
        lastDspWrite = nowNs();
        return true;
    });
}

bool PelkoDriver::processWriteQueue()
{
    if (state != common::ONLINE || goingOffline)
        return false;
    return drainWriteQueue();
}

bool PelkoDriver::drainWriteQueue()
{
    if (goingOffline)
        return false;
    const auto deviceSettingObject = m_devicesetting[0] ? m_devicesetting[0]->object() : nullptr;
    return drain(writeQueue, [this, &deviceSettingObject](const std::shared_ptr<common::IObject>& object) {
        {
            detail::Lock lock(mutex);
            object->update();
        }
        if (!ok(object->SendSync()))
            return false;
        // A network driver's device setting and preset changes come through here.
        if (data.protocol != PROTOCOL_TBX)
            (object == deviceSettingObject ? lastDeviceSettingWrite : lastDspWrite) = nowNs();
        return true;
    });
}

bool PelkoDriver::processReadQueue()
{
    if (state != common::ONLINE || goingOffline)
        return false;
    return drain(readQueue, [this](const std::shared_ptr<common::IObject>& object) {
        if (!ok(object->ReadSync()))
            return false;
        detail::Lock lock(mutex);
        object->fetch();
        return true;
    });
}

bool PelkoDriver::processParameterPollQueue(TimePoint now)
{
    if (goingOffline || parameterPollQueue.size() == 0)
        return true;
    const std::int64_t nowCount =
        std::chrono::duration_cast<std::chrono::nanoseconds>(now.time_since_epoch()).count();
    if ((nowCount - lastParameterPoll) / 1000000000 < 3)
        return true;
    const auto object = parameterPollQueue.tryPop();
    if (!object)
        return true;
    parameterPollQueue.push(object);
    if (!ok(object->ReadSync())) {
        transferFailed();
        return false;
    }
    bool settingChanged = false;
    {
        detail::Lock lock(mutex);
        settingChanged = object->fetch() && (object->flags & common::SETTING_QUEUE) != 0;
    }
    if (settingChanged)
        devicesettingChangedCallback();
    lastParameterPoll = nowCount;
    return true;
}

void PelkoDriver::SubscribeObjects()
{
    if (data.protocol != PROTOCOL_AES70)
        return;
    for (const auto& object : objects) {
        // Each waits out its time-out on an amplifier that does not answer.
        if (goingOffline)
            return;
        if (auto* oca = dynamic_cast<vanto::OcaObject*>(object.get()))
            oca->Subscribe(vantoService());
    }
}

void PelkoDriver::UnsubscribeObjects()
{
    if (data.protocol != PROTOCOL_AES70)
        return;
    for (const auto& object : objects) {
        if (auto* oca = dynamic_cast<vanto::OcaObject*>(object.get()))
            oca->Unsubscribe(vantoService());
    }
}

// ---- connect-time transfer -----------------------------------------------------------------

void PelkoDriver::readParametersOnConnect()
{
    using quibel::common::log::ERROR;
    // Every step may wait out a time-out: none is started once the call is ending.
    if (leaving())
        return;
    if (data.protocol == PROTOCOL_TBX && m_serial[0]) {
        const auto serial = m_serial[0]->object();
        if (serial && ok(serial->ReadSync())) {
            detail::Lock lock(mutex);
            serial->fetch();
            m_serial[0]->value();
        } else {
            logLine(ERROR, kOnConnect, "reading serialnumber failed");
            goingOffline = true;
        }
    }

    if (leaving())
        return;
    const auto audible = m_audiblepreset[0] ? m_audiblepreset[0]->object() : nullptr;
    if (audible && ok(audible->ReadSync())) {
        const DEVICE_PRESET read = fetchObjectValue(*m_audiblepreset[0]);
        if (read.formatVersion != kPresetFormatVersion) {
            stateChanged(common::DEVICEPRESET_INCOMPATIBLE, "devicepreset is not compatible", 0.0f);
            logLine(ERROR, kOnConnect,
                    "devicepreset is not compatible " + std::to_string(read.formatVersion) + ", should be "
                        + std::to_string(kPresetFormatVersion));
            goingOffline = true;
        }
    } else {
        stateChanged(common::DEVICEPRESET_INCOMPATIBLE, "devicepreset check failed", 0.0f);
        logLine(ERROR, kOnConnect, "devicepreset check failed");
        goingOffline = true;
    }

    for (const auto& object : objects) {
        if (goingOffline)
            break;
        if (!(object->flags & common::READ_ON_CONNECT))
            continue;
        readUnlessHeldBack(object, [&] {
            logLine(ERROR, kOnConnect, "reading object on connect failed " + std::to_string(object->objectId()));
        });
    }
    for (const auto& object : objects) {
        if (goingOffline)
            break;
        if (object->flags & common::POLL)
            parameterPollQueue.push(object);
    }

    if (leaving())
        return;
    if (!sendRemoteControl()) {
        logLine(ERROR, kOnConnect, "set remotecontrol failed");
        goingOffline = true;
    }
    if (leaving())
        return;
    const auto meter = m_supermeter[0] ? m_supermeter[0]->object() : nullptr;
    if (!meter || !ok(meter->ReadSync())) {
        logLine(ERROR, kOnConnect, "reading supermeter on connect failed");
        goingOffline = true;
    }
    resetRealtimeData();
}

bool PelkoDriver::answers()
{
    const auto fingerprint = m_fingerprint[0] ? m_fingerprint[0]->object() : nullptr;
    return !fingerprint || ok(fingerprint->ReadSync());
}

bool PelkoDriver::cameBackWithOtherSettings()
{
    DEVICE_PRESET lost{};
    DEVICE_SETTING lostSetting{};
    {
        detail::Lock lock(mutex);
        lost = m_lostPreset;
        lostSetting = m_lostSetting;
    }
    return heldOtherSettingsThan(lost, lostSetting);
}

void PelkoDriver::compareBeforeFirstConnection(bool writing)
{
    if (writing && m_compareFirstConnection) {
        DEVICE_PRESET project{};
        DEVICE_SETTING projectSetting{};
        {
            detail::Lock lock(mutex);
            project = data.audiblePreset;
            projectSetting = data.deviceSetting;
        }
        heldOtherSettingsThan(project, projectSetting);
        return;
    }
    std::lock_guard<std::mutex> lock(m_cameBackMutex);
    m_cameBackDifferent.clear();
}

bool PelkoDriver::heldOtherSettingsThan(const DEVICE_PRESET& expected, const DEVICE_SETTING& expectedSetting)
{
    if (goingOffline || !m_audiblepreset[0] || !m_devicesetting[0])
        return false;
    // The preset was read by readParametersOnConnect; the setting is read here.
    const auto setting = m_devicesetting[0]->object();
    if (!setting || !ok(setting->ReadSync())) {
        logLine(quibel::common::log::ERROR, kOnConnect, "reading devicesetting failed");
        goingOffline = true;
        return false;
    }
    const DEVICE_PRESET held = fetchObjectValue(*m_audiblepreset[0]);
    const DEVICE_SETTING heldSetting = fetchObjectValue(*m_devicesetting[0]);
    std::vector<Difference> differences =
        data.protocol == PROTOCOL_TBX ? presetDifferences(expected, held) : channelDifferences(expected, held);
    const std::vector<Difference> inSetting = settingDifferences(expectedSetting, heldSetting);
    differences.insert(differences.end(), inSetting.begin(), inSetting.end());
    if (!differences.empty()) {
        std::string names;
        for (const Difference& d : differences)
            names += (names.empty() ? "" : ", ") + d.item;
        logLine(quibel::common::log::INFO, kOnConnect, "holds other settings: " + names + " " + portSuffix());
    }
    std::lock_guard<std::mutex> lock(m_cameBackMutex);
    m_cameBackDifferent = differences;
    return !m_cameBackDifferent.empty();
}

std::vector<Difference> PelkoDriver::cameBackDifferent() const
{
    std::lock_guard<std::mutex> lock(m_cameBackMutex);
    return m_cameBackDifferent;
}

template <typename Slots, typename Fingerprints>
void PelkoDriver::readPresets(Slots& presetValues, const Fingerprints& fingerprints, DEVICE_PRESET* presets,
                              const char* failure)
{
    for (std::size_t k = 0; k < presetValues.size(); ++k) {
        if (goingOffline)
            return;
        if (!presetValues[k])
            continue;
        bool differs = false;
        {
            detail::Lock lock(mutex);
            differs = presetFingerprint(presets[k]) != fingerprints[k];
        }
        if (!differs)
            continue;
        const auto object = presetValues[k]->object();
        if (!object) {
            logLine(quibel::common::log::ERROR, kReadConfiguration, failure + std::to_string(0));
            goingOffline = true;
            continue;
        }
        if (readUnlessHeldBack(object, [&] {
                logLine(quibel::common::log::ERROR, kReadConfiguration, failure + std::to_string(object->objectId()));
            })) {
            detail::Lock lock(mutex);
            presetValues[k]->value();
        }
    }
}

void PelkoDriver::readConfiguration()
{
    readPresets(m_userpreset, data.userPresetFingerprint, data.userPreset, "reading userpreset fingerprint failed ");
    readPresets(m_factorypreset, data.factoryPresetFingerprint, data.factoryPreset,
                "factory userpreset fingerprint failed ");
    for (const auto& object : objects) {
        if (goingOffline)
            break;
        if (!(object->flags & common::READ_CONFIGURATION))
            continue;
        readUnlessHeldBack(object, [&] {
            logLine(quibel::common::log::ERROR, kReadConfiguration,
                    "reading object failed " + std::to_string(object->objectId()));
        });
    }
}

void PelkoDriver::writeConfiguration()
{
    for (std::size_t k = 0; k < m_userpreset.size(); ++k) {
        if (goingOffline)
            break;
        const auto object = m_userpreset[k] ? m_userpreset[k]->object() : nullptr;
        if (!object)
            continue;
        {
            detail::Lock lock(mutex);
            const bool marked = k < data.presetsToWrite.size() && data.presetsToWrite[k];
            if (!marked || presetFingerprint(data.userPreset[k]) == data.userPresetFingerprint[k])
                continue;
            object->update();
        }
        if (!ok(object->SendSync())) {
            logLine(quibel::common::log::ERROR, kWriteConfiguration,
                    "dumping userpreset failed " + std::to_string(object->objectId()));
            goingOffline = true;
        }
    }
    const auto write = [this](const std::shared_ptr<common::IObject>& object) {
        if (goingOffline || !object)
            return;
        {
            detail::Lock lock(mutex);
            object->update();
        }
        if (!ok(object->SendSync())) {
            logLine(quibel::common::log::ERROR, kWriteConfiguration,
                    "writing object failed " + std::to_string(object->objectId()));
            goingOffline = true;
        }
    };
    for (const auto& object : objects) {
        if (object->flags & common::WRITE_CONFIGURATION)
            write(object);
    }
    if (data.protocol == PROTOCOL_TBX)
        return;
    // The network map marks nothing else for the transfer: the objects that hold what the serial
    // link sends at connect go out by name.
    const auto objectOf = [](const auto& slot) { return slot ? slot->object() : nullptr; };
    write(objectOf(m_devicesetting[0]));
    for (std::size_t c = 0; c < 2; ++c) {
        for (const auto& object : {objectOf(m_outputchanpreset[c]), objectOf(m_outputspeakersetting[c]),
                                   objectOf(m_outputlevel[c]), objectOf(m_outputtrim[c]), objectOf(m_outputmute[c]),
                                   objectOf(m_outputpolarity[c])})
            write(object);
    }
}

} // namespace quibel::devices::pelko
