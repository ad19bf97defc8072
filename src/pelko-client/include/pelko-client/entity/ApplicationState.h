/*
 * Gathers the client-wide values in one entity and tells QML about them in two ways: as read-only
 * properties with change signals, and as plain signals for events such as a finished load or save.
 * A value is set through its generated setter and lives in the holder that was built with its
 * change signal. Events go through the fire methods, which emit and store nothing. notify joins
 * both ways: it sets three properties and then emits. The two entity lists announce a change
 * without saying what changed.
 */
#pragma once
// The one global state of the client: active screen, interaction gate, server application,
// project, selection, rack-wide flags, system settings, and the amplifier types and rack
// slots the rack screen lists.

#include <pelko-client/entity/AmplifierRackSlot.h>
#include <pelko-client/entity/AmplifierType.h>
#include <pelko-client/entity/Enums.h>

namespace pelko::client {

// The enum and entity types in the properties and signals are written with their full namespace
// because moc keeps type names as text, and a shortened name may not match the registered type.
// Give a new one the same form, as in pelko::client::Screen::Type; the accessor macros and the
// holders can use the short name, since there only the compiler reads it. No property has a WRITE
// accessor, so a change asked for in QML has to reach a C++ setter.
class PELKO_CLIENT_EXPORT ApplicationState : public quibel::client::Entity {
    Q_OBJECT
    Q_PROPERTY(QString version READ version NOTIFY versionChanged)
    Q_PROPERTY(pelko::client::Screen::Type activeScreen READ activeScreen NOTIFY activeScreenChanged)
    Q_PROPERTY(bool blockInteraction READ blockInteraction NOTIFY blockInteractionChanged)
    Q_PROPERTY(QString modelLoadingMessage READ modelLoadingMessage NOTIFY modelLoadingMessageChanged)
    Q_PROPERTY(QUuid serverApplicationId READ serverApplicationId NOTIFY serverApplicationIdChanged)
    Q_PROPERTY(pelko::client::ServerApplicationStatus::Type serverApplicationState READ serverApplicationState NOTIFY serverApplicationStateChanged)
    Q_PROPERTY(QString projectTitle READ projectTitle NOTIFY projectTitleChanged)
    Q_PROPERTY(QString projectFileUriPending READ projectFileUriPending NOTIFY projectFileUriPendingChanged)
    Q_PROPERTY(QString projectFileUri READ projectFileUri NOTIFY projectFileUriChanged)
    Q_PROPERTY(bool projectDirtyFlag READ projectDirtyFlag NOTIFY projectDirtyFlagChanged)
    Q_PROPERTY(QUuid amplifierRackId READ amplifierRackId NOTIFY amplifierRackIdChanged)
    Q_PROPERTY(QString selectedAmplifierSerialNumber READ selectedAmplifierSerialNumber NOTIFY selectedAmplifierSerialNumberChanged)
    Q_PROPERTY(QUuid selectedAmplifierId READ selectedAmplifierId NOTIFY selectedAmplifierIdChanged)
    Q_PROPERTY(QUuid selectedAmplifierChannelId READ selectedAmplifierChannelId NOTIFY selectedAmplifierChannelIdChanged)
    Q_PROPERTY(QString notificationText READ notificationText NOTIFY notificationTextChanged)
    Q_PROPERTY(int notificationKind READ notificationKind NOTIFY notificationKindChanged)
    Q_PROPERTY(QString notificationAmplifierId READ notificationAmplifierId NOTIFY notificationAmplifierIdChanged)
    Q_PROPERTY(bool online READ online NOTIFY onlineChanged)
    Q_PROPERTY(int lostAmplifierCount READ lostAmplifierCount NOTIFY lostAmplifierCountChanged)
    Q_PROPERTY(int unseenFaultCount READ unseenFaultCount NOTIFY unseenFaultCountChanged)
    Q_PROPERTY(bool standbyVisible READ standbyVisible NOTIFY standbyVisibleChanged)
    Q_PROPERTY(bool standby READ standby NOTIFY standbyChanged)
    Q_PROPERTY(bool standbyConsistent READ standbyConsistent NOTIFY standbyConsistentChanged)
    Q_PROPERTY(bool gpiSupported READ gpiSupported NOTIFY gpiSupportedChanged)
    Q_PROPERTY(bool closeApplicationAfterSave READ closeApplicationAfterSave NOTIFY closeApplicationAfterSaveChanged)
    Q_PROPERTY(bool scenesConfigured READ scenesConfigured NOTIFY scenesConfiguredChanged)
    Q_PROPERTY(QUuid systemSettingServerId READ systemSettingServerId NOTIFY systemSettingServerIdChanged)
    Q_PROPERTY(QString tempUnit READ tempUnit NOTIFY tempUnitChanged)
    Q_PROPERTY(float temp READ temp NOTIFY tempChanged)
    Q_PROPERTY(float tempMinValue READ tempMinValue NOTIFY tempMinValueChanged)
    Q_PROPERTY(float tempMaxValue READ tempMaxValue NOTIFY tempMaxValueChanged)
    Q_PROPERTY(QString defaultDelayUnit READ defaultDelayUnit NOTIFY defaultDelayUnitChanged)
    Q_PROPERTY(QString helpFilePath READ helpFilePath NOTIFY helpFilePathChanged)
    Q_PROPERTY(QString projectFolder READ projectFolder NOTIFY projectFolderChanged)
    Q_PROPERTY(QStringList recentProjects READ recentProjects NOTIFY recentProjectsChanged)
    Q_PROPERTY(QStringList recentProjectLabels READ recentProjectLabels NOTIFY recentProjectLabelsChanged)
    Q_PROPERTY(QString undoLabel READ undoLabel NOTIFY undoLabelChanged)
    Q_PROPERTY(QString redoLabel READ redoLabel NOTIFY redoLabelChanged)
    Q_PROPERTY(bool recoveryOffered READ recoveryOffered NOTIFY recoveryOfferedChanged)
    Q_PROPERTY(QString recoveryProjectName READ recoveryProjectName NOTIFY recoveryProjectNameChanged)
    Q_PROPERTY(QString recoverySavedAt READ recoverySavedAt NOTIFY recoverySavedAtChanged)
    Q_PROPERTY(QString recoveryEnding READ recoveryEnding NOTIFY recoveryEndingChanged)
    Q_PROPERTY(QString recoverySavedAfter READ recoverySavedAfter NOTIFY recoverySavedAfterChanged)
    Q_PROPERTY(bool goOnlinePreviewPending READ goOnlinePreviewPending NOTIFY goOnlinePreviewPendingChanged)
    Q_PROPERTY(QStringList goOnlinePreviewNames READ goOnlinePreviewNames NOTIFY goOnlinePreviewNamesChanged)
    Q_PROPERTY(QStringList goOnlinePreviewStates READ goOnlinePreviewStates NOTIFY goOnlinePreviewStatesChanged)
    Q_PROPERTY(bool goOnlinePreviewDiffers READ goOnlinePreviewDiffers NOTIFY goOnlinePreviewDiffersChanged)
    Q_PROPERTY(QStringList goOnlinePreviewDetails READ goOnlinePreviewDetails NOTIFY goOnlinePreviewDetailsChanged)
    Q_PROPERTY(QString goOnlinePreviewUnread READ goOnlinePreviewUnread NOTIFY goOnlinePreviewUnreadChanged)
    Q_PROPERTY(QString goOnlinePreviewProgress READ goOnlinePreviewProgress NOTIFY goOnlinePreviewProgressChanged)
    Q_PROPERTY(QQmlListProperty<pelko::client::AmplifierType> amplifierTypes READ amplifierTypes NOTIFY amplifierTypesChanged)
    Q_PROPERTY(QQmlListProperty<pelko::client::AmplifierRackSlot> amplifierRackSlots READ amplifierRackSlots NOTIFY amplifierRackSlotsChanged)
public:
    // Belongs to the class and not to an instance, so it can be read without an ApplicationState
    // at hand.
    static const QString ALIAS;

