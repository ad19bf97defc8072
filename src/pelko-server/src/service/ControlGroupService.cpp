// Control groups: members, the three features with what each group may still select, order,
// and the member faders brought back in line with the group step by step.

#include <pelko-server/service/GroupServices.h>

#include <pelko-server/service/DelayXOverServices.h>
#include <pelko-server/service/EqualiserServices.h>
#include <pelko-server/service/LimiterFaderServices.h>
#include <pelko-server/service/Propagation.h>
#include <pelko-server/service/StoreTimerServices.h>
#include <pelko-server/service/VuSettingServices.h>

#include <quibelserver-model/EntityContext.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace pelko::server {

ControlGroupService::ControlGroupService(const std::shared_ptr<quibel::server::Database>& database,
                                         const std::shared_ptr<quibel::server::VuriDuzad>& zeitgeist,
                                         quibel::server::QueuedAccessor<quibel::server::EntityContext>* const& loop,
                                         quibel::server::ServiceResolver* services)
    : PelkoService(database, zeitgeist, loop, services)
    , m_membership(database)
{
}

ControlGroupService::~ControlGroupService() = default;

// ---- life cycle ------------------------------------------------------------------------------

void ControlGroupService::loaded()
{
    m_membership.followChannels<ControlGroup>();
    // A new project starts with one group. The empty label makes create derive one from the
    // group's index.
    if (m_membership.isNewProject())
        create(quibel::server::random_uuid(), "");
}

// Counterpart of loaded: it ends the channel following that was begun there.
void ControlGroupService::unload()
{
    m_membership.unfollowChannels();
}

std::size_t ControlGroupService::groupCount(const AmplifierChannel* channel) const
{
    // Counts the control groups the channel is in at this moment, so callers that change the
    // membership first see the new number.
    return m_membership.groupsOfChannel(channel).size();
}

// ---- groups ----------------------------------------------------------------------------------

ControlGroup* ControlGroupService::create(const boost::uuids::uuid& id, const std::string& label)
{
    const auto group = std::make_shared<ControlGroup>(id);
    group->setLabel(label, false);
    // Each channel already in the database is offered to the new group, but none is selected.
    for (AmplifierChannel* channel : db()->all<AmplifierChannel>())
        group->addAvailable(channel);
    group->setPeqSelected(false, false);
    group->setGeqSelected(false, false);
    group->setDelaySelected(false, false);
    group->setPeqSelectable(true, false);
    group->setGeqSelectable(true, false);
    group->setDelaySelectable(true, false);
    // The index is worked out from the groups already in the database. This one is added only at
    // the end, so it does not take part in the search for its own number.
    group->setIndex(nextIndex<ControlGroup>(*db()), false);
    // This has to follow setIndex, because the default label contains the index: with index 2 an
    // empty label becomes "Control Group 2".
    if (group->getLabel().empty())
        group->setLabel("Control Group " + std::to_string(group->getIndex()), false);
    // The group gets its own delay, meter, fader and equalisers. They act as parents:
    // selectChannel links the channel's matching elements below them.
    group->setDelay(require<DelayService>().create(MS, DelayService::kChannelMaxDelayMS));
    group->setVu(require<VuService>().create());
    group->setFader(require<RelativeFaderService>().create());
    group->setGeq(require<GEQFilterBankService>().create());
    group->setPeq(require<PEQFilterBankService>().createPEQ());
    db()->add(group);
    return group.get();
}

// A channel that no control group governs any more is muted at 0 dB.
void ControlGroupService::silence(AmplifierChannel* channel)
{
    auto& faders = require<RelativeFaderService>();
    faders.setMute(channel->getFader(), true, false);
    faders.setGain(channel->getFader(), 0.0, false);
}

// Tears a group down in a fixed order: reset the members if asked, drop the features, destroy the
// group's own elements, mute channels left without a group, then erase and renumber. With
// resetMembers false the members keep their equaliser and delay settings.
void ControlGroupService::destroy(ControlGroup* group, bool resetMembers)
{
    if (!group)
        return;
    // This copy keeps the list of former members for the last loop, whatever the steps in between
    // do to the group's own selection.
    const std::vector<AmplifierChannel*> members = group->selecteds();
    if (resetMembers) {
        // Only features this group had selected are switched off, and the flags are read before
        // deselectAllFeatures runs. The graphic equaliser is switched off with enable false, the
        // other two with bypass true.
        for (AmplifierChannel* channel : members) {
            if (group->getGeqSelected())
                require<GEQFilterBankService>().setEnable(channel->getGeq(), false, false);
            if (group->getPeqSelected())
                require<PEQFilterBankService>().setBypass(channel->getPeq(), true, false);
            if (group->getDelaySelected())
                require<DelayService>().setBypass(channel->getDelay(), true, false);
        }
    }
    m_membership.deselectAllFeatures(group);
    require<GEQFilterBankService>().destroy(group->getGeq());
    require<PEQFilterBankService>().destroy(group->getPeq());
    require<RelativeFaderService>().destroy(group->getFader());
    require<VuService>().destroy(group->getVu());
    require<DelayService>().destroy(group->getDelay());
    // A member that stays in other groups keeps its mute, as when it leaves a group: where the
    // mute came from is not known here. Destroying the fader has judged it against those groups.
    for (AmplifierChannel* channel : members) {
        // The group is not erased yet and may still be listed, so it is ignored in the test. A
        // channel whose list is empty or holds only this group is silenced; one that is also in a
        // second group is left alone.
        const auto groups = m_membership.groupsOfChannel(channel);
        if (std::all_of(groups.begin(), groups.end(), [group](const ControlGroup* other) { return other == group; }))
            silence(channel);
    }
    // Erasing waits until the loop above has finished comparing against the group. Renumbering
    // comes after it, so the removed group no longer takes up a number.
    erase(group);
    renumberLowest<ControlGroup>(*db());
}

