// Configuration groups: members, group values copied onto them, and the speaker-setting files
// that define the group blocks.

#include <pelko-server/service/GroupServices.h>

#include <pelko-server/service/AmplifierService.h>
#include <pelko-server/service/ChannelRackServices.h>
#include <pelko-server/service/DelayXOverServices.h>
#include <pelko-server/service/EqualiserServices.h>
#include <pelko-server/service/LimiterFaderServices.h>
#include <pelko-server/service/PresetSceneServices.h>
#include <pelko-server/service/StoreTimerServices.h>

#include <quibelserver-application/FrameworkServices.h>
#include <quibelserver-common/HostInterface.h>

#include <quibeldevices-common/KelvoraSpeakerSetting.h>

#include <quibelcommon-common/Utf8.h>
#include <quibelcommon-log/Log.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace pelko::server {
namespace {

using quibel::devices::common::legacy_dsp::KelvoraSpeakerSetting;

// Notification texts are formatted into 512 bytes.
template <typename... Texts>
std::string formatNotice(const char* format, const Texts&... texts)
{
    // The arguments must be strings with c_str() and match the %s marks in number and order.
    // snprintf ends the text with a null byte, so at most 511 bytes of it are kept and a longer
    // notice is cut.
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, format, texts.c_str()...);
    return buffer;
}

const char* const kCouldNotLoad = "Couldn't load speaker setting %s";

using quibel::common::utf8::decode;
using quibel::common::utf8::encode;

using Points = std::vector<char32_t>;

// Counts code points, not bytes, so an accented letter held in one code point counts once. A count
// beyond the end gives the whole text.
Points head(const Points& points, std::size_t count)
{
    return Points(points.begin(), points.begin() + std::ptrdiff_t(std::min(count, points.size())));
}

// The fields of a group block whose requested change means the user edited the speaker setting.
using FieldList = std::vector<const char*>;
const FieldList kBankFields = {"bypass"};
const FieldList kPointFields = {"bypass", "eqtype", "frequency", "gain", "quality", "slope"};
const FieldList kXOverFields = {"bypass", "hpFrequency", "lpFrequency", "hpType", "lpType", "polarityInv", "trim"};
const FieldList kLimiterFields = {"attack", "release", "bypass", "thresholdVpk"};

// Field names are compared by content, because equal names may lie at different addresses. A null
// name is not listed.
bool listed(const FieldList& fields, const char* field)
{
    return field && std::any_of(fields.begin(), fields.end(), [field](const char* f) { return std::strcmp(f, field) == 0; });
}

} // namespace

ConfigGroupService::ConfigGroupService(const std::shared_ptr<quibel::server::Database>& database,
                                       const std::shared_ptr<quibel::server::VuriDuzad>& zeitgeist,
                                       quibel::server::QueuedAccessor<quibel::server::EntityContext>* const& loop,
                                       quibel::server::ServiceResolver* services)
    : PelkoService(database, zeitgeist, loop, services)
    , m_membership(database)
{
}

// The callbacks hold this and plain group pointers, so they are cut off before the service goes
// away.
ConfigGroupService::~ConfigGroupService()
{
    for (auto& entry : m_watches)
        for (auto& connection : entry.second)
            connection.disconnect();
}

// ---- life cycle ------------------------------------------------------------------------------

// Every group watches its blocks, also one read from the file or put back by an undo.
void ConfigGroupService::loaded()
{
    m_membership.followChannels<ConfigGroup>();
    // Groups already in the database are watched here, and the two handlers below take care of
    // those added or deleted later. watchBlocks drops a group's old watches first, so meeting the
    // same group twice leaves it with one set.
    for (ConfigGroup* group : db()->all<ConfigGroup>())
        watchBlocks(group);
    m_groupAdded = db()->onAdd<ConfigGroup>([this](ConfigGroup* group) { watchBlocks(group); });
    // The handler gets a shared pointer, so the group's address is still good as the key into
    // m_watches.
    m_groupDeleted =
        db()->onDelete<ConfigGroup>([this](std::shared_ptr<ConfigGroup> group) { unwatchBlocks(group.get()); });
    // A new project starts with one group. Its empty label makes create fill in a numbered one,
    // and the handlers are connected by now, so this group is watched like the others.
    if (m_membership.isNewProject())
        create(quibel::server::random_uuid(), "");
}

