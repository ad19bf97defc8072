/*
 * Derives from the state of entities what the rack and operate screens show, and puts the operate
 * groups in order. The functions keep nothing between calls: they read what they are given and
 * write the result back, so they have to run again when an input changes. Content waits until the
 * server ids it depends on are no longer pending.
 */
#include <pelko-client/app/VisibilityHelpers.h>

#include <pelko-client/entity/AmplifierRackSlot.h>
#include <pelko-client/entity/OperatePeqScreenState.h>
#include <pelko-client/entity/OperateScreenState.h>
#include <pelko-client/entity/RackScreenDeviceDiscoveryEntry.h>

#include <algorithm>

namespace pelko::client {

void updateDiscoveredDeviceVisibility(quibel::client::EntityContext& context)
{
    const auto rackSlots = context.all<AmplifierRackSlot>();
    for (const auto& entry : context.all<RackScreenDeviceDiscoveryEntry>()) {
        const QString serial = entry->serialNumber();
        // Without a serial number (a port closed to the user) it is in no slot, empty or not.
        const bool inRack = !serial.isEmpty() && std::any_of(rackSlots.cbegin(), rackSlots.cend(),
                                        [&](const auto& slot) { return slot->serialnumber() == serial; });
        entry->setVisible(!inRack);
    }
}

void updateGroupVisibility(OperateScreenState& state, OperateScreenGroup& group)
{
    group.setShow(!group.relativeFader()->isRelativeFaderServerIdConfirmPending()
                  && !group.vU()->isVuServerIdConfirmPending() && group.channelCount() > 0);

    const OperateScreenGroupProxyListModel* groups = state.operateScreenGroups();
    bool anyShown = false;
    for (auto row : groups->items()) { // a copy: resolving leaves the model's rows untouched
        const QSharedPointer<OperateScreenGroup> tile = row.get();
        if (tile && tile->show()) {
            anyShown = true;
            break;
        }
    }
    // With 4 groups expected and 3 present the content stays hidden, even if a tile is shown. It
    // can also be hidden again later.
    state.setShowContent(anyShown && groups->count() >= state.expectedGroupCount());
}

void sortGroupsWhenComplete(OperateScreenState& state)
{
    OperateScreenGroupProxyListModel* groups = state.operateScreenGroups();
    if (groups->count() < state.expectedGroupCount())
        return;
    // A strict weak order also over gone tiles (last), whatever the model hands over.
    groups->sort([](const OperateScreenGroup* a, const OperateScreenGroup* b) {
        // A present tile comes before a gone one; two gone tiles count as equal.
        if (!a || !b)
            return a && !b;
        return a->index() < b->index();
    });
}

void updateShowContent(OperatePeqScreenState& state)
{
    // Works one way: once the content is shown, this function does not hide it again.
    if (state.showContent() || state.isControlGroupServerIdConfirmPending()
        || state.relativeFader()->isRelativeFaderServerIdConfirmPending())
        return;
    // An equalizer or delay that is not selected cannot hold the content back.
    const bool eqShown = state.peqSelected() || state.geqSelected();
    if (eqShown && state.equalizer()->isEqBankServerIdConfirmPending())
        return;
    if (state.delaySelected() && state.delay()->isDelayServerIdConfirmPending())
        return;
    state.setShowContent(true);
}

} // namespace pelko::client
