/*
 * Cleans typed group names, marks rack channels by their place in a group, and links a
 * configuration group's speaker setting to its views.
 */
#include "GroupScreens.h"

#include <pelko-client/app/GroupHandlers.h>
#include <pelko-client/app/Api.h>
#include <pelko-client/app/BlockViews.h>
#include <pelko-client/entity/AmplifierRackSlot.h>
#include <pelko-client/entity/Equalizer.h>
#include <pelko-client/entity/PeakLimiter.h>
#include <pelko-client/entity/XOverFilter.h>

namespace pelko::client {

QString groupName(const QString& typed)
{
    // Trims the ends and turns each inner run of whitespace into one space, so "  Main   hall "
    // becomes "Main hall" and blank text becomes empty.
    return typed.simplified();
}

bool updateChannelGroupStates(quibel::client::EntityContext& entities, const QList<QUuid>& selected,
                              const QList<QUuid>& available)
{
    using State = AmplifierRackSlotChannelGroupState;
    bool used = false;
    const auto stateOf = [&](const QUuid& channel) {
        // Selected is tested first, so a channel in both lists counts as selected. Only channels
        // found in a rack slot can set the flag.
        if (selected.contains(channel)) {
            used = true;
            return State::SELECTED;
        }
        return available.contains(channel) ? State::AVAILABLE : State::UNAVAILABLE;
    };
    for (const auto& slot : entities.all<AmplifierRackSlot>()) {
        slot->setChannelAGroupState(stateOf(slot->channelAId()));
        slot->setChannelBGroupState(stateOf(slot->channelBId()));
    }
    return used;
}

void linkSpeakerSetting(const Api& api, const pelko::server::fbs::ConfigGroupQBean& group, Equalizer& peq,
                        XOverFilter& xover, PeakLimiter& limiter)
{
    linkPeqFilterBank(api, peq, group.hasPeq(), group.getPeq());
    // The id is recorded as requested before the fetch, so a further group event with the same id
    // does not fetch again.
    if (group.hasXover() && group.getXover() != xover.requestedXOverFilterServerId()) {
        xover.requestXOverFilterServerId(group.getXover());
        api.getXOverFilter(group.getXover());
    }
    if (group.hasPeakLimiter() && group.getPeakLimiter() != limiter.requestedPeakLimiterServerId()) {
        limiter.requestPeakLimiterServerId(group.getPeakLimiter());
        api.getPeakLimiter(group.getPeakLimiter());
    }
}

} // namespace pelko::client