void ControlGroupService::selectChannel(ControlGroup* group, AmplifierChannel* channel, bool mute)
{
    if (!group || !channel)
        return;
    // The group's mute and whether its members agree on it are read before the newcomer is linked,
    // so they describe the group without it. A missing group fader leaves both false, and then no
    // mute is taken over below.
    const RelativeFader* groupFader = group->getFader();
    const bool groupMute = groupFader && groupFader->getMute();
    const bool muteAgreed = groupFader && groupFader->getMuteConsistent();
    // When the membership refuses the change, nothing is linked or copied.
    if (!m_membership.selectControlChannel(group, channel, true))
        return;
    auto& geqs = require<GEQFilterBankService>();
    auto& peqs = require<PEQFilterBankService>();
    auto& faders = require<RelativeFaderService>();
    auto& delays = require<DelayService>();
    // All five elements are linked whether or not their feature is selected, so a feature selected
    // later finds the members already in place.
    geqs.addChild(group->getGeq(), channel->getGeq());
    peqs.addChild(group->getPeq(), channel->getPeq());
    faders.addChild(group->getFader(), channel->getFader());
    require<VuService>().addChild(group->getVu(), channel->getVu());
    delays.addChild(group->getDelay(), channel->getDelay());
    // Only selected features overwrite the channel's settings with those of the group. The others
    // stay as the channel had them.
    if (group->getGeqSelected())
        geqs.transfer(group->getGeq(), channel->getGeq());
    if (group->getPeqSelected())
        peqs.transfer(group->getPeq(), channel->getPeq());
    if (group->getDelaySelected())
        delays.transfer(group->getDelay(), channel->getDelay());
    faders.followGroups(channel->getFader());
    // The count already includes this group, so 1 means it is the channel's only one. A channel
    // that was in another group before counts 2 and keeps its mute, as does one that joins a group
    // whose members disagree.
    if (mute && groupCount(channel) == 1 && muteAgreed)
        faders.setMute(channel->getFader(), groupMute, false);
}

// Reverses selectChannel: the membership goes first, then the links, then the settings that came
// from selected features. If the membership did not change, the channel is left untouched.
void ControlGroupService::deselectChannel(ControlGroup* group, AmplifierChannel* channel)
{
    if (!group || !channel || !m_membership.selectControlChannel(group, channel, false))
        return;
    auto& geqs = require<GEQFilterBankService>();
    auto& peqs = require<PEQFilterBankService>();
    auto& delays = require<DelayService>();
    geqs.removeChild(group->getGeq(), channel->getGeq());
    peqs.removeChild(group->getPeq(), channel->getPeq());
    require<RelativeFaderService>().removeChild(group->getFader(), channel->getFader());
    require<VuService>().removeChild(group->getVu(), channel->getVu());
    delays.removeChild(group->getDelay(), channel->getDelay());
    // Settings of features the group had not selected are the channel's own and survive its
    // leaving.
    if (group->getGeqSelected())
        geqs.setEnable(channel->getGeq(), false, false);
    if (group->getPeqSelected())
        peqs.setBypass(channel->getPeq(), true, false);
    if (group->getDelaySelected())
        delays.setBypass(channel->getDelay(), true, false);
    // The count is taken after the channel has left. Leaving one of two groups gives 1 and keeps
    // the fader as it is; leaving the last gives 0 and mutes it.
    if (groupCount(channel) == 0)
        silence(channel);
}

// ---- features --------------------------------------------------------------------------------

void ControlGroupService::selectPeq(ControlGroup* group, bool active)
{
    // A refused selection ends here, before the group's equaliser or a member's is touched.
    if (!group || !m_membership.selectFeature(group, int(GroupFeature::PEQ), active))
        return;
    auto& peqs = require<PEQFilterBankService>();
    if (!active) {
        peqs.setBypass(group->getPeq(), true, false);
        return;
    }
    // Selecting the feature makes the group's equaliser the reference: its settings replace those
    // of each selected channel.
    for (AmplifierChannel* channel : group->selecteds())
        peqs.transfer(group->getPeq(), channel->getPeq());
}

