/*
 * Turns the lists of names and payload classes below into declarations: one exported action class
 * per row, a shared message-action base per payload class, and a handler interface per action. The
 * order matters. The base instantiations are declared first, since deriving from a template
 * instantiates it; the action classes follow, and the handler interfaces that name them come last.
 * An arriving message is told apart by its action class alone, because several classes share one
 * payload. An action with a new payload class needs a row in its action list and another in the
 * payload list, and nothing here checks that the two agree.
 */
#pragma once
// The actions that carry what the server sends: an entity event or the answer to a request,
// with the payload decoded from it. Each class only names itself and accepts its handler; all
// message and payload handling is the framework's message action.

#include <pelko-client/pelko-client_export.h>

#include <pelko-client/app/Actions.h>
#include <pelko-client/payload/Beans.h>

#include <quibelclient-hux/HuxPayload.h>

// X(Name, PayloadClass): the class is Name##Action, its name "apiActions." #Name.
#define PELKO_API_ENTITY_ACTIONS(X)                                                            \
    X(ServerApplicationStateAddedOrChanged, quibel::server::fbs::ApplicationStateQBean)         \
    X(ServerApplicationStateRemoved, quibel::server::fbs::ApplicationStateQBean)                \
    X(DiscoveredDeviceAddedOrChanged, pelko::server::fbs::DiscoveredDeviceQBean)                \
    X(DiscoveredDeviceRemoved, pelko::server::fbs::DiscoveredDeviceQBean)                       \
    X(AmplifierTypeAddedOrChanged, pelko::server::fbs::AmplifierTypeQBean)                      \
    X(AmplifierTypeRemoved, pelko::server::fbs::AmplifierTypeQBean)                             \
    X(AmplifierRackAddedOrChanged, pelko::server::fbs::AmplifierRackQBean)                      \
    X(AmplifierRackRemoved, pelko::server::fbs::AmplifierRackQBean)                             \
    X(AmplifierAddedOrChanged, pelko::server::fbs::AmplifierQBean)                              \
    X(AmplifierRemoved, pelko::server::fbs::AmplifierQBean)                                     \
    X(AmplifierErrorFlagsAddedOrChanged, pelko::server::fbs::AmplifierErrorFlagsQBean)          \
    X(AmplifierErrorFlagsRemoved, pelko::server::fbs::AmplifierErrorFlagsQBean)                 \
    X(AmplifierChannelAddedOrChanged, pelko::server::fbs::AmplifierChannelQBean)                \
    X(AmplifierChannelRemoved, pelko::server::fbs::AmplifierChannelQBean)                       \
    X(AmplifierChannelErrorFlagsAddedOrChanged, pelko::server::fbs::AmplifierChannelErrorFlagsQBean) \
    X(AmplifierChannelErrorFlagsRemoved, pelko::server::fbs::AmplifierChannelErrorFlagsQBean)   \
    X(ConfigGroupAddedOrChanged, pelko::server::fbs::ConfigGroupQBean)                          \
    X(ConfigGroupRemoved, pelko::server::fbs::ConfigGroupQBean)                                 \
    X(ControlGroupAddedOrChanged, pelko::server::fbs::ControlGroupQBean)                        \
    X(ControlGroupRemoved, pelko::server::fbs::ControlGroupQBean)                               \
    X(RelativeFaderAddedOrChanged, pelko::server::fbs::RelativeFaderQBean)                      \
    X(RelativeFaderRemoved, pelko::server::fbs::RelativeFaderQBean)                             \
    X(PEQFilterBankAddedOrChanged, pelko::server::fbs::PEQFilterBankQBean)                      \
    X(PEQFilterBankRemoved, pelko::server::fbs::PEQFilterBankQBean)                             \
    X(PEQFilterPointAddedOrChanged, pelko::server::fbs::PEQFilterPointQBean)                    \
    X(PEQFilterPointRemoved, pelko::server::fbs::PEQFilterPointQBean)                           \
    X(GEQFilterBankAddedOrChanged, pelko::server::fbs::GEQFilterBankQBean)                      \
    X(GEQFilterBankRemoved, pelko::server::fbs::GEQFilterBankQBean)                             \
    X(GEQFilterPointAddedOrChanged, pelko::server::fbs::GEQFilterPointQBean)                    \
    X(GEQFilterPointRemoved, pelko::server::fbs::GEQFilterPointQBean)                           \
    X(FirmwareUpdateAddedOrChanged, pelko::server::fbs::FirmwareUpdateQBean)                    \
    X(FirmwareUpdateRemoved, pelko::server::fbs::FirmwareUpdateQBean)                           \
    X(DelayAddedOrChanged, pelko::server::fbs::DelayQBean)                                      \
    X(DelayRemoved, pelko::server::fbs::DelayQBean)                                             \
    X(XOverFilterAddedOrChanged, pelko::server::fbs::XOverFilterQBean)                          \
    X(XOverFilterRemoved, pelko::server::fbs::XOverFilterQBean)                                 \
    X(PeakLimiterAddedOrChanged, pelko::server::fbs::PeakLimiterQBean)                          \
    X(PeakLimiterRemoved, pelko::server::fbs::PeakLimiterQBean)                                 \
    X(SceneAddedOrChanged, pelko::server::fbs::SceneQBean)                                      \
    X(SceneRemoved, pelko::server::fbs::SceneQBean)                                             \
    X(SystemPresetAddedOrChanged, pelko::server::fbs::SystemPresetQBean)                        \
    X(SystemPresetRemoved, pelko::server::fbs::SystemPresetQBean)                               \
    X(SystemSettingAddedOrChanged, pelko::server::fbs::SystemSettingQBean)                      \
    X(SystemSettingRemoved, pelko::server::fbs::SystemSettingQBean)                             \
    X(FaultJournalEntryAddedOrChanged, pelko::server::fbs::FaultJournalEntryQBean)              \
    X(FaultJournalEntryRemoved, pelko::server::fbs::FaultJournalEntryQBean)                     \
    X(NotificationAddedOrChanged, pelko::server::fbs::NotificationQBean)                        \
    X(VuAddedOrChanged, pelko::server::fbs::VuQBean)                                            \
    X(VuRemoved, pelko::server::fbs::VuQBean)

