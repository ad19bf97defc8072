// The live bindings between an amplifier's entities and its driver: values, flags and meters
// the driver reports become device values, requested values go to the driver's setters.

#include <pelko-server/service/AmplifierService.h>

#include <pelko-server/driver/DriverService.h>
#include <pelko-server/entity/InputBounds.h>
#include <pelko-server/service/ChannelRackServices.h>
#include <pelko-server/service/DelayXOverServices.h>
#include <pelko-server/service/DiscoveryServices.h>
#include <pelko-server/service/DriverLink.h>
#include <pelko-server/service/EqualiserServices.h>
#include <pelko-server/service/FaultJournalService.h>
#include <pelko-server/service/LimiterFaderServices.h>
#include <pelko-server/service/PresetSceneServices.h>
#include <pelko-server/service/VuSettingServices.h>

#include <quibelcommon-common/Utf8.h>
#include <quibelcommon-log/Log.h>
#include <quibelserver-application/FrameworkServices.h>
#include <quibelserver-model/EntityContext.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

namespace pelko::server {

namespace {

using Context = quibel::server::EntityContext;
using Worker = quibel::server::QueuedAccessor<Context>;
using Uuid = boost::uuids::uuid;
using quibel::devices::common::State;

// The lookup runs at each call, so a job that runs late gets the service as it is then and not one
// held since the binding was made. The result can be null, and the callers in this file test it
// before they use it.
template <typename S>
std::shared_ptr<S> serviceOf(Context& context)
{
    return context.services()->get<S>();
}

// The device keeps a float: a value it reports that is the entity's own to that precision is no
// change, and the entity keeps it as the user gave it.
double reported(double kept, double device)
{
    // With 0.1 kept, the device reports the float nearest to it, about 0.10000000149. Both sides
    // narrow to the same float, so 0.1 stays. A report of 0.2 differs and is taken in the device's
    // form. Comparing as doubles would count the first case as a change.
    return float(kept) == float(device) ? kept : device;
}

// Bit 0 is the lowest. n has to stay below 32, the width of the word, since a shift by the full
// width is undefined in C++.
bool bit(unsigned int word, unsigned int n)
{
    return ((word >> n) & 1u) != 0;
}

// Driver threads keep signalling after the project or the context is gone: a handler posts
// only while the worker lives, and its job finds the entity again by id, or does nothing.
class Poster {
public:
    // The worker has to be non-null and already owned by a shared_ptr. Without such an owner
    // weak_from_this gives an empty pointer, and the handlers would silently post nothing.
    // bindIncoming tests loop() before it builds a Poster.
    explicit Poster(Worker* worker)
        : m_worker(worker->weak_from_this())
    {
    }

    // The handler of a signal: the value is copied and the job posted under a fresh id.
    template <typename V, typename Job>
    auto run(Job job) const
    {
        // V is named by the caller because the returned handler has to match the signal's argument
        // type, while Job is deduced. The job holds its own copy of the value, since the signal's
        // argument may be gone by the time the worker gets to it.
        return [worker = m_worker, job](V value) {
            if (const auto queue = worker.lock())
                queue->post([job, value](Context& context) { job(context, value); });
        };
    }

    // As `run`, posted under a fixed key: a newer value replaces the waiting one in its place.
    template <typename V, typename Job>
    auto keyed(const Uuid& jobId, const Uuid& groupId, Job job) const
    {
        // The lock keeps the worker alive just for the duration of the post. The handler itself
        // holds only the weak pointer, so a driver that still has handlers connected does not
        // prolong the worker's life.
        return [worker = m_worker, jobId, groupId, job](V value) {
            if (const auto queue = worker.lock())
                queue->post(jobId, groupId, [job, value](Context& context) { job(context, value); });
        };
    }

    // As `run`, for a value that lands on the entity E with that id.
    template <typename E, typename V, typename Apply>
    auto to(const Uuid& id, Apply apply) const
    {
        // The lookup happens inside the job, on the worker's own context. An entity deleted
        // between the signal and the job gives null, and the report is dropped.
        return run<V>([id, apply](Context& context, const V& value) {
            if (E* entity = context.db()->get<E>(id))
                apply(context, entity, value);
        });
    }

    // As `to`, under a fixed key: only the newest of the values waiting lands.
    template <typename E, typename V, typename Apply>
    auto keyedTo(const Uuid& id, const Uuid& groupId, Apply apply) const
    {
        // The entity's id serves as the job's key and groupId tells apart the values of one
        // entity. An equaliser band uses its id with three groups, for setting, frequency and
        // gain, so that a waiting gain is not pushed out by a newer frequency.
        return keyed<V>(id, groupId, [id, apply](Context& context, const V& value) {
            if (E* entity = context.db()->get<E>(id))
                apply(context, entity, value);
        });
    }

