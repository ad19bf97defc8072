#pragma once
// What the group screens share: the tab of a group event, the channel states of the rack slots
// and the speaker-setting blocks of a configuration group.

#include <pelko-client/payload/Beans.h>

#include <quibelclient-model/EntityContext.h>

#include <QList>
#include <QUuid>

#include <optional>

namespace pelko::client {

class Api;
class Equalizer;
class PeakLimiter;
class XOverFilter;

// The tab of the group: found by its group id or made; its list is re-sorted by index when
// the tab is new or its index changed.
template <typename Tab, typename Model>
void updateGroupTab(quibel::client::EntityContext& entities, Model& tabs, const QUuid& groupId,
                    const std::optional<QString>& label, const std::optional<int>& index)
{
    auto tab = entities.findFirst<Tab>([&groupId](Tab* t) { return t->tabId() == groupId; });
    const bool existed = !tab.isNull();
    if (!existed) {
        tab = Tab::create(QUuid::createUuid());
        entities.attach(tab);
    }
    tab->setTabId(groupId);
    if (label)
        tab->setLabel(*label);
    const bool moved = index && *index != tab->index();
    if (moved)
        tab->setIndex(*index);
    if (moved || !existed) {
        tabs.add(&entities, tab->getId());
        tabs.sort([](const Tab* a, const Tab* b) { return a->index() < b->index(); });
    }
}

// Removes the group's tab from its list and the context; nothing when there is none.
template <typename Tab, typename Model>
void removeGroupTab(quibel::client::EntityContext& entities, Model& tabs, const QUuid& groupId)
{
    const auto tab = entities.findFirst<Tab>([&groupId](Tab* t) { return t->tabId() == groupId; });
    if (!tab)
        return;
    tabs.remove(tab->getId());
    entities.detach(tab->getId());
}

// Every rack slot's channels as selected, available or unavailable for the group; true when
// a channel is selected.
bool updateChannelGroupStates(quibel::client::EntityContext& entities, const QList<QUuid>& selected,
                              const QList<QUuid>& available);

// The speaker setting's bank, crossover and limiter of a configuration group, each asked for
// when its id is new to the view.
void linkSpeakerSetting(const Api& api, const pelko::server::fbs::ConfigGroupQBean& group, Equalizer& peq,
                        XOverFilter& xover, PeakLimiter& limiter);

} // namespace pelko::client
