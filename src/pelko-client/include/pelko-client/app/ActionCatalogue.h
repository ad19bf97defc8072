#pragma once
// The catalogue of the plain actions: one row per action, from which Actions.h declares the
// classes and their exported handler interfaces, and UserActions / SystemActions the methods
// QML calls. Nothing else lists them.
//
// A row is X(Name, method, fieldCount, (Type, field)...): the class is Name##Action, its name
// text "<family>.Name", method is the QML method with the first letter in lower case, and the
// fields are the method's parameters in order. A field called like name() takes a suffix for
// its member: (QString, name, Text) is the parameter name and the member nameText. A new user or system action is one row in the
// right place (the row order is the meta-object's method order); a handler takes it by
// deriving from quibel::client::ActionHandler<NameAction> and overriding handle().

// Small preprocessor tools for the rows.
#define PELKO_PP_CAT_(a, b) a##b
#define PELKO_PP_CAT(a, b) PELKO_PP_CAT_(a, b)
#define PELKO_PP_COMMA() ,
#define PELKO_PP_NOTHING()
// 0 for no fields, 1 for some.
#define PELKO_PP_ANY(n) PELKO_PP_CAT(PELKO_PP_ANY_, n)
#define PELKO_PP_ANY_0 0
#define PELKO_PP_ANY_1 1
#define PELKO_PP_ANY_2 1
#define PELKO_PP_ANY_3 1
#define PELKO_PP_ANY_4 1
// M applied to each (Type, field) tuple, SEP() between them.
#define PELKO_PP_EACH(n, M, SEP, ...) PELKO_PP_CAT(PELKO_PP_EACH_, n)(M, SEP, __VA_ARGS__)
#define PELKO_PP_EACH_0(M, SEP, ...)
#define PELKO_PP_EACH_1(M, SEP, a) M a
#define PELKO_PP_EACH_2(M, SEP, a, b) M a SEP() M b
#define PELKO_PP_EACH_3(M, SEP, a, b, c) M a SEP() M b SEP() M c
#define PELKO_PP_EACH_4(M, SEP, a, b, c, d) M a SEP() M b SEP() M c SEP() M d
// The forms a field takes.
#define PELKO_PP_PARAMETER(Type, field, ...) Type field
#define PELKO_PP_ARGUMENT(Type, field, ...) field
#define PELKO_PP_MEMBER(Type, field, ...) PELKO_PP_CAT(field, __VA_ARGS__)

// Family "systemActions": the client's own start, shut-down, project reset, online change and
// screen switches.
#define PELKO_SYSTEM_ACTIONS(X) \
    X(InitalizeApplication, initalizeApplication, 0) \
    X(ShutdownApplication, shutdownApplication, 0) \
    X(ResetProjectSpace, resetProjectSpace, 0) \
    X(OnlineStateChanged, onlineStateChanged, 0) \
    X(BeforeSwitchToScreen, beforeSwitchToScreen, 2, (pelko::client::Screen::Type, screenOld), (pelko::client::Screen::Type, screenNew)) \
    X(AfterSwitchToScreen, afterSwitchToScreen, 2, (pelko::client::Screen::Type, screenOld), (pelko::client::Screen::Type, screenNew))