    // For a signal that run and its siblings cannot serve because it carries more than one
    // argument, such as the device state with its text and progress.
    std::weak_ptr<Worker> worker() const { return m_worker; }

private:
    std::weak_ptr<Worker> m_worker;
};

// ---- device state --------------------------------------------------------------------------

std::string deviceMessage(const char* outcome, const std::string& name)
{
    // Notification texts are formatted into 512 bytes.
    std::string text = "Firmware Update of Device " + name + " " + outcome;
    // The limit leaves one of the 512 bytes for the terminator. The fixed words take 35 bytes with
    // the longer outcome, so a name of up to 476 bytes passes whole.
    if (text.size() > 511)
        text.resize(511);
    return text;
}

// The amplifier's driver; none once the services are gone.
DriverPtr driverOf(Context& context, const std::shared_ptr<AmplifierService>& amplifiers, const Amplifier* amplifier)
{
    // The DriverService is not used for the lookup itself. Its absence alone gives the empty
    // pointer, before findDriver is asked.
    if (!amplifiers || !serviceOf<DriverService>(context))
        return DriverPtr();
    return amplifiers->findDriver(amplifier);
}

// The scene shown follows what the amplifiers report they play.
void followedScene(Context& context)
{
    // Called at the two moments when what an amplifier plays can become known here: after it has
    // come online and been read back, and when it reports a preset slot.
    if (const auto scenes = serviceOf<SceneService>(context))
        scenes->followAmplifiers(context.db()->first<Scene>());
}

// Matches the entity's type to the firmware the device now runs. The entity's firmware version has
// to be up to date before the call, because it is what the link receives as its revision. If no
// type is found for the device, the type stays as it was and nothing is read back.
void reidentify(Context& context, Amplifier* amplifier)
{
    const auto amplifiers = serviceOf<AmplifierService>(context);
    const DriverPtr driver = driverOf(context, amplifiers, amplifier);
    const DriverLinkPtr link = linkOf(driver);
    if (!link)
        return;
    link->setRevision(amplifier->getFirmwareVersion());
    const auto discovered = serviceOf<DiscoveredDeviceService>(context);
    if (AmplifierType* type = discovered ? discovered->findAmplifierType(link->getDevice()) : nullptr) {
        amplifier->setType(type);
        amplifiers->readBack(amplifier, driver);
    }
}

// Both ends of an update come through here. On success the version is the text the driver sent
// with the state; on failure it is the word "Invalid". Progress and file name are cleared either
// way, so that the next update starts from blank fields.
void finishUpdate(Context& context, Amplifier* amplifier, FirmwareUpdateState state, const std::string& version)
{
    FirmwareUpdate* update = amplifier->getFirmwareUpdate();
    // This has to be read before setState below overwrites it. Read afterwards, a first failure
    // would already look like a repeated one and no notification would be created.
    const bool failedBefore = update && update->getState() == FW_ERROR;
    if (update) {
        update->setState(state, false);
        update->setProgress(0.0, false);
        update->setFilename("", false);
    }
    // Replaces the "Updating..." that applyState put there, and has to come before reidentify,
    // which passes this field on to the link.
    amplifier->setFirmwareVersion(version, true);
    const bool succeeded = state == FW_UPDATED;
    // The journal and the log take each outcome, repeated or not; only the notification is held
    // back. For two failures in a row the journal gets two entries and the user one notification.
    if (const auto journal = serviceOf<FaultJournalService>(context))
        journal->record(amplifier, "", "firmware update", succeeded ? "ended" : "failed");
    const std::string message = deviceMessage(succeeded ? "succeded" : "failed", amplifier->getName());
    QB_LOG_INFO << message;
    // A failure repeated while the entity already shows it is not announced again.
    if (succeeded || !failedBefore)
        if (const auto notifications = serviceOf<quibel::server::NotificationService>(context))
            notifications->create(message, quibel::server::NOTIFICATION_INFO, amplifier->id());
    // This runs after a failure too, and the link's revision is then "Invalid".
    reidentify(context, amplifier);
}

// Turns one reported driver state into changes of the entity. The meaning of the text depends on
// the state: the reason for a failed connection, the current step of an update, or the new version
// once it has finished. Progress is used by a running update alone, and states not listed leave
// the entity untouched.
void applyState(Context& context, Amplifier* amplifier, State state, const std::string& text, float progress)
{
    switch (state) {
    // The connection ends from the first of these on: the loss is told before the blank flags
    // and meters that the driver's close sends.
    case quibel::devices::common::ABORT:
    case quibel::devices::common::DISCONNECTING:
    case quibel::devices::common::SESSION_CLOSED:
    case quibel::devices::common::OFFLINE:
        // One loss can arrive as several of these states in a row. The online test lets only the
        // first of them reach the service, because setOnline(false) below makes the later ones
        // skip this block. Setting the flag earlier would suppress the first one as well.
        if (const auto amplifiers = serviceOf<AmplifierService>(context); amplifiers && amplifier->getOnline()) {
            amplifiers->connectionChanged(amplifier, false);
            // Its last meter block, and the blank one that follows, may be replaced in the queue by
            // another amplifier's: what it plays now is not known.
            amplifiers->clearMeters(amplifier);
        }
        // From here on reporting() returns null for this amplifier, so the flag words that still
        // arrive update the entities but do not reach the journal.
        amplifier->setOnline(false, true);
        break;
    case quibel::devices::common::CONNECTING:
        // The driver's first connection of going online failed: the text says how.
        if (!text.empty())
            if (const auto amplifiers = serviceOf<AmplifierService>(context))
                amplifiers->connectionFailed(amplifier, text);
        break;
    case quibel::devices::common::ONLINE: {
        const auto amplifiers = serviceOf<AmplifierService>(context);
        // Without a driver there is nothing to read back from, so the report is dropped and the
        // entity stays as it was, instead of being shown online with old values.
        if (const DriverPtr driver = driverOf(context, amplifiers, amplifier)) {
            amplifiers->connectionChanged(amplifier, true);
            amplifier->setOnline(true, true);
            amplifiers->readBack(amplifier, driver);
            followedScene(context);
        }
        break;
    }
    case quibel::devices::common::FIRMWARE_UPDATE: {
        if (FirmwareUpdate* update = amplifier->getFirmwareUpdate()) {
            // The state is still the old one at this point, so "started" is recorded on the first
            // report of an update only. The following reports find FW_UPDATING already set.
            if (update->getState() != FW_UPDATING)
                if (const auto journal = serviceOf<FaultJournalService>(context))
                    journal->record(amplifier, "", "firmware update", "started");
            update->setState(FW_UPDATING, false);
            update->setProgress(double(progress), false);
            // A device's texts are kept while the log has room for them.
            const std::string line = "\n" + text;
            // The file name field holds the last text seen, so a step that reports progress many
            // times is logged once: the texts a, a, b add two lines. The size test counts the
            // leading line break as well. A text that does not fit is left out whole, yet still
            // becomes the file name, and later shorter ones may fit again.
            if (text != update->getFilename() &&
                update->getLog().size() + line.size() <= maxTextBytes(FirmwareUpdate::FIELD_LOG))
                update->setLog(update->getLog() + line, false);
            update->setFilename(text, false);
        }
        // A placeholder in the version field that stays until finishUpdate writes the real version
        // or "Invalid".
        amplifier->setFirmwareVersion("Updating...", true);
        break;
    }
    // The text that comes with this state is the new firmware version, and it goes into the entity
    // as it is.
    case quibel::devices::common::FIRMWARE_UPDATE_FINISHED: finishUpdate(context, amplifier, FW_UPDATED, text); break;
    case quibel::devices::common::FIRMWARE_UPDATE_ERROR: finishUpdate(context, amplifier, FW_ERROR, "Invalid"); break;
    default: break;
    }
}

// ---- flags and meters ----------------------------------------------------------------------

// The journal, while the amplifier is connected: the flags of one that is not are unknown (the
// driver's blank values), and the journal compares what it reports when it is back.
std::shared_ptr<FaultJournalService> reporting(Context& context, const Uuid& ampId)
{
    const Amplifier* amplifier = context.db()->get<Amplifier>(ampId);
    return amplifier && amplifier->getOnline() ? serviceOf<FaultJournalService>(context) : nullptr;
}

// The four flags sit at the top of the word, from bit 31 down to bit 28. The word 0xA0000000 has
// bits 31 and 29 set, so protect and the second input state become true and the other two false.
void applyDeviceFlags(Context& context, const Uuid& ampId, const Uuid& flagsId, unsigned int word)
{
    const auto service = serviceOf<AmplifierErrorFlagsService>(context);
    AmplifierErrorFlags* flags = context.db()->get<AmplifierErrorFlags>(flagsId);
    if (!service || !flags)
        return;
    service->setProtect(flags, bit(word, 31), false);
    service->setGpi1state(flags, bit(word, 30), false);
    service->setGpi2state(flags, bit(word, 29), false);
    service->setWatchdogReset(flags, bit(word, 28), false);
    // The journal is handed the entity and not the word, so the setters above have to run first. A
    // non-null journal also means that reporting() has just found the amplifier, so the second
    // lookup in the same job finds it too.
    if (const auto journal = reporting(context, ampId))
        journal->recordFlags(context.db()->get<Amplifier>(ampId), *flags);
}

// One word feeds two entities, the channel's error flags and the clip lights of its meter. They
// are looked up separately, so a channel that lacks one of them still gets the other updated. Only
// the first depends on the amplifier being online for its journal entry.
void applyChannelFlags(Context& context, const Uuid& ampId, const std::string& channel, const Uuid& flagsId,
                       const Uuid& vuId, unsigned int word)
{
    const auto service = serviceOf<AmplifierChannelErrorFlagsService>(context);
    if (AmplifierChannelErrorFlags* flags = context.db()->get<AmplifierChannelErrorFlags>(flagsId); service && flags) {
        service->setWord(flags, word, false);
        if (const auto journal = reporting(context, ampId))
            journal->recordFlags(context.db()->get<Amplifier>(ampId), channel, *flags);
    }
    const auto meters = serviceOf<VuService>(context);
    if (Vu* vu = context.db()->get<Vu>(vuId); meters && vu) {
        // Published with the meter's next commit, normally the next meter block.
        meters->setInputClip(vu, bit(word, 31));
        // Four separate bits lead to the same light, and one of them is enough. The word
        // 0x04000000 has only bit 26 set: output clip turns on while input clip, bit 31, goes off.
        meters->setOutputClip(vu, bit(word, 23) || bit(word, 26) || bit(word, 25) || bit(word, 27));
    }
}

// One block carries the readings of both channels, and a channel's input may come from the other
// one's half, so the block is applied only if both channel entities still exist.
void applyMeter(Context& context, const Uuid& firstId, const Uuid& secondId, const SUPERMETER& meter)
{
    AmplifierChannel* first = context.db()->get<AmplifierChannel>(firstId);
    AmplifierChannel* second = context.db()->get<AmplifierChannel>(secondId);
    const auto meters = serviceOf<VuService>(context);
    if (!first || !second || !meters)
        return;
    const SUPERMETER::CHANNEL* blocks = meter.channel;
    for (AmplifierChannel* channel : {first, second}) {
        Vu* vu = channel->getVu();
        // The index selects one of the two halves of the block further down, so a channel whose
        // index is above 1 has no reading here and is skipped.
        const std::uint32_t c = channel->getIndex();
        if (!vu || c > 1)
            continue;
        const std::string& routing = channel->getInputRouting();
        // Starting values for a routing that is neither "A" nor "B": the higher of the two inputs,
        // with level and peak chosen independently. For levels of -20 and -6 the meter shows -6,
        // while a channel routed to "A" shows the -20 of the first half.
        std::int8_t input = std::max(blocks[0].inputLevel, blocks[1].inputLevel);
        std::int8_t inputPeak = std::max(blocks[0].inputPeakHold, blocks[1].inputPeakHold);
        if (routing == "A" || routing == "B") {
            const SUPERMETER::CHANNEL& source = blocks[routing == "A" ? 0 : 1];
            input = source.inputLevel;
            inputPeak = source.inputPeakHold;
        }
        meters->setInput(vu, double(input));
        meters->setInputPeak(vu, double(inputPeak));
        // The output side goes by the channel's own index and not by its routing. Channel 1 routed
        // to "A" shows the input of half 0 and the output of half 1.
        const SUPERMETER::CHANNEL& block = blocks[c];
        meters->setOutput(vu, double(block.outputLevel));
        meters->setOutputPeak(vu, double(block.outputPeakHold));
        unsigned char status = 0;
        // The status byte is fetched by its position, 16 bytes into the channel's half, so this
        // line depends on the layout of SUPERMETER::CHANNEL and has to follow a change to it. Bit
        // 6 of that byte goes to the meter together with the impedance.
        std::memcpy(&status, reinterpret_cast<const unsigned char*>(&block) + 16, 1);
        meters->setImpedance(vu, (status & 0x40u) != 0, double(block.impedance));
        // The values set above are published together here, and with them the clip lights that
        // applyChannelFlags may have left waiting on the same meter.
        meters->commit(vu);
    }
}

// ---- outgoing ------------------------------------------------------------------------------

FIND_PARAMS slotFind(bool active, std::uint32_t index)
{
    // An active search on index 4 gives the parameters 3 and "SLOT 4"; ending it gives 2 with the
    // same text.
    return DiscoveredDeviceService::findParams(active ? 3 : 2, "SLOT " + std::to_string(index));
}

// Handlers for a change of some field receive the base Entity pointer. The cast gives null for an
// entity of another type or for a null pointer, and the handlers test for that before they read
// from it.
template <typename E>
E* as(quibel::server::Entity* entity)
{
    return dynamic_cast<E*>(entity);
}

} // namespace

// Connects the link's signals to jobs on the worker. The handlers capture ids and plain values but
// no entity pointers, since an entity may be gone when its job runs. Values are written to the
// entities with the device mark set, which is what keeps the handlers of bindOutgoing from sending
// them back to the driver.
void AmplifierService::bindIncoming(Amplifier* amplifier, const DriverPtr& driver)
{
    const DriverLinkPtr link = linkOf(driver);
    if (!amplifier || !link || !loop())
        return;
    driver->setConnection(amplifier->getSerialNumber());
    const Poster post(loop());
    const Uuid ampId = amplifier->id();

    link->onDeviceNameValueChanged(post.to<Amplifier, std::string>(
        ampId, [](Context&, Amplifier* amp, const std::string& name) {
            amp->setName(quibel::common::utf8::within(name, maxTextBytes(Amplifier::FIELD_NAME)), true);
        }));
    link->onDebouncedStandbyStateValueChanged(
        post.to<Amplifier, unsigned char>(ampId, [](Context&, Amplifier* amp, unsigned char state) {
            // Both fields follow the one byte the driver reports, and any value other than 0
            // counts as standby.
            amp->setStandby(state != 0, true);
            amp->setStandbyState(state != 0, true);
        }));
    link->onBridgedValueChanged(post.to<Amplifier, bool>(ampId, [](Context& context, Amplifier* amp, bool bridged) {
        if (const auto self = serviceOf<AmplifierService>(context))
            self->setBridged(amp, bridged, true);
    }));
    link->onLoadPresetValueChanged(post.to<Amplifier, std::string>(
        ampId, [](Context& context, Amplifier* amp, const std::string& slot) {
            amp->setPresetSlot(quibel::common::utf8::within(slot, maxTextBytes(Amplifier::FIELD_PRESETSLOT)), true);
            followedScene(context);
        }));

    if (const auto flagsId = amplifier->errorFlagsId()) {
        const Uuid id = *flagsId;
        // Posted under a fresh id, unlike the meters below, so that a word is not replaced by a
        // newer one while it waits. A flag that is set and soon cleared still passes through the
        // journal as two words.
        link->onDebouncedDeviceFlagsValueChanged(post.run<unsigned int>(
            [ampId, id](Context& context, unsigned int word) { applyDeviceFlags(context, ampId, id, word); }));
    }
    const auto& channels = amplifier->channels();
    // Finds a channel by its own index, because its place in the list need not match and the list
    // may hold null entries.
    const auto withIndex = [&channels](std::uint32_t index) -> AmplifierChannel* {
        const auto it = std::find_if(channels.begin(), channels.end(),
                                     [index](const AmplifierChannel* c) { return c && c->getIndex() == index; });
        return it == channels.end() ? nullptr : *it;
    };
    if (AmplifierChannel* first = withIndex(0), *second = withIndex(1); first && second) {
        const Uuid firstId = first->id(), secondId = second->id();
        // One key for every amplifier: a busy worker applies only the newest block of all.
        link->onDebouncedSuperMeterValueChanged(post.keyed<SUPERMETER>(
            Vu::UUID_INPUT, Vu::UUID_OUTPUT, [firstId, secondId](Context& context, const SUPERMETER& meter) {
                applyMeter(context, firstId, secondId, meter);
            }));
    }

    for (AmplifierChannel* channel : channels) {
        if (!channel)
            continue;
        const unsigned int ch = channel->getIndex();
        if (RelativeFader* fader = channel->getFader()) {
            const Uuid faderId = fader->id();
            // Gain is keyed, so while the worker is busy only the newest value of this fader stays
            // waiting. Mute is posted plainly, and its reports are applied one after the other.
            link->onOutputLevelValueChanged(
                ch, post.keyed<float>(faderId, RelativeFader::UUID_GAIN, [faderId](Context& context, float gain) {
                    const auto faders = serviceOf<RelativeFaderService>(context);
                    if (RelativeFader* target = context.db()->get<RelativeFader>(faderId); faders && target)
                        faders->setGain(target, reported(target->getGain(), gain), true);
                }));
            link->onOutputMuteValueChanged(
                ch, post.to<RelativeFader, bool>(faderId, [](Context& context, RelativeFader* target, bool mute) {
                    if (const auto faders = serviceOf<RelativeFaderService>(context))
                        faders->setMute(target, mute, true);
                }));
        }
        if (const auto flagsId = channel->errorFlagsId()) {
            const Uuid id = *flagsId;
            // A channel without a meter gets the nil id here, and applyChannelFlags then skips the
            // clip lights if no meter is found under it.
            const Uuid vuId = channel->getVu() ? channel->getVu()->id() : Uuid();
            // The name the journal shows for the channel: index 1 is "B", any other index is "A".
            const std::string name = ch == 1 ? "B" : "A";
            link->onDebouncedChannelFlagsValueChanged(
                ch, post.run<unsigned int>([ampId, name, id, vuId](Context& context, unsigned int word) {
                    applyChannelFlags(context, ampId, name, id, vuId, word);
                }));
        }

        // Applies the four settings that arrive as one record. Frequency and gain have signals of
        // their own and are left alone here. Only the quality goes through reported(), being the
        // one number among the four that the device may return in a rounded form.
        const auto pointSetting = [](Context& context, PEQFilterPoint* point, const quibel::common::ParametricEq& eq) {
            if (const auto points = serviceOf<PEQFilterPointService>(context)) {
                points->setBypass(point, eq.bypass, true);
                points->setEqtype(point, fromCommonEqType(eq.type), true);
                points->setQuality(point, reported(point->getQuality(), eq.quality), true);
                points->setSlope(point, fromCommonSlopeType(eq.slope), true);
            }
        };
        const auto pointFrequency = [](Context& context, PEQFilterPoint* point, float frequency) {
            if (const auto points = serviceOf<PEQFilterPointService>(context))
                points->setFrequency(point, reported(point->getFrequency(), frequency), true);
        };
        const auto pointGain = [](Context& context, PEQFilterPoint* point, float gain) {
            if (const auto points = serviceOf<PEQFilterPointService>(context))
                points->setGain(point, reported(point->getGain(), gain), true);
        };
        // A band's setting is written whole at each field set: of the reports still waiting
        // only the newest lands, or an older one would undo the newer value in the entity.
        const auto setting = [&](const Uuid& id) {
            // These helper lambdas capture by reference, which holds because they are called only
            // within this pass of the loop. The handler they return owns copies of the worker
            // pointer, the id and the function to apply, so it can outlive the pass.
            return post.keyedTo<PEQFilterPoint, quibel::common::ParametricEq>(id, PEQFilterPoint::UUID_QUALITY,
                                                                              pointSetting);
        };
        const auto frequency = [&](const Uuid& id) {
            return post.keyedTo<PEQFilterPoint, float>(id, PEQFilterPoint::UUID_FREQUENCY, pointFrequency);
        };
        const auto gain = [&](const Uuid& id) {
            return post.keyedTo<PEQFilterPoint, float>(id, PEQFilterPoint::UUID_GAIN, pointGain);
        };
        if (PEQFilterBank* peq = channel->getPeq()) {
            for (PEQFilterPoint* point : peq->eqs()) {
                const unsigned int band = point->getIndex();
                link->onOutputUserEqSettingValueChanged(ch, band, setting(point->id()));
                link->onOutputUserEqFreqValueChanged(ch, band, frequency(point->id()));
                link->onOutputUserEqGainValueChanged(ch, band, gain(point->id()));
            }
        }
        // Speaker bands reuse the same three helpers. Their points are entities with ids of their
        // own, so their waiting jobs do not collide with those of the user equaliser.
        if (PEQFilterBank* speaker = channel->getSpeakerPeq()) {
            for (PEQFilterPoint* point : speaker->eqs()) {
                const unsigned int band = point->getIndex();
                link->onOutputSpeakerEqSettingValueChanged(ch, band, setting(point->id()));
                link->onOutputSpeakerEqFreqValueChanged(ch, band, frequency(point->id()));
                link->onOutputSpeakerEqGainValueChanged(ch, band, gain(point->id()));
            }
        }
        // A delay's time and bypass come as one record, the channel's as the crossover's. The
        // amplifier holds the time as a float: its form of the entity's time keeps the entity's.
        const auto delaySetting = [&](const Uuid& id) {
            return post.to<Delay, quibel::common::Delay>(
                id, [](Context& context, Delay* target, const quibel::common::Delay& value) {
                    const auto delays = serviceOf<DelayService>(context);
                    if (!delays)
                        return;
                    // When time and unit match, only the bypass is written and the entity's time
                    // stays as the user entered it. Writing the whole record in that case would
                    // put the amplifier's rounded form in its place.
                    if (const auto kept = delays->get(target); kept.value == value.value && kept.unit == value.unit)
                        delays->setBypass(target, value.bypass, true);
                    else
                        delays->set(target, value, true);
                });
        };
        if (Delay* delay = channel->getDelay())
            link->onOutputDelayValueChanged(ch, delaySetting(delay->id()));
        if (GEQFilterBank* geq = channel->getGeq())
            link->onOutputGraphicsEqValueChanged(
                ch, post.to<GEQFilterBank, GEQ_PRM>(geq->id(), [](Context&, GEQFilterBank* bank, const GEQ_PRM& record) {
                    applyGraphicEq(bank, record);
                }));
        if (XOverFilter* xover = channel->getXover()) {
            const Uuid xoverId = xover->id();
            using quibel::common::XOver;
            link->onOutputXoverHipassValueChanged(
                ch, post.to<XOverFilter, XOver>(xoverId, [](Context& context, XOverFilter* target, const XOver& filter) {
                    if (const auto xovers = serviceOf<XOverFilterService>(context))
                        xovers->setHipass(target, filter, true);
                }));
            link->onOutputXoverLopassValueChanged(
                ch, post.to<XOverFilter, XOver>(xoverId, [](Context& context, XOverFilter* target, const XOver& filter) {
                    if (const auto xovers = serviceOf<XOverFilterService>(context))
                        xovers->setLopass(target, filter, true);
                }));
            // The crossover's delay is a separate entity with its own id, so the same helper
            // serves it and the two delays of a channel stay apart.
            if (Delay* delay = xover->getDelay())
                link->onOutputXoverDelayValueChanged(ch, delaySetting(delay->id()));
            link->onOutputTrimValueChanged(
                ch, post.to<XOverFilter, float>(xoverId, [](Context& context, XOverFilter* target, float trim) {
                    if (const auto xovers = serviceOf<XOverFilterService>(context))
                        xovers->setTrim(target, reported(target->getTrim(), trim), true);
                }));
            link->onOutputPolarityValueChanged(
                ch, post.to<XOverFilter, bool>(xoverId, [](Context& context, XOverFilter* target, bool inverted) {
                    if (const auto xovers = serviceOf<XOverFilterService>(context))
                        xovers->setPolarityInv(target, inverted, true);
                }));
        }
        if (PeakLimiter* limiter = channel->getPeakLimiter())
            link->onLimiterValueChanged(
                ch, post.to<PeakLimiter, quibel::common::Limiter>(
                        limiter->id(), [](Context& context, PeakLimiter* target, const quibel::common::Limiter& value) {
                            if (const auto limiters = serviceOf<PeakLimiterService>(context))
                                limiters->set(target, value, true);
                        }));
    }

    // Posted without a key because states must not replace one another: a connection loss followed
    // quickly by a reconnect has to be applied as both steps, or the loss would go untold and the
    // meters would not be cleared.
    link->onDeviceStateChanged([worker = post.worker(), ampId](State state, std::string text, float progress) {
        if (const auto queue = worker.lock())
            queue->post([ampId, state, text, progress](Context& context) {
                if (Amplifier* amp = context.db()->get<Amplifier>(ampId))
                    applyState(context, amp, state, text, progress);
            });
    });
}

// Connects the entities' change signals to the link's setters. Unlike the incoming side nothing is
// posted: a handler runs where the signal is raised and calls the setter directly. It keeps its
// own copy of the link.
void AmplifierService::bindOutgoing(Amplifier* amplifier, const DriverPtr& driver)
{
    const DriverLinkPtr link = linkOf(driver);
    if (!amplifier || !link)
        return;
    quibel::server::ServiceResolver* resolver = services();
    // Records the connection under this amplifier through recordBinding. A connection made without
    // it would be missing from that record.
    const auto keep = [this, amplifier](boost::signals2::connection connection) {
        recordBinding(amplifier, std::move(connection));
    };
    // Every handler returns on a change from the device: that value came from the driver.
    keep(amplifier->onNameChanged([link](const std::string& name, bool fromDevice) {
        if (!fromDevice)
            link->setDeviceName(name);
    }));
    keep(amplifier->onStandbyChanged([link](bool standby, bool fromDevice) {
        if (!fromDevice)
            link->setStandby(standby ? 1 : 0);
    }));
    keep(amplifier->onBridgedChanged([link](bool bridged, bool fromDevice) {
        if (!fromDevice)
            link->setBridged(bridged);
    }));
    keep(amplifier->onFrontPanelLockedChanged([link](bool locked, bool fromDevice) {
        if (!fromDevice)
            link->setRemoteControl(locked ? 1 : 0);
    }));
    // The index is read when the search is switched and not when the binding is made, so the text
    // carries the slot the amplifier has at that moment.
    keep(amplifier->onFindActiveChanged([link, amplifier](bool active, bool fromDevice) {
        if (!fromDevice)
            link->setFind(slotFind(active, amplifier->getIndex()));
    }));
    // The setting belongs to no single amplifier, so each bound amplifier adds its own handler to
    // it and receives the temperature through its own link. A change to any of its fields sends
    // the temperature again, in Celsius.
    if (SystemSetting* setting = db()->first<SystemSetting>())
        keep(setting->onAnyFieldChanged([link, resolver](quibel::server::Entity*, const char*, bool fromDevice) {
            const auto settings = resolver ? resolver->get<SystemSettingService>() : nullptr;
            if (!fromDevice && settings)
                link->setAirTemp(settings->getTemperatureCelsius());
        }));

    for (AmplifierChannel* channel : amplifier->channels()) {
        if (!channel)
            continue;
        const unsigned int ch = channel->getIndex();
        keep(channel->onInputRoutingChanged([link, ch](const std::string& routing, bool fromDevice) {
            if (!fromDevice)
                link->setOutputRouting(ch, routing);
        }));
        // The entity holds doubles and the link takes floats. This narrowing, repeated in the
        // setters below, is why reported() compares at float precision when a value comes back.
        keep(channel->onLoadLimitLowChanged([link, ch](double limit, bool fromDevice) {
            if (!fromDevice)
                link->setLoadMin(ch, float(limit));
        }));
        keep(channel->onLoadLimitHighChanged([link, ch](double limit, bool fromDevice) {
            if (!fromDevice)
                link->setLoadMax(ch, float(limit));
        }));
        // The handler does not look at which field changed. It sends gain and mute together from
        // the entity's current state, so a change of one repeats the other unchanged.
        if (RelativeFader* fader = channel->getFader())
            keep(fader->onAnyFieldChanged([link, ch](quibel::server::Entity* entity, const char*, bool fromDevice) {
                if (RelativeFader* target = as<RelativeFader>(entity); target && !fromDevice) {
                    link->setOutputLevel(ch, float(target->getGain()));
                    link->setOutputMute(ch, target->getMute());
                }
            }));
        // The service is looked up when the change happens, through the resolver, which may itself
        // be null. Without the service the change is not sent, since it is the service that builds
        // the record the link expects.
        if (Delay* delay = channel->getDelay())
            keep(delay->onAnyFieldChanged([link, ch, resolver](quibel::server::Entity* entity, const char*, bool fromDevice) {
                const auto delays = resolver ? resolver->get<DelayService>() : nullptr;
                if (Delay* target = as<Delay>(entity); target && delays && !fromDevice)
                    link->setOutputDelay(ch, delays->get(target));
            }));

        // The user and the speaker equaliser differ only in the setters they reach.
        struct EqSetters {
            // Pointers to member functions of the link, so that one bindEq can serve both
            // equalisers. They are called as (*link).*setter because a shared_ptr offers no ->*
            // operator.
            bool (IDriverLink::*frequency)(unsigned int, unsigned int, float);
            bool (IDriverLink::*gain)(unsigned int, unsigned int, float);
            bool (IDriverLink::*bypass)(unsigned int, unsigned int, bool);
            bool (IDriverLink::*type)(unsigned int, unsigned int, quibel::common::EQTYPE);
            bool (IDriverLink::*quality)(unsigned int, unsigned int, float);
            bool (IDriverLink::*slope)(unsigned int, unsigned int, quibel::common::SLOPETYPE);
        };
        const auto bindEq = [&](PEQFilterBank* bank, const EqSetters setters) {
            if (!bank)
                return;
            for (PEQFilterPoint* point : bank->eqs()) {
                const unsigned int band = point->getIndex();
                keep(point->onFrequencyChanged([link, ch, band, setters](double frequency, bool fromDevice) {
                    if (!fromDevice)
                        ((*link).*setters.frequency)(ch, band, float(frequency));
                }));
                keep(point->onGainChanged([link, ch, band, setters](double gain, bool fromDevice) {
                    if (!fromDevice)
                        ((*link).*setters.gain)(ch, band, float(gain));
                }));
                // The four remaining settings are sent as a group, read from the entity at the
                // time of the change, so changing the type also repeats bypass, quality and slope.
                // Type and slope are translated from the entity's enumerations to the common ones
                // first.
                keep(point->onAnyFieldChanged(
                    [link, ch, band, setters](quibel::server::Entity* entity, const char*, bool fromDevice) {
                        PEQFilterPoint* target = as<PEQFilterPoint>(entity);
                        if (!target || fromDevice)
                            return;
                        ((*link).*setters.bypass)(ch, band, target->getBypass());
                        ((*link).*setters.type)(ch, band, toCommonEqType(target->getEqtype()));
                        ((*link).*setters.quality)(ch, band, float(target->getQuality()));
                        ((*link).*setters.slope)(ch, band, toCommonSlopeType(target->getSlope()));
                    }));
            }
        };
        // The order has to match the members of EqSetters. Frequency, gain and quality share one
        // signature, so swapping two of them would still compile and send values to the wrong
        // setter.
        bindEq(channel->getPeq(),
               {&IDriverLink::setOutputUserEqFreq, &IDriverLink::setOutputUserEqGain, &IDriverLink::setOutputUserEqBypass,
                &IDriverLink::setOutputUserEqType, &IDriverLink::setOutputUserEqQuality,
                &IDriverLink::setOutputUserEqSlope});
        bindEq(channel->getSpeakerPeq(),
               {&IDriverLink::setOutputSpeakerEqFreq, &IDriverLink::setOutputSpeakerEqGain,
                &IDriverLink::setOutputSpeakerEqBypass, &IDriverLink::setOutputSpeakerEqType,
                &IDriverLink::setOutputSpeakerEqQuality, &IDriverLink::setOutputSpeakerEqSlope});

        if (GEQFilterBank* geq = channel->getGeq()) {
            keep(geq->onAnyFieldChanged([link, ch](quibel::server::Entity* entity, const char*, bool fromDevice) {
                if (GEQFilterBank* bank = as<GEQFilterBank>(entity); bank && !fromDevice)
                    link->setOutputGraphicsEq(ch, toGraphicEq(bank));
            }));
            // The link takes the graphic equaliser as one record, so moving a single point sends
            // the whole bank again. A point that has no bank at that moment sends nothing.
            for (GEQFilterPoint* point : geq->eqs())
                keep(point->onAnyFieldChanged([link, ch](quibel::server::Entity* entity, const char*, bool fromDevice) {
                    GEQFilterPoint* target = as<GEQFilterPoint>(entity);
                    if (target && target->getBank() && !fromDevice)
                        link->setOutputGraphicsEq(ch, toGraphicEq(target->getBank()));
                }));
        }
        if (XOverFilter* xover = channel->getXover()) {
            keep(xover->onAnyFieldChanged([link, ch, resolver](quibel::server::Entity* entity, const char*, bool fromDevice) {
                const auto xovers = resolver ? resolver->get<XOverFilterService>() : nullptr;
                XOverFilter* target = as<XOverFilter>(entity);
                if (!target || !xovers || fromDevice)
                    return;
                // The flag passed to get chooses the filter: true gives the high pass, false the
                // low pass. Both are sent together with polarity and trim, whichever field
                // changed.
                link->setOutputXoverHipass(ch, xovers->get(target, true));
                link->setOutputXoverLopass(ch, xovers->get(target, false));
                link->setOutputPolarity(ch, target->getPolarityInv());
                link->setOutputTrim(ch, float(target->getTrim()));
            }));
            if (Delay* delay = xover->getDelay())
                keep(delay->onAnyFieldChanged(
                    [link, ch, resolver](quibel::server::Entity* entity, const char*, bool fromDevice) {
                        const auto delays = resolver ? resolver->get<DelayService>() : nullptr;
                        Delay* target = as<Delay>(entity);
                        if (!target || !delays || fromDevice)
                            return;
                        // The crossover's delay needs two calls, the record and then its bypass
                        // through a separate setter, whereas the channel's own delay above goes
                        // out with setOutputDelay alone.
                        link->setOutputXoverDelay(ch, delays->get(target));
                        link->setOutputXoverDelayBypass(ch, target->getBypass());
                    }));
        }
        // The limiter also travels as one record built by its service, so a change to one field
        // sends the complete limiter.
        if (PeakLimiter* limiter = channel->getPeakLimiter())
            keep(limiter->onAnyFieldChanged(
                [link, ch, resolver](quibel::server::Entity* entity, const char*, bool fromDevice) {
                    const auto limiters = resolver ? resolver->get<PeakLimiterService>() : nullptr;
                    if (PeakLimiter* target = as<PeakLimiter>(entity); target && limiters && !fromDevice)
                        link->setLimiter(ch, limiters->get(target));
                }));
    }
}

} // namespace pelko::server