    // The holders and both entity lists are built before this constructor's body runs. While the
    // body runs, a virtual call such as reset() reaches this class's version and not one from a
    // subclass.
    explicit ApplicationState(const QUuid& id, QObject* parent = nullptr);
    // The holders are destroyed after this body and before the Entity base, in reverse order of
    // declaration: m_amplifierRackSlots goes first and m_version last. The body can therefore
    // still read them all.
    ~ApplicationState() override;
    PELKO_ENTITY_CREATE(ApplicationState)

    void fireNotification() { Q_EMIT notification(); }
    // A notice with all it is: a kind or an amplifier left from the one before would make a
    // passing notice stay, or an amplifier's alarm.
    void notify(const QString& text, int kind = 0, const QString& amplifierId = QString())
    {
        // All three values go in before the signal, so a handler of notification() reads one
        // complete notice. For example, after an alarm with kind 2 and an amplifier id, a call
        // with only a text stores that text, then kind 0 and an empty id from the default
        // arguments, and only then emits.
        setNotificationText(text);
        // Between these setters the notice is mixed: a handler that runs on
        // notificationTextChanged can still see the kind and the amplifier id of the notice
        // before. Code that acts on the whole notice belongs on notification() and not on the
        // single change signals.
        setNotificationKind(kind);
        // The id is text here, whereas selectedAmplifierId is a QUuid. Comparing the two needs one
        // common form, and QUuid::toString() puts braces around the id by default.
        setNotificationAmplifierId(amplifierId);
        // Emitted on each call, whether or not a value changed, so the same notice sent twice is
        // announced twice. The change signals could not be relied on for that.
        fireNotification();
    }
    // Emits only. The text, kind and amplifier id of the last notice keep their values, so after
    // alarmsOver those properties can still describe the alarm that has ended.
    void fireAlarmsOver(const QString& amplifierId) { Q_EMIT alarmsOver(amplifierId); }
    // Neither this signal nor the failure one has an argument: they do not say whether a load or a
    // save ended, nor for which project. A receiver that needs to know has to take it from other
    // state.
    void fireProjectLoadSaveSuccess() { Q_EMIT projectLoadSaveSuccess(); }
    void fireProjectLoadSaveFailure() { Q_EMIT projectLoadSaveFailure(); }
    // Separate from the failure signal: this call does not emit projectLoadSaveFailure, so a
    // caller that wants both has to fire both.
    void fireProjectFileChangedOnDisk() { Q_EMIT projectFileChangedOnDisk(); }

