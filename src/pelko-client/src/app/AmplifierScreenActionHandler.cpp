/*
 * Drives the amplifier screen by asking for an id first and accepting data for it later. Entering
 * the screen or picking a slot requests an amplifier id and fetches it; the added-or-changed event
 * is taken only if its id can be confirmed, and then fills the screen state. That event may name a
 * firmware update, which is requested, fetched and confirmed in the same way. User changes go into
 * the state at once and then to the server, but only while a confirmed amplifier is shown.
 */
#include <pelko-client/app/Handlers.h>

#include <pelko-client/app/Api.h>
#include <pelko-client/app/AppConstants.h>

#include <QCoreApplication>
#include <QDir>
#include <QUrl>

namespace pelko::client {

namespace {
// The two constants are equal but belong to different state fields: this one to the amplifier's
// payload, the next to the firmware update's.
constexpr quint16 AmplifierDiscovered = 1;
constexpr quint16 FirmwareUpdating = 1;
} // namespace

AmplifierScreenActionHandler::AmplifierScreenActionHandler(HandlerContext context)
    : ScreenBaseActionHandler(Screen::AMPLIFIER, context)
{
    // Without the firmware folder the file dialog starts in its parent.
    QDir dir(QCoreApplication::applicationDirPath());
    dir.cdUp();
    dir.cd(AppConstants::APPLICATIONDIRECTORY_FIRMWAREFOLDER);
    screenState->setFirmwareDirectory(QUrl::fromLocalFile(dir.absolutePath()).toString());
}

// Both tests are needed: while a newly picked amplifier is pending, a change must not go out under
// an id the user has already left, and a null id names no amplifier.
bool AmplifierScreenActionHandler::hasConfirmedAmplifier() const
{
    return !screenState->isAmplifierServerIdConfirmPending() && !screenState->amplifierServerId().isNull();
}

void AmplifierScreenActionHandler::doEnterScreen()
{
    const QUuid requested = screenState->requestedAmplifierServerId();
    bool stillInRack = false;
    // Slots count from 1 up to and including RACK_SIZE. Empty slots are passed over explicitly, so
    // a null request does not match one of them.
    for (int n = 1; n <= AppConstants::RACK_SIZE && !stillInRack; ++n) {
        const AmplifierRackSlot* slot = rackSlotByIndex(n);
        stillInRack = slot && !slot->amplifierId().isNull() && slot->amplifierId() == requested;
    }
    // Falls back on the first occupied slot: with slot 1 empty and amplifiers in slots 2 and 5,
    // neither of them the requested one, slot 2 is chosen.
    if (!stillInRack) {
        for (int n = 1; n <= AppConstants::RACK_SIZE; ++n) {
            const AmplifierRackSlot* slot = rackSlotByIndex(n);
            if (slot && !slot->amplifierId().isNull()) {
                screenState->requestAmplifierServerId(slot->amplifierId());
                break;
            }
        }
    }
    // Still null when nothing was requested before and the rack is empty; then there is nothing to
    // fetch.
    if (!screenState->requestedAmplifierServerId().isNull())
        api->getAmplifier(screenState->requestedAmplifierServerId());
}

void AmplifierScreenActionHandler::doLeaveScreen()
{
    screenState->reset();
}

void AmplifierScreenActionHandler::doResetProjectSpace()
{
    // A null request leaves hasConfirmedAmplifier() false, so edits are ignored until another
    // amplifier is picked and confirmed.
    screenState->requestAmplifierServerId(QUuid());
}

void AmplifierScreenActionHandler::handle(const SwitchToAmplifierScreenAction&)
{
    if (!standardGuards())
        return;
    switchToScreen(Screen::AMPLIFIER, false);
}

void AmplifierScreenActionHandler::handle(const SelectAmplifierDeviceAction& action)
{
    if (!screenGuards())
        return;
    const AmplifierRackSlot* slot = rackSlotByIndex(action.slotIndex);
    if (!slot)
        return;
    screenState->requestAmplifierServerId(slot->amplifierId());
    // Takes the previous amplifier's name off the screen while the answer for the new one is on
    // its way.
    screenState->setDeviceNameFromServer(QStringLiteral(""), true);
    api->getAmplifier(screenState->requestedAmplifierServerId());
}

void AmplifierScreenActionHandler::handle(const ChangeAmpliferNameAction& action)
{
    if (!screenGuards() || !hasConfirmedAmplifier())
        return;
    // Shown before the server has answered; a later amplifier event that carries a name goes
    // through setDeviceNameFromServer.
    screenState->setDeviceName(action.nameText);
    api->setAmplifierName(screenState->amplifierServerId(), action.nameText);
}

void AmplifierScreenActionHandler::handle(const ChangeAmpliferModeAction& action)
{
    if (!screenGuards() || !hasConfirmedAmplifier())
        return;
    screenState->setBridged(action.bridged);
    api->setAmplifierBridged(screenState->amplifierServerId(), action.bridged);
}

void AmplifierScreenActionHandler::handle(const UploadFirmwareAction& action)
{
    if (!screenGuards() || !hasConfirmedAmplifier())
        return;
    // The action carries the file as URL text, while the request needs a plain local path.
    const QString path = QUrl(action.fileName, QUrl::TolerantMode).toLocalFile();
    // Set ahead of the server's first report, so that amplifier events arriving in between keep
    // firmwareUpdatePossible true.
    screenState->setFirmwareUpdateActive(true);
    api->updateAmplifierFirmware(screenState->amplifierServerId(), path);
}

void AmplifierScreenActionHandler::handle(const ClearFirmwareLogAction&)
{
    if (!screenGuards() || !hasConfirmedAmplifier())
        return;
    api->clearFirmwareUpdateLog(screenState->requestedFirmwareUpdateServerId());
}

void AmplifierScreenActionHandler::handle(const AmplifierAddedOrChangedAction& action)
{
    const auto* p = action.payload();
    // The confirmation must come last, as it needs the payload's id; events about other amplifiers
    // end here.
    if (!screenEventGuards() || !p || !screenState->confirmAmplifierServerId(p->getId()))
        return;
    // An event may carry only some of the fields, and one that is absent leaves the state's value
    // as it was.
    if (p->hasName())
        screenState->setDeviceNameFromServer(p->getName(), false);
    if (p->hasType())
        screenState->setTypeId(p->getType());
    if (p->hasSerialNumber())
        screenState->setSerialNumber(p->getSerialNumber());
    if (p->hasFirmwareVersion())
        screenState->setFirmware(p->getFirmwareVersion());
    if (p->hasBridged())
        screenState->setBridged(p->getBridged());
    if (p->hasPresetSlot())
        screenState->setPresetSlot(p->getPresetSlot());
    if (p->hasPresetTitle())
        screenState->setPresetTitle(p->getPresetTitle());
    // Fetched only when the id is a new one; otherwise every amplifier event would ask for the
    // same update again.
    if (p->hasFirmwareUpdate() && p->getFirmwareUpdate() != screenState->requestedFirmwareUpdateServerId()) {
        screenState->requestFirmwareUpdateServerId(p->getFirmwareUpdate());
        api->getFirmwareUpdate(p->getFirmwareUpdate());
    }
    // State 1 allows an update, and a running one keeps this true whatever the state. An event
    // without a state and with no update running sets it to false.
    screenState->setFirmwareUpdatePossible((p->hasState() && p->getState() == AmplifierDiscovered)
                                           || screenState->firmwareUpdateActive());
    screenState->setShowContent(true);
}

void AmplifierScreenActionHandler::handle(const FirmwareUpdateAddedOrChangedAction& action)
{
    const auto* p = action.payload();
    if (!screenEventGuards() || !p || !screenState->confirmFirmwareUpdateServerId(p->getId()))
        return;
    screenState->setFirmwareUpdateMessageLog(p->getLog());
    // Any state other than 1 ends the active phase. firmwareUpdatePossible is worked out again
    // only with the next amplifier event.
    screenState->setFirmwareUpdateActive(p->getState() == FirmwareUpdating);
}

} // namespace pelko::client