// The handlers go first, so no group can be watched again while the watches are taken down. loaded
// connects them anew for the next project.
void ConfigGroupService::unload()
{
    m_groupAdded.disconnect();
    m_groupDeleted.disconnect();
    m_membership.unfollowChannels();
    // The closed project's blocks are gone; their watches must not outlive them.
    for (auto& entry : m_watches)
        for (auto& connection : entry.second)
            connection.disconnect();
    m_watches.clear();
}

// ---- groups ----------------------------------------------------------------------------------

ConfigGroup* ConfigGroupService::create(const boost::uuids::uuid& id, const std::string& label)
{
    const auto group = std::make_shared<ConfigGroup>(id);
    group->setLabel(label, false);
    group->setInputRouting("STEREO", false);
    // The index has to be set before the label is checked, because the default label is built from
    // it: index 2 gives "Config Group 2".
    group->setIndex(nextIndex<ConfigGroup>(*db()), false);
    group->setSpeakerSettingsName("linear", false);
    group->setSpeakerSettingsEditable(true, false);
    group->setSpeakerSettingEdited(false, false);
    group->setLoadLimitLow(1.0, false);
    group->setLoadLimitHigh(30.0, false);
    m_membership.adoptAvailable(group.get());
    group->setPeq(require<PEQFilterBankService>().createSpeakerEq());
    group->setXover(require<XOverFilterService>().create());
    group->setPeakLimiter(require<PeakLimiterService>().create());
    if (group->getLabel().empty())
        group->setLabel("Config Group " + std::to_string(group->getIndex()), false);
    // This must come after the three blocks are set, because it writes the neutral setting into
    // them. The group is added to the database afterwards, already complete.
    clearSpeakerSetting(group.get());
    db()->add(group);
    return group.get();
}

void ConfigGroupService::destroy(ConfigGroup* group)
{
    if (!group)
        return;
    // Watches are dropped before the blocks they are connected to are destroyed.
    unwatchBlocks(group);
    if (const auto store = services()->get<SpeakerSettingService>())
        store->remove(group->strId());
    // The members are copied into a list of their own, so they can still be walked whatever
    // happens to the group's selection. They go back to the "linear" setting and their own input
    // routing before the group lets go of them.
    const std::vector<AmplifierChannel*> members = group->selecteds();
    if (!members.empty()) {
        auto& amplifiers = require<AmplifierService>();
        auto& channels = require<AmplifierChannelService>();
        for (AmplifierChannel* channel : members) {
            amplifiers.clearSpeakerSetting(channel->getAmplifier(), channel->getIndex());
            amplifiers.resetInputRouting(channel->getAmplifier(), std::int32_t(channel->getIndex()));
            channels.setSpeakerSettingsName(channel, "linear");
        }
    }
    for (AmplifierChannel* channel : members)
        channel->setGroupAcronym("", false);
    m_membership.releaseConfigChannels(group);
    require<PEQFilterBankService>().destroy(group->getPeq());
    require<XOverFilterService>().destroy(group->getXover());
    require<PeakLimiterService>().destroy(group->getPeakLimiter());
    erase(group);
    // Renumbering follows the erase, so that the deleted group no longer takes up an index.
    renumberLowest<ConfigGroup>(*db());
    clearStoredPresets();
}

