/*
 * Turns server events and user actions into changes of the application state and the rack slots,
 * and into API calls. A project command blocks interaction, keeps its request id in
 * m_projectCommand and notes its file as pending. Its answer must pass takeProjectAnswer, which
 * clears that id and, on success, replays the newest server state held back meanwhile. A state
 * that takes the window from unloaded to loaded empties the slots and asks for types, rack and
 * settings anew. The go-online preview runs beside this with a request id and a progress poll of
 * its own.
 */
#include <pelko-client/app/Handlers.h>

#include <pelko-client/app/Api.h>
#include <pelko-client/app/AppConstants.h>
#include <pelko-client/app/OptionTables.h>
#include <pelko-client/app/ProgramFolders.h>
#include <pelko-client/app/ProjectSaveDialog.h>

#include <quibelclient-hux/HuxMessages.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QStandardPaths>
#include <QUrl>

namespace pelko::client {

namespace {

// Compared with the state in an amplifier's payload; with another value the slot counts as
// undiscovered and cannot show as identifying either.
constexpr quint16 AmplifierDiscovered = 1;

} // namespace

ApplicationActionHandler::ApplicationActionHandler(HandlerContext context)
    : BaseActionHandler(context)
{
    // Stays up until a loaded server state or the answer to a project command clears it.
    applicationState->setModelLoadingMessage(AppConstants::TEXT_LOADING_MESSAGE_INTITALIZING);
    applicationState->setHelpFilePath(QUrl::fromLocalFile(programFolders().documents).toString()
                                      + AppConstants::APPLICATIONDIRECTORY_QUICKSTARTGUIDE);
    // The dialogs open on a folder that exists: an absent desktop folder would list the
    // working folder instead, and a typed name would land there.
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    applicationState->setProjectFolder(
        QUrl::fromLocalFile(QFileInfo(desktop).isDir() ? desktop : QDir::homePath()).toString());
    showRecentProjects();
    api->indexApplicationStatesWithResult();
    // At most four questions a second. The timer is only set up here: PreviewGoOnlineAction starts
    // it and the preview's answer stops it.
    m_previewProgressPoll.setInterval(250);
    QObject::connect(&m_previewProgressPoll, &QTimer::timeout, [this] {
        // One question at a time: a tick that finds the last one unanswered does nothing, so a
        // slow server does not collect a queue of them.
        if (m_previewProgressAsked)
            return;
        m_previewProgressAsked = true;
        api->previewGoOnlineProgress();
    });
}

// Takes what follows the last slash or backslash, whichever comes later; with neither, lastIndexOf
// gives -1 and mid(0) is the whole text. One trailing extension is cut, matched by case: if it
// were "ext", "/a/Show 2.1.ext" would give "Show 2.1".
QString ApplicationActionHandler::projectNameOfPath(const QString& path)
{
    const int cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    QString name = path.mid(cut + 1);
    const QString extension = QLatin1Char('.') + AppConstants::PROJECT_FILE_EXTENSION;
    if (name.endsWith(extension))
        name.chop(extension.size());
    return name;
}

// Paths and labels are separate lists that belong together, so both are set here; call this after
// each change to m_recentProjects, or the screen keeps the old list.
void ApplicationActionHandler::showRecentProjects()
{
    applicationState->setRecentProjects(m_recentProjects.paths());
    applicationState->setRecentProjectLabels(m_recentProjects.labels());
}

// The index is read before reset() and put back after it: incoming amplifiers are matched to a
// slot by index, so an emptied slot must keep its place in the rack.
void ApplicationActionHandler::clearSlot(AmplifierRackSlot& slot) const
{
    const int index = slot.index();
    slot.reset();
    slot.setIndex(index);
    slot.setState(AmplifierRackSlotState::EMPTY);
}

// Counts anew each time, so it may run after any change to the slots or the online flag. Lost
// means that the project is online and a DEVICE slot is not: with three devices, one of them
// offline, the count is 1, and once the project goes offline it is 0.
void ApplicationActionHandler::markLostAmplifiers() const
{
    int lost = 0;
    for (const QUuid& slotId : AppConstants::RACK_SLOT_IDS) {
        // Only looks the slot up: one that has not been created yet is passed over, not made here.
        const auto slot = entities()->getById<AmplifierRackSlot>(slotId);
        if (!slot)
            continue;
        slot->setLost(applicationState->online() && slot->state() == AmplifierRackSlotState::DEVICE
                      && !slot->online());
        lost += slot->lost() ? 1 : 0;
    }
    applicationState->setLostAmplifierCount(lost);
}

// Amplifier types ---------------------------------------------------------------------------

void ApplicationActionHandler::handle(const AmplifierTypeAddedOrChangedAction& action)
{
    const auto* payload = action.payload();
    if (!eventGuards() || !payload)
        return;
    // Added and changed events take the same way: an unknown id gets a new entity, a known one is
    // updated in place. An internal type gets its entity too but is not put on the list.
    auto type = getOrCreate<AmplifierType>(payload->getId());
    // A type without a model gets an empty text, which sorts before the named ones.
    type->setModel(payload->hasModel() ? payload->getModel() : QStringLiteral(""));
    // The types come one event each: the rack screen's columns are built once for the lot.
    if (!payload->getInternal())
        applicationState->addAmplifierType(entities(), type->getId(), Tell::Later);
    // Sorted after every event, since a changed model can move a type that is already on the list.
    applicationState->sortAmplifierTypes(
        [](const AmplifierType* a, const AmplifierType* b) { return a->model() < b->model(); }, Tell::Later);
}

void ApplicationActionHandler::handle(const AmplifierTypeRemovedAction& action)
{
    if (!eventGuards())
        return;
    const QUuid id = action.entityId();
    // Off the list before the entity is detached, so that the list does not name a type that is
    // gone.
    applicationState->removeAmplifierType(id);
    entities()->detach(id);
}

// Rack slots --------------------------------------------------------------------------------

void ApplicationActionHandler::handle(const AmplifierAddedOrChangedAction& action)
{
    const auto* p = action.payload();
    if (!eventGuards() || !p || p->getIndex() > AppConstants::RACK_SIZE)
        return;
    // Goes through all slots, not just the matching one, because an amplifier that moved must also
    // leave its old place: a move from index 2 to 5 clears slot 2 and fills slot 5 in the same
    // pass.
    for (const QUuid& slotId : AppConstants::RACK_SLOT_IDS) {
        auto slot = getOrCreate<AmplifierRackSlot>(slotId);
        if (slot->index() != p->getIndex()) {
            if (slot->amplifierId() == p->getId())
                clearSlot(*slot);
            continue;
        }
        // Read before the slot is overwritten. It asks for the same amplifier as well, so a
        // different one that arrives online in this slot counts as newly online.
        const bool wasOnline = slot->amplifierId() == p->getId() && slot->online();
        // The serial number alone decides: without one the slot is a TEMPLATE, which
        // markLostAmplifiers() does not count.
        slot->setState(p->getSerialNumber().isEmpty() ? AmplifierRackSlotState::TEMPLATE
                                                       : AmplifierRackSlotState::DEVICE);
        slot->setAmplifierId(p->getId());
        slot->setTypeId(p->getType());
        slot->setDeviceName(p->getName());
        slot->setDiscovered(p->getState() == AmplifierDiscovered);
        // Reads back the flag set one line above, so the two must keep this order.
        slot->setIdentificationActive(p->getFindActive() && slot->discovered());
        slot->setBridged(p->getBridged());
        slot->setSerialnumber(p->getSerialNumber());
        slot->setOnline(p->getOnline());
        if (!wasOnline && slot->online())
            applicationState->fireAlarmsOver(p->getId().toString(QUuid::WithoutBraces));
        // An amplifier that has no standby is never shown in it, whatever the other two fields
        // say. Otherwise either is enough: getStandby() false with getStandbyState() set still
        // gives standby.
        slot->setStandby(!p->getHasStandby() ? false : (p->getStandby() ? true : p->getStandbyState()));
        const QList<QUuid> channels = p->getChannel();
        // The ids are taken only as a pair; with any other number the slot keeps those it had.
        // Channel events are matched to slot and side by them.
        if (channels.size() == 2) {
            slot->setChannelAId(channels.at(0));
            slot->setChannelBId(channels.at(1));
        }
    }
    // Last, because it reads the state and online flag just written.
    markLostAmplifiers();
}

void ApplicationActionHandler::handle(const AmplifierRemovedAction& action)
{
    if (!eventGuards())
        return;
    const QUuid id = action.entityId();
    // The event brings only an id, so the slots are searched for it; a match is emptied but keeps
    // its index.
    for (const QUuid& slotId : AppConstants::RACK_SLOT_IDS) {
        auto slot = getOrCreate<AmplifierRackSlot>(slotId);
        if (slot->amplifierId() == id)
            clearSlot(*slot);
    }
    // Written without braces, the same form in which the notification handler passes an alarm's
    // amplifier id.
    applicationState->fireAlarmsOver(id.toString(QUuid::WithoutBraces));
    markLostAmplifiers();
}

void ApplicationActionHandler::handle(const AmplifierChannelAddedOrChangedAction& action)
{
    const auto* p = action.payload();
    if (!eventGuards() || !p)
        return;
    AmplifierRackSlot* slot = rackSlotByChannelId(p->getId());
    if (!slot)
        return;
    // The lookup gives the slot but not the side, so the id is compared again to choose between
    // channel A and B.
    if (slot->channelAId() == p->getId())
        slot->setChannelAAcronym(p->getGroupAcronym());
    else if (slot->channelBId() == p->getId())
        slot->setChannelBAcronym(p->getGroupAcronym());
}

void ApplicationActionHandler::handle(const AmplifierRackAddedOrChangedAction& action)
{
    const auto* p = action.payload();
    if (!eventGuards() || !p)
        return;
    // SetStandbyAction later addresses the rack by this id.
    applicationState->setAmplifierRackId(p->getId());
    // A field the payload does not have counts as false here and in the next three lines; the
    // former value is not kept.
    applicationState->setStandbyVisible(p->hasStandbyVisible() && p->getStandbyVisible());
    applicationState->setStandby(p->hasStandby() && p->getStandby());
    applicationState->setStandbyConsistent(p->hasStandbyConsistent() && p->getStandbyConsistent());
    applicationState->setGpiSupported(p->hasGpiSupported() && p->getGpiSupported());
}

// Server application state ------------------------------------------------------------------

void ApplicationActionHandler::handle(const ServerApplicationStateAddedOrChangedAction& action)
{
    const auto* p = action.payload();
    if (!p)
        return;
    // Stored before the check below: while a project command waits, states are only remembered,
    // each replacing the one before, and takeProjectAnswer() replays the newest.
    m_serverState = action;
    if (!m_projectCommand.isNull())
        return;
    // The server alone knows what is unsaved: the title's mark and the exit question follow it.
    applicationState->setProjectDirtyFlag(p->getUnsaved());
    // Kept so that the end of the method can tell a project that has just become available from
    // one that was loaded already.
    const ServerApplicationStatus::Type before = applicationState->serverApplicationState();
    applicationState->setServerApplicationId(p->getId());
    switch (p->getState()) {
    case UNLOADING_PROJECT:
    case STANDBY:
        applicationState->setServerApplicationState(ServerApplicationStatus::UNLOADED);
        applicationState->setProjectTitle(QStringLiteral(""));
        // A more exact message, such as that of a running load, is left standing; the general one
        // only fills a gap.
        if (applicationState->modelLoadingMessage().isEmpty())
            applicationState->setModelLoadingMessage(AppConstants::TEXT_LOADING_MESSAGE);
        return;
    case GOING_ONLINE:
    case GOING_OFFLINE:
    case SAVING_PROJECT:
    case ONLINE:
    case OFFLINE:
        applicationState->setServerApplicationState(ServerApplicationStatus::LOADED);
        applicationState->setProjectTitle(p->hasProjectName() ? p->getProjectName()
                                                              : AppConstants::DEFAULT_PROJECT_NAME);
        // GOING_ONLINE already counts as online, and GOING_OFFLINE no longer does.
        applicationState->setOnline(p->getState() == GOING_ONLINE || p->getState() == ONLINE);
        // After setOnline(), because whether a slot is lost depends on that flag.
        markLostAmplifiers();
        applicationState->setModelLoadingMessage(QStringLiteral(""));
        applicationState->setBlockInteraction(false);
        // Raised after a failed load that the server has answered. One state uses it up, so later
        // ones do not replace the project's file.
        if (m_fileFromServerState) {
            m_fileFromServerState = false;
            applicationState->setProjectFileUri(p->hasProjectSavePath() ? p->getProjectSavePath() : QString());
        }
        break;
    // Leaves the loaded status as it was, so the check below returns.
    default:
        break;
    }
    // Only the step to LOADED goes on. New, load and restore set UNLOADED themselves, so the state
    // replayed after their answer passes; a save leaves LOADED alone, so its states stop here and
    // the rack is not emptied.
    if (before == ServerApplicationStatus::LOADED
        || applicationState->serverApplicationState() != ServerApplicationStatus::LOADED)
        return;
    // A project has just become available, with nothing to undo yet.
    applicationState->setUndoLabel(QStringLiteral(""));
    applicationState->setRedoLabel(QStringLiteral(""));
    dispatch(ResetProjectSpaceAction());
    // Emptied before the types are asked for, so that the ones that come in start a fresh list.
    applicationState->clearAmplifierTypes(Tell::Later);
    api->indexAmplifierTypes();
    dispatch(SwitchToRackScreenAction());
    // The same slots come back: the screens keep their tiles and only the slots' values change.
    for (int n = 1; n <= AppConstants::RACK_SLOT_IDS.size(); ++n) {
        // Slot indexes count from 1 and the id list from 0: the first id, at(0), gets index 1.
        // They must be set before indexRack() asks, since amplifiers are placed by index.
        auto slot = getOrCreate<AmplifierRackSlot>(AppConstants::RACK_SLOT_IDS.at(n - 1));
        slot->reset();
        slot->setState(AmplifierRackSlotState::EMPTY);
        slot->setIndex(n);
    }
    applicationState->setAmplifierRackSlots(AppConstants::RACK_SLOT_IDS, Tell::Later);
    markLostAmplifiers();
    indexRack();
    // Asked with the first project that becomes available, not with later ones.
    if (!m_recoveryAsked) {
        m_recoveryAsked = true;
        api->recoveryOffer();
    }
}

// Amplifiers are asked for before channels: a channel is placed by the ids that an amplifier's
// event wrote into its slot, and one that finds no slot is dropped.
void ApplicationActionHandler::indexRack() const
{
    api->indexAmplifierRacks();
    api->indexAmplifiers();
    api->indexAmplifierChannels();
    api->indexSystemSettings();
}

void ApplicationActionHandler::handle(const ServerApplicationStateRemovedAction&)
{
    // With its state gone the server no longer has the earlier show open, so a load that fails
    // after this must not claim it is.
    m_showKeptInLoad = false;
    // Without this, the answer to a running command would replay a state the server has taken
    // back.
    m_serverState.reset();
    applicationState->setServerApplicationId(QUuid());
    applicationState->setServerApplicationState(ServerApplicationStatus::UNLOADED);
    applicationState->setProjectTitle(QStringLiteral(""));
    applicationState->setModelLoadingMessage(AppConstants::TEXT_LOADING_MESSAGE);
    applicationState->setBlockInteraction(true);
}

// Project commands --------------------------------------------------------------------------

bool ApplicationActionHandler::takeProjectAnswer(const quibel::client::HuxResponse* response)
{
    // A late answer's command has already ended by its time-out, and the window may since
    // have sent another.
    if (!response || m_projectCommand.isNull() || response->uuid != m_projectCommand) {
        qDebug() << "Dropped an answer that is not the awaited project command's";
        return false;
    }
    // Must come before the dispatch: the state handler only stores what it gets while this id is
    // set, so the replay would be held back as well.
    m_projectCommand = QUuid();
    // The answer comes after the command's own states: the newest seen is the server's now. A
    // failed command asks for the state anew.
    if (response->status == 200 && m_serverState) {
        // A copy, because the handler assigns its argument to m_serverState and the two must not
        // be the same object.
        const ServerApplicationStateAddedOrChangedAction state = *m_serverState;
        dispatch(state);
    }
    // True says only that the answer belongs to the awaited command; its status may still be a
    // failure, which the caller has to check.
    return true;
}

void ApplicationActionHandler::handle(const CreateNewProjectAction&)
{
    if (applicationState->blockInteraction())
        return;
    // Up before the command is sent, so that a second request returns at the check above. A loaded
    // state or a failed answer takes it down.
    applicationState->setBlockInteraction(true);
    applicationState->setModelLoadingMessage(AppConstants::TEXT_LOADING_MESSAGE_PROJECT_NEW);
    // Set here without waiting for the server: the state that follows the answer then counts as a
    // project that has just become available.
    applicationState->setServerApplicationState(ServerApplicationStatus::UNLOADED);
    // The pending name is emptied too, or the answer could bring back the path of an earlier
    // command.
    applicationState->setProjectFileUriPending(QStringLiteral(""));
    applicationState->setProjectFileUri(QStringLiteral(""));
    m_loadInFlight = false;
    // The returned id is what takeProjectAnswer() compares with the answer's.
    m_projectCommand = api->projectNew();
}

void ApplicationActionHandler::handle(const LoadProjectAction& action)
{
    if (applicationState->blockInteraction())
        return;
    applicationState->setBlockInteraction(true);
    applicationState->setModelLoadingMessage(AppConstants::TEXT_LOADING_MESSAGE_PROJECT_LOAD);
    // Read before the status is set to UNLOADED two lines below; afterwards it would be false each
    // time. A refused load needs it to know whether a show was open.
    m_showKeptInLoad = applicationState->serverApplicationState() == ServerApplicationStatus::LOADED;
    m_fileFromServerState = false;
    applicationState->setServerApplicationState(ServerApplicationStatus::UNLOADED);
    const QString& uri = action.fileUri;
    // With the prefix, the text is read as a URL and becomes a local path, so an escaped %20 turns
    // into a space. Without it, as from the recent list, it is taken as a path unchanged.
    if (uri.startsWith(AppConstants::APPLICATIONDIRECTORY_FILEURIPREFIX))
        applicationState->setProjectFileUriPending(QUrl(uri, QUrl::TolerantMode).toLocalFile());
    else
        applicationState->setProjectFileUriPending(uri);
    // New, load and save share one answer handler; by this flag it knows that a failure is a
    // load's.
    m_loadInFlight = true;
    m_projectCommand = api->projectLoad(applicationState->projectFileUriPending());
}

void ApplicationActionHandler::handle(const SaveProjectAction& action)
{
    saveToProjectFile(action.createNewAfterSave, action.closeApplicationAfterSave, false);
}

void ApplicationActionHandler::handle(const ReplaceChangedProjectFileAction& action)
{
    // The same save, with leave to overwrite a file that has changed on disk: what the user
    // chooses after a conflict.
    saveToProjectFile(action.createNewAfterSave, action.closeApplicationAfterSave, true);
}

void ApplicationActionHandler::saveToProjectFile(bool createNewAfterSave, bool closeApplicationAfterSave, bool replaceChanged)
{
    if (!standardGuards())
        return;
    applicationState->setBlockInteraction(true);
    applicationState->setModelLoadingMessage(AppConstants::TEXT_LOADING_MESSAGE_PROJECT_SAVE);
    // Both wishes are only noted here: the exit or the new project has to wait for the answer that
    // the save succeeded.
    applicationState->setCloseApplicationAfterSave(closeApplicationAfterSave);
    m_createNewAfterSave = createNewAfterSave;
    // The answer makes this file the project's: the command keeps it as its own.
    applicationState->setProjectFileUriPending(applicationState->projectFileUri());
    m_loadInFlight = false;
    m_projectCommand = api->projectSave(applicationState->projectFileUriPending(), replaceChanged);
}

void ApplicationActionHandler::handle(const SaveProjectAsAction& action)
{
    if (!standardGuards())
        return;
    applicationState->setBlockInteraction(true);
    applicationState->setModelLoadingMessage(AppConstants::TEXT_LOADING_MESSAGE_PROJECT_SAVE);
    // Any other name becomes a project file, which Load's filter lists ("Show 2.1" too); the save
    // dialog has already added the suffix before it asked about replacing a file.
    const QString path = ProjectSaveDialog::withSuffix(QUrl(action.fileUri, QUrl::TolerantMode).toLocalFile(),
                                                       AppConstants::PROJECT_FILE_EXTENSION);
    // Sent ahead of the save; if the save fails, the answer handler sets the name back from the
    // old file's path.
    api->setApplicationStateProjectName(applicationState->serverApplicationId(), projectNameOfPath(path));
    // The project's own file stays untouched until the save has succeeded, so a failure leaves
    // Save pointing at the old one.
    applicationState->setProjectFileUriPending(path);
    applicationState->setCloseApplicationAfterSave(action.closeApplicationAfterSave);
    m_createNewAfterSave = action.createNewAfterSave;
    m_loadInFlight = false;
    // The dialog asked before a file of this name was replaced, whoever changed it last.
    m_projectCommand = api->projectSave(applicationState->projectFileUriPending(), true);
}

void ApplicationActionHandler::handle(const ProjectChangedAction& action)
{
    // A message of another type gives null here, which takeProjectAnswer() refuses, so the
    // response can be used without a check after that.
    const auto* response = dynamic_cast<const quibel::client::HuxResponse*>(action.message());
    if (!takeProjectAnswer(response))
        return;
    applicationState->setModelLoadingMessage(QStringLiteral(""));
    // For saves only: a load answered with this status goes through the general failure branch
    // below.
    if (!m_loadInFlight && response->status == static_cast<quint16>(quibel::common::HuxStatus::CONFLICT)) {
        // Nothing was written and nothing failed: the user is asked. What the save was for
        // (an exit, a new project) waits in the window for the answer: Replace asks for it again.
        applicationState->setProjectFileUriPending(QStringLiteral(""));
        applicationState->setCloseApplicationAfterSave(false);
        m_createNewAfterSave = false;
        applicationState->setBlockInteraction(false);
        applicationState->fireProjectFileChangedOnDisk();
        return;
    }
    // Carried in a local variable, because the member is cleared before the new project is started
    // at the end.
    bool createNew = false;
    // Failures part three ways: a load the server refused while a show was open, any other failed
    // load, and a command that was no load. A load that times out takes the second way even if a
    // show was open.
    if (response->status != 200) {
        applicationState->setProjectFileUriPending(QStringLiteral(""));
        // The server's own answer follows every event of the load; a time-out of ours does not,
        // and the load may still go on.
        const bool answeredByServer = response->status != static_cast<quint16>(quibel::common::HuxStatus::REQUEST_TIMEOUT);
        if (m_loadInFlight && answeredByServer && m_showKeptInLoad) {
            // Refused before the show was given up: it is open as it was, with its file, its
            // screen and its history. What the rack told meanwhile was not taken: ask again.
            applicationState->setServerApplicationState(ServerApplicationStatus::LOADED);
            indexRack();
        } else if (m_loadInFlight) {
            // The server holds the show it loaded back, a new empty project, or whatever the
            // unanswered load ends in: never the last good file, which Save must not overwrite
            // with it. Once the server has answered, its state names the file of what it holds.
            applicationState->setProjectFileUri(QStringLiteral(""));
            // False after a time-out: the load may still be running, and the next state need not
            // be the one it ends in.
            m_fileFromServerState = answeredByServer;
        } else {
            // Takes back the name that Save As sent ahead; after a plain save it gives the name of
            // the same file again.
            api->setApplicationStateProjectName(applicationState->serverApplicationId(),
                                                projectNameOfPath(applicationState->projectFileUri()));
        }
        // The server may never send the state that would release the block: ask for it, by the
        // id of the newest one seen (a show loaded back has a state of its own).
        applicationState->setBlockInteraction(false);
        const auto* newest = m_serverState ? m_serverState->payload() : nullptr;
        api->getApplicationStateWithResult(newest ? newest->getId() : applicationState->serverApplicationId());
        applicationState->fireProjectLoadSaveFailure();
    } else {
        // exit() only tells the event loop to end and then returns, so the lines below still run
        // and the file gets onto the recent list.
        if (applicationState->closeApplicationAfterSave())
            QCoreApplication::exit(0);
        // The pending file becomes the project's only now that the server has reported success.
        applicationState->setProjectFileUri(applicationState->projectFileUriPending());
        m_recentProjects.add(applicationState->projectFileUri());
        showRecentProjects();
        applicationState->fireProjectLoadSaveSuccess();
        createNew = m_createNewAfterSave;
    }
    // Cleared after success and failure alike, so that a wish that came with this save does not
    // act on a later one.
    applicationState->setCloseApplicationAfterSave(false);
    m_createNewAfterSave = false;
    m_loadInFlight = false;
    // Last, with the members already cleared, since the new project sets m_loadInFlight and
    // m_projectCommand for itself. The block must be lifted first, or its handler would return at
    // once.
    if (createNew) {
        applicationState->setBlockInteraction(false);
        dispatch(CreateNewProjectAction());
    }
}

void ApplicationActionHandler::handle(const LoadRecentProjectAction& action)
{
    // LoadProjectAction checks this as well; here it keeps a choice made during another command
    // from changing the list or raising a message.
    if (applicationState->blockInteraction())
        return;
    // Also false for a folder of that name, which then leaves the list like a missing file.
    if (!QFileInfo(action.filePath).isFile()) {
        m_recentProjects.remove(action.filePath);
        showRecentProjects();
        applicationState->notify(AppConstants::TEXT_RECENT_PROJECT_MISSING.arg(action.filePath));
        return;
    }
    dispatch(LoadProjectAction(action.filePath));
}

// A file gone since the list was made is marked missing when the list is shown.
void ApplicationActionHandler::handle(const RefreshRecentProjectsAction&)
{
    showRecentProjects();
}

// Recovery of a run that died --------------------------------------------------------------

void ApplicationActionHandler::handle(const RecoveryOfferedAction& action)
{
    // Without a good answer nothing is offered, and both restore and discard return while no offer
    // stands.
    const auto* response = dynamic_cast<quibel::client::HuxResponse*>(action.message());
    const auto* p = action.payload();
    if (!response || response->status != 200 || !p)
        return;
    // Kept for later: once the restore has succeeded, this becomes the project's file.
    m_recoveryPath = p->getProjectPath();
    applicationState->setRecoveryProjectName(p->getProjectName().isEmpty() ? AppConstants::DEFAULT_PROJECT_NAME
                                                                           : p->getProjectName());
    const QString dateAndTime = QStringLiteral("yyyy-MM-dd HH:mm");
    // Seconds since the epoch, shown in local time; the same-day comparison below goes by local
    // dates too.
    const QDateTime copied = QDateTime::fromSecsSinceEpoch(p->getSavedAt());
    applicationState->setRecoverySavedAt(copied.toString(dateAndTime));
    // A save after the copy does not hold its changes, and saving the restored ones would replace
    // it: the user hears of that save. The copy's time alone when both fall on the same day.
    QString savedAfter;
    if (p->getFileSavedAfter()) {
        // A copy made at 14:05 and a file saved at 14:20 the same day give the file's name, the
        // save's full date and time, and just "14:05" for the copy.
        const QDateTime saved = QDateTime::fromSecsSinceEpoch(p->getFileSavedAt());
        savedAfter = AppConstants::TEXT_RECOVERY_SAVED_AFTER.arg(QFileInfo(m_recoveryPath).fileName(),
                                                                  saved.toString(dateAndTime),
                                                                  copied.toString(saved.date() == copied.date()
                                                                                      ? QStringLiteral("HH:mm")
                                                                                      : dateAndTime));
    }
    applicationState->setRecoverySavedAfter(savedAfter);
    // What the run that kept it was told as it ended; nothing: it crashed or was killed.
    static const QHash<QString, QString> endings = {
        {QStringLiteral("logout"), AppConstants::TEXT_RECOVERY_ENDED_LOGOUT},
        {QStringLiteral("hangup"), AppConstants::TEXT_RECOVERY_ENDED_HANGUP},
        {QStringLiteral("interrupt"), AppConstants::TEXT_RECOVERY_ENDED_INTERRUPT},
        {QStringLiteral("display"), AppConstants::TEXT_RECOVERY_ENDED_DISPLAY},
    };
    // A word the table does not know reads as an unexpected end.
    applicationState->setRecoveryEnding(endings.value(p->getEnding(), AppConstants::TEXT_RECOVERY_ENDED_UNEXPECTEDLY));
    // Raised last, so that whoever reacts to the flag finds all the texts in place.
    applicationState->setRecoveryOffered(true);
}

void ApplicationActionHandler::handle(const RestoreRecoveryAction&)
{
    if (!applicationState->recoveryOffered() || applicationState->blockInteraction())
        return;
    // Withdrawn at once, so that the same copy can be neither restored twice nor discarded while
    // it is being restored.
    applicationState->setRecoveryOffered(false);
    applicationState->setBlockInteraction(true);
    applicationState->setModelLoadingMessage(AppConstants::TEXT_LOADING_MESSAGE_PROJECT_LOAD);
    // As with a load: the state replayed after the answer must find UNLOADED, or the rack would
    // not be rebuilt.
    applicationState->setServerApplicationState(ServerApplicationStatus::UNLOADED);
    m_projectCommand = api->recoveryRestore();
}

void ApplicationActionHandler::handle(const DiscardRecoveryAction&)
{
    if (!applicationState->recoveryOffered())
        return;
    applicationState->setRecoveryOffered(false);
    api->recoveryDiscard();
}

void ApplicationActionHandler::handle(const RecoveryAnsweredAction& action)
{
    // A discard's answer is no command's the window waits for.
    const auto* response = dynamic_cast<const quibel::client::HuxResponse*>(action.message());
    if (!takeProjectAnswer(response))
        return;
    // Success lifts no block here; the loaded state does that, whether replayed by
    // takeProjectAnswer() or still to come.
    applicationState->setModelLoadingMessage(QStringLiteral(""));
    if (response->status != 200) {
        // The server keeps the project it had: ask for the state that releases the block.
        applicationState->setBlockInteraction(false);
        api->getApplicationStateWithResult(applicationState->serverApplicationId());
        applicationState->fireProjectLoadSaveFailure();
        return;
    }
    // The restored work is not in its file yet: Save writes it there.
    applicationState->setProjectFileUri(m_recoveryPath);
}

void ApplicationActionHandler::handle(const ExitWithoutSavingAction&)
{
    // The server first, so that it keeps no copy of what the user gave up; the exit follows its
    // answer, or its time-out.
    api->recoveryGiveUp();
}

// The status is not looked at: the user has chosen to leave, so a failure ends the program just as
// a success does.
void ApplicationActionHandler::handle(const RecoveryGivenUpAction&)
{
    QCoreApplication::exit(0);
}

// Undo and redo ------------------------------------------------------------------------------

void ApplicationActionHandler::handle(const UndoAction&)
{
    if (!standardGuards())
        return;
    api->historyUndo();
}

void ApplicationActionHandler::handle(const RedoAction&)
{
    if (!standardGuards())
        return;
    api->historyRedo();
}

void ApplicationActionHandler::handle(const RefreshHistoryAction&)
{
    api->historyLabels();
}

void ApplicationActionHandler::handle(const HistoryChangedAction& action)
{
    const auto* p = action.payload();
    if (!p)
        return;
    // Both labels come in one payload and are replaced together. An empty one stands for nothing
    // to undo or redo, as after a load.
    applicationState->setUndoLabel(p->getUndoLabel());
    applicationState->setRedoLabel(p->getRedoLabel());
}

void ApplicationActionHandler::handle(const PreviewGoOnlineAction&)
{
    if (!standardGuards())
        return;
    // All results are emptied before the question goes out, so that the last reading is not taken
    // for the new one while it is pending.
    applicationState->setGoOnlinePreviewNames({});
    applicationState->setGoOnlinePreviewStates({});
    applicationState->setGoOnlinePreviewDetails({});
    applicationState->setGoOnlinePreviewDiffers(false);
    applicationState->setGoOnlinePreviewUnread(QString());
    applicationState->setGoOnlinePreviewProgress(AppConstants::TEXT_GOONLINE_READING);
    applicationState->setGoOnlinePreviewPending(true);
    // Marks the current reading: when a second one is started, the answer and the progress of the
    // first no longer match.
    m_previewRequest = api->previewGoOnline();
    // A question left over from an earlier reading may never be answered; with the flag still up,
    // every tick would be skipped.
    m_previewProgressAsked = false;
    m_previewProgressPoll.start();
}

namespace {

// The first few items of a differing amplifier, then how many more; the full list elsewhere.
QString shortDifferences(const QStringList& items)
{
    // Five items show the first three and then the "more" text with 2, joined by "; "; exactly
    // three show without that text.
    constexpr int Shown = 3;
    QStringList shown = items.mid(0, Shown);
    if (items.size() > Shown)
        shown << AppConstants::TEXT_GOONLINE_MORE.arg(items.size() - Shown);
    return shown.join(QStringLiteral("; "));
}

} // namespace

void ApplicationActionHandler::showPreviewNotRead()
{
    // A failed reading brings no list, so the amplifiers are taken from the slots the window
    // knows; slots without an amplifier are left out.
    QStringList names;
    QStringList texts;
    for (const QUuid& slotId : AppConstants::RACK_SLOT_IDS) {
        const auto slot = entities()->getById<AmplifierRackSlot>(slotId);
        if (!slot || slot->amplifierId().isNull())
            continue;
        // An amplifier without a name goes by its serial number, here and in a successful preview.
        names << (slot->deviceName().isEmpty() ? slot->serialnumber() : slot->deviceName());
        texts << AppConstants::TEXT_GOONLINE_NOT_READ;
    }
    applicationState->setGoOnlinePreviewNames(names);
    applicationState->setGoOnlinePreviewStates(texts);
    // Names, states and details are read side by side, one entry per amplifier, so each needs an
    // entry even where there is nothing to tell.
    QStringList details;
    for (int i = 0; i < names.size(); ++i)
        details << QString();
    applicationState->setGoOnlinePreviewDetails(details);
    applicationState->setGoOnlinePreviewDiffers(false);
    applicationState->setGoOnlinePreviewUnread(
        AppConstants::TEXT_GOONLINE_UNREAD.arg(names.isEmpty() ? QStringLiteral("the amplifiers") : names.join(QStringLiteral(", "))));
}

void ApplicationActionHandler::handle(const GoOnlinePreviewedAction& action)
{
    const auto* response = dynamic_cast<const quibel::client::HuxResponse*>(action.message());
    // A late answer of an earlier reading (its dialog closed, a new one asked) fills nothing.
    if (!response || response->uuid != m_previewRequest) {
        qDebug() << "Dropped the answer of an earlier reading of the amplifiers";
        return;
    }
    // Also turns away progress answers still on their way, which would otherwise write over the
    // text emptied below.
    m_previewRequest = QUuid();
    m_previewProgressPoll.stop();
    applicationState->setGoOnlinePreviewProgress(QString());
    applicationState->setGoOnlinePreviewPending(false);
    const auto* p = action.payload();
    // An answer that reports success but has no payload counts as a failed reading.
    if (response->status != static_cast<std::uint16_t>(quibel::common::HuxStatus::OK) || !p) {
        qWarning() << "Reading the amplifiers before going online failed with" << response->status;
        showPreviewNotRead();
        return;
    }
    // Values in the server's list of states. Any other value is treated like NotPresent by the
    // last branch of the loop.
    constexpr int NotPresent = 0, Same = 1, Differs = 2;
    const QList<QUuid> ids = p->getAmplifierIds();
    const QList<quint8> states = p->getStates();
    // One line per amplifier in the order of the ids, its items parted by the character 0x1F:
    // items a and b, a line break, then c give the first amplifier a and b and the second c.
    const QStringList details = p->getDetails().split(QLatin1Char('\n'));
    QStringList names;
    QStringList texts;
    QStringList lists;
    QStringList unread;
    bool anyDiffers = false;
    for (int i = 0; i < ids.size(); ++i) {
        QString name;
        // The payload knows amplifiers by id only, so the name comes from the slot. An id found in
        // no slot keeps an empty name but still gets its entry, which keeps the lists in step.
        for (const QUuid& slotId : AppConstants::RACK_SLOT_IDS) {
            const auto slot = entities()->getById<AmplifierRackSlot>(slotId);
            if (slot && slot->amplifierId() == ids[i])
                name = slot->deviceName().isEmpty() ? slot->serialnumber() : slot->deviceName();
        }
        names << name;
        // The ids set the length: if the states are fewer, the rest count as not present, and
        // details.value(i) likewise gives an empty text past its end.
        const int state = i < states.size() ? states[i] : NotPresent;
        // The other states get an empty list outright, as splitting an empty text would give one
        // empty item.
        const QStringList items = state == Differs ? details.value(i).split(QChar(0x1F)) : QStringList();
        lists << items.join(QLatin1Char('\n'));
        if (state == Differs) {
            anyDiffers = true;
            texts << AppConstants::TEXT_GOONLINE_DIFFERS + shortDifferences(items);
        } else if (state == Same) {
            texts << AppConstants::TEXT_GOONLINE_SAME;
        } else {
            texts << AppConstants::TEXT_GOONLINE_NOT_PRESENT;
            unread << name;
        }
    }
    applicationState->setGoOnlinePreviewNames(names);
    applicationState->setGoOnlinePreviewStates(texts);
    applicationState->setGoOnlinePreviewDetails(lists);
    applicationState->setGoOnlinePreviewDiffers(anyDiffers);
    applicationState->setGoOnlinePreviewUnread(
        unread.isEmpty() ? QString() : AppConstants::TEXT_GOONLINE_UNREAD.arg(unread.join(QStringLiteral(", "))));
}

void ApplicationActionHandler::handle(const GoOnlineProgressedAction& action)
{
    // Cleared before the checks: even an answer that is not used ends its question, or the poll
    // would never ask again.
    m_previewProgressAsked = false;
    const auto* p = action.payload();
    // A null id means that no reading is running. With a total of 0 there is nothing to count, so
    // the former text stays.
    if (!p || m_previewRequest.isNull() || p->getRequestId() != m_previewRequest || p->getTotal() == 0)
        return;
    // Each arg() fills the lowest-numbered marker left, so with 2 of 5 read the first becomes 2
    // and the second 5.
    applicationState->setGoOnlinePreviewProgress(
        AppConstants::TEXT_GOONLINE_READING_COUNT.arg(p->getRead()).arg(p->getTotal()));
}

void ApplicationActionHandler::handle(const GoOnlineAction& action)
{
    if (!standardGuards())
        return;
    // The online flag is not set here: it follows the server's application state, so a refused
    // request leaves the window as it was.
    api->projectGoOnline(action.writing);
}

void ApplicationActionHandler::handle(const GoOfflineAction&)
{
    if (!standardGuards())
        return;
    api->projectGoOffline();
}

// Settings, scenes, notifications -----------------------------------------------------------

void ApplicationActionHandler::handle(const SetStandbyAction& action)
{
    if (!standardGuards())
        return;
    api->setAmplifierRackStandby(applicationState->amplifierRackId(), action.standby);
}

void ApplicationActionHandler::handle(const SetTemperatureAction& action)
{
    if (!standardGuards())
        return;
    api->setSystemSettingTemperature(action.systemSettingServerId, double(action.temp));
}

void ApplicationActionHandler::handle(const SetTemperatureUnitAction& action)
{
    if (!standardGuards())
        return;
    api->setSystemSettingTemperatureUnit(action.systemSettingServerId, action.key);
}

void ApplicationActionHandler::handle(const SetDefaultDelayUnitAction& action)
{
    if (!standardGuards())
        return;
    // The window works with keys and the server with numbers; the settings handler below goes back
    // through the same table. The numbers in it must fit into 16 bits.
    api->setSystemSettingDefaultDelayUnit(action.systemSettingServerId,
                                          static_cast<quint16>(findServerValueByKey(delayUnitOptions, action.key)));
}

void ApplicationActionHandler::handle(const SystemSettingAddedOrChangedAction& action)
{
    const auto* p = action.payload();
    if (!eventGuards() || !p)
        return;
    applicationState->setSystemSettingServerId(p->getId());
    // The limits go ahead of the temperature, so that whoever hears of the new value finds its
    // range in place.
    applicationState->setTempMinValue(p->getTemperatureMin());
    applicationState->setTempMaxValue(p->getTemperatureMax());
    applicationState->setTemp(p->getTemperature());
    // 0 is Celsius and 1 Fahrenheit; another number leaves the unit as it was.
    if (p->getTemperatureUnit() == 0)
        applicationState->setTempUnit(AppConstants::KEY_TEMPERATURE_CELSIUS);
    else if (p->getTemperatureUnit() == 1)
        applicationState->setTempUnit(AppConstants::KEY_TEMPERATURE_FAHRENHEIT);
    applicationState->setDefaultDelayUnit(findKeyByServerValue(delayUnitOptions, p->getDefaultDelayUnit()));
}

void ApplicationActionHandler::handle(const SceneAddedOrChangedAction& action)
{
    const auto* p = action.payload();
    if (!eventGuards() || !p)
        return;
    applicationState->setScenesConfigured(p->getUsedCount() != 0);
}

void ApplicationActionHandler::handle(const NotificationAddedOrChangedAction& action)
{
    // Not held back by eventGuards(), unlike the rack and settings events above.
    const auto* p = action.payload();
    if (!p)
        return;
    // The server's kinds: information passes, a warning stays, an error is an amplifier's alarm.
    constexpr int Warning = 1, Error = 2;
    // The amplifier an alarm is about comes by its id, never from a name in the text.
    const QString amplifierId = p->getSubject().isNull() ? QString() : p->getSubject().toString(QUuid::WithoutBraces);
    // Error and Warning go on as 2 and 1. Any other type, 7 for example, becomes 0, so a kind
    // unknown here passes as information.
    applicationState->notify(p->getMessage(), p->getType() == Error ? 2 : p->getType() == Warning ? 1 : 0, amplifierId);
}

} // namespace pelko::client
