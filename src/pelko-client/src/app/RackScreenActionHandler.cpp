/*
 * Fills the rack screen's list of discovered devices and turns the user's drag, delete and
 * identify actions into api calls. Entry asks for the devices, and each answer creates or updates
 * an entry under the device's own id. Amplifier events change no entry directly but have the
 * visibility of the discovered devices worked out again. The rack itself is not altered here: the
 * user's actions only send requests.
 */
#include <pelko-client/app/Handlers.h>

#include <pelko-client/app/Api.h>
#include <pelko-client/app/VisibilityHelpers.h>

namespace pelko::client {

RackScreenActionHandler::RackScreenActionHandler(HandlerContext context)
    : ScreenBaseActionHandler(Screen::RACK, context)
{
}

void RackScreenActionHandler::doEnterScreen()
{
    api->indexDiscoveredDevices();
}

// Both the list and the entities are emptied, so the next entry starts from what the server then
// reports.
void RackScreenActionHandler::doLeaveScreen()
{
    screenState->rackScreenDeviceDiscoveryEntrys()->clear();
    screenState->reset();
    entities()->detachAll<RackScreenDeviceDiscoveryEntry>();
}

// Works while a project loads or interaction is blocked: the application handler enters the
// rack this way once a project is available.
void RackScreenActionHandler::handle(const SwitchToRackScreenAction&)
{
    switchToScreen(Screen::RACK, false);
}

void RackScreenActionHandler::handle(const DiscoveredDeviceAddedOrChangedAction& action)
{
    const auto* p = action.payload();
    // A device without a serial number gets no entry.
    if (!screenEventGuards() || !p || !p->hasSerialNumber())
        return;
    auto entry = getOrCreate<RackScreenDeviceDiscoveryEntry>(p->getId());
    // Missing fields are written as empty or null, so an update that lacks a name or type does not
    // leave the old one standing.
    entry->setDeviceName(p->hasName() ? p->getName() : QStringLiteral(""));
    entry->setTypeId(p->hasType() ? p->getType() : QUuid());
    entry->setSerialNumber(p->getSerialNumber());
    entry->setIdentificationActive(p->getFindActive());
    screenState->rackScreenDeviceDiscoveryEntrys()->add(entities(), entry->getId());
    // Runs last, when the entry is filled and listed.
    updateDiscoveredDeviceVisibility(*entities());
}

void RackScreenActionHandler::handle(const DiscoveredDeviceRemovedAction& action)
{
    if (!screenEventGuards())
        return;
    const QUuid id = action.entityId();
    screenState->rackScreenDeviceDiscoveryEntrys()->remove(id);
    entities()->detach(id);
}

void RackScreenActionHandler::handle(const AmplifierAddedOrChangedAction& action)
{
    // The payload only has to be present; its contents are not read, because the visibility is
    // worked out over all entities.
    if (!eventGuards() || !action.payload() || applicationState->activeScreen() != screen)
        return;
    updateDiscoveredDeviceVisibility(*entities());
}

void RackScreenActionHandler::handle(const AmplifierRemovedAction&)
{
    if (!screenEventGuards())
        return;
    updateDiscoveredDeviceVisibility(*entities());
}

void RackScreenActionHandler::handle(const DropAmplifierTypeIntoRackSlotAction& action)
{
    if (!screenGuards())
        return;
    api->createAmplifierTypeInRack(action.amplifierTypeId, action.slotIndex);
}

void RackScreenActionHandler::handle(const DropDiscoveredDeviceIntoRackSlotAction& action)
{
    if (!screenGuards())
        return;
    api->createAmplifierInRack(action.discoveredDeviceId, action.slotIndex);
}

void RackScreenActionHandler::handle(const DropAmplifierIntoRackSlotAction& action)
{
    if (!screenGuards())
        return;
    api->rearrangeAmplifierInRack(action.amplifierId, action.slotIndex);
}

void RackScreenActionHandler::handle(const DeleteAmplifierFromRackSlotAction& action)
{
    if (!screenGuards())
        return;
    api->deleteAmplifierFromRack(action.ampliferId);
}

void RackScreenActionHandler::handle(const IdentifyAmplifierInRackAction& action)
{
    if (!screenGuards())
        return;
    api->identifyAmp(action.ampliferId, action.active);
}

void RackScreenActionHandler::handle(const IdentifyDiscoveredDeviceAction& action)
{
    if (!screenGuards())
        return;
    api->identifyDiscoveredDevice(action.discoveredDeviceId, action.active);
}

} // namespace pelko::client