// Joining runs in steps: membership, links between the blocks, the speaker setting, and last the
// group's values. If selectConfigChannel refuses the change, nothing else is touched.
void ConfigGroupService::selectChannel(ConfigGroup* group, AmplifierChannel* channel)
{
    if (!group || !channel || !m_membership.selectConfigChannel(group, channel, true))
        return;
    channel->setGroupAcronym(makeAcronym(group), false);
    // addChild ties the channel's blocks to the group's, and deselectChannel undoes this with
    // removeChild. The values themselves are copied by transfer further down.
    require<PEQFilterBankService>().addChild(group->getPeq(), channel->getSpeakerPeq());
    require<XOverFilterService>().addChild(group->getXover(), channel->getXover());
    require<PeakLimiterService>().addChild(group->getPeakLimiter(), channel->getPeakLimiter());

    // The joining channel takes the group's speaker setting: its stored file, or none.
    if (group->getSpeakerSettingsFileName().empty()) {
        require<AmplifierService>().clearSpeakerSetting(channel->getAmplifier(), channel->getIndex());
        require<AmplifierChannelService>().setSpeakerSettingEdited(channel, group->getSpeakerSettingEdited());
    } else {
        try {
            // The stored file is looked up by the group's id; the file name on the group just
            // tells whether there is one and serves for messages.
            const std::string file = require<SpeakerSettingService>().get(group->strId());
            KelvoraSpeakerSetting reader;
            // The file is parsed here before the amplifier gets it, so an unreadable one leaves
            // the channel's setting alone. The amplifier receives the file text, while the reader
            // supplies the description for the notice.
            if (!reader.LoadSpeakerSettingFromBuffer(file))
                throw std::runtime_error("Couldn't load speaker setting");
            require<AmplifierService>().loadSpeakerSetting(channel->getAmplifier(), channel->getIndex(), file);
            auto& channels = require<AmplifierChannelService>();
            channels.setSpeakerSettingsName(channel, group->getSpeakerSettingsName());
            channels.setSpeakerSettingEdited(channel, group->getSpeakerSettingEdited());
            const Amplifier* amplifier = channel->getAmplifier();
            notify(formatNotice("Loaded speaker setting %s into amplifier %s - channel %s", reader.description(),
                                amplifier ? amplifier->getName() : std::string(), channel->getLabel()));
            QB_LOG_INFO << "Load speakersetting: " << group->getSpeakerSettingsFileName() << " in amplifier channel "
                        << channel->strId();
        } catch (...) {
            // A failed load is reported and logged but does not undo the joining: the channel
            // stays a member and still takes the group's routing, block values and load limits
            // below.
            const std::string text = formatNotice(kCouldNotLoad, group->getSpeakerSettingsFileName());
            notify(text);
            QB_LOG_WARNING << text;
        }
    }

    // This setter and the two for the load limits write to all members, so channels that joined
    // earlier get the same values again.
    setInputRouting(group, group->getInputRouting());
    // The transfers come after the speaker setting is loaded, so the group's current block values,
    // including edits made since its file was loaded, are written last.
    require<PEQFilterBankService>().transfer(group->getPeq(), channel->getSpeakerPeq());
    require<XOverFilterService>().transfer(group->getXover(), channel->getXover());
    require<PeakLimiterService>().transfer(group->getPeakLimiter(), channel->getPeakLimiter());
    setLoadLimitLow(group, group->getLoadLimitLow());
    setLoadLimitHigh(group, group->getLoadLimitHigh());
    clearStoredPresets();
}

// Reverses the joining: the channel gets the "linear" name, its own routing and no edit mark,
// loses the acronym, and its blocks are unlinked from the group's. A channel that
// selectConfigChannel does not release is left as it is.
void ConfigGroupService::deselectChannel(ConfigGroup* group, AmplifierChannel* channel)
{
    if (!group || !channel || !m_membership.selectConfigChannel(group, channel, false))
        return;
    auto& amplifiers = require<AmplifierService>();
    amplifiers.clearSpeakerSetting(channel->getAmplifier(), channel->getIndex());
    amplifiers.resetInputRouting(channel->getAmplifier(), std::int32_t(channel->getIndex()));
    auto& channels = require<AmplifierChannelService>();
    channels.setSpeakerSettingsName(channel, "linear");
    channels.setSpeakerSettingEdited(channel, false);
    channel->setGroupAcronym("", false);
    require<PEQFilterBankService>().removeChild(group->getPeq(), channel->getSpeakerPeq());
    require<XOverFilterService>().removeChild(group->getXover(), channel->getXover());
    require<PeakLimiterService>().removeChild(group->getPeakLimiter(), channel->getPeakLimiter());
    clearStoredPresets();
}

