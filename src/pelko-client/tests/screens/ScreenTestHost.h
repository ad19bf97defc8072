#pragma once
// What every screen test engine gets: the real "APP", "userActions" and "systemActions" over a
// dispatcher whose one handler records the actions, the entity context as
// QUIBEL_ENTITYPROVIDER with an attached ApplicationState, "maximumTouchPoints" 0, the product
// theme, and "fixture" through which a test sets state, reads the action log and finds items.

#include "../app/ActionRecorder.h"

#include <pelko-client/app/AppConstants.h>
#include <pelko-client/app/UserActions.h>
#include <pelko-client/entity/ApplicationState.h>

#include <quibelclient-action/ActionDispatcher.h>
#include <quibelclient-model/EntityContext.h>

#include <QObject>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QVariant>

namespace pelko::client::testing {

class ScreenFixture : public QObject {
    Q_OBJECT
    Q_PROPERTY(int quitCount READ quitCount NOTIFY quitCountChanged)
public:
    explicit ScreenFixture(QQmlEngine& engine);
    ~ScreenFixture() override;

    int quitCount() const { return m_quitCount; }

    // Writes one member of the attached ApplicationState by its QML name; an unknown name fails.
    Q_INVOKABLE bool setState(const QString& name, const QVariant& value);
    Q_INVOKABLE void notify(const QString& text, int kind = 0, const QString& amplifierId = QString());
    Q_INVOKABLE void loadSaveSuccess();
    Q_INVOKABLE void loadSaveFailure();
    // A new ApplicationState with its defaults, attached under its alias (or none at all).
    Q_INVOKABLE void resetState(bool attached = true);
    Q_INVOKABLE void setMaximumTouchPoints(int count);
    // Sets or (with an empty value) removes an environment variable of the test process;
    // returns its value before.
    Q_INVOKABLE QString setEnvironment(const QString& name, const QString& value);
    // Writes an executable shell script name with that body into a folder of the fixture's
    // own, and returns the folder (for PATH); programArguments reads what such a script wrote
    // to "$0.args", empty when nothing yet.
    Q_INVOKABLE QString writeProgram(const QString& name, const QString& body);
    Q_INVOKABLE QString programArguments(const QString& name) const;

    // Every recorded action as {name, args}, oldest first; clearActions forgets them.
    Q_INVOKABLE QVariantList actions() const;
    Q_INVOKABLE QStringList actionNames() const;
    Q_INVOKABLE void clearActions();

    // The object below root whose test_key chain is path ("a/b/c"; keys in between may be
    // skipped by the walk only where no item on the way carries a key); null when none.
    Q_INVOKABLE QObject* find(QObject* root, const QString& path) const;
    // All objects below root (popups and their content included) with that test_key.
    Q_INVOKABLE QVariantList findAll(QObject* root, const QString& key) const;

    quibel::client::EntityContext& context() { return m_context; }

    // Warnings the test expects (a missing screen file); the run fails on all others.
    static bool expectedWarning(const QString& text);

Q_SIGNALS:
    void quitCountChanged();

private:
    QQmlEngine& m_engine;
    quibel::client::ActionDispatcher m_dispatcher;
    ActionRecorder m_recorder;
    quibel::client::EntityContext m_context;
    AppConstants m_constants;
    UserActions m_userActions{&m_dispatcher};
    SystemActions m_systemActions{&m_dispatcher};
    QSharedPointer<ApplicationState> m_state;
    int m_quitCount = 0;
    QTemporaryDir m_programs;
};

} // namespace pelko::client::testing