// Family "userActions": what the user does on the screens.
#define PELKO_USER_ACTIONS(X) \
    /* Project, connection and standby */ \
    X(CreateNewProject, createNewProject, 0) \
    X(LoadProject, loadProject, 1, (QString, fileUri)) \
    X(SaveProject, saveProject, 2, (bool, createNewAfterSave), (bool, closeApplicationAfterSave)) \
    X(SaveProjectAs, saveProjectAs, 3, (QString, fileUri), (bool, createNewAfterSave), (bool, closeApplicationAfterSave)) \
    X(ReplaceChangedProjectFile, replaceChangedProjectFile, 2, (bool, createNewAfterSave), (bool, closeApplicationAfterSave)) \
    X(PreviewGoOnline, previewGoOnline, 0) \
    X(GoOnline, goOnline, 1, (bool, writing)) \
    X(GoOffline, goOffline, 0) \
    X(SetStandby, setStandby, 1, (bool, standby)) \
    X(LoadRecentProject, loadRecentProject, 1, (QString, filePath)) \
    X(RefreshRecentProjects, refreshRecentProjects, 0) \
    X(RestoreRecovery, restoreRecovery, 0) \
    X(DiscardRecovery, discardRecovery, 0) \
    X(ExitWithoutSaving, exitWithoutSaving, 0) \
    X(Undo, undo, 0) \
    X(Redo, redo, 0) \
    X(RefreshHistory, refreshHistory, 0) \
    /* Control-group level and mute, group errors */ \
    X(SetControlGroupGain, setControlGroupGain, 2, (QUuid, relativeFaderId), (double, gain)) \
    X(SetControlGroupMute, setControlGroupMute, 2, (QUuid, relativeFaderId), (bool, mute)) \
    X(ResolveGroupErrors, resolveGroupErrors, 1, (QUuid, controlGroupId)) \
    /* System settings */ \
    X(SetTemperatureUnit, setTemperatureUnit, 2, (QUuid, systemSettingServerId), (QString, key)) \
    X(SetTemperature, setTemperature, 2, (QUuid, systemSettingServerId), (float, temp)) \
    X(SetDefaultDelayUnit, setDefaultDelayUnit, 2, (QUuid, systemSettingServerId), (QString, key)) \
    /* Rack screen */ \
    X(SwitchToRackScreen, switchToRackScreen, 0) \
    X(DropAmplifierTypeIntoRackSlot, dropAmplifierTypeIntoRackSlot, 2, (QUuid, amplifierTypeId), (int, slotIndex)) \
    X(DropDiscoveredDeviceIntoRackSlot, dropDiscoveredDeviceIntoRackSlot, 2, (QUuid, discoveredDeviceId), (int, slotIndex)) \
    X(DropAmplifierIntoRackSlot, dropAmplifierIntoRackSlot, 2, (QUuid, amplifierId), (int, slotIndex)) \
    X(DeleteAmplifierFromRackSlot, deleteAmplifierFromRackSlot, 1, (QUuid, ampliferId)) \
    X(IdentifyAmplifierInRack, identifyAmplifierInRack, 2, (QUuid, ampliferId), (bool, active)) \
    X(IdentifyDiscoveredDevice, identifyDiscoveredDevice, 2, (QUuid, discoveredDeviceId), (bool, active)) \
    /* Amplifier screen */ \
    X(SwitchToAmplifierScreen, switchToAmplifierScreen, 0) \
    X(SelectAmplifierDevice, selectAmplifierDevice, 1, (int, slotIndex)) \
    X(ChangeAmpliferName, changeAmpliferName, 1, (QString, name, Text)) \
    X(ChangeAmpliferMode, changeAmpliferMode, 1, (bool, bridged)) \
    X(UploadFirmware, uploadFirmware, 1, (QString, fileName)) \
    X(ClearFirmwareLog, clearFirmwareLog, 0) \
    /* Configuration-group screen */ \
    X(SwitchToConfigGroupScreen, switchToConfigGroupScreen, 0) \
    X(SelectConfigGroup, selectConfigGroup, 1, (QUuid, configGroupId)) \
    X(AddConfigGroup, addConfigGroup, 0) \
    X(DeleteConfigGroup, deleteConfigGroup, 0) \
    X(ChangeConfigGroupName, changeConfigGroupName, 1, (QString, name, Text)) \
    X(ChangeConfigGroupInputRouting, changeConfigGroupInputRouting, 1, (QString, inputRouting)) \
    X(SetConfigGroupSpeakerSetting, setConfigGroupSpeakerSetting, 1, (QString, speakerSettingFilePath)) \
    X(ClearConfigGroupSpeakerSetting, clearConfigGroupSpeakerSetting, 0) \
    X(SetConfigGroupChannel, setConfigGroupChannel, 2, (QUuid, channelServerId), (bool, selected)) \
    X(AddControlGroupFromConfigGroup, addControlGroupFromConfigGroup, 0) \
    X(SetConfigGroupLoadLimitLow, setConfigGroupLoadLimitLow, 1, (double, value)) \
    X(SetConfigGroupLoadLimitHigh, setConfigGroupLoadLimitHigh, 1, (double, value)) \
    X(SwitchToConfigGroupPeqScreen, switchToConfigGroupPeqScreen, 2, (QUuid, configGroupId), (QString, modeHint)) \
    /* Control-group screen */ \
    X(SwitchToControlGroupScreen, switchToControlGroupScreen, 0) \
    X(SelectControlGroup, selectControlGroup, 1, (QUuid, controlGroupId)) \
    X(AddControlGroup, addControlGroup, 0) \
    X(DeleteControlGroup, deleteControlGroup, 0) \
    X(ChangeControlGroupName, changeControlGroupName, 1, (QString, name, Text)) \
    X(ChangeControlGroupGeqFeature, changeControlGroupGeqFeature, 1, (bool, active)) \
    X(ChangeControlGroupPeqFeature, changeControlGroupPeqFeature, 1, (bool, active)) \
    X(ChangeControlGroupDelayFeature, changeControlGroupDelayFeature, 1, (bool, active)) \
    X(ChangeControlGroupColor, changeControlGroupColor, 1, (QString, colorKey)) \
    X(SetControlGroupChannel, setControlGroupChannel, 2, (QUuid, channelId), (bool, selected)) \
    X(SetControlGroupIndex, setControlGroupIndex, 1, (int, indexOffset)) \
    /* Operate screen and system presets */ \
    X(SwitchToOperateScreen, switchToOperateScreen, 0) \
    X(StoreSystemPreset, storeSystemPreset, 3, (QUuid, systemPresetServerId), (QString, description), (uint, gpi)) \
    X(RecallSystemPreset, recallSystemPreset, 1, (QUuid, systemPresetServerId)) \
    X(ClearSystemPreset, clearSystemPreset, 1, (QUuid, systemPresetServerId)) \
    /* Parametric equaliser and delay */ \
    X(SelectEqFilterPoint, selectEqFilterPoint, 1, (QUuid, operatePeqScreenFilterPointId)) \
    X(SetEqFilterFrequency, setEqFilterFrequency, 2, (QUuid, eqFilterId), (double, frequency)) \
    X(SetEqFilterGain, setEqFilterGain, 2, (QUuid, eqFilterId), (double, gain)) \
    X(SetEqFilterQuality, setEqFilterQuality, 2, (QUuid, eqFilterId), (double, quality)) \
    X(SetEqFilterByPass, setEqFilterByPass, 2, (QUuid, eqFilterId), (bool, byPass)) \
    X(SetEqFilterType, setEqFilterType, 2, (QUuid, eqFilterId), (QString, filterTypeKey)) \
    X(SetEqFilterSlope, setEqFilterSlope, 2, (QUuid, eqFilterId), (QString, filterSlopeKey)) \
    X(SetEqFilter, setEqFilter, 4, (QUuid, eqFilterId), (double, frequency), (double, gain), (double, quality)) \
    X(SetEqBypass, setEqBypass, 2, (QUuid, eqFilterBankId), (bool, bypass)) \
    X(ResetEq, resetEq, 1, (QUuid, eqFilterBankId)) \
    X(SetDelay, setDelay, 2, (QUuid, delayServerId), (double, value)) \
    X(SetDelayUnit, setDelayUnit, 2, (QUuid, delayServerId), (QString, key)) \
    X(SetDelayBypass, setDelayBypass, 2, (QUuid, delayServerId), (bool, bypass)) \
    /* Graphic equaliser of the operate detail */ \
    X(SwitchToOperatePeqScreen, switchToOperatePeqScreen, 2, (QUuid, controlGroupId), (QString, modeHint)) \
    X(SetGeqFilterPointGain, setGeqFilterPointGain, 2, (QUuid, geqFilterPointServerId), (double, value)) \
    X(SetGeqFilterPointBypass, setGeqFilterPointBypass, 2, (QUuid, geqFilterPointServerId), (bool, value)) \
    /* Supervision screen */ \
    X(SwitchToSupervisionScreen, switchToSupervisionScreen, 0) \
    X(ViewFaultJournal, viewFaultJournal, 1, (bool, shown)) \
    X(SetFaultJournalFilter, setFaultJournalFilter, 1, (QString, serialNumber)) \
    X(ExportFaultJournal, exportFaultJournal, 1, (QString, fileUri)) \
    /* Peak limiter and crossover */ \
    X(SetPeakLimiterThreshold, setPeakLimiterThreshold, 2, (QUuid, peakLimiterServerId), (double, threshold)) \
    X(SetPeakLimiterAttack, setPeakLimiterAttack, 2, (QUuid, peakLimiterServerId), (double, attack)) \
    X(SetPeakLimiterRelease, setPeakLimiterRelease, 2, (QUuid, peakLimiterServerId), (double, release)) \
    X(SetPeakLimiterByPass, setPeakLimiterByPass, 2, (QUuid, peakLimiterServerId), (bool, byPass)) \
    X(ResetPeakLimiter, resetPeakLimiter, 1, (QUuid, peakLimiterServerId)) \
    X(SetXOverFilterType, setXOverFilterType, 3, (QUuid, xOverFilterServerId), (QString, filter), (QString, type)) \
    X(SetXOverFilterFrequency, setXOverFilterFrequency, 3, (QUuid, xOverFilterServerId), (QString, filter), (double, frequency)) \
    X(SetXOverFilterBypass, setXOverFilterBypass, 2, (QUuid, xOverFilterServerId), (bool, bypass)) \
    X(SetXOverFilterTrim, setXOverFilterTrim, 2, (QUuid, xOverFilterServerId), (double, trim)) \
    X(SetXOverFilterPolarity, setXOverFilterPolarity, 2, (QUuid, xOverFilterServerId), (bool, inverted)) \
    X(ResetXOverFilter, resetXOverFilter, 1, (QUuid, xOverFilterServerId))