// Answers to requests, kept apart from the entity events because their payload describes an
// outcome or a whole index: ConfigGroupIndexResult carries the plural ConfigGroupsQBean, where
// ConfigGroupAddedOrChanged carries a single ConfigGroupQBean. The three Recovery rows share
// RecoveryQBean, so a handler can tell an offer from an answer only by the action class. Where an
// Api method returns an id, as projectSave does, the caller matches it against the id in the
// response, since another command may be answered with the same class.
#define PELKO_API_RESULT_ACTIONS(X)                                                            \
    X(ProjectChanged, quibel::server::fbs::ProjectQBean)                                        \
    X(ServerApplicationStateIndexResult, quibel::server::fbs::ApplicationStatesQBean)           \
    X(ConfigGroupIndexResult, pelko::server::fbs::ConfigGroupsQBean)                            \
    X(ControlGroupIndexResult, pelko::server::fbs::ControlGroupsQBean)                          \
    X(RecoveryOffered, quibel::server::fbs::RecoveryQBean)                                      \
    X(RecoveryAnswered, quibel::server::fbs::RecoveryQBean)                                     \
    X(RecoveryGivenUp, quibel::server::fbs::RecoveryQBean)                                      \
    X(HistoryChanged, quibel::server::fbs::HistoryQBean)                                        \
    X(GoOnlinePreviewed, pelko::server::fbs::WorkflowGoOnlinePreviewQBean)                      \
    X(GoOnlineProgressed, pelko::server::fbs::WorkflowGoOnlineProgressQBean)

// Hands X to both lists, so a row added to either gets its class and its handler interface without
// another edit. X must take exactly a name and a payload and bring its own semicolon, as the rows
// have no separators between them. A name may stand only once across the two lists, because a
// repeated one would define the same class twice.
#define PELKO_API_ACTIONS(X) PELKO_API_ENTITY_ACTIONS(X) PELKO_API_RESULT_ACTIONS(X)

