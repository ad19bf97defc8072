/*
 * Holds the client's requests as macro tables that are plain text until a user passes in X, so one
 * row feeds both the declaration and the definition of an operation and the two cannot drift
 * apart. Nothing is included here: beans, resource constants and Qt types need to be known only
 * where an expansion uses their column, and the declarations in Api.h use just the name and the
 * parameters. Columns that may contain commas are wrapped in parentheses, or the preprocessor
 * would split them into extra arguments. The parameter column keeps its parentheses on expansion,
 * and they become the method's parameter list.
 */
#pragma once
// The client's requests, one row each; Api.h declares and Api.cpp defines one operation per row.
// Reads: X(name, resource constant). Updates and workflow requests:
//   X(name, bean, resource constant or path, (parameters), (field writes on p), (logged arguments))
// An update's bean also gets its id in field 0 and the request targets the id; a workflow
// request goes to the workflow resource with the path as target.

#define PELKO_API_INDEX_READS(X)                                                               \
    X(indexDiscoveredDevices, RESOURCE_DISCOVEREDDEVICE)                                       \
    X(indexAmplifierRacks, RESOURCE_AMPLIFIERRACK)                                             \
    X(indexAmplifierTypes, RESOURCE_AMPLIFIERTYPE)                                             \
    X(indexAmplifiers, RESOURCE_AMPLIFIER)                                                     \
    X(indexAmplifierChannels, RESOURCE_AMPLIFIERCHANNEL)                                       \
    X(indexAmplifierErrorFlags, RESOURCE_AMPLIFIERERRORFLAGS)                                  \
    X(indexAmplifierChannelErrorFlags, RESOURCE_AMPLIFIERCHANNELERRORFLAGS)                    \
    X(indexConfigGroups, RESOURCE_CONFIGGROUP)                                                 \
    X(indexControlGroups, RESOURCE_CONTROLGROUP)                                               \
    X(indexRelativeFaders, RESOURCE_RELATIVEFADER)                                             \
    X(indexPEQFilterPoints, RESOURCE_PEQFILTERPOINT)                                           \
    X(indexGEQFilterPoints, RESOURCE_GEQFILTERPOINT)                                           \
    X(indexSystemPresets, RESOURCE_SYSTEMPRESET)                                               \
    X(indexScenes, RESOURCE_SCENE)                                                             \
    X(indexSystemSettings, RESOURCE_SYSTEMSETTING)                                             \
    X(indexFaultJournalEntrys, RESOURCE_FAULTJOURNALENTRY)

// These rows have no parameter column, because the expanding macro supplies the single id:
// X(getVu, RESOURCE_VU) is declared as void getVu(const QUuid& id) const. The table does not
// mirror the index reads. Vu, the filter banks, XOverFilter, FirmwareUpdate, Delay and PeakLimiter
// can be read only by id, while discovered devices, racks, amplifier types, scenes, system
// settings and fault journal entries have only an index read. Application states are in neither
// table, since their reads return a result and are declared by hand in Api.h. Index and get rows
// of one entity must name the same resource constant.
#define PELKO_API_GET_READS(X)                                                                 \
    X(getAmplifier, RESOURCE_AMPLIFIER)                                                        \
    X(getAmplifierChannel, RESOURCE_AMPLIFIERCHANNEL)                                          \
    X(getAmplifierErrorFlags, RESOURCE_AMPLIFIERERRORFLAGS)                                    \
    X(getAmplifierChannelErrorFlags, RESOURCE_AMPLIFIERCHANNELERRORFLAGS)                      \
    X(getConfigGroup, RESOURCE_CONFIGGROUP)                                                    \
    X(getControlGroup, RESOURCE_CONTROLGROUP)                                                  \
    X(getRelativeFader, RESOURCE_RELATIVEFADER)                                                \
    X(getVu, RESOURCE_VU)                                                                      \
    X(getPEQFilterPoint, RESOURCE_PEQFILTERPOINT)                                              \
    X(getGEQFilterPoint, RESOURCE_GEQFILTERPOINT)                                              \
    X(getPEQFilterBank, RESOURCE_PEQFILTERBANK)                                                \
    X(getGEQFilterBank, RESOURCE_GEQFILTERBANK)                                                \
    X(getXOverFilter, RESOURCE_XOVERFILTER)                                                    \
    X(getFirmwareUpdate, RESOURCE_FIRMWAREUPDATE)                                              \
    X(getDelay, RESOURCE_DELAY)                                                                \
    X(getPeakLimiter, RESOURCE_PEAKLIMITER)                                                    \
    X(getSystemPreset, RESOURCE_SYSTEMPRESET)

