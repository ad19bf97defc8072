/*
 * Gives a QML engine the context properties the product's documents expect and lets a test drive
 * and inspect what lies behind them. The constructor publishes the objects, and `setState` then
 * writes the current ApplicationState through a table of setters keyed by QML name. Actions
 * started from QML travel through the shared dispatcher into the recorder, whose list the action
 * methods read back. `find` and `findAll` locate objects by their `test_key` property over the
 * same scene walk. `resetState` swaps the ApplicationState but leaves the action log, the quit
 * count and the context properties as they are.
 */
#include "ScreenTestHost.h"

#include <pelko-client/entity/Enums.h>

#include "automation/SceneWalk.h"

#include <quibelclient-modelqmlbridge/QmlEntityProxy.h>

#include <QFile>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSet>

#include <functional>
#include <map>

namespace pelko::client::testing {

namespace {

using Setter = std::function<void(ApplicationState&, const QVariant&)>;

// The members a screen test sets, by their QML names.
#define PELKO_SCREEN_FIXTURE_MEMBERS(X)                                                        \
    X(activeScreen, ActiveScreen, static_cast<Screen::Type>(v.toInt()))                          \
    X(serverApplicationState, ServerApplicationState, static_cast<ServerApplicationStatus::Type>(v.toInt())) \
    X(projectTitle, ProjectTitle, v.toString())                                                \
    X(projectDirtyFlag, ProjectDirtyFlag, v.toBool())                                          \
    X(projectFileUri, ProjectFileUri, v.toString())                                            \
    X(modelLoadingMessage, ModelLoadingMessage, v.toString())                                  \
    X(notificationText, NotificationText, v.toString())                                        \
    X(online, Online, v.toBool())                                                              \
    X(standby, Standby, v.toBool())                                                            \
    X(standbyConsistent, StandbyConsistent, v.toBool())                                        \
    X(standbyVisible, StandbyVisible, v.toBool())                                              \
    X(scenesConfigured, ScenesConfigured, v.toBool())                                          \
    X(gpiSupported, GpiSupported, v.toBool())                                                  \
    X(systemSettingServerId, SystemSettingServerId, QUuid(v.toString()))                       \
    X(tempUnit, TempUnit, v.toString())                                                        \
    X(temp, Temp, v.toFloat())                                                                 \
    X(tempMinValue, TempMinValue, v.toFloat())                                                 \
    X(tempMaxValue, TempMaxValue, v.toFloat())                                                 \
    X(defaultDelayUnit, DefaultDelayUnit, v.toString())                                        \
    X(version, Version, v.toString())                                                          \
    X(helpFilePath, HelpFilePath, v.toString())                                              \
    X(projectFolder, ProjectFolder, v.toString())                                              \
    X(recentProjects, RecentProjects, v.toStringList())                                        \
    X(recentProjectLabels, RecentProjectLabels, v.toStringList())                              \
    X(undoLabel, UndoLabel, v.toString())                                                      \
    X(redoLabel, RedoLabel, v.toString())                                                      \
    X(recoveryOffered, RecoveryOffered, v.toBool())                                            \
    X(recoveryProjectName, RecoveryProjectName, v.toString())                                  \
    X(recoverySavedAt, RecoverySavedAt, v.toString())                                          \
    X(recoveryEnding, RecoveryEnding, v.toString())                                            \
    X(recoverySavedAfter, RecoverySavedAfter, v.toString())                                    \
    X(goOnlinePreviewPending, GoOnlinePreviewPending, v.toBool())                              \
    X(goOnlinePreviewNames, GoOnlinePreviewNames, v.toStringList())                            \
    X(goOnlinePreviewStates, GoOnlinePreviewStates, v.toStringList())                          \
    X(goOnlinePreviewDiffers, GoOnlinePreviewDiffers, v.toBool())                              \
    X(goOnlinePreviewDetails, GoOnlinePreviewDetails, v.toStringList())                        \
    X(goOnlinePreviewUnread, GoOnlinePreviewUnread, v.toString())                              \
    X(goOnlinePreviewProgress, GoOnlinePreviewProgress, v.toString())

// Turns one row of the member list into a table entry: X(temp, Temp, v.toFloat()) becomes the key
// "temp" with a lambda calling s.setTemp(v.toFloat()). The lambda's second parameter must be
// called v, because the rows' conversion expressions use that name.
#define PELKO_SCREEN_FIXTURE_SETTER(name, Name, convert)                                       \
    {QStringLiteral(#name), [](ApplicationState& s, const QVariant& v) { s.set##Name(convert); }},

// Built once, on the first call, and constant from then on. A member missing from the list above
// can't be written by a test, even if ApplicationState has a setter for it.
const std::map<QString, Setter>& setters()
{
    static const std::map<QString, Setter> table{PELKO_SCREEN_FIXTURE_MEMBERS(PELKO_SCREEN_FIXTURE_SETTER)};
    return table;
}

// An object without a `test_key` property gives a null string, which compares equal to an empty
// one, so a search for an empty key would match every such object.
QString keyOf(const QObject* object)
{
    const QVariant key = object->property("test_key");
    return key.isValid() ? key.toString() : QString();
}

} // namespace

ScreenFixture::ScreenFixture(QQmlEngine& engine)
    : QObject(&engine)
    , m_engine(engine)
{
    // Both action objects were constructed on this dispatcher, so once the recorder is registered,
    // what QML triggers through them ends up in its records.
    m_dispatcher.registerHandler(&m_recorder);
    QQmlContext* root = engine.rootContext();
    // The context only refers to these objects and doesn't own them; they are members of the
    // fixture, which is itself a child of the engine.
    root->setContextProperty(QStringLiteral("APP"), &m_constants);
    root->setContextProperty(QStringLiteral("userActions"), &m_userActions);
    root->setContextProperty(QStringLiteral("systemActions"), &m_systemActions);
    // A QVariant: a literal 0 would pick the QObject* overload and publish null.
    root->setContextProperty(QStringLiteral("maximumTouchPoints"), QVariant(0));
    root->setContextProperty(QStringLiteral("BUILD_VERSION"), QStringLiteral("1.0.0"));
    root->setContextProperty(QStringLiteral("TEST_RUNNER_TITLE"), QString());
    root->setContextProperty(QStringLiteral("TEST_RUNNER_MESSAGE"), QString());
    root->setContextProperty(QStringLiteral("fixture"), this);
    quibel::client::QmlEntityProxy::registerEntityProvider(root, &m_context);
    // Qt.quit() of a document is counted here instead of ending the run.
    connect(&engine, &QQmlEngine::quit, this, [this] {
        ++m_quitCount;
        Q_EMIT quitCountChanged();
    });
    // Ends construction with a state attached, so a test can write members and notify without
    // calling `resetState` first.
    resetState(true);
}

ScreenFixture::~ScreenFixture()
{
    // Both steps run while all members still exist; their own destruction starts only after this
    // body, with the context going before the recorder and the dispatcher.
    m_context.detachAll<quibel::client::Entity>();
    m_dispatcher.deregisterHandler(&m_recorder);
}

// Names match exactly, including case. The result tells only that the name was found and a state
// was attached: a value that can't be converted is still written as the conversion's default, so
// "abc" for temp writes 0 and returns true.
bool ScreenFixture::setState(const QString& name, const QVariant& value)
{
    const auto it = setters().find(name);
    if (it == setters().end() || !m_state) {
        qWarning("fixture.setState: no ApplicationState member %s", qPrintable(name));
        return false;
    }
    it->second(*m_state, value);
    return true;
}

// Needs an attached ApplicationState, as do the two load/save signals below: after
// `resetState(false)`, call `resetState(true)` before using them.
void ScreenFixture::notify(const QString& text, int kind, const QString& amplifierId)
{
    m_state->notify(text, kind, amplifierId);
}

void ScreenFixture::loadSaveSuccess() { m_state->fireProjectLoadSaveSuccess(); }
void ScreenFixture::loadSaveFailure() { m_state->fireProjectLoadSaveFailure(); }

void ScreenFixture::resetState(bool attached)
{
    // The old state leaves the alias before a new one takes it, so the two are never attached
    // together. With `attached` false the function stops after this, and QML sees no
    // ApplicationState.
    if (m_state)
        m_context.detach(ApplicationState::ALIAS);
    m_state.reset();
    if (!attached)
        return;
    m_state = ApplicationState::create();
    m_context.attach(m_state, ApplicationState::ALIAS);
}

void ScreenFixture::setMaximumTouchPoints(int count)
{
    // An int variable is no null pointer constant, so it converts to QVariant even when it is 0,
    // without the explicit wrapper the constructor's literal needs.
    m_engine.rootContext()->setContextProperty(QStringLiteral("maximumTouchPoints"), count);
}

// Passing the returned value back restores the variable. One that was set but empty reads the same
// as one that was unset, so restoring it leaves it unset.
QString ScreenFixture::setEnvironment(const QString& name, const QString& value)
{
    const QString before = qEnvironmentVariable(name.toLocal8Bit().constData());
    if (value.isEmpty())
        qunsetenv(name.toLocal8Bit().constData());
    else
        qputenv(name.toLocal8Bit().constData(), value.toLocal8Bit());
    return before;
}

QString ScreenFixture::writeProgram(const QString& name, const QString& body)
{
    QFile script(m_programs.filePath(name));
    // Drops the arguments left by an earlier script of the same name, so `programArguments` stays
    // empty until the new one has run.
    QFile::remove(script.fileName() + QStringLiteral(".args"));
    if (!script.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QString();
    script.write(QByteArrayLiteral("#!/bin/sh\n") + body.toUtf8() + '\n');
    // Closing writes out the buffered text before anyone can start the script; the owner's execute
    // permission set next is what lets it be found through PATH and run.
    script.close();
    script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return m_programs.path();
}

QString ScreenFixture::programArguments(const QString& name) const
{
    // A script called "viewer" that writes to "$0.args" leaves "viewer.args" beside itself. A
    // missing file and an empty one both give an empty string.
    QFile written(m_programs.filePath(name + QStringLiteral(".args")));
    return written.open(QIODevice::ReadOnly) ? QString::fromUtf8(written.readAll()) : QString();
}

QVariantList ScreenFixture::actions() const
{
    QVariantList list;
    for (const RecordedAction& action : m_recorder.records)
        list.append(QVariantMap{{QStringLiteral("name"), action.name}, {QStringLiteral("args"), action.fields}});
    return list;
}

QStringList ScreenFixture::actionNames() const
{
    QStringList names;
    for (const RecordedAction& action : m_recorder.records)
        names.append(action.name);
    return names;
}

void ScreenFixture::clearActions() { m_recorder.records.clear(); }

// Resolves the path one key at a time, each search starting at the previous match. The first match
// is final: for "a/b" with two objects keyed a, where only the second holds a b, the result is
// null. An empty path returns root itself.
QObject* ScreenFixture::find(QObject* root, const QString& path) const
{
    QObject* current = root;
    for (const QString& key : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        QObject* found = nullptr;
        // A new set for each key, so what the walk noted for the previous key doesn't carry over.
        QSet<QObject*> seen;
        automation::walkScene(current, seen, [&](QObject* o) {
            // The callback can't end the walk, so `found` guards the first match against later
            // ones. Leaving out `current` makes "a/a" require a second, nested object.
            if (!found && o != current && keyOf(o) == key)
                found = o;
        });
        if (!found)
            return nullptr;
        current = found;
    }
    return current;
}

// Unlike `find`, this includes root itself when it carries the key. The order is that of the walk.
QVariantList ScreenFixture::findAll(QObject* root, const QString& key) const
{
    QVariantList all;
    QSet<QObject*> seen;
    automation::walkScene(root, seen, [&](QObject* o) {
        if (keyOf(o) == key)
            all.append(QVariant::fromValue(o));
    });
    return all;
}

bool ScreenFixture::expectedWarning(const QString& text)
{
    // The screens of later work are not in the resources yet; their loaders stay empty.
    static const QRegularExpression missingScreen(QStringLiteral("^qrc:/[A-Za-z]+Screen\\.qml: No such file or directory$"));
    // Help on a desktop without a document viewer, which the app bar test sets up.
    static const QRegularExpression noLauncher(QStringLiteral("^Unable to detect a launcher for 'file:///"));
    // The first pattern must match the whole text: "qrc:/RackScreen.qml: No such file or
    // directory" passes, the same file in a subfolder doesn't. The second fixes only the
    // beginning, since the path of the document follows it.
    return missingScreen.match(text).hasMatch() || noLauncher.match(text).hasMatch();
}

} // namespace pelko::client::testing
