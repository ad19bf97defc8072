/*
 * Declares five screen handlers, each tied to its own state type through ScreenBaseActionHandler
 * and each built from one action list. A list is expanded twice, first into the base classes and
 * then into the handle overloads, so what a class accepts and what it declares cannot drift apart.
 * Server events and edits arrive the same way, as an action passed to the matching overload, while
 * the do... overrides hook into the base's screen handling. One action may stand on several lists,
 * and each class then has its own override for it. Only the operate handler declares data members,
 * the lookup tables for its tiles.
 */
#pragma once
// The configuration-group, speaker-setting, control-group, operate and operate-equaliser
// screen handlers.

#include <pelko-client/app/HandlerFrame.h>

#include <pelko-client/entity/ConfigGroupPeqScreenState.h>
#include <pelko-client/entity/ConfigGroupScreenState.h>
#include <pelko-client/entity/ControlGroupScreenState.h>
#include <pelko-client/entity/OperatePeqScreenState.h>
#include <pelko-client/entity/OperateScreenState.h>

#include <QHash>

namespace pelko::client {

// The leading comma means a list can only follow a first base class. X(ResetEq) becomes ", public
// quibel::client::ActionHandler<ResetEqAction>".
#define PELKO_HANDLER_BASE(Name) , public quibel::client::ActionHandler<Name##Action>
// The override keyword makes the compiler reject a row whose action has no matching virtual handle
// in a base.
#define PELKO_HANDLER_HANDLE(Name) void handle(const Name##Action& action) override;

// The group's name as shown and sent: no outer white space, each inner run one blank.
PELKO_CLIENT_EXPORT QString groupName(const QString& typed);

// A new row also needs a definition of its handle overload, or the program does not link. A row
// entered twice does not compile, since a class cannot name the same direct base twice.
#define PELKO_CONFIGGROUP_HANDLER_ACTIONS(X)                                                   \
    X(ConfigGroupAddedOrChanged) X(ConfigGroupRemoved) X(SwitchToConfigGroupScreen) X(AddConfigGroup) \
    X(SelectConfigGroup) X(ChangeConfigGroupName) X(ChangeConfigGroupInputRouting)              \
    X(SetConfigGroupSpeakerSetting) X(ClearConfigGroupSpeakerSetting) X(SetConfigGroupChannel)  \
    X(DeleteConfigGroup) X(AddControlGroupFromConfigGroup) X(PEQFilterBankAddedOrChanged)       \
    X(PEQFilterPointAddedOrChanged) X(XOverFilterAddedOrChanged) X(PeakLimiterAddedOrChanged)   \
    X(SetConfigGroupLoadLimitLow) X(SetConfigGroupLoadLimitHigh)

class PELKO_CLIENT_EXPORT ConfigGroupScreenActionHandler : public ScreenBaseActionHandler<ConfigGroupScreenState>
    PELKO_CONFIGGROUP_HANDLER_ACTIONS(PELKO_HANDLER_BASE) {
public:
    explicit ConfigGroupScreenActionHandler(HandlerContext context);
    using ScreenBaseActionHandler::handle;
    // These overloads would hide the handle functions inherited from the screen base; the using
    // line above keeps those visible beside them.
    PELKO_CONFIGGROUP_HANDLER_ACTIONS(PELKO_HANDLER_HANDLE)

    // The folder the file dialog offers: "speakersettings" beside the application's folder.
    static QString speakerSettingDirectory();

protected:
    void doEnterScreen() override;
    void doLeaveScreen() override;
    // Only this handler and the control group handler override this hook; the other three keep the
    // inherited behaviour.
    void doResetProjectSpace() override;

private:
    bool hasConfirmedConfigGroup() const;
    void switchHere();
};

// The point edits, from SetEqFilterFrequency to SetEqFilter, are also on the operate equaliser's
// list, so a change to one of those actions affects both handlers. Crossover and limiter edits are
// on this list alone.
#define PELKO_CONFIGGROUPPEQ_HANDLER_ACTIONS(X)                                                \
    X(SwitchToConfigGroupPeqScreen) X(ConfigGroupAddedOrChanged) X(PEQFilterBankAddedOrChanged) \
    X(PEQFilterPointAddedOrChanged) X(SelectEqFilterPoint) X(SetEqFilterFrequency) X(SetEqFilterGain) \
    X(SetEqFilterQuality) X(SetEqFilterByPass) X(SetEqFilterType) X(SetEqFilterSlope) X(SetEqFilter) \
    X(SetXOverFilterFrequency) X(SetXOverFilterType) X(SetXOverFilterBypass) X(SetXOverFilterTrim) \
    X(SetXOverFilterPolarity) X(SetPeakLimiterThreshold) X(SetPeakLimiterByPass) X(SetPeakLimiterAttack) \
    X(SetPeakLimiterRelease) X(ResetEq) X(ResetXOverFilter) X(ResetPeakLimiter)                 \
    X(XOverFilterAddedOrChanged) X(PeakLimiterAddedOrChanged) X(DelayAddedOrChanged) X(SetEqBypass) \
    X(SetDelay) X(SetDelayUnit) X(SetDelayBypass)

class PELKO_CLIENT_EXPORT ConfigGroupPeqScreenActionHandler
    : public ScreenBaseActionHandler<ConfigGroupPeqScreenState>
    PELKO_CONFIGGROUPPEQ_HANDLER_ACTIONS(PELKO_HANDLER_BASE) {
public:
    explicit ConfigGroupPeqScreenActionHandler(HandlerContext context);
    using ScreenBaseActionHandler::handle;
    PELKO_CONFIGGROUPPEQ_HANDLER_ACTIONS(PELKO_HANDLER_HANDLE)

protected:
    void doEnterScreen() override;
    void doLeaveScreen() override;

private:
    bool canEditPeq() const;
};

#define PELKO_CONTROLGROUP_HANDLER_ACTIONS(X)                                                  \
    X(ControlGroupAddedOrChanged) X(ControlGroupRemoved) X(SwitchToControlGroupScreen)          \
    X(AddControlGroup) X(SelectControlGroup) X(ChangeControlGroupName) X(SetControlGroupChannel) \
    X(DeleteControlGroup) X(ChangeControlGroupPeqFeature) X(ChangeControlGroupGeqFeature)       \
    X(ChangeControlGroupDelayFeature) X(ChangeControlGroupColor) X(SetControlGroupIndex)

// NoTabIndex is the lowest 32-bit int, so every real index compares greater. It is written as
// -2147483647 - 1 because 2147483648 does not fit an int, and negating it would give a wider type.
class PELKO_CLIENT_EXPORT ControlGroupScreenActionHandler : public ScreenBaseActionHandler<ControlGroupScreenState>
    PELKO_CONTROLGROUP_HANDLER_ACTIONS(PELKO_HANDLER_BASE) {
public:
    // The tab range's mark for no value yet.
    static constexpr int NoTabIndex = -2147483647 - 1;
    // Gets its value in a definition outside the class, so the initialiser of a static object
    // elsewhere must not count on it being set.
    static const QString DefaultColorKey;

    explicit ControlGroupScreenActionHandler(HandlerContext context);
    using ScreenBaseActionHandler::handle;
    PELKO_CONTROLGROUP_HANDLER_ACTIONS(PELKO_HANDLER_HANDLE)

protected:
    void doEnterScreen() override;
    void doLeaveScreen() override;
    void doResetProjectSpace() override;

private:
    bool hasConfirmedControlGroup() const;
};

// VuAddedOrChanged has no row in PELKO_EVENT_RESOURCES, unlike the other AddedOrChanged actions
// here; meter events are registered separately.
#define PELKO_OPERATE_HANDLER_ACTIONS(X)                                                       \
    X(SwitchToOperateScreen) X(ControlGroupIndexResult) X(ControlGroupAddedOrChanged)           \
    X(ControlGroupRemoved) X(RelativeFaderAddedOrChanged) X(VuAddedOrChanged) X(SceneAddedOrChanged) \
    X(SystemPresetAddedOrChanged) X(SetControlGroupMute) X(SetControlGroupGain) X(ResolveGroupErrors) \
    X(StoreSystemPreset) X(RecallSystemPreset) X(ClearSystemPreset)

class PELKO_CLIENT_EXPORT OperateScreenActionHandler : public ScreenBaseActionHandler<OperateScreenState>
    PELKO_OPERATE_HANDLER_ACTIONS(PELKO_HANDLER_BASE) {
public:
    static constexpr int PresetSlots = 50;
    // Equal to PresetSlots in value only; either can change without the other.
    static constexpr int LabelLength = 50;
    // Until the index answers, no count of tiles can be complete.
    static constexpr int UnknownGroupCount = 1000;

    explicit OperateScreenActionHandler(HandlerContext context);
    using ScreenBaseActionHandler::handle;
    PELKO_OPERATE_HANDLER_ACTIONS(PELKO_HANDLER_HANDLE)

protected:
    void doEnterScreen() override;
    void doLeaveScreen() override;

private:
    // Server id -> tile uuid. Meter and fader events look their tile up here instead of walking
    // the entity context; an entry counts only while its tile is attached and still asks for it.
    using TileIndex = QHash<QUuid, QUuid>;

    OperateScreenGroup* groupByControlGroupId(const QUuid& id) const;
    OperateScreenGroup* groupByRelativeFaderId(const QUuid& id) const;
    OperateScreenGroup* groupByVuId(const QUuid& id) const;
    // The one check behind the three indexes: requested reads from a tile the id it currently asks
    // for. If a tile was indexed under fader A and now asks for B, the entry for A still leads to
    // it, but requested gives B, so the entry does not count.
    OperateScreenGroup* indexedTile(const TileIndex& index, const QUuid& id,
                                    QUuid (*requested)(const OperateScreenGroup&)) const;
    // Has to run again when a tile asks for a new id, otherwise events carrying that id find no
    // entry.
    void indexTile(const OperateScreenGroup& tile);
    void dropTiles();
    OperateScreenSystemPreset* systemPresetByIndex(int index) const;
    void requestGroups() const;

    // The values are uuids and not pointers, so an entry that outlives its tile leaves nothing
    // dangling. A key holds one tile, and inserting the same server id again replaces the earlier
    // one.
    TileIndex tilesByControlGroup;
    TileIndex tilesByFader;
    TileIndex tilesByVu;
};

// Graphic equaliser events and edits are on this list alone. Gain, mute and ResolveGroupErrors are
// shared with the operate screen's list.
#define PELKO_OPERATEPEQ_HANDLER_ACTIONS(X)                                                    \
    X(SwitchToOperatePeqScreen) X(ControlGroupAddedOrChanged) X(RelativeFaderAddedOrChanged)    \
    X(VuAddedOrChanged) X(DelayAddedOrChanged) X(SetControlGroupGain) X(SetControlGroupMute)    \
    X(SetDelay) X(SetDelayUnit) X(SetDelayBypass) X(PEQFilterBankAddedOrChanged)                \
    X(PEQFilterPointAddedOrChanged) X(GEQFilterBankAddedOrChanged) X(GEQFilterPointAddedOrChanged) \
    X(SelectEqFilterPoint) X(SetEqFilterFrequency) X(SetEqFilterGain) X(SetEqFilterQuality)     \
    X(SetEqFilterByPass) X(SetEqFilterType) X(SetEqFilterSlope) X(SetEqFilter)                  \
    X(SetGeqFilterPointGain) X(SetGeqFilterPointBypass) X(ResetEq) X(SetEqBypass) X(ResolveGroupErrors)

class PELKO_CLIENT_EXPORT OperatePeqScreenActionHandler : public ScreenBaseActionHandler<OperatePeqScreenState>
    PELKO_OPERATEPEQ_HANDLER_ACTIONS(PELKO_HANDLER_BASE) {
public:
    explicit OperatePeqScreenActionHandler(HandlerContext context);
    using ScreenBaseActionHandler::handle;
    PELKO_OPERATEPEQ_HANDLER_ACTIONS(PELKO_HANDLER_HANDLE)

protected:
    // The other handlers override doEnterScreen as well; this one keeps the inherited version.
    void doLeaveScreen() override;

private:
    bool hasConfirmedControlGroup() const;
    bool canEditEq() const;
};

#undef PELKO_HANDLER_BASE
#undef PELKO_HANDLER_HANDLE

} // namespace pelko::client