// Stored system presets no longer match a changed configuration.
void ConfigGroupService::clearStoredPresets()
{
    // Without a scene there are no stored presets to clear, so a missing one is fine.
    if (Scene* scene = db()->first<Scene>())
        require<SceneService>().clearAll(scene);
}

// ---- group values ----------------------------------------------------------------------------

void ConfigGroupService::setLabel(ConfigGroup* group, const std::string& label)
{
    if (!group)
        return;
    group->setLabel(label, false);
    // The acronym depends on the label alone, so it is worked out once and given to all members.
    const std::string acronym = makeAcronym(group);
    for (AmplifierChannel* channel : group->selecteds())
        channel->setGroupAcronym(acronym, false);
}

void ConfigGroupService::setInputRouting(ConfigGroup* group, const std::string& routing)
{
    if (!group)
        return;
    group->setInputRouting(routing, false);
    // The group keeps the word "STEREO", but its channels get a single input: index 0 takes "A"
    // and any other index takes "B". Other routings are copied unchanged.
    for (AmplifierChannel* channel : group->selecteds()) {
        if (routing == "STEREO")
            channel->setInputRouting(channel->getIndex() == 0 ? "A" : "B", false);
        else
            channel->setInputRouting(routing, false);
    }
}

void ConfigGroupService::setSpeakerSettingsName(ConfigGroup* group, const std::string& name)
{
    if (!group)
        return;
    group->setSpeakerSettingsName(name, false);
    // A group without members needs no channel service, so the method ends before requiring it.
    // This is the usual case when create calls in through clearSpeakerSetting.
    if (group->selecteds().empty())
        return;
    auto& channels = require<AmplifierChannelService>();
    for (AmplifierChannel* channel : group->selecteds())
        channels.setSpeakerSettingsName(channel, name);
}

void ConfigGroupService::setLoadLimitLow(ConfigGroup* group, double limit)
{
    if (!group)
        return;
    group->setLoadLimitLow(limit, false);
    if (group->selecteds().empty())
        return;
    auto& channels = require<AmplifierChannelService>();
    for (AmplifierChannel* channel : group->selecteds())
        channels.setLoadLimitLow(channel, limit);
}

void ConfigGroupService::setLoadLimitHigh(ConfigGroup* group, double limit)
{
    if (!group)
        return;
    group->setLoadLimitHigh(limit, false);
    if (group->selecteds().empty())
        return;
    auto& channels = require<AmplifierChannelService>();
    for (AmplifierChannel* channel : group->selecteds())
        channels.setLoadLimitHigh(channel, limit);
}

void ConfigGroupService::setSpeakerSettingEdited(ConfigGroup* group, bool edited)
{
    if (!group)
        return;
    group->setSpeakerSettingEdited(edited, false);
    if (group->selecteds().empty())
        return;
    auto& channels = require<AmplifierChannelService>();
    for (AmplifierChannel* channel : group->selecteds())
        channels.setSpeakerSettingEdited(channel, edited);
}

std::string ConfigGroupService::makeAcronym(const ConfigGroup* group)
{
    return group ? makeAcronym(group->getLabel()) : std::string("Con");
}