    // The first macro argument is the type, the second the getter's name and the third the part
    // after "set" in the setter's name: notificationText and NotificationText give
    // notificationText() and setNotificationText(), which notify calls. The type has to agree with
    // the property, the signal and the holder of the same value. Each setter changes one value, so
    // values that belong together, such as the project's title, file and dirty flag, do not change
    // in one step, and a listener can see them halfway.
    PELKO_PLAIN_VALUE(QString, version, Version)
    PELKO_PLAIN_VALUE(Screen::Type, activeScreen, ActiveScreen)
    PELKO_PLAIN_VALUE(bool, blockInteraction, BlockInteraction)
    PELKO_PLAIN_VALUE(QString, modelLoadingMessage, ModelLoadingMessage)
    PELKO_PLAIN_VALUE(QUuid, serverApplicationId, ServerApplicationId)
    PELKO_PLAIN_VALUE(ServerApplicationStatus::Type, serverApplicationState, ServerApplicationState)
    PELKO_PLAIN_VALUE(QString, projectTitle, ProjectTitle)
    PELKO_PLAIN_VALUE(QString, projectFileUriPending, ProjectFileUriPending)
    PELKO_PLAIN_VALUE(QString, projectFileUri, ProjectFileUri)
    PELKO_PLAIN_VALUE(bool, projectDirtyFlag, ProjectDirtyFlag)
    PELKO_PLAIN_VALUE(QUuid, amplifierRackId, AmplifierRackId)
    PELKO_PLAIN_VALUE(QString, selectedAmplifierSerialNumber, SelectedAmplifierSerialNumber)
    PELKO_PLAIN_VALUE(QUuid, selectedAmplifierId, SelectedAmplifierId)
    PELKO_PLAIN_VALUE(QUuid, selectedAmplifierChannelId, SelectedAmplifierChannelId)
    PELKO_PLAIN_VALUE(QString, notificationText, NotificationText)
    // What the notification is: a passing notice (0), a notice that stays until dismissed (1) or
    // an amplifier's alarm (2), which stays until that amplifier is connected again (its id in
    // notificationAmplifierId; empty when no amplifier of the rack could be told) or dismissed.
    PELKO_PLAIN_VALUE(int, notificationKind, NotificationKind)
    PELKO_PLAIN_VALUE(QString, notificationAmplifierId, NotificationAmplifierId)
    PELKO_PLAIN_VALUE(bool, online, Online)
    // The rack slots marked lost.
    PELKO_PLAIN_VALUE(int, lostAmplifierCount, LostAmplifierCount)
    // Fault journal entries that came while the journal was not shown.
    PELKO_PLAIN_VALUE(int, unseenFaultCount, UnseenFaultCount)
    PELKO_PLAIN_VALUE(bool, standbyVisible, StandbyVisible)
    PELKO_PLAIN_VALUE(bool, standby, Standby)
    PELKO_PLAIN_VALUE(bool, standbyConsistent, StandbyConsistent)
    PELKO_PLAIN_VALUE(bool, gpiSupported, GpiSupported)
    PELKO_PLAIN_VALUE(bool, closeApplicationAfterSave, CloseApplicationAfterSave)
    PELKO_PLAIN_VALUE(bool, scenesConfigured, ScenesConfigured)
    PELKO_PLAIN_VALUE(QUuid, systemSettingServerId, SystemSettingServerId)
    PELKO_PLAIN_VALUE(QString, tempUnit, TempUnit)
    PELKO_PLAIN_VALUE(float, temp, Temp)
    PELKO_PLAIN_VALUE(float, tempMinValue, TempMinValue)
    PELKO_PLAIN_VALUE(float, tempMaxValue, TempMaxValue)
    PELKO_PLAIN_VALUE(QString, defaultDelayUnit, DefaultDelayUnit)
    PELKO_PLAIN_VALUE(QString, helpFilePath, HelpFilePath)
    // The folder (a file URL) the project file dialogs open in.
    PELKO_PLAIN_VALUE(QString, projectFolder, ProjectFolder)
    // The file menu's recent projects, newest first, and what the menu shows of each.
    PELKO_PLAIN_VALUE(QStringList, recentProjects, RecentProjects)
    PELKO_PLAIN_VALUE(QStringList, recentProjectLabels, RecentProjectLabels)
    // What undo takes back and redo applies again; empty when there is nothing.
    PELKO_PLAIN_VALUE(QString, undoLabel, UndoLabel)
    PELKO_PLAIN_VALUE(QString, redoLabel, RedoLabel)
    // A recovery copy of a run that died waits for the user's answer.
    PELKO_PLAIN_VALUE(bool, recoveryOffered, RecoveryOffered)
    PELKO_PLAIN_VALUE(QString, recoveryProjectName, RecoveryProjectName)
    PELKO_PLAIN_VALUE(QString, recoverySavedAt, RecoverySavedAt)
    // How the run that kept it ended, as the question says it ("ended unexpectedly").
    PELKO_PLAIN_VALUE(QString, recoveryEnding, RecoveryEnding)
    // The question's line that the project's file was saved after the copy; empty when it was not.
    PELKO_PLAIN_VALUE(QString, recoverySavedAfter, RecoverySavedAfter)
    // Before going online: the amplifiers are being read; then each amplifier's name and what
    // going online would change on it ("same", "differs: ...", "not present"), and whether any
    // differs.
    PELKO_PLAIN_VALUE(bool, goOnlinePreviewPending, GoOnlinePreviewPending)
    PELKO_PLAIN_VALUE(QStringList, goOnlinePreviewNames, GoOnlinePreviewNames)
    PELKO_PLAIN_VALUE(QStringList, goOnlinePreviewStates, GoOnlinePreviewStates)
    PELKO_PLAIN_VALUE(bool, goOnlinePreviewDiffers, GoOnlinePreviewDiffers)
    // Per amplifier, every differing item with both values, one a line.
    PELKO_PLAIN_VALUE(QStringList, goOnlinePreviewDetails, GoOnlinePreviewDetails)
    // The amplifiers that were not read, named, or empty: then no answer is the default.
    PELKO_PLAIN_VALUE(QString, goOnlinePreviewUnread, GoOnlinePreviewUnread)
    // "Reading the amplifiers... 3 of 8" while the reading goes on.
    PELKO_PLAIN_VALUE(QString, goOnlinePreviewProgress, GoOnlinePreviewProgress)
    PELKO_ENTITY_LIST(AmplifierType, amplifierTypes, AmplifierTypes, AmplifierType)
    PELKO_ENTITY_LIST(AmplifierRackSlot, amplifierRackSlots, AmplifierRackSlots, AmplifierRackSlot)

