#pragma once
// The only place the client sends requests from: reads, project commands, entity updates and
// workflow requests. Fire-and-forget except the project commands and the reads "WithResult",
// whose answers come back as actions. Holds the Hux client only, never any state.

#include <pelko-client/pelko-client_export.h>

#include <pelko-client/app/ApiTables.h>

#include <QString>
#include <QUuid>
#include <QtGlobal>

#include <chrono>

namespace quibel::client {
class HuxClient;
}

namespace pelko::client {

class PELKO_CLIENT_EXPORT Api {
public:
    explicit Api(quibel::client::HuxClient* client);

#define PELKO_API_DECLARE_INDEX(name, resource) void name() const;
#define PELKO_API_DECLARE_GET(name, resource) void name(const QUuid& id) const;
#define PELKO_API_DECLARE_PUT(name, bean, where, parameters, fields, logged) void name parameters const;
    PELKO_API_INDEX_READS(PELKO_API_DECLARE_INDEX)
    PELKO_API_GET_READS(PELKO_API_DECLARE_GET)
    PELKO_API_UPDATES(PELKO_API_DECLARE_PUT)
    PELKO_API_WORKFLOWS(PELKO_API_DECLARE_PUT)
#undef PELKO_API_DECLARE_INDEX
#undef PELKO_API_DECLARE_GET
#undef PELKO_API_DECLARE_PUT

    void projectGoOnline(bool writing) const;
    // What going online would change on each amplifier; answered as GoOnlinePreviewedAction,
    // whose response carries the id returned here.
    QUuid previewGoOnline() const;
    // How far the server has come reading the amplifiers; answered at once as
    // GoOnlineProgressedAction.
    void previewGoOnlineProgress() const;
    void projectGoOffline() const;
    // The project commands, answered as ProjectChangedAction, whose response carries the id
    // returned here.
    QUuid projectNew() const;
    QUuid projectLoad(const QString& path) const;
    QUuid projectSave() const;
    // replaceChanged: write over the file even when it changed on disk since it was opened or
    // saved here; otherwise such a save is answered 409 (CONFLICT) and writes nothing.
    QUuid projectSave(const QString& path, bool replaceChanged = false) const;
    void indexApplicationStatesWithResult() const;
    void getApplicationStateWithResult(const QUuid& id) const;
    void indexConfigGroupsWithResult() const;
    // The recovery copy on offer (404 when none), and the answer to it.
    void recoveryOffer() const;
    // Answered as RecoveryAnsweredAction, whose response carries the id returned here.
    QUuid recoveryRestore() const;
    void recoveryDiscard() const;
    // The user gave up the unsaved changes: the server keeps no copy of them.
    void recoveryGiveUp() const;
    // Undo and redo of the newest unit, and what they would do next.
    void historyUndo() const;
    void historyRedo() const;
    void historyLabels() const;
    void indexControlGroupsWithResult() const;

    // How long a project command or a read with result waits before its answer is a 408.
    static constexpr int ProjectTimeoutMs = 60000;
    static constexpr int ResultTimeoutMs = 30000;
    // An exit waits no longer than this for the server's answer.
    static constexpr int ExitTimeoutMs = 5000;

private:
    template <typename A>
    QUuid command(const QString& resource, const char* path, int timeoutMs) const;
    // A project command of the application, with the project's path where it names one.
    QUuid projectCommand(const char* target, const QString* path, std::chrono::milliseconds timeout,
                         bool replaceChanged = false) const;

    quibel::client::HuxClient* m_client;
};

} // namespace pelko::client