// One message-action instance per payload class; the actions of one class share it.
#define PELKO_API_PAYLOADS(X)                                                                  \
    X(quibel::server::fbs::ApplicationStateQBean)                                               \
    X(pelko::server::fbs::DiscoveredDeviceQBean)                                                \
    X(pelko::server::fbs::AmplifierTypeQBean)                                                   \
    X(pelko::server::fbs::AmplifierRackQBean)                                                   \
    X(pelko::server::fbs::AmplifierQBean)                                                       \
    X(pelko::server::fbs::AmplifierErrorFlagsQBean)                                             \
    X(pelko::server::fbs::AmplifierChannelQBean)                                                \
    X(pelko::server::fbs::AmplifierChannelErrorFlagsQBean)                                      \
    X(pelko::server::fbs::ConfigGroupQBean)                                                     \
    X(pelko::server::fbs::ControlGroupQBean)                                                    \
    X(pelko::server::fbs::RelativeFaderQBean)                                                   \
    X(pelko::server::fbs::PEQFilterBankQBean)                                                   \
    X(pelko::server::fbs::PEQFilterPointQBean)                                                  \
    X(pelko::server::fbs::GEQFilterBankQBean)                                                   \
    X(pelko::server::fbs::GEQFilterPointQBean)                                                  \
    X(pelko::server::fbs::FirmwareUpdateQBean)                                                  \
    X(pelko::server::fbs::DelayQBean)                                                           \
    X(pelko::server::fbs::XOverFilterQBean)                                                     \
    X(pelko::server::fbs::PeakLimiterQBean)                                                     \
    X(pelko::server::fbs::SceneQBean)                                                           \
    X(pelko::server::fbs::SystemPresetQBean)                                                    \
    X(pelko::server::fbs::SystemSettingQBean)                                                   \
    X(pelko::server::fbs::FaultJournalEntryQBean)                                               \
    X(pelko::server::fbs::NotificationQBean)                                                    \
    X(pelko::server::fbs::VuQBean)                                                              \
    X(pelko::server::fbs::ConfigGroupsQBean)                                                    \
    X(pelko::server::fbs::ControlGroupsQBean)                                                   \
    X(quibel::server::fbs::ApplicationStatesQBean)                                              \
    X(quibel::server::fbs::ProjectQBean)                                                        \
    X(quibel::server::fbs::RecoveryQBean)                                                       \
    X(quibel::server::fbs::HistoryQBean)                                                        \
    X(pelko::server::fbs::WorkflowGoOnlinePreviewQBean)                                         \
    X(pelko::server::fbs::WorkflowGoOnlineProgressQBean)

// The extern declaration keeps each including source from instantiating the base's non-inline
// members again; they come from the single instantiation this library has to define. It is
// expanded at global scope because an explicit instantiation must stand in a namespace that
// encloses the template, which pelko::client does not do for quibel::client. That is also why the
// rows spell their payload classes out in full.
#define PELKO_EXPORT_MESSAGE_ACTION(Payload)                                                   \
    extern template class PELKO_CLIENT_EXPORT quibel::client::HuxMessageAction<Payload>;
// Must come before the action classes: deriving from HuxMessageAction<Payload> instantiates it
// implicitly, and an export attribute that appears only after that may be ignored. RecoveryQBean
// is listed once although three actions use it. A payload left out here still compiles as a base
// wherever the template's definitions are visible, but then each library makes its own unexported
// copy.
PELKO_API_PAYLOADS(PELKO_EXPORT_MESSAGE_ACTION)
#undef PELKO_EXPORT_MESSAGE_ACTION

namespace pelko::client {

// No constructor is declared and the base's are not inherited, so a new instance starts from the
// base's default constructor. PayloadType lets generic code that knows only the action class reach
// the payload class. Both overrides are only declared, so each row also needs a definition of name
// and accept in the library, or linking fails. accept has to be overridden in every class: it is
// where the exact class is still known, and that class selects the ActionHandler to call.
#define PELKO_DECLARE_API_ACTION(Name, Payload)                                                \
    class PELKO_CLIENT_EXPORT Name##Action : public ::quibel::client::HuxMessageAction<Payload> { \
    public:                                                                                    \
        using PayloadType = Payload;                                                           \
        QString name() const override;                                                         \
        void accept(::quibel::client::ActionHandlerBase* handler) const override;             \
    };
// The row X(VuRemoved, pelko::server::fbs::VuQBean), for example, becomes class VuRemovedAction,
// derived from HuxMessageAction<pelko::server::fbs::VuQBean>. VuAddedOrChangedAction has the same
// base, yet the two are unrelated to each other, so a handler of one is not offered the other by
// way of inheritance.
PELKO_API_ACTIONS(PELKO_DECLARE_API_ACTION)
#undef PELKO_DECLARE_API_ACTION

} // namespace pelko::client

// Reuses the macro that Actions.h leaves defined for this purpose; undefining it there would break
// this line. It needs only the name, and the payload of each row falls into its variadic part. It
// stands after the namespace closes, as the instantiation must be at a scope enclosing
// quibel::client, and after the classes it names. VuRemoved gives the extern
// ActionHandler<pelko::client::VuRemovedAction>, the type the cast in acceptAction looks for.
PELKO_API_ACTIONS(PELKO_EXPORT_ACTION_HANDLER)