    void attached(quibel::client::EntityProvider* provider) override;
    // Marked override like attached(), so the compiler rejects a signature that no longer matches
    // the base class. Unlike attached() it is not handed the provider.
    void detached() override;
    PELKO_NO_CHILDREN
    // Leaves activeScreen, serverApplicationState, helpFilePath, projectFolder, both lists, the
    // recent projects, the recovery offer and the last go-online preview (each preview replaces it).
    virtual void reset();

Q_SIGNALS:
    // Carries nothing; the content is whatever notificationText, notificationKind and
    // notificationAmplifierId hold when the handler runs. Over a queued connection a later
    // notify() may have replaced them by then.
    void notification();
    // An amplifier of the rack is connected again, or has left the rack: its alarms are over.
    void alarmsOver(const QString& amplifierId);
    void projectLoadSaveSuccess();
    void projectLoadSaveFailure();
    // A save wrote nothing: the project's file changed on disk since it was opened or saved
    // here. The user chooses: replace it, save under another name, or cancel.
    void projectFileChangedOnDisk();
    // From here to amplifierRackSlotsChanged each signal is the NOTIFY of one property. The value
    // signals hand over the value; the two list signals at the end have no argument. Renaming one
    // means changing the property and the holder's initialiser as well.
    void versionChanged(const QString& version);
    void activeScreenChanged(pelko::client::Screen::Type activeScreen);
    void blockInteractionChanged(bool blockInteraction);
    void modelLoadingMessageChanged(const QString& modelLoadingMessage);
    void serverApplicationIdChanged(const QUuid& serverApplicationId);
    void serverApplicationStateChanged(pelko::client::ServerApplicationStatus::Type serverApplicationState);
    void projectTitleChanged(const QString& projectTitle);
    void projectFileUriPendingChanged(const QString& projectFileUriPending);
    void projectFileUriChanged(const QString& projectFileUri);
    void projectDirtyFlagChanged(bool projectDirtyFlag);
    void amplifierRackIdChanged(const QUuid& amplifierRackId);
    void selectedAmplifierSerialNumberChanged(const QString& selectedAmplifierSerialNumber);
    void selectedAmplifierIdChanged(const QUuid& selectedAmplifierId);
    void selectedAmplifierChannelIdChanged(const QUuid& selectedAmplifierChannelId);
    void notificationTextChanged(const QString& notificationText);
    void notificationKindChanged(int notificationKind);
    void notificationAmplifierIdChanged(const QString& notificationAmplifierId);
    void onlineChanged(bool online);
    void lostAmplifierCountChanged(int lostAmplifierCount);
    void unseenFaultCountChanged(int unseenFaultCount);
    void standbyVisibleChanged(bool standbyVisible);
    void standbyChanged(bool standby);
    void standbyConsistentChanged(bool standbyConsistent);
    void gpiSupportedChanged(bool gpiSupported);
    void closeApplicationAfterSaveChanged(bool closeApplicationAfterSave);
    void scenesConfiguredChanged(bool scenesConfigured);
    void systemSettingServerIdChanged(const QUuid& systemSettingServerId);
    void tempUnitChanged(const QString& tempUnit);
    void tempChanged(float temp);
    void tempMinValueChanged(float tempMinValue);
    void tempMaxValueChanged(float tempMaxValue);
    void defaultDelayUnitChanged(const QString& defaultDelayUnit);
    void helpFilePathChanged(const QString& helpFilePath);
    void projectFolderChanged(const QString& projectFolder);
    void recentProjectsChanged(const QStringList& recentProjects);
    void recentProjectLabelsChanged(const QStringList& recentProjectLabels);
    void undoLabelChanged(const QString& undoLabel);
    void redoLabelChanged(const QString& redoLabel);
    void recoveryOfferedChanged(bool recoveryOffered);
    void recoveryProjectNameChanged(const QString& recoveryProjectName);
    void recoverySavedAtChanged(const QString& recoverySavedAt);
    void recoveryEndingChanged(const QString& recoveryEnding);
    void recoverySavedAfterChanged(const QString& recoverySavedAfter);
    void goOnlinePreviewPendingChanged(bool goOnlinePreviewPending);
    void goOnlinePreviewNamesChanged(const QStringList& goOnlinePreviewNames);
    void goOnlinePreviewStatesChanged(const QStringList& goOnlinePreviewStates);
    void goOnlinePreviewDiffersChanged(bool goOnlinePreviewDiffers);
    void goOnlinePreviewDetailsChanged(const QStringList& goOnlinePreviewDetails);
    void goOnlinePreviewUnreadChanged(const QString& goOnlinePreviewUnread);
    void goOnlinePreviewProgressChanged(const QString& goOnlinePreviewProgress);
    // Concerns the list and not the contents of its entities: a new model name inside an
    // AmplifierType is told by that entity's own modelChanged.
    void amplifierTypesChanged();
    void amplifierRackSlotsChanged();
    void serverValueDelayTimeout();

private:
    using Self = ApplicationState;
    // Each holder gets its owner and one of the owner's signals, and nothing else links it to its
    // property. A QString holder given projectTitleChanged in place of versionChanged would still
    // compile, and bindings to version would miss the change. Check this pair whenever a line is
    // copied.
    PlainValue<Self, QString> m_version{this, &Self::versionChanged};
    PlainValue<Self, Screen::Type> m_activeScreen{this, &Self::activeScreenChanged};
    // One bool and not a counter. If two tasks both set it to true, the first one that sets it to
    // false opens the interaction again while the other is still running.
    PlainValue<Self, bool> m_blockInteraction{this, &Self::blockInteractionChanged};
    PlainValue<Self, QString> m_modelLoadingMessage{this, &Self::modelLoadingMessageChanged};
    // A plain QUuid and not the ServerId holder that AmplifierScreenState uses, so this id has no
    // confirm-pending property beside it. The same goes for m_systemSettingServerId.
    PlainValue<Self, QUuid> m_serverApplicationId{this, &Self::serverApplicationIdChanged};
    PlainValue<Self, ServerApplicationStatus::Type> m_serverApplicationState{this, &Self::serverApplicationStateChanged};
    PlainValue<Self, QString> m_projectTitle{this, &Self::projectTitleChanged};
    // Kept apart from m_projectFileUri, so a file can be named here while the other still holds
    // the earlier one. Neither holder is linked to the other; moving a name across takes a call to
    // each setter.
    PlainValue<Self, QString> m_projectFileUriPending{this, &Self::projectFileUriPendingChanged};
    PlainValue<Self, QString> m_projectFileUri{this, &Self::projectFileUriChanged};
    PlainValue<Self, bool> m_projectDirtyFlag{this, &Self::projectDirtyFlagChanged};
    PlainValue<Self, QUuid> m_amplifierRackId{this, &Self::amplifierRackIdChanged};
    // The selection is spread over three holders: this serial number, the amplifier id and the
    // channel id. Each is set by itself, so a handler of the first change signal can run while the
    // other two still describe the former selection.
    PlainValue<Self, QString> m_selectedAmplifierSerialNumber{this, &Self::selectedAmplifierSerialNumberChanged};
    PlainValue<Self, QUuid> m_selectedAmplifierId{this, &Self::selectedAmplifierIdChanged};
    PlainValue<Self, QUuid> m_selectedAmplifierChannelId{this, &Self::selectedAmplifierChannelIdChanged};
    PlainValue<Self, QString> m_notificationText{this, &Self::notificationTextChanged};
    // An int, so the type does not limit it to 0, 1 and 2. A new kind has to be made known to the
    // code that reads this value, and 0 has to remain the passing notice, as it is notify's
    // default.
    PlainValue<Self, int> m_notificationKind{this, &Self::notificationKindChanged};
    PlainValue<Self, QString> m_notificationAmplifierId{this, &Self::notificationAmplifierIdChanged};
    PlainValue<Self, bool> m_online{this, &Self::onlineChanged};
    // Stored and not counted from m_amplifierRackSlots on reading, so it is as current as the last
    // call of its setter.
    PlainValue<Self, int> m_lostAmplifierCount{this, &Self::lostAmplifierCountChanged};
    PlainValue<Self, int> m_unseenFaultCount{this, &Self::unseenFaultCountChanged};
    PlainValue<Self, bool> m_standbyVisible{this, &Self::standbyVisibleChanged};
    PlainValue<Self, bool> m_standby{this, &Self::standbyChanged};
    PlainValue<Self, bool> m_standbyConsistent{this, &Self::standbyConsistentChanged};
    PlainValue<Self, bool> m_gpiSupported{this, &Self::gpiSupportedChanged};
    PlainValue<Self, bool> m_closeApplicationAfterSave{this, &Self::closeApplicationAfterSaveChanged};
    PlainValue<Self, bool> m_scenesConfigured{this, &Self::scenesConfiguredChanged};
    PlainValue<Self, QUuid> m_systemSettingServerId{this, &Self::systemSettingServerIdChanged};
    PlainValue<Self, QString> m_tempUnit{this, &Self::tempUnitChanged};
    // The number and its unit are separate holders with no link between them: a new text in
    // m_tempUnit leaves the number alone, so 25 stays 25. Nor do m_tempMinValue and m_tempMaxValue
    // clamp it. Conversion and limits are up to the code that calls the setters.
    PlainValue<Self, float> m_temp{this, &Self::tempChanged};
    PlainValue<Self, float> m_tempMinValue{this, &Self::tempMinValueChanged};
    PlainValue<Self, float> m_tempMaxValue{this, &Self::tempMaxValueChanged};
    PlainValue<Self, QString> m_defaultDelayUnit{this, &Self::defaultDelayUnitChanged};
    PlainValue<Self, QString> m_helpFilePath{this, &Self::helpFilePathChanged};
    // Holds a URL in text form. Code that passes it to QDir or QFile has to turn it into a local
    // path first, for example with QUrl::toLocalFile().
    PlainValue<Self, QString> m_projectFolder{this, &Self::projectFolderChanged};
    // Paired by index with m_recentProjectLabels: the label at index 2 belongs to the project at
    // index 2. The lists are set one after the other, so between the two calls their lengths can
    // differ, and a reader has to check its index against the list it reads.
    PlainValue<Self, QStringList> m_recentProjects{this, &Self::recentProjectsChanged};
    PlainValue<Self, QStringList> m_recentProjectLabels{this, &Self::recentProjectLabelsChanged};
    // Only the label is kept here, not the step itself. As an empty text means that there is no
    // step, no separate flag says whether undo is possible; m_redoLabel works alike.
    PlainValue<Self, QString> m_undoLabel{this, &Self::undoLabelChanged};
    PlainValue<Self, QString> m_redoLabel{this, &Self::redoLabelChanged};
    // This flag opens the question and the four texts below fill it. Set the texts first, so that
    // a handler of recoveryOfferedChanged finds them complete. As reset() leaves the offer alone,
    // closing the question takes a setRecoveryOffered(false).
    PlainValue<Self, bool> m_recoveryOffered{this, &Self::recoveryOfferedChanged};
    PlainValue<Self, QString> m_recoveryProjectName{this, &Self::recoveryProjectNameChanged};
    PlainValue<Self, QString> m_recoverySavedAt{this, &Self::recoverySavedAtChanged};
    PlainValue<Self, QString> m_recoveryEnding{this, &Self::recoveryEndingChanged};
    PlainValue<Self, QString> m_recoverySavedAfter{this, &Self::recoverySavedAfterChanged};
    // The preview is spread over seven holders, from this one to m_goOnlinePreviewProgress. Values
    // of an earlier preview stay in them until they are set anew, so a new preview has to replace
    // them all, including those that are to be empty this time.
    PlainValue<Self, bool> m_goOnlinePreviewPending{this, &Self::goOnlinePreviewPendingChanged};
    // Names, states and details are parallel lists: index 1 in each is the same amplifier. With
    // two amplifiers of which the second differs, the states are "same" and a text starting with
    // "differs:", and the details at index 1 list its items. Give all three the same length, or an
    // index in one has no partner in the others.
    PlainValue<Self, QStringList> m_goOnlinePreviewNames{this, &Self::goOnlinePreviewNamesChanged};
    PlainValue<Self, QStringList> m_goOnlinePreviewStates{this, &Self::goOnlinePreviewStatesChanged};
    // Stored and not worked out from m_goOnlinePreviewStates, so the code that sets the states has
    // to set this flag to match.
    PlainValue<Self, bool> m_goOnlinePreviewDiffers{this, &Self::goOnlinePreviewDiffersChanged};
    PlainValue<Self, QStringList> m_goOnlinePreviewDetails{this, &Self::goOnlinePreviewDetailsChanged};
    PlainValue<Self, QString> m_goOnlinePreviewUnread{this, &Self::goOnlinePreviewUnreadChanged};
    PlainValue<Self, QString> m_goOnlinePreviewProgress{this, &Self::goOnlinePreviewProgressChanged};
    // QML sees this list as a QQmlListProperty, which holds no copy of the entities but only the
    // means to reach them through their owner. It is therefore of no use once the ApplicationState
    // is gone, and a listener reads the list again after amplifierTypesChanged. The rack slots
    // work in the same way.
    EntityList<Self, AmplifierType> m_amplifierTypes{this, &Self::amplifierTypesChanged};
    EntityList<Self, AmplifierRackSlot> m_amplifierRackSlots{this, &Self::amplifierRackSlotsChanged};
};

// Being a plain class and not a template, it can have the Q_OBJECT that its base cannot, and it is
// built with the same arguments as that base.
class PELKO_CLIENT_EXPORT ApplicationStateProxyListModel : public ProxyListModelOf<ApplicationState> {
    Q_OBJECT
public:
    using ProxyListModelOf::ProxyListModelOf;
};

} // namespace pelko::client
