/*
 * Builds and fills client entities for QML tests, which reach it as the context property
 * "entities" and refer to classes and members by name and to entities by id string. A creating
 * call attaches the new entity to the entity context, then passes each given member to set(),
 * which finds a typed setter in a static table keyed "Class.member" and runs it. The list builders
 * also hand the new id to the state that holds the list, so that state must be attached
 * beforehand. Ids and aliases are remembered so that removeAll() can detach them. Unknown class
 * and member names print a warning instead of raising an error.
 */
#include "EntityFixture.h"

#include <pelko-client/entity/AmplifierScreenState.h>
#include <pelko-client/entity/ApplicationState.h>
#include <pelko-client/entity/ConfigGroupPeqScreenState.h>
#include <pelko-client/entity/ConfigGroupScreenState.h>
#include <pelko-client/entity/ControlGroupScreenState.h>
#include <pelko-client/entity/Delay.h>
#include <pelko-client/entity/Equalizer.h>
#include <pelko-client/entity/EqualizerFilter.h>
#include <pelko-client/entity/OperatePeqScreenState.h>
#include <pelko-client/entity/OperateScreenState.h>
#include <pelko-client/entity/PeakLimiter.h>
#include <pelko-client/entity/RackScreenState.h>
#include <pelko-client/entity/RelativeFader.h>
#include <pelko-client/entity/SupervisionAmplifierChannelDetail.h>
#include <pelko-client/entity/SupervisionAmplifierDetail.h>
#include <pelko-client/entity/VU.h>
#include <pelko-client/entity/XOverFilter.h>

#include <QQmlContext>

#include <functional>
#include <map>
#include <type_traits>