// Field writes use the row's own parameter names and the bean pointer p, which the defining macro
// must provide; several writes are joined by the comma operator into one expression, so
// setPEQFilterPoint sends three fields in one request. Values are not range-checked here. Some are
// converted: setGEQFilterBankBypass writes the inverse, so bypass true becomes enable false, while
// the log keeps bypass. The temperature unit is 0 for exactly "C" and 1 for anything else,
// including "c" or an empty text. Float parameters are widened, so 0.1f arrives as about
// 0.1000000015, and the temperature is narrowed to float.
#define PELKO_API_UPDATES(X)                                                                   \
    X(clearFirmwareUpdateLog, FirmwareUpdateQBean, RESOURCE_FIRMWAREUPDATE, (const QUuid& id),  \
      (p->setLog(QStringLiteral(""))), (id))                                                    \
    X(setAmplifierRackStandby, AmplifierRackQBean, RESOURCE_AMPLIFIERRACK, (const QUuid& id, bool standby), \
      (p->setStandby(standby)), (id, standby))                                                  \
    X(setAmplifierName, AmplifierQBean, RESOURCE_AMPLIFIER, (const QUuid& id, const QString& name), \
      (p->setName(name)), (id, name))                                                           \
    X(setConfigGroupLabel, ConfigGroupQBean, RESOURCE_CONFIGGROUP, (const QUuid& id, const QString& label), \
      (p->setLabel(label)), (id, label))                                                        \
    X(setConfigGroupInputRouting, ConfigGroupQBean, RESOURCE_CONFIGGROUP,                       \
      (const QUuid& id, const QString& inputRouting), (p->setInputRouting(inputRouting)), (id, inputRouting)) \
    X(setConfigGroupLoadLimitLow, ConfigGroupQBean, RESOURCE_CONFIGGROUP, (const QUuid& id, double value), \
      (p->setLoadLimitLow(value)), (id, value))                                                 \
    X(setConfigGroupLoadLimitHigh, ConfigGroupQBean, RESOURCE_CONFIGGROUP, (const QUuid& id, double value), \
      (p->setLoadLimitHigh(value)), (id, value))                                                \
    X(setControlGroupLabel, ControlGroupQBean, RESOURCE_CONTROLGROUP, (const QUuid& id, const QString& label), \
      (p->setLabel(label)), (id, label))                                                        \
    X(setControlGroupColorKey, ControlGroupQBean, RESOURCE_CONTROLGROUP,                        \
      (const QUuid& id, const QString& colorKey), (p->setColorKey(colorKey)), (id, colorKey))   \
    X(setRelativeFaderGain, RelativeFaderQBean, RESOURCE_RELATIVEFADER, (const QUuid& id, double gain), \
      (p->setGain(gain)), (id, gain))                                                           \
    X(setRelativeFaderMute, RelativeFaderQBean, RESOURCE_RELATIVEFADER, (const QUuid& id, bool mute), \
      (p->setMute(mute)), (id, mute))                                                           \
    X(setXOverFilterHpFrequency, XOverFilterQBean, RESOURCE_XOVERFILTER, (const QUuid& id, double frequency), \
      (p->setHpFrequency(frequency)), (id, frequency))                                          \
    X(setXOverFilterHpType, XOverFilterQBean, RESOURCE_XOVERFILTER, (const QUuid& id, quint16 type), \
      (p->setHpType(type)), (id, type))                                                         \
    X(setXOverFilterLpFrequency, XOverFilterQBean, RESOURCE_XOVERFILTER, (const QUuid& id, double frequency), \
      (p->setLpFrequency(frequency)), (id, frequency))                                          \
    X(setXOverFilterLpType, XOverFilterQBean, RESOURCE_XOVERFILTER, (const QUuid& id, quint16 type), \
      (p->setLpType(type)), (id, type))                                                         \
    X(setXOverFilterBypass, XOverFilterQBean, RESOURCE_XOVERFILTER, (const QUuid& id, bool bypass), \
      (p->setBypass(bypass)), (id, bypass))                                                     \
    X(setXOverFilterPolarityInv, XOverFilterQBean, RESOURCE_XOVERFILTER, (const QUuid& id, bool inverted), \
      (p->setPolarityInv(inverted)), (id, inverted))                                            \
    X(setXOverFilterTrim, XOverFilterQBean, RESOURCE_XOVERFILTER, (const QUuid& id, double trim), \
      (p->setTrim(trim)), (id, trim))                                                           \
    X(setPEQFilterBankBypass, PEQFilterBankQBean, RESOURCE_PEQFILTERBANK, (const QUuid& id, bool bypass), \
      (p->setBypass(bypass)), (id, bypass))                                                     \
    X(setGEQFilterBankBypass, GEQFilterBankQBean, RESOURCE_GEQFILTERBANK, (const QUuid& id, bool bypass), \
      (p->setEnable(!bypass)), (id, bypass))                                                    \
    X(setPEQFilterPointBypass, PEQFilterPointQBean, RESOURCE_PEQFILTERPOINT, (const QUuid& id, bool bypass), \
      (p->setBypass(bypass)), (id, bypass))                                                     \
    X(setPEQFilterPointFrequency, PEQFilterPointQBean, RESOURCE_PEQFILTERPOINT,                 \
      (const QUuid& id, float frequency), (p->setFrequency(double(frequency))), (id, frequency)) \
    X(setPEQFilterPointGain, PEQFilterPointQBean, RESOURCE_PEQFILTERPOINT, (const QUuid& id, float gain), \
      (p->setGain(double(gain))), (id, gain))                                                   \
    X(setPEQFilterPointQuality, PEQFilterPointQBean, RESOURCE_PEQFILTERPOINT, (const QUuid& id, float quality), \
      (p->setQuality(double(quality))), (id, quality))                                          \
    X(setPEQFilterPointEqType, PEQFilterPointQBean, RESOURCE_PEQFILTERPOINT, (const QUuid& id, quint16 type), \
      (p->setEqtype(type)), (id, type))                                                         \
    X(setPEQFilterPointSlope, PEQFilterPointQBean, RESOURCE_PEQFILTERPOINT, (const QUuid& id, quint16 slope), \
      (p->setSlope(slope)), (id, slope))                                                        \
    X(setPEQFilterPoint, PEQFilterPointQBean, RESOURCE_PEQFILTERPOINT,                          \
      (const QUuid& id, float frequency, float gain, float quality),                            \
      (p->setFrequency(double(frequency)), p->setGain(double(gain)), p->setQuality(double(quality))), \
      (id, frequency, gain, quality))                                                           \
    X(setGEQFilterPointGain, GEQFilterPointQBean, RESOURCE_GEQFILTERPOINT, (const QUuid& id, float gain), \
      (p->setGain(double(gain))), (id, gain))                                                   \
    X(setGEQFilterPointBypass, GEQFilterPointQBean, RESOURCE_GEQFILTERPOINT, (const QUuid& id, bool bypass), \
      (p->setBypass(bypass)), (id, bypass))                                                     \
    X(setDelayBypass, DelayQBean, RESOURCE_DELAY, (const QUuid& id, bool bypass), (p->setBypass(bypass)), \
      (id, bypass))                                                                             \
    X(setDelayUnit, DelayQBean, RESOURCE_DELAY, (const QUuid& id, quint16 unit), (p->setUnit(unit)), (id, unit)) \
    X(setDelay, DelayQBean, RESOURCE_DELAY, (const QUuid& id, float delay), (p->setDelay(double(delay))), \
      (id, delay))                                                                              \
    X(setPeakLimiterThreshold, PeakLimiterQBean, RESOURCE_PEAKLIMITER, (const QUuid& id, double threshold), \
      (p->setThresholdVpk(threshold)), (id, threshold))                                         \
    X(setPeakLimiterAttack, PeakLimiterQBean, RESOURCE_PEAKLIMITER, (const QUuid& id, double attack), \
      (p->setAttack(attack)), (id, attack))                                                     \
    X(setPeakLimiterRelease, PeakLimiterQBean, RESOURCE_PEAKLIMITER, (const QUuid& id, double release), \
      (p->setRelease(release)), (id, release))                                                  \
    X(setPeakLimiterBypass, PeakLimiterQBean, RESOURCE_PEAKLIMITER, (const QUuid& id, bool bypass), \
      (p->setBypass(bypass)), (id, bypass))                                                     \
    X(setSystemSettingTemperatureUnit, SystemSettingQBean, RESOURCE_SYSTEMSETTING,              \
      (const QUuid& id, const QString& key), (p->setTemperatureUnit(key == QLatin1String("C") ? 0 : 1)), \
      (id, key))                                                                                \
    X(setSystemSettingTemperature, SystemSettingQBean, RESOURCE_SYSTEMSETTING,                  \
      (const QUuid& id, double temperature), (p->setTemperature(static_cast<float>(temperature))), \
      (id, temperature))                                                                        \
    X(setSystemSettingDefaultDelayUnit, SystemSettingQBean, RESOURCE_SYSTEMSETTING,             \
      (const QUuid& id, quint16 unit), (p->setDefaultDelayUnit(unit)), (id, unit))              \
    X(setApplicationStateProjectName, ApplicationStateQBean, RESOURCE_APPLICATION,              \
      (const QUuid& id, const QString& name), (p->setProjectName(name)), (name))

