#pragma once
// Which entity classes have serializers, and the shape of each class's wire table. The serializer
// classes, their registration and both writers are expanded from these lists and from the entity
// field tables (EntityTables.h). Pure macros without includes.
//
// PELKO_SERIALIZED_CLASSES(X) calls X(Class, visibility, jsonKeys) once per class, in registration
// order:
//   visibility  exported (both serializers are part of the library's interface) or internal
//   jsonKeys    all (the project-file object holds "id" and every field of the entity table) or
//               only (just "id" and the field names listed by PELKO_JSON_ONLY_<Class>, written
//               and read alike)
//
// PELKO_WIRE_<Class>(VALUE, ONE, MANY) lists fields 1... of the class's wire table in field order
// (field 0 is always the id); each name is the entity member that fills the field and also the
// field's name in the schema:
//   VALUE(Name, name)  the property's current value (getName)
//   ONE(Name, name)    the id text of the attached target (getName), the nil id text without one
//   MANY(Name, name)   the id texts of the attached targets (names), in list order
// A property or relation left out of the list stays in the project file only.
//
// A new class: one row below, its PELKO_WIRE_ block, and its table in fbs/Pelko.fbs.

#define PELKO_SERIALIZED_CLASSES(X)                                                                \
    X(PeakLimiter, exported, all)                                                                  \
    X(Delay, exported, all)                                                                        \
    X(PEQFilterPoint, exported, all)                                                               \
    X(PEQFilterBank, exported, all)                                                                \
    X(GEQFilterPoint, exported, all)                                                               \
    X(GEQFilterBank, exported, all)                                                                \
    X(XOverFilter, exported, all)                                                                  \
    X(AmplifierChannel, internal, all)

#define PELKO_WIRE_PeakLimiter(VALUE, ONE, MANY)                                                   \
    VALUE(ThresholdVpk, thresholdVpk)                                                              \
    VALUE(Attack, attack)                                                                          \
    VALUE(Release, release)                                                                        \
    VALUE(Bypass, bypass)                                                                          \
    VALUE(Consistent, consistent)

#define PELKO_WIRE_Delay(VALUE, ONE, MANY)                                                         \
    VALUE(Bypass, bypass)                                                                          \
    VALUE(Unit, unit)                                                                              \
    VALUE(Delay, delay)                                                                            \
    VALUE(MaxDelay, maxDelay)                                                                      \
    VALUE(Consistent, consistent)                                                                  \
    VALUE(Active, active)

#define PELKO_WIRE_PEQFilterPoint(VALUE, ONE, MANY)                                                \
    VALUE(Index, index)                                                                            \
    VALUE(Bypass, bypass)                                                                          \
    VALUE(Frequency, frequency)                                                                    \
    VALUE(Gain, gain)                                                                              \
    VALUE(Quality, quality)                                                                        \
    VALUE(Eqtype, eqtype)                                                                          \
    VALUE(Slope, slope)                                                                            \
    VALUE(Consistent, consistent)

#define PELKO_WIRE_PEQFilterBank(VALUE, ONE, MANY)                                                 \
    MANY(Eq, eq)                                                                                   \
    VALUE(Bypass, bypass)                                                                          \
    VALUE(Active, active)

#define PELKO_WIRE_GEQFilterPoint(VALUE, ONE, MANY)                                                \
    VALUE(Index, index)                                                                            \
    VALUE(Gain, gain)                                                                              \
    VALUE(Bypass, bypass)                                                                          \
    VALUE(Frequency, frequency)                                                                    \
    VALUE(Consistent, consistent)

#define PELKO_WIRE_GEQFilterBank(VALUE, ONE, MANY)                                                 \
    MANY(Eq, eq)                                                                                   \
    VALUE(Quality, quality)                                                                        \
    VALUE(Enable, enable)                                                                          \
    VALUE(Type, type)                                                                              \
    VALUE(Consistent, consistent)                                                                  \
    VALUE(Active, active)

#define PELKO_WIRE_XOverFilter(VALUE, ONE, MANY)                                                   \
    ONE(Delay, delay)                                                                              \
    VALUE(HpFrequency, hpFrequency)                                                                \
    VALUE(HpType, hpType)                                                                          \
    VALUE(LpFrequency, lpFrequency)                                                                \
    VALUE(LpType, lpType)                                                                          \
    VALUE(Consistent, consistent)                                                                  \
    VALUE(Bypass, bypass)                                                                          \
    VALUE(PolarityInv, polarityInv)                                                                \
    VALUE(Trim, trim)

// The crossover, the speaker equaliser and the peak limiter reach clients through their own
// resources only.
#define PELKO_WIRE_AmplifierChannel(VALUE, ONE, MANY)                                              \
    ONE(Vu, vu)                                                                                    \
    ONE(Fader, fader)                                                                              \
    ONE(Delay, delay)                                                                              \
    ONE(Peq, peq)                                                                                  \
    ONE(Geq, geq)                                                                                  \
    ONE(ErrorFlags, errorFlags)                                                                    \
    ONE(Amplifier, amplifier)                                                                      \
    VALUE(Label, label)                                                                            \
    VALUE(GroupAcronym, groupAcronym)                                                              \
    VALUE(Index, index)                                                                            \
    VALUE(Enabled, enabled)                                                                        \
    VALUE(SpeakerSettingEdited, speakerSettingEdited)                                              \
    VALUE(SpeakerSettingsName, speakerSettingsName)                                                \
    VALUE(InputRouting, inputRouting)                                                              \
    VALUE(LoadLimitLow, loadLimitLow)                                                              \
    VALUE(LoadLimitHigh, loadLimitHigh)