namespace pelko::client::testing {

namespace {

using quibel::client::Entity;
using Setter = std::function<bool(Entity&, const QVariant&)>;

// Turns a QML value into the exact argument type of a setter. The branches before the last cover
// types that need a conversion of their own; the last one leaves it to QVariant, which gives a
// default-constructed V when it can't convert. if constexpr drops the branches that don't fit V,
// so the enum cast isn't compiled for a string, for example.
template <typename V>
V valueOf(const QVariant& v)
{
    // An enum arrives from QML as a number: 2 becomes the enumerator with value 2. The cast
    // doesn't check that such an enumerator exists, and text that isn't a number becomes 0.
    if constexpr (std::is_enum_v<V>)
        return static_cast<V>(v.toInt());
    else if constexpr (std::is_same_v<V, QUuid>)
        return QUuid(v.toString());
    else if constexpr (std::is_same_v<V, QStringList>)
        return v.toStringList();
    else if constexpr (std::is_same_v<V, QList<double>>) {
        // A JavaScript array comes as a list of variants, so each element is converted on its own.
        // An element that isn't a number becomes 0.0 and keeps its place, so the length stays that
        // of the input.
        QList<double> numbers;
        for (const QVariant& n : v.toList())
            numbers.append(n.toDouble());
        return numbers;
    }
    else
        return v.value<V>();
}

// Gives null when the entity isn't a T. The setters below pass that on as false, which set()
// reports as a missing member.
template <typename T>
T* as(Entity& e)
{
    return qobject_cast<T*>(&e);
}

// Makes a table entry from a member function pointer. T and V are deduced from the pointer, so the
// setter has to return void and take exactly one argument; one with another shape doesn't compile
// here.
template <typename T, typename V>
Setter plain(void (T::*set)(V))
{
    return [set](Entity& e, const QVariant& v) {
        T* t = as<T>(e);
        // The decay strips const and reference from the parameter type, so a setter taking const
        // QString& asks valueOf for a plain QString, and a const QUuid& matches the QUuid branch.
        if (t)
            (t->*set)(valueOf<std::decay_t<V>>(v));
        // True says that the entity had the right class, not that the setter accepted or changed
        // the value.
        return t != nullptr;
    };
}

// A value the user can change, as the server reports it: shown at once, no hold-back.
template <typename T, typename V>
Setter reported(void (T::*set)(V, bool))
{
    return [set](Entity& e, const QVariant& v) {
        T* t = as<T>(e);
        // The fixed true is the second argument of the FromServer setter. A test can't pass
        // another value through set(), which carries only the one value.
        if (t)
            (t->*set)(valueOf<std::decay_t<V>>(v), true);
        return t != nullptr;
    };
}

// A server id, requested and confirmed as a switch to that object does.
template <typename T>
Setter confirmed(bool (T::*request)(const QUuid&), bool (T::*confirm)(const QUuid&))
{
    return [request, confirm](Entity& e, const QVariant& v) {
        T* t = as<T>(e);
        // The request has to come before the confirmation, and both get the same id. Their bool
        // results are dropped, so set() reports true whatever they answer.
        if (t) {
            (t->*request)(QUuid(v.toString()));
            (t->*confirm)(QUuid(v.toString()));
        }
        return t != nullptr;
    };
}

// Members a test writes, by class and QML name: P plain, D reported by the server, S a
// server id.
#define PELKO_ENTITY_FIXTURE_MEMBERS(P, D, S)                                                  \
    S(Equalizer, eqBank, EqBank) D(Equalizer, bypass, Bypass) P(Equalizer, show, Show)         \
    P(Equalizer, selectedEqualizerFilterId, SelectedEqualizerFilterId)                         \
    P(EqualizerFilter, eqFilterServerId, EqFilterServerId) P(EqualizerFilter, loaded, Loaded)  \
    P(EqualizerFilter, index, Index) D(EqualizerFilter, gain, Gain)                            \
    D(EqualizerFilter, freq, Freq) D(EqualizerFilter, bypassFilter, BypassFilter)              \
    P(EqualizerFilter, bypass, Bypass) D(EqualizerFilter, quality, Quality)                    \
    D(EqualizerFilter, type, Type) D(EqualizerFilter, slope, Slope)                            \
    P(EqualizerFilter, typeKey, TypeKey) P(EqualizerFilter, slopeKey, SlopeKey)                \
    P(EqualizerFilter, visible, Visible) P(EqualizerFilter, label, Label)                      \
    P(EqualizerFilter, errorFlag, ErrorFlag)                                                   \
    S(PeakLimiter, peakLimiter, PeakLimiter)                                                   \
    D(PeakLimiter, threshold, Threshold) D(PeakLimiter, attack, Attack)                        \
    D(PeakLimiter, release, Release) D(PeakLimiter, bypass, Bypass)                            \
    P(PeakLimiter, errorFlag, ErrorFlag)                                                       \
    S(XOverFilter, xOverFilter, XOverFilter)                                                   \
    D(XOverFilter, hpFrequency, HpFrequency) D(XOverFilter, hpType, HpType)                    \
    P(XOverFilter, hpTypeText, HpTypeText) D(XOverFilter, lpFrequency, LpFrequency)            \
    D(XOverFilter, lpType, LpType) P(XOverFilter, lpTypeText, LpTypeText)                      \
    D(XOverFilter, bypass, Bypass) D(XOverFilter, trim, Trim)                                  \
    D(XOverFilter, polarityInverted, PolarityInverted)                                         \
    S(Delay, delay, Delay) D(Delay, delay, Delay) P(Delay, delayUnit, DelayUnit)               \
    P(Delay, delayMaxValue, DelayMaxValue) D(Delay, delayBypass, DelayBypass)                  \
    P(Delay, delayUnits, DelayUnits)                                                           \
    S(ConfigGroupPeqScreenState, configGroup, ConfigGroup)                                     \
    P(ConfigGroupPeqScreenState, label, Label) P(ConfigGroupPeqScreenState, modeHint, ModeHint) \
    P(ConfigGroupPeqScreenState, xOverFilterTypes, XOverFilterTypes)                           \
    P(ConfigGroupPeqScreenState, isSpeakerSettingEditable, IsSpeakerSettingEditable)           \
    S(ConfigGroupScreenState, configGroup, ConfigGroup)                                        \
    P(ConfigGroupScreenState, showContent, ShowContent) D(ConfigGroupScreenState, label, Label) \
    D(ConfigGroupScreenState, inputRouting, InputRouting)                                      \
    P(ConfigGroupScreenState, speakerSetting, SpeakerSetting)                                  \
    P(ConfigGroupScreenState, speakerSettingDirectory, SpeakerSettingDirectory)                \
    P(ConfigGroupScreenState, isSpeakerSettingEditable, IsSpeakerSettingEditable)              \
    P(ConfigGroupScreenState, isConfigGroupUsed, IsConfigGroupUsed)                            \
    D(ConfigGroupScreenState, loadLimitLow, LoadLimitLow)                                      \
    D(ConfigGroupScreenState, loadLimitHigh, LoadLimitHigh)                                    \
    P(ConfigGroupTab, tabId, TabId) P(ConfigGroupTab, index, Index) P(ConfigGroupTab, label, Label) \
    P(AmplifierRackSlot, index, Index) P(AmplifierRackSlot, state, State)                      \
    P(AmplifierRackSlot, typeId, TypeId) P(AmplifierRackSlot, deviceName, DeviceName)          \
    P(AmplifierRackSlot, discovered, Discovered) P(AmplifierRackSlot, bridged, Bridged)        \
    P(AmplifierRackSlot, online, Online)                                                       \
    P(AmplifierRackSlot, channelAId, ChannelAId) P(AmplifierRackSlot, channelBId, ChannelBId)  \
    P(AmplifierRackSlot, channelAAcronym, ChannelAAcronym)                                     \
    P(AmplifierRackSlot, channelBAcronym, ChannelBAcronym)                                     \
    P(AmplifierRackSlot, channelAGroupState, ChannelAGroupState)                               \
    P(AmplifierRackSlot, channelBGroupState, ChannelBGroupState)                               \
    P(AmplifierRackSlot, amplifierId, AmplifierId) P(AmplifierRackSlot, standby, Standby)      \
    P(AmplifierRackSlot, identificationActive, IdentificationActive)                           \
    P(AmplifierRackSlot, channelAErrorFlag, ChannelAErrorFlag)                                 \
    P(AmplifierRackSlot, channelBErrorFlag, ChannelBErrorFlag)                                 \
    P(AmplifierRackSlot, supervisionDetailsId, SupervisionDetailsId)                           \
    P(AmplifierRackSlot, supervisionChannelADetailsId, SupervisionChannelADetailsId)           \
    P(AmplifierRackSlot, supervisionChannelBDetailsId, SupervisionChannelBDetailsId)           \
    P(AmplifierType, model, Model)                                                             \
    P(RackScreenDeviceDiscoveryEntry, deviceName, DeviceName)                                  \
    P(RackScreenDeviceDiscoveryEntry, typeId, TypeId)                                          \
    P(RackScreenDeviceDiscoveryEntry, serialNumber, SerialNumber)                              \
    P(RackScreenDeviceDiscoveryEntry, visible, Visible)                                        \
    P(RackScreenDeviceDiscoveryEntry, identificationActive, IdentificationActive)              \
    S(AmplifierScreenState, amplifier, Amplifier) D(AmplifierScreenState, deviceName, DeviceName) \
    P(AmplifierScreenState, showContent, ShowContent) P(AmplifierScreenState, bridged, Bridged) \
    P(AmplifierScreenState, typeId, TypeId) P(AmplifierScreenState, serialNumber, SerialNumber) \
    P(AmplifierScreenState, firmware, Firmware)                                                \
    P(AmplifierScreenState, presetTitle, PresetTitle) P(AmplifierScreenState, presetSlot, PresetSlot) \
    P(AmplifierScreenState, firmwareUpdatePossible, FirmwareUpdatePossible)                    \
    P(AmplifierScreenState, firmwareUpdateActive, FirmwareUpdateActive)                        \
    P(AmplifierScreenState, firmwareUpdateMessageLog, FirmwareUpdateMessageLog)                \
    P(AmplifierScreenState, firmwareDirectory, FirmwareDirectory)                              \
    P(SupervisionAmplifierDetail, protectFlag, ProtectFlag)                                    \
    P(SupervisionAmplifierDetail, preset, Preset)                                              \
    P(SupervisionAmplifierChannelDetail, inputVU, InputVU)                                     \
    P(SupervisionAmplifierChannelDetail, outputVU, OutputVU)                                   \
    P(SupervisionAmplifierChannelDetail, impedance, Impedance)                                 \
    P(SupervisionAmplifierChannelDetail, impedanceValid, ImpedanceValid)                       \
    P(SupervisionAmplifierChannelDetail, inputRouting, InputRouting)                           \
    P(SupervisionAmplifierChannelDetail, speakerSettingName, SpeakerSettingName)               \
    P(SupervisionAmplifierChannelDetail, peqActive, PeqActive)                                 \
    P(SupervisionAmplifierChannelDetail, geqActive, GeqActive)                                 \
    P(SupervisionAmplifierChannelDetail, delayActive, DelayActive)                             \
    P(SupervisionAmplifierChannelDetail, gain, Gain) P(SupervisionAmplifierChannelDetail, mute, Mute) \
    P(SupervisionAmplifierChannelDetail, clipFlag, ClipFlag)                                   \
    P(SupervisionAmplifierChannelDetail, openFlag, OpenFlag)                                   \
    P(SupervisionAmplifierChannelDetail, shortFlag, ShortFlag)                                 \
    P(SupervisionAmplifierChannelDetail, limitSummaryFlag, LimitSummaryFlag)                   \
    P(VU, input, Input) P(VU, inputClip, InputClip) P(VU, output, Output)                      \
    P(VU, outputClip, OutputClip)                                                              \
    S(RelativeFader, relativeFader, RelativeFader) D(RelativeFader, gain, Gain)                \
    D(RelativeFader, mute, Mute) P(RelativeFader, gainConsistent, GainConsistent)              \
    P(RelativeFader, muteConsistent, MuteConsistent) P(RelativeFader, gainTicks, GainTicks)    \
    S(ControlGroupScreenState, controlGroup, ControlGroup)                                     \
    P(ControlGroupScreenState, showContent, ShowContent)                                       \
    P(ControlGroupScreenState, isControlGroupUsed, IsControlGroupUsed)                         \
    D(ControlGroupScreenState, label, Label) P(ControlGroupScreenState, index, Index)          \
    P(ControlGroupScreenState, geqSelectable, GeqSelectable)                                   \
    P(ControlGroupScreenState, geqSelected, GeqSelected)                                       \
    P(ControlGroupScreenState, peqSelectable, PeqSelectable)                                   \
    P(ControlGroupScreenState, peqSelected, PeqSelected)                                       \
    P(ControlGroupScreenState, delaySelectable, DelaySelectable)                               \
    P(ControlGroupScreenState, delaySelected, DelaySelected)                                   \
    P(ControlGroupScreenState, colorKey, ColorKey)                                             \
    P(ControlGroupScreenState, minTabIndex, MinTabIndex)                                       \
    P(ControlGroupScreenState, maxTabIndex, MaxTabIndex)                                       \
    P(ControlGroupTab, tabId, TabId) P(ControlGroupTab, index, Index) P(ControlGroupTab, label, Label) \
    P(OperateScreenState, showContent, ShowContent)                                            \
    P(OperateScreenState, gpi1PresetServerId, Gpi1PresetServerId)                             \
    P(OperateScreenState, gpi2PresetServerId, Gpi2PresetServerId)                             \
    S(OperateScreenGroup, controlGroup, ControlGroup) P(OperateScreenGroup, show, Show)        \
    P(OperateScreenGroup, index, Index) P(OperateScreenGroup, label, Label)                    \
    P(OperateScreenGroup, colorKey, ColorKey) P(OperateScreenGroup, peqActive, PeqActive)      \
    P(OperateScreenGroup, geqActive, GeqActive) P(OperateScreenGroup, delayActive, DelayActive) \
    P(OperateScreenSystemPreset, systemPresetServerId, SystemPresetServerId)                   \
    P(OperateScreenSystemPreset, index, Index) P(OperateScreenSystemPreset, label, Label)      \
    P(OperateScreenSystemPreset, description, Description)                                     \
    P(OperateScreenSystemPreset, canRecall, CanRecall)                                         \
    S(OperatePeqScreenState, controlGroup, ControlGroup)                                       \
    P(OperatePeqScreenState, showContent, ShowContent) P(OperatePeqScreenState, label, Label)  \
    P(OperatePeqScreenState, colorKey, ColorKey)                                               \
    P(OperatePeqScreenState, peqActive, PeqActive) P(OperatePeqScreenState, geqActive, GeqActive) \
    P(OperatePeqScreenState, delayActive, DelayActive)                                         \
    P(OperatePeqScreenState, peqSelected, PeqSelected)                                         \
    P(OperatePeqScreenState, geqSelected, GeqSelected)                                         \
    P(OperatePeqScreenState, delaySelected, DelaySelected)

// The three macros below each turn one row of the member list into one map entry. P(VU, input,
// Input) becomes the key "VU.input" with plain(&VU::setInput), so the second argument is what
// tests write and the third must match the C++ method name.
#define PELKO_ENTITY_FIXTURE_PLAIN(Class, name, Name)                                          \
    {QStringLiteral(#Class "." #name), plain(&Class::set##Name)},
// D(EqualizerFilter, gain, Gain) becomes the key "EqualizerFilter.gain", which calls
// setGainFromServer. The key doesn't show that the value goes in by the server path.
#define PELKO_ENTITY_FIXTURE_REPORTED(Class, name, Name)                                       \
    {QStringLiteral(#Class "." #name), reported(&Class::set##Name##FromServer)},
// The key gets the suffix "ServerId": S(Equalizer, eqBank, EqBank) is written by tests as
// "eqBankServerId" and calls requestEqBankServerId, then confirmEqBankServerId. The suffix also
// keeps S(Delay, delay, Delay) and D(Delay, delay, Delay) apart, as "Delay.delayServerId" and
// "Delay.delay".
#define PELKO_ENTITY_FIXTURE_SERVERID(Class, name, Name)                                       \
    {QStringLiteral(#Class "." #name "ServerId"),                                              \
     confirmed(&Class::request##Name##ServerId, &Class::confirm##Name##ServerId)},

// The lookup table behind set(). A member becomes writable from tests by a row in the member list
// above; nothing is looked up through Qt properties here.
const std::map<QString, Setter>& setters()
{
    // Built on the first call and shared by every fixture in the process. The setters hold only
    // member function pointers, no entity, so they stay valid when entities come and go. If a key
    // were listed twice, the map would keep the first entry without a message.
    static const std::map<QString, Setter> table{PELKO_ENTITY_FIXTURE_MEMBERS(
        PELKO_ENTITY_FIXTURE_PLAIN, PELKO_ENTITY_FIXTURE_REPORTED, PELKO_ENTITY_FIXTURE_SERVERID)};
    return table;
}

// The classes create() can make by name. The other classes in the member list are made by
// screenState(), tabs(), rackSlots(), operateRows(), amplifierType() or foundDevice(), since each
// of them needs an alias or a place in a list.
#define PELKO_ENTITY_FIXTURE_CLASSES(X)                                                        \
    X(Equalizer) X(EqualizerFilter) X(PeakLimiter) X(XOverFilter) X(Delay)                     \
    X(SupervisionAmplifierDetail) X(SupervisionAmplifierChannelDetail) X(VU) X(RelativeFader)

// Compares the name with each class in turn, by exact case, and gives a null pointer when none
// matches. The entity isn't attached yet; that is left to the caller.
QSharedPointer<Entity> make(const QString& className)
{
#define PELKO_ENTITY_FIXTURE_MAKE(Class)                                                       \
    if (className == QLatin1String(#Class))                                                    \
        return Class::create();
    // Expands to one if statement per class, each returning on a match, so reaching the line after
    // it means the name is unknown.
    PELKO_ENTITY_FIXTURE_CLASSES(PELKO_ENTITY_FIXTURE_MAKE)
#undef PELKO_ENTITY_FIXTURE_MAKE
    return {};
}

// Rows without an "index" get their position, counted from 1.
QVariantMap withIndex(const QVariant& row, int position)
{
    // A row that isn't a map yields an empty one and so ends up with just an index. The row itself
    // isn't changed, because the map is a copy.
    QVariantMap values = row.toMap();
    // Only the presence of the key counts, so an index given by the test is kept even if it is 0
    // or repeats another. Otherwise position 0 becomes index 1, position 1 becomes index 2.
    if (!values.contains(QStringLiteral("index")))
        values.insert(QStringLiteral("index"), position + 1);
    return values;
}

} // namespace

// Makes one T per row, fills it and passes its id to the given function, which puts it in the
// right list. T has to be named by the caller and needs an "index" row in the member list, because
// withIndex() adds that key and set() warns about a member it can't find. The body sits in this
// source file, so only code in here can instantiate it.
template <typename T, typename List>
QStringList EntityFixture::listNew(const QVariantList& members, List list)
{
    QStringList ids;
    for (int i = 0; i < members.size(); ++i) {
        // Positions start again with each call: two calls with two rows each give indexes 1, 2, 1,
        // 2 unless the rows bring their own. addFilters() differs, as it counts on from the
        // filters already there.
        const QString id = attachNew(T::create(), withIndex(members.at(i), i));
        // The entity is attached and filled by now. The list gets only the id and the context, so
        // the entity must be in the context before this call.
        list(QUuid(id));
        ids.append(id);
    }
    return ids;
}

// The engine is the QObject parent and deletes the fixture with itself. The context is held by
// reference and has to outlive every call made on the fixture.
EntityFixture::EntityFixture(QQmlEngine& engine, quibel::client::EntityContext& context)
    : QObject(&engine)
    , m_context(context)
{
    // The entity types QML reads through lists and child properties, as the application
    // registers them.
    static const bool registered = [] {
        // An anonymous registration lets QML read objects of the type but not create them by name.
        // A new entity type that QML reaches through a list or child property needs a line here
        // too.
        qmlRegisterAnonymousType<Equalizer>("Pelko.Test", 1);
        qmlRegisterAnonymousType<EqualizerFilter>("Pelko.Test", 1);
        qmlRegisterAnonymousType<PeakLimiter>("Pelko.Test", 1);
        qmlRegisterAnonymousType<XOverFilter>("Pelko.Test", 1);
        qmlRegisterAnonymousType<Delay>("Pelko.Test", 1);
        qmlRegisterAnonymousType<ConfigGroupTab>("Pelko.Test", 1);
        qmlRegisterAnonymousType<ConfigGroupTabProxyListModel>("Pelko.Test", 1);
        qmlRegisterAnonymousType<ControlGroupTab>("Pelko.Test", 1);
        qmlRegisterAnonymousType<ControlGroupTabProxyListModel>("Pelko.Test", 1);
        qmlRegisterAnonymousType<OperateScreenGroup>("Pelko.Test", 1);
        qmlRegisterAnonymousType<OperateScreenGroupProxyListModel>("Pelko.Test", 1);
        qmlRegisterAnonymousType<OperateScreenSystemPreset>("Pelko.Test", 1);
        qmlRegisterAnonymousType<OperateScreenSystemPresetProxyListModel>("Pelko.Test", 1);
        qmlRegisterAnonymousType<VU>("Pelko.Test", 1);
        qmlRegisterAnonymousType<RelativeFader>("Pelko.Test", 1);
        qmlRegisterAnonymousType<AmplifierRackSlot>("Pelko.Test", 1);
        qmlRegisterAnonymousType<ConfigGroupScreenState>("Pelko.Test", 1);
        qmlRegisterAnonymousType<ConfigGroupPeqScreenState>("Pelko.Test", 1);
        qmlRegisterAnonymousType<AmplifierType>("Pelko.Test", 1);
        qmlRegisterAnonymousType<RackScreenDeviceDiscoveryEntry>("Pelko.Test", 1);
        qmlRegisterAnonymousType<SupervisionAmplifierChannelDetail>("Pelko.Test", 1);
        // The value exists only to initialise the static. It makes the registrations run once per
        // process, though a test run may build a fixture for each engine.
        return true;
    }();
    Q_UNUSED(registered);
    // Sets the name under which tests call the fixture, as in entities.create(...). The root
    // context doesn't take ownership of it; the parent link above settles the lifetime.
    engine.rootContext()->setContextProperty(QStringLiteral("entities"), this);
}

// The screen fixture detaches every entity when its context goes.
EntityFixture::~EntityFixture() = default;

// The common path for new entities other than screen states, which screenState() attaches itself
// because they need an alias.
QString EntityFixture::attachNew(const QSharedPointer<Entity>& entity, const QVariantMap& members)
{
    // Attaching comes first because set() looks the entity up in the context by its id. Setting
    // members before that would find nothing and warn for each one.
    m_context.attach(entity);
    m_made.append(entity->getId());
    const QString id = entity->getId().toString();
    // A QVariantMap is sorted by key, so members are set in alphabetical order, not in the order
    // the test wrote them: {gain, bypass} sets bypass first. The result of set() is ignored, so an
    // unknown member prints a warning and the remaining ones are still applied.
    for (auto it = members.begin(); it != members.end(); ++it)
        set(id, it.key(), it.value());
    return id;
}

QString EntityFixture::create(const QString& className, const QVariantMap& members)
{
    QSharedPointer<Entity> entity = make(className);
    // Returning here keeps a null entity away from attachNew(), which reads its id. The test gets
    // an empty string in place of an id.
    if (!entity) {
        qWarning("entities.create: no entity class %s", qPrintable(className));
        return {};
    }
    return attachNew(entity, members);
}

QString EntityFixture::equalizer(const QVariantList& filters, const QVariantMap& members)
{
    // The equalizer's own members are set before any filter is added, so setters that run here see
    // it without the filters of this call.
    const QString id = create(QStringLiteral("Equalizer"), members);
    addFilters(id, filters);
    return id;
}

// Adds filters behind those the equalizer has and returns the ids of the new ones only;
// filterIds() gives the full list.
QStringList EntityFixture::addFilters(const QString& equalizerId, const QVariantList& filters)
{
    QStringList ids;
    // dynamicCast gives null both for an id that isn't in the context and for an entity of another
    // class, so one check covers the two cases.
    auto eq = m_context.getById(QUuid(equalizerId)).dynamicCast<Equalizer>();
    if (!eq) {
        qWarning("entities.addFilters: no equaliser %s", qPrintable(equalizerId));
        return ids;
    }
    // Read once before the loop, because the loop itself makes the list longer. With 3 filters
    // present, two new rows get the indexes 4 and 5; reading the size on each pass would give 4
    // and 6.
    const int first = eq->getEqualizerFilters().size();
    for (int i = 0; i < filters.size(); ++i) {
        QVariantMap values = withIndex(filters.at(i), first + i);
        // A random id gives each filter a server id of its own when the test doesn't care which. A
        // test that has to match a known server object passes the value itself.
        if (!values.contains(QStringLiteral("eqFilterServerId")))
            values.insert(QStringLiteral("eqFilterServerId"), QUuid::createUuid().toString());
        const QString id = create(QStringLiteral("EqualizerFilter"), values);
        // The filter is complete before the equalizer hears of it, so whatever reacts to the new
        // row finds its index and server id set.
        eq->addEqualizerFilter(&m_context, QUuid(id));
        ids.append(id);
    }
    return ids;
}

// Gives the ids in the equalizer's own order. An unknown id, or one of another class, gives an
// empty list without a warning, so it looks the same as an equalizer with no filters.
QStringList EntityFixture::filterIds(const QString& equalizerId) const
{
    QStringList ids;
    if (auto eq = m_context.getById(QUuid(equalizerId)).dynamicCast<Equalizer>()) {
        for (const auto& row : eq->getEqualizerFilters())
            ids.append(row.id().toString());
    }
    return ids;
}

// Makes a screen state and attaches it under its class's alias, by which it can be looked up
// without an id. A further call for the same class replaces the earlier state, whose id then no
// longer serves. RackScreenState has no rows in the member list, so it can be made here but any
// member passed for it only draws a warning.
QString EntityFixture::screenState(const QString& className, const QVariantMap& members)
{
    QSharedPointer<Entity> state;
    QString alias;
    if (className == QLatin1String("ConfigGroupScreenState")) {
        state = ConfigGroupScreenState::create();
        alias = ConfigGroupScreenState::ALIAS;
    } else if (className == QLatin1String("ConfigGroupPeqScreenState")) {
        state = ConfigGroupPeqScreenState::create();
        alias = ConfigGroupPeqScreenState::ALIAS;
    } else if (className == QLatin1String("ControlGroupScreenState")) {
        state = ControlGroupScreenState::create();
        alias = ControlGroupScreenState::ALIAS;
    } else if (className == QLatin1String("OperateScreenState")) {
        state = OperateScreenState::create();
        alias = OperateScreenState::ALIAS;
    } else if (className == QLatin1String("OperatePeqScreenState")) {
        state = OperatePeqScreenState::create();
        alias = OperatePeqScreenState::ALIAS;
    } else if (className == QLatin1String("AmplifierScreenState")) {
        state = AmplifierScreenState::create();
        alias = AmplifierScreenState::ALIAS;
    } else if (className == QLatin1String("RackScreenState")) {
        state = RackScreenState::create();
        alias = RackScreenState::ALIAS;
    } else {
        qWarning("entities.screenState: no screen state %s", qPrintable(className));
        return {};
    }
    // The alias has to be free before the new state takes it. The older id leaves m_made as well,
    // so removeAll() doesn't detach it a second time. This also applies to a state that something
    // other than this fixture attached under the alias.
    if (QSharedPointer<Entity> older = m_context.getByAlias(alias)) {
        m_made.removeAll(older->getId());
        m_context.detach(older->getId());
    }
    m_context.attach(state, alias);
    m_made.append(state->getId());
    // The alias is kept once however often the state is replaced, since it stands for whichever
    // state holds it when removeAll() runs.
    if (!m_aliases.contains(alias))
        m_aliases.append(alias);
    const QString id = state->getId().toString();
    for (auto it = members.begin(); it != members.end(); ++it)
        set(id, it.key(), it.value());
    return id;
}

// Gives the id of an entity that another entity holds as a property, so that tests can pass it to
// set() or refresh(). The child isn't added to m_made, because this call makes nothing.
QString EntityFixture::child(const QString& id, const QString& name) const
{
    QSharedPointer<Entity> entity = m_context.getById(QUuid(id));
    // Every failure ends in a null pointer: no such entity, no such property, a property that
    // holds no object, or an object that isn't an Entity. One warning serves for all four.
    auto* owned = entity ? qobject_cast<Entity*>(entity->property(qPrintable(name)).value<QObject*>()) : nullptr;
    if (!owned) {
        qWarning("entities.child: no child %s of %s", qPrintable(name), qPrintable(id));
        return {};
    }
    return owned->getId().toString();
}

// Accepts either kind of group screen state and picks the matching tab class from the type of the
// owner, so a test uses the same call for both.
QStringList EntityFixture::tabs(const QString& screenStateId, const QVariantList& members)
{
    QSharedPointer<Entity> owner = m_context.getById(QUuid(screenStateId));
    auto configGroup = owner.dynamicCast<ConfigGroupScreenState>();
    auto controlGroup = owner.dynamicCast<ControlGroupScreenState>();
    if (!configGroup && !controlGroup) {
        qWarning("entities.tabs: no group screen state %s", qPrintable(screenStateId));
        return {};
    }
    // The lambdas capture by reference, which holds because listNew() runs them before it returns
    // and doesn't keep them.
    if (configGroup)
        return listNew<ConfigGroupTab>(members,
                                       [&](const QUuid& id) { configGroup->configGroupTabs()->add(&m_context, id); });
    return listNew<ControlGroupTab>(members,
                                    [&](const QUuid& id) { controlGroup->controlGroupTabs()->add(&m_context, id); });
}

QStringList EntityFixture::rackSlots(const QVariantList& members)
{
    // screenState() doesn't make an ApplicationState, so the test setup has to have attached one
    // under its alias. amplifierType() depends on it in the same way.
    auto state = m_context.getByAlias(ApplicationState::ALIAS).dynamicCast<ApplicationState>();
    if (!state) {
        qWarning("entities.rackSlots: no ApplicationState");
        return {};
    }
    return listNew<AmplifierRackSlot>(members, [&](const QUuid& id) { state->addAmplifierRackSlot(&m_context, id); });
}

QStringList EntityFixture::operateRows(const QString& screenStateId, const QString& list,
                                       const QVariantList& members)
{
    auto state = m_context.getById(QUuid(screenStateId)).dynamicCast<OperateScreenState>();
    // The flag picks between the two accepted list names. Any other name makes it false and also
    // fails the second comparison, so a misspelt name ends in the warning instead of being taken
    // for presets.
    const bool groups = list == QLatin1String("operateScreenGroups");
    if (!state || (!groups && list != QLatin1String("operateScreenSystemPresets"))) {
        qWarning("entities.operateRows: no list %s of %s", qPrintable(list), qPrintable(screenStateId));
        return {};
    }
    if (groups)
        return listNew<OperateScreenGroup>(members,
                                           [&](const QUuid& id) { state->operateScreenGroups()->add(&m_context, id); });
    return listNew<OperateScreenSystemPreset>(
        members, [&](const QUuid& id) { state->operateScreenSystemPresets()->add(&m_context, id); });
}

QString EntityFixture::amplifierType(const QString& model)
{
    auto state = m_context.getByAlias(ApplicationState::ALIAS).dynamicCast<ApplicationState>();
    if (!state) {
        qWarning("entities.amplifierType: no ApplicationState");
        return {};
    }
    // The model is set before the type is added to the application state, so readers of that list
    // don't meet an entry without its model.
    const QString id = attachNew(AmplifierType::create(), {{QStringLiteral("model"), model}});
    state->addAmplifierType(&m_context, QUuid(id));
    return id;
}

QString EntityFixture::foundDevice(const QVariantMap& members)
{
    // Needs an earlier screenState("RackScreenState"). Found by alias, the entry goes to the
    // current state even after a replacement.
    auto screen = m_context.getByAlias(RackScreenState::ALIAS).dynamicCast<RackScreenState>();
    if (!screen) {
        qWarning("entities.foundDevice: no RackScreenState");
        return {};
    }
    // Uses attachNew() directly, without withIndex(), as this class has no "index" in the member
    // list.
    const QString id = attachNew(RackScreenDeviceDiscoveryEntry::create(), members);
    screen->rackScreenDeviceDiscoveryEntrys()->add(&m_context, QUuid(id));
    return id;
}

// Writes one member by name. True means that the entity and the member were found; it says nothing
// about whether the value could be converted or was accepted.
bool EntityFixture::set(const QString& id, const QString& name, const QVariant& value)
{
    QSharedPointer<Entity> entity = m_context.getById(QUuid(id));
    if (!entity) {
        qWarning("entities.set: no entity %s", qPrintable(id));
        return false;
    }
    // The class name from the meta object carries its namespace, while the table keys don't.
    // "pelko::client::VU" with the member "input" is cut to the part after the last "::" and
    // looked up as "VU.input".
    const auto it = setters().find(QString::fromLatin1(entity->metaObject()->className()).section(QLatin1String("::"), -1)
                                   + QLatin1Char('.') + name);
    // The end check has to stand first, since the right side dereferences the iterator and also
    // performs the write.
    if (it == setters().end() || !it->second(*entity, value)) {
        qWarning("entities.set: no member %s of %s", qPrintable(name), entity->metaObject()->className());
        return false;
    }
    return true;
}

// Calls refreshNow() on the entity if it is one of the three classes listed below. Support for
// another class takes a further line in that list.
void EntityFixture::refresh(const QString& id)
{
    QSharedPointer<Entity> entity = m_context.getById(QUuid(id));
#define PELKO_ENTITY_FIXTURE_REFRESH(Class)                                                    \
    if (auto t = entity.dynamicCast<Class>())                                                  \
        return t->refreshNow();
    // Each line tests one class and leaves the function on a match. An unknown id gives a null
    // pointer, which fails all three tests and falls through to the warning.
    PELKO_ENTITY_FIXTURE_REFRESH(Equalizer)
    PELKO_ENTITY_FIXTURE_REFRESH(PeakLimiter)
    PELKO_ENTITY_FIXTURE_REFRESH(XOverFilter)
#undef PELKO_ENTITY_FIXTURE_REFRESH
    qWarning("entities.refresh: no refreshing entity %s", qPrintable(id));
}

// Takes one entity out of the context before the test ends. Its id leaves m_made too, so that
// removeAll() won't detach it again.
void EntityFixture::remove(const QString& id)
{
    m_made.removeAll(QUuid(id));
    m_context.detach(QUuid(id));
}

void EntityFixture::removeAll()
{
    // Screen states go first, by alias. Their ids are in m_made as well and come up again in the
    // loop below.
    for (const QString& alias : m_aliases)
        m_context.detach(alias);
    m_aliases.clear();
    // The ids are copied and the member cleared before the first detach. If a detach leads back
    // into this object and changes m_made, the running loop isn't disturbed, and the fixture is
    // ready for new entities afterwards.
    const QList<QUuid> all = m_made;
    m_made.clear();
    for (const QUuid& id : all)
        m_context.detach(id);
}

} // namespace pelko::client::testing