// The id travels inside the bean, as the target is the path. Each path repeats the method's name
// after a slash, but nothing derives or checks it, so renaming a method must leave the path as the
// server knows it. For flattenPeq, flattenGeq, resetPeq and resetGeq the path and bean alone tell
// which kind of bank is meant, since all four fill the same eqFilterBankId. Logged arguments may
// be fewer than those sent: createControlGroupFromConfigGroup omits the new control group's id,
// and storeSystemPreset omits description and gpi. Even a single logged argument needs its
// parentheses.
#define PELKO_API_WORKFLOWS(X)                                                                 \
    X(createAmplifierTypeInRack, WorkflowCreateAmplifierTypeInRackQBean, "/createAmplifierTypeInRack", \
      (const QUuid& amplifierTypeId, int slotIndex),                                            \
      (p->setSlotIndex(slotIndex), p->setAmplifierTypeId(amplifierTypeId)), (amplifierTypeId, slotIndex)) \
    X(createAmplifierInRack, WorkflowCreateAmplifierInRackQBean, "/createAmplifierInRack",      \
      (const QUuid& discoveredDeviceId, int slotIndex),                                         \
      (p->setSlotIndex(slotIndex), p->setDiscoveredDeviceId(discoveredDeviceId)), (discoveredDeviceId, slotIndex)) \
    X(rearrangeAmplifierInRack, WorkflowRearrangeAmplifierInRackQBean, "/rearrangeAmplifierInRack", \
      (const QUuid& amplifierId, int slotIndex), (p->setSlotIndex(slotIndex), p->setAmplifierId(amplifierId)), \
      (amplifierId, slotIndex))                                                                 \
    X(deleteAmplifierFromRack, DeleteAmplifierInRackQBean, "/deleteAmplifierFromRack",          \
      (const QUuid& amplifierId), (p->setAmplifierId(amplifierId)), (amplifierId))              \
    X(identifyAmp, IdentifyAmplifierInRackQBean, "/identifyAmp", (const QUuid& amplifierId, bool active), \
      (p->setAmplifierId(amplifierId), p->setActive(active)), (amplifierId, active))            \
    X(identifyDiscoveredDevice, WorkflowSetDiscoveredDeviceFindQBean, "/identifyDiscoveredDevice", \
      (const QUuid& discoveredDeviceId, bool active),                                           \
      (p->setDiscoveredDeviceId(discoveredDeviceId), p->setActive(active)), (discoveredDeviceId, active)) \
    X(setAmplifierBridged, WorkflowSetAmplifierBridgedQBean, "/setAmplifierBridged",            \
      (const QUuid& amplifierId, bool bridged), (p->setAmplifierId(amplifierId), p->setBridged(bridged)), \
      (amplifierId, bridged))                                                                   \
    X(updateAmplifierFirmware, WorkflowUpdateAmplifierFirmwareQBean, "/updateAmplifierFirmware", \
      (const QUuid& amplifierId, const QString& fileName),                                      \
      (p->setAmplifierId(amplifierId), p->setFileName(fileName)), (amplifierId, fileName))      \
    X(createConfigGroup, WorkflowCreateConfigGroupQBean, "/createConfigGroup", (const QUuid& configGroupId), \
      (p->setConfigGroupId(configGroupId)), (configGroupId))                                    \
    X(deleteConfigGroup, WorkflowDeleteConfigGroupQBean, "/deleteConfigGroup", (const QUuid& configGroupId), \
      (p->setConfigGroupId(configGroupId)), (configGroupId))                                    \
    X(setConfigGroupChannel, WorkflowSetConfigGroupChannelQBean, "/setConfigGroupChannel",      \
      (const QUuid& configGroupId, const QUuid& channelId, bool selected),                      \
      (p->setConfigGroupId(configGroupId), p->setChannelId(channelId), p->setSelected(selected)), \
      (configGroupId, channelId, selected))                                                     \
    X(setConfigGroupSpeakerSetting, WorkflowSetConfigGroupSpeakerSettingQBean, "/setConfigGroupSpeakerSetting", \
      (const QUuid& configGroupId, const QString& speakerSettingFilePath),                      \
      (p->setConfigGroupId(configGroupId), p->setSpeakerSettingFilePath(speakerSettingFilePath)), \
      (configGroupId, speakerSettingFilePath))                                                  \
    X(clearConfigGroupSpeakerSetting, WorkflowClearConfigGroupSpeakerSettingQBean,              \
      "/clearConfigGroupSpeakerSetting", (const QUuid& configGroupId), (p->setConfigGroupId(configGroupId)), \
      (configGroupId))                                                                          \
    X(createControlGroupFromConfigGroup, WorkflowCreateControlGroupFromConfigGroupQBean,        \
      "/createControlGroupFromConfigGroup", (const QUuid& configGroupId, const QUuid& controlGroupId), \
      (p->setConfigGroupId(configGroupId), p->setControlGroupId(controlGroupId)), (configGroupId)) \
    X(createControlGroup, WorkflowCreateControlGroupQBean, "/createControlGroup", (const QUuid& controlGroupId), \
      (p->setControlGroupId(controlGroupId)), (controlGroupId))                                 \
    X(deleteControlGroup, WorkflowDeleteControlGroupQBean, "/deleteControlGroup", (const QUuid& controlGroupId), \
      (p->setControlGroupId(controlGroupId)), (controlGroupId))                                 \
    X(setControlGroupChannel, WorkflowSetControlGroupChannelQBean, "/setControlGroupChannel",   \
      (const QUuid& controlGroupId, const QUuid& channelId, bool selected),                     \
      (p->setControlGroupId(controlGroupId), p->setChannelId(channelId), p->setSelected(selected)), \
      (controlGroupId, channelId, selected))                                                    \
    X(setControlGroupPEQ, WorkflowSetControlGroupPEQQBean, "/setControlGroupPEQ",               \
      (const QUuid& controlGroupId, bool active), (p->setControlGroupId(controlGroupId), p->setActive(active)), \
      (controlGroupId, active))                                                                 \
    X(setControlGroupGEQ, WorkflowSetControlGroupGEQQBean, "/setControlGroupGEQ",               \
      (const QUuid& controlGroupId, bool active), (p->setControlGroupId(controlGroupId), p->setActive(active)), \
      (controlGroupId, active))                                                                 \
    X(setControlGroupDelay, WorkflowSetControlGroupDelayQBean, "/setControlGroupDelay",         \
      (const QUuid& controlGroupId, bool active), (p->setControlGroupId(controlGroupId), p->setActive(active)), \
      (controlGroupId, active))                                                                 \
    X(setControlGroupIndex, WorkflowSetControlGroupIndexQBean, "/setControlGroupIndex",         \
      (const QUuid& controlGroupId, int indexOffset),                                           \
      (p->setControlGroupId(controlGroupId), p->setIndexOffset(indexOffset)), (controlGroupId, indexOffset)) \
    X(resolveControlGroupErrors, WorkflowResolveControlGroupErrorsQBean, "/resolveControlGroupErrors", \
      (const QUuid& controlGroupId), (p->setControlGroupId(controlGroupId)), (controlGroupId))  \
    X(flattenPeq, WorkflowFlattenPeqQBean, "/flattenPeq", (const QUuid& eqFilterBankId),        \
      (p->setEqFilterBankId(eqFilterBankId)), (eqFilterBankId))                                 \
    X(flattenGeq, WorkflowFlattenGeqQBean, "/flattenGeq", (const QUuid& eqFilterBankId),        \
      (p->setEqFilterBankId(eqFilterBankId)), (eqFilterBankId))                                 \
    X(resetPeq, WorkflowResetPEQQBean, "/resetPeq", (const QUuid& eqFilterBankId),              \
      (p->setEqFilterBankId(eqFilterBankId)), (eqFilterBankId))                                 \
    X(resetGeq, WorkflowResetGEQQBean, "/resetGeq", (const QUuid& eqFilterBankId),              \
      (p->setEqFilterBankId(eqFilterBankId)), (eqFilterBankId))                                 \
    X(resetXOver, WorkflowResetXOverQBean, "/resetXOver", (const QUuid& xOverFilterId),         \
      (p->setXOverFilterId(xOverFilterId)), (xOverFilterId))                                    \
    X(resetPeakLimiter, WorkflowResetPeakLimiterQBean, "/resetPeakLimiter", (const QUuid& peakLimiterId), \
      (p->setPeakLimiterId(peakLimiterId)), (peakLimiterId))                                    \
    X(storeSystemPreset, WorkflowStoreSystemPresetQBean, "/storeSystemPreset",                  \
      (const QUuid& systemPresetId, const QString& description, quint32 gpi),                   \
      (p->setSystemPresetId(systemPresetId), p->setDescription(description), p->setGpi(gpi)), (systemPresetId)) \
    X(recallSystemPreset, WorkflowRecallSystemPresetQBean, "/recallSystemPreset", (const QUuid& systemPresetId), \
      (p->setSystemPresetId(systemPresetId)), (systemPresetId))                                 \
    X(clearSystemPreset, WorkflowClearSystemPresetQBean, "/clearSystemPreset", (const QUuid& systemPresetId), \
      (p->setSystemPresetId(systemPresetId)), (systemPresetId))