void ControlGroupService::selectGeq(ControlGroup* group, bool active)
{
    if (!group || !m_membership.selectFeature(group, int(GroupFeature::GEQ), active))
        return;
    auto& geqs = require<GEQFilterBankService>();
    if (!active) {
        // The graphic equaliser carries an enable flag, so switching it off means false here,
        // where the other two features set bypass to true.
        geqs.setEnable(group->getGeq(), false, false);
        return;
    }
    for (AmplifierChannel* channel : group->selecteds())
        geqs.transfer(group->getGeq(), channel->getGeq());
}

void ControlGroupService::selectDelay(ControlGroup* group, bool active)
{
    if (!group || !m_membership.selectFeature(group, int(GroupFeature::DELAY), active))
        return;
    auto& delays = require<DelayService>();
    if (!active) {
        delays.setBypass(group->getDelay(), true, false);
        return;
    }
    const auto settings = services()->get<SystemSettingService>();
    // The unit is set before the transfers because each transfer carries the unit along with the
    // value. Without a settings service the group falls back to milliseconds.
    delays.setUnit(group->getDelay(), settings ? settings->getDefaultDelayUnit() : MS, false);
    for (AmplifierChannel* channel : group->selecteds())
        delays.transfer(group->getDelay(), channel->getDelay());
}

// ---- faders ----------------------------------------------------------------------------------

void ControlGroupService::resolveErrors(ControlGroup* group)
{
    RelativeFader* fader = group ? group->getFader() : nullptr;
    // The chain of timed steps ends here once the gains agree. A missing group, a missing fader or
    // a fader without members ends it as well.
    if (!fader || fader->getGainConsistent() || fader->childrens().empty())
        return;
    // Members and their gains are copied side by side, so that entry i of both lists belongs to
    // the same fader when they are compared after the step.
    const std::vector<RelativeFader*> members = fader->childrens();
    std::vector<double> before;
    for (const RelativeFader* member : members)
        before.push_back(member->getUigain());
    require<RelativeFaderService>().resolveErrorsStep(fader);
    // A member that no step moves any more would otherwise keep the chain going for ever.
    bool moved = false;
    // One member whose gain changed is enough to go on. With gains of -10 and -6 before and after
    // the step, nothing moved and no further timer is started.
    for (std::size_t i = 0; i < members.size(); ++i)
        moved = moved || !propagation::agrees(members[i]->getUigain(), before[i]);
    if (!moved)
        return;
    // The timer callback keeps the id, not the pointer, because the group can be destroyed before
    // the timer fires. It looks up service and group afresh and stops quietly if either is gone.
    const boost::uuids::uuid id = group->id();
    require<TimerService>().startTimer(kResolveInterval, [id](quibel::server::EntityContext& context) {
        const auto self = context.services()->get<ControlGroupService>();
        if (!self)
            return;
        if (ControlGroup* again = context.db()->get<ControlGroup>(id))
            self->resolveErrors(again);
    });
}

// ---- order and labels ------------------------------------------------------------------------

void ControlGroupService::setIndex(ControlGroup* group, std::int32_t offset)
{
    // The offset is a number of places to move, not a target index: positive moves the group
    // towards the end, negative towards the start.
    if (!group || offset == 0)
        return;
    std::vector<ControlGroup*> groups = db()->all<ControlGroup>();
    // Positions come from the sorted list, so gaps in the stored indices do not matter, and groups
    // with equal indices keep their database order.
    std::stable_sort(groups.begin(), groups.end(),
                     [](const ControlGroup* a, const ControlGroup* b) { return a->getIndex() < b->getIndex(); });
    const auto found = std::find(groups.begin(), groups.end(), group);
    if (found == groups.end())
        return;
    std::size_t position = std::size_t(found - groups.begin());
    // Steps past the list's length change nothing more.
    const std::int64_t steps = std::min<std::int64_t>(std::llabs(std::int64_t(offset)), std::int64_t(groups.size()));
    for (std::int64_t n = 0; n < steps; ++n) {
        // Swapping with one neighbour at a time keeps the other groups in their relative order.
        // Moving A by 2 in A B C D gives B A C D, then B C A D. At either end of the list the
        // remaining steps do nothing.
        if (offset > 0 && position + 1 < groups.size()) {
            std::swap(groups[position], groups[position + 1]);
            ++position;
        } else if (offset < 0 && position > 0) {
            std::swap(groups[position], groups[position - 1]);
            --position;
        }
    }
    // Indices are rewritten without gaps from 0, and groups already at their place are not written
    // again.
    for (std::size_t p = 0; p < groups.size(); ++p)
        if (groups[p]->getIndex() != p)
            groups[p]->setIndex(std::uint32_t(p), false);
}

void ControlGroupService::setLabel(ControlGroup* group, const std::string& label)
{
    // An empty label is stored as given; the default label is formed only in create.
    if (group)
        group->setLabel(label, false);
}

void ControlGroupService::setColorKey(ControlGroup* group, const std::string& colorKey)
{
    if (group)
        group->setColorKey(colorKey, false);
}

} // namespace pelko::server