// A label without a space gives its first six code points, even if it has other separators:
// "Main-Left" becomes "Main-L". With a space, three code points come from the first part and three
// from another: "Main Left" becomes "MaiLef" and "Front Fill Left" becomes "FroLef". An empty
// label gives "Con".
std::string ConfigGroupService::makeAcronym(const std::string& label)
{
    const Points points = decode(label);
    if (points.empty())
        return "Con";
    if (std::find(points.begin(), points.end(), U' ') == points.end())
        return encode(head(points, 6));
    // Every separator ends a part, so two in a row leave an empty one between them.
    std::vector<Points> parts(1);
    for (const char32_t p : points) {
        if (std::u32string_view(U", -/+#").find(p) != std::u32string_view::npos)
            parts.emplace_back();
        else
            parts.back().push_back(p);
    }
    Points acronym = head(parts.front(), 3);
    // The space found above is itself a separator, so there are at least two parts and parts[1]
    // exists. An ending separator leaves an empty last part: "Main " gives "Mai".
    const Points tail = head(parts.size() > 2 ? parts.back() : parts[1], 3);
    acronym.insert(acronym.end(), tail.begin(), tail.end());
    return encode(acronym);
}

// ---- speaker settings ------------------------------------------------------------------------

void ConfigGroupService::notify(const std::string& text) const
{
    // The service is optional here, so without it the text is dropped and the caller carries on.
    if (const auto notifications = services()->get<quibel::server::NotificationService>())
        notifications->create(text);
}

// The file is first stored under the group's id, then read back from the store and applied to the
// group's blocks and to its members' amplifiers. Name and path are set after that, so they change
// once the load has worked.
bool ConfigGroupService::loadSpeakerSettingByFilename(ConfigGroup* group, const std::string& path)
{
    if (!group || path.empty())
        return false;
    const std::string id = group->strId();
    const auto store = services()->get<SpeakerSettingService>();
    // The store answers true for a file it rejects while it keeps an older one; checking first
    // keeps that older file from being applied under the new name.
    if (!store || !SpeakerSettingService::isValidFile(path) || !store->store(id, path) || !store->exists(id)) {
        const std::string text = formatNotice(kCouldNotLoad, path);
        notify(text);
        QB_LOG_WARNING << text;
        return false;
    }
    try {
        // The text is read from the store and not from path, so the group and its members use the
        // same copy that a channel joining later will get.
        const std::string file = store->get(id);
        KelvoraSpeakerSetting reader;
        if (!reader.LoadSpeakerSettingFromBuffer(file))
            throw std::runtime_error("Couldn't load speaker setting");
        // The group's blocks are filled first. This also clears the edit mark on the group and its
        // members, since the values now match the file.
        applySpeakerSetting(group, reader.speakersetting());
        if (!group->selecteds().empty()) {
            auto& amplifiers = require<AmplifierService>();
            for (AmplifierChannel* channel : group->selecteds())
                amplifiers.loadSpeakerSetting(channel->getAmplifier(), channel->getIndex(), file);
        }
        setSpeakerSettingsName(group, quibel::server::HostInterface().basename(path));
        // The path must not be empty for a loaded file: selectChannel takes an empty one to mean
        // that there is no setting to hand to a joining channel.
        group->setSpeakerSettingsFileName(path, false);
        group->setSpeakerSettingsEditable(false, false);
        notify(formatNotice("Loaded speaker setting %s into configuration group %s", group->getSpeakerSettingsName(),
                            group->getLabel()));
        QB_LOG_INFO << "Loaded speakersetting: " << group->getSpeakerSettingsFileName() << " in config group " << id;
        return true;
    } catch (...) {
        const std::string text = formatNotice(kCouldNotLoad, group->getSpeakerSettingsFileName());
        notify(text);
        QB_LOG_WARNING << text;
        return false;
    }
}

