#pragma once
// The application handler and the rack, amplifier and supervision screen handlers.

#include <pelko-client/app/HandlerFrame.h>
#include <pelko-client/app/RecentProjects.h>

#include <pelko-client/entity/AmplifierScreenState.h>
#include <pelko-client/entity/RackScreenState.h>
#include <pelko-client/entity/SupervisionAmplifierChannelDetail.h>
#include <pelko-client/entity/SupervisionAmplifierDetail.h>
#include <pelko-client/entity/SupervisionScreenState.h>

#include <QHash>
#include <QSet>
#include <QTimer>
#include <QUuid>

#include <map>
#include <optional>

namespace pelko::client {

// The server's application states, as its application state entity sends them.
enum ServerState : quint16 {
    GOING_ONLINE = 0,
    GOING_OFFLINE = 1,
    SAVING_PROJECT = 2,
    LOADING_PROJECT = 3,
    UNLOADING_PROJECT = 4,
    ONLINE = 5,
    OFFLINE = 6,
    STANDBY = 7,
};

#define PELKO_HANDLER_BASE(Name) , public quibel::client::ActionHandler<Name##Action>
#define PELKO_HANDLER_HANDLE(Name) void handle(const Name##Action& action) override;

// Project commands and their answers, the server's application state, the rack slots, the
// amplifier types, settings, scenes and notifications.
#define PELKO_APPLICATION_HANDLER_ACTIONS(X)                                                   \
    X(AmplifierTypeAddedOrChanged) X(AmplifierAddedOrChanged) X(AmplifierChannelAddedOrChanged) \
    X(AmplifierTypeRemoved) X(AmplifierRemoved) X(AmplifierRackAddedOrChanged)                  \
    X(ServerApplicationStateAddedOrChanged) X(ServerApplicationStateRemoved) X(CreateNewProject) \
    X(LoadProject) X(SaveProject) X(SaveProjectAs) X(ReplaceChangedProjectFile) X(ProjectChanged) \
    X(GoOnline) X(GoOffline) X(SetStandby) X(SetTemperature) X(SetTemperatureUnit)             \
    X(SetDefaultDelayUnit)                                                                      \
    X(NotificationAddedOrChanged) X(SceneAddedOrChanged) X(SystemSettingAddedOrChanged)        \
    X(LoadRecentProject) X(RefreshRecentProjects) X(RestoreRecovery) X(DiscardRecovery) X(RecoveryOffered) X(RecoveryAnswered) \
    X(ExitWithoutSaving) X(RecoveryGivenUp)                                                     \
    X(Undo) X(Redo) X(RefreshHistory) X(HistoryChanged) X(PreviewGoOnline) X(GoOnlinePreviewed) \
    X(GoOnlineProgressed)

class PELKO_CLIENT_EXPORT ApplicationActionHandler : public virtual BaseActionHandler
    PELKO_APPLICATION_HANDLER_ACTIONS(PELKO_HANDLER_BASE) {
public:
    explicit ApplicationActionHandler(HandlerContext context);
    PELKO_APPLICATION_HANDLER_ACTIONS(PELKO_HANDLER_HANDLE)

    // The project's name from a local path: the file name, without ".vesk" when it ends so.
    static QString projectNameOfPath(const QString& path);

private:
    void clearSlot(AmplifierRackSlot& slot) const;
    // Marks the device slots whose amplifier is not online while the project is, and counts them.
    void markLostAmplifiers() const;
    void showRecentProjects();
    // A new project waits for the save before it: a failed save keeps the unsaved project.
    bool m_createNewAfterSave = false;
    // The project command in flight is a load.
    bool m_loadInFlight = false;
    // A project was open when the load was asked and the server has not given it up since (its
    // application state has not gone): a load refused now leaves the show as it was.
    bool m_showKeptInLoad = false;
    // A failed load gave the show up: the file is the one the server's next state names, that of
    // the show it loaded back or none.
    bool m_fileFromServerState = false;
    // Asks for the rack's amplifiers, channels and settings anew.
    void indexRack() const;
    // The request of the project command (new, load, save, save as, restore) whose answer is
    // awaited; null when none is. The window stays blocked until that answer, and only it is
    // taken: an earlier command's answer that comes late changes no file, name or title. Until
    // then a server state may still be the old project's, so none is applied: the answer applies
    // the newest one seen.
    QUuid m_projectCommand;
    std::optional<ServerApplicationStateAddedOrChangedAction> m_serverState;
    // Whether the response answers the awaited project command; when it does, that command ends.
    bool takeProjectAnswer(const quibel::client::HuxResponse* response);
    // Save to the project's own file; replaceChanged: also when it changed on disk meanwhile.
    void saveToProjectFile(bool createNewAfterSave, bool closeApplicationAfterSave, bool replaceChanged);
    // What a run that died left is asked about once, when the first project is there.
    bool m_recoveryAsked = false;
    // The file the offered copy belongs to; empty for one that was never saved.
    QString m_recoveryPath;
    RecentProjects m_recentProjects;
    // The reading before going online whose answer the dialog waits for: any other is late.
    QUuid m_previewRequest;
    // Asks how far that reading has come while it goes on, one question at a time.
    QTimer m_previewProgressPoll;
    bool m_previewProgressAsked = false;
    // The rows of a reading that gave no answer: every amplifier of the rack, not read.
    void showPreviewNotRead();
};

#define PELKO_RACK_HANDLER_ACTIONS(X)                                                          \
    X(SwitchToRackScreen) X(DiscoveredDeviceAddedOrChanged) X(DiscoveredDeviceRemoved)         \
    X(AmplifierAddedOrChanged) X(AmplifierRemoved) X(DropAmplifierTypeIntoRackSlot)            \
    X(DropDiscoveredDeviceIntoRackSlot) X(DropAmplifierIntoRackSlot) X(DeleteAmplifierFromRackSlot) \
    X(IdentifyAmplifierInRack) X(IdentifyDiscoveredDevice)

class PELKO_CLIENT_EXPORT RackScreenActionHandler : public ScreenBaseActionHandler<RackScreenState>
    PELKO_RACK_HANDLER_ACTIONS(PELKO_HANDLER_BASE) {
public:
    explicit RackScreenActionHandler(HandlerContext context);
    using ScreenBaseActionHandler::handle;
    PELKO_RACK_HANDLER_ACTIONS(PELKO_HANDLER_HANDLE)

protected:
    void doEnterScreen() override;
    void doLeaveScreen() override;
};

#define PELKO_AMPLIFIER_HANDLER_ACTIONS(X)                                                     \
    X(SwitchToAmplifierScreen) X(SelectAmplifierDevice) X(ChangeAmpliferName) X(ChangeAmpliferMode) \
    X(UploadFirmware) X(ClearFirmwareLog) X(AmplifierAddedOrChanged) X(FirmwareUpdateAddedOrChanged)

class PELKO_CLIENT_EXPORT AmplifierScreenActionHandler : public ScreenBaseActionHandler<AmplifierScreenState>
    PELKO_AMPLIFIER_HANDLER_ACTIONS(PELKO_HANDLER_BASE) {
public:
    explicit AmplifierScreenActionHandler(HandlerContext context);
    using ScreenBaseActionHandler::handle;
    PELKO_AMPLIFIER_HANDLER_ACTIONS(PELKO_HANDLER_HANDLE)

protected:
    void doEnterScreen() override;
    void doLeaveScreen() override;
    void doResetProjectSpace() override;

private:
    bool hasConfirmedAmplifier() const;
};

#define PELKO_SUPERVISION_HANDLER_ACTIONS(X)                                                   \
    X(SwitchToSupervisionScreen) X(AmplifierAddedOrChanged) X(AmplifierChannelAddedOrChanged)   \
    X(RelativeFaderAddedOrChanged) X(VuAddedOrChanged) X(PEQFilterBankAddedOrChanged)           \
    X(GEQFilterBankAddedOrChanged) X(DelayAddedOrChanged) X(AmplifierErrorFlagsAddedOrChanged)  \
    X(AmplifierChannelErrorFlagsAddedOrChanged) X(FaultJournalEntryAddedOrChanged)             \
    X(FaultJournalEntryRemoved) X(ViewFaultJournal) X(SetFaultJournalFilter) X(ExportFaultJournal) \
    X(ServerApplicationStateAddedOrChanged)

class PELKO_CLIENT_EXPORT SupervisionScreenActionHandler : public ScreenBaseActionHandler<SupervisionScreenState>
    PELKO_SUPERVISION_HANDLER_ACTIONS(PELKO_HANDLER_BASE) {
public:
    explicit SupervisionScreenActionHandler(HandlerContext context);
    using ScreenBaseActionHandler::handle;
    PELKO_SUPERVISION_HANDLER_ACTIONS(PELKO_HANDLER_HANDLE)

    QSharedPointer<SupervisionAmplifierDetail> createAmplifierDetail(AmplifierRackSlot& slot) const;
    QSharedPointer<SupervisionAmplifierChannelDetail> createChannelDetail(AmplifierRackSlot& slot, int index) const;
    static void applyVuToChannelDetail(SupervisionAmplifierChannelDetail& detail,
                                       const pelko::server::fbs::VuQBean& vu);

protected:
    void doEnterScreen() override;
    void doLeaveScreen() override;

private:
    // The project went: its entries go with it, and what counts as unseen starts again.
    void clearJournal();
    // The journal holds the entries of the project the server has, or takes them in as its load
    // sends them: it has not begun another since.
    bool m_journalProject = false;
    // The project was available at the last state: one that becomes so lists its journal.
    bool m_journalLoaded = false;
    // The server began the project since the last available state: its load sends the entries.
    bool m_journalSent = false;
    // The state event that began the project, kept so that the same event told again is known.
    std::optional<ServerApplicationStateAddedOrChangedAction> m_journalBegun;
    // The journal's rows, listed again for the filter; entries of every amplifier are kept.
    void listJournal();
    bool passesFilter(const FaultJournalEntry& entry) const;
    // Every journal entry the server has, in the order it sent them: by the number of its arrival.
    std::map<quint64, QUuid> m_journal;
    // The same by id, to tell a known entry from a new one and to find one that goes, without a
    // walk through thousands.
    QHash<QUuid, quint64> m_journalIds;
    quint64 m_journalArrivals = 0;
    // The amplifiers the journal names, by serial number: the text of its newest entry and
    // how many entries name it.
    struct JournalAmplifier {
        QString text;
        quint64 time = 0;
        int entries = 0;
    };
    QHash<QString, JournalAmplifier> m_journalAmplifiers;
    void noteJournalAmplifier(const FaultJournalEntry& entry, int entries);
    // The amplifiers are published once the events that came together are all taken in: a
    // journal of thousands comes in one go, and each publication sorts them all.
    QTimer m_journalAmplifiersPublish;
    void publishJournalAmplifiers();
    // Entries older than this came with a project, not while it ran: they are not unseen.
    quint64 m_journalSince = 0;
    bool m_journalShown = false;
    // The channel detail whose requested id of one referenced entity is the given one.
    SupervisionAmplifierChannelDetail*
    channelDetailWhere(const std::function<bool(SupervisionAmplifierChannelDetail*)>& predicate) const;
};

#undef PELKO_HANDLER_BASE
#undef PELKO_HANDLER_HANDLE

} // namespace pelko::client