// Goes back to the neutral state: the stored file is removed, members are cleared on their
// amplifiers, the name becomes "linear" and the path is emptied. The group is then marked
// editable, which loading a file switches off.
void ConfigGroupService::clearSpeakerSetting(ConfigGroup* group)
{
    if (!group)
        return;
    if (const auto store = services()->get<SpeakerSettingService>())
        store->remove(group->strId());
    if (!group->selecteds().empty()) {
        auto& amplifiers = require<AmplifierService>();
        for (AmplifierChannel* channel : group->selecteds())
            amplifiers.clearSpeakerSetting(channel->getAmplifier(), channel->getIndex());
    }
    setSpeakerSettingsName(group, "linear");
    group->setSpeakerSettingsFileName("", false);
    // A reader that loaded nothing holds the neutral setting.
    applySpeakerSetting(group, KelvoraSpeakerSetting().speakersetting());
    group->setSpeakerSettingsEditable(true, false);
}

void ConfigGroupService::applySpeakerSetting(ConfigGroup* group, const quibel::common::SpeakerSetting& setting)
{
    if (!group)
        return;
    // The values below are written with fromDevice false, just like a user's change. With the
    // watches still connected, loading a setting would mark it as edited.
    unwatchBlocks(group);
    PEQFilterBank* bank = group->getPeq();
    if (!bank || bank->eqs().size() != setting.eq.size())
        return;
    auto& points = require<PEQFilterPointService>();
    for (std::size_t band = 0; band < setting.eq.size(); ++band) {
        const auto& eqs = bank->eqs();
        // Points are matched by their own index and not by their place in the bank, so band 2 goes
        // to the point whose index is 2 wherever it stands. A band without such a point is
        // skipped.
        const auto point = std::find_if(eqs.begin(), eqs.end(),
                                        [band](const PEQFilterPoint* p) { return p && p->getIndex() == band; });
        if (point != eqs.end())
            points.set(*point, setting.eq[band], false);
    }
    XOverFilter* xover = group->getXover();
    require<XOverFilterService>().set(xover, setting.xoverhipass, setting.xoverlopass, setting.polarity,
                                      double(setting.trim), false);
    // The setting's delay belongs to the crossover block, so it can be written just when there is
    // one.
    if (xover)
        require<DelayService>().set(xover->getDelay(), setting.delay, false);
    require<PeakLimiterService>().set(group->getPeakLimiter(), setting.limiter, false);
    // Watching starts again after the last block is written, so changes from here on count as
    // edits. The edit mark is then cleared for the group and its members.
    watchBlocks(group);
    setSpeakerSettingEdited(group, false);
}

void ConfigGroupService::watchBlocks(ConfigGroup* group)
{
    if (!group)
        return;
    // Old watches are dropped first, otherwise a second call would leave two callbacks for a
    // change.
    unwatchBlocks(group);
    auto& connections = m_watches[group];
    const auto watch = [this, group, &connections](quibel::server::Entity* block, const FieldList& fields) {
        if (!block)
            return;
        // The callback keeps a reference to the field list, so the list must outlive the
        // connection. The four lists passed in below have static lifetime.
        connections.push_back(block->onAnyFieldChanged([this, group, &fields](quibel::server::Entity*,
                                                                             const char* field, bool fromDevice) {
            // A user's change to "gain" on a filter point marks the group and its members as
            // edited. The same change reported by the device does not, nor does a field missing
            // from the list.
            if (!fromDevice && listed(fields, field))
                setSpeakerSettingEdited(group, true);
        }));
    };
    if (PEQFilterBank* bank = group->getPeq()) {
        watch(bank, kBankFields);
        for (PEQFilterPoint* point : bank->eqs())
            watch(point, kPointFields);
    }
    watch(group->getXover(), kXOverFields);
    watch(group->getPeakLimiter(), kLimiterFields);
}

// A group without watches is left alone, so this can be called twice, as when destroy calls it and
// the delete handler follows. The connections are cut before their entry is erased.
void ConfigGroupService::unwatchBlocks(ConfigGroup* group)
{
    const auto entry = m_watches.find(group);
    if (entry == m_watches.end())
        return;
    for (auto& connection : entry->second)
        connection.disconnect();
    m_watches.erase(entry);
}

} // namespace pelko::server
