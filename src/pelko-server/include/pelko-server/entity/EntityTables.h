/*
 * Holds the product's data model as X-macros: nothing here becomes code until an including file
 * passes in its own row macros. PELKO_ENTITY_CLASSES walks the classes, and for each of them
 * PELKO_FIELDS reaches that class's own list, whose rows call back into the caller's property and
 * relation macros. The enumerations work in the same two steps. A class or an enumeration
 * therefore needs both its row and its list macro, under exactly the same spelling. Types are mere
 * tokens here, so an expansion that uses them must first include the string, integer, vector and
 * uuid headers and declare the enumerations.
 */
#pragma once
// The one description of the product's entity classes. The classes themselves, and every
// serializer and controller that walks an entity's fields, are expanded from these lists.
// Pure macros without includes, so that a build-time tool can expand them as well.
//
// PELKO_ENTITY_CLASSES(X) calls X(Class, Kind, inFile) once per class:
//   Kind   Plain (every property notifies on its own) or Batched (values and relation changes
//          set one touched mark; the owner publishes with notifyChanged)
//   inFile the answer of isFileFlagSet (written to the project file)
//
// PELKO_FIELDS(Class, C, PROPERTY, MANY, ONE) expands the class's members in member order:
// its value properties first, then its relations. C is passed through unchanged as the first
// argument of every row, so an expansion can name the class (or anything else) per row.
//   PROPERTY(C, Name, field, FIELD, Type, uuidText)
//       Name: accessor part (setName, getName, onNameChanged); field: the field name text
//       (#field); FIELD: the FIELD_/UUID_ constant suffix; Type: the value type
//   MANY(C, Name, name, Target)   to-many relation (addName, names, nameIds, ...)
//   ONE(C, Name, name, Target)    to-one relation (setName, getName, nameId, ...)
// The relation name text (#name) is the stored key of the relation. Class and Target names are
// unqualified: expand the lists inside namespace pelko::server.
//
// For example, writing one entity's fields (C is the class, e the entity):
//   #define PUT(C, Name, field, FIELD, Type, uuidText) out[C::FIELD_##FIELD] = toJson(e.get##Name());
//   #define PUT_MANY(C, Name, name, Target) out[#name] = idTexts(e.name##Ids());
//   #define PUT_ONE(C, Name, name, Target) out[#name] = idText(e.name##Id());
//   #define WRITER(Class, Kind, inFile) void write(const Class& e, json& out) { PELKO_FIELDS(Class, Class, PUT, PUT_MANY, PUT_ONE) }
//   PELKO_ENTITY_CLASSES(WRITER)

#define PELKO_ENTITY_CLASSES(X)                                                                    \
    X(Amplifier, Plain, true)                                                                      \
    X(AmplifierRack, Plain, true)                                                                  \
    X(AmplifierErrorFlags, Plain, true)                                                            \
    X(FirmwareUpdate, Plain, true)                                                                 \
    X(AmplifierType, Plain, false)                                                                 \
    X(DiscoveredDevice, Plain, false)                                                              \
    X(ErrorFlags, Plain, true)                                                                     \
    X(AmplifierChannel, Plain, true)                                                               \
    X(AmplifierChannelErrorFlags, Plain, true)                                                     \
    X(Vu, Batched, true)                                                                           \
    X(RelativeFader, Batched, true)                                                                \
    X(Delay, Plain, true)                                                                          \
    X(GEQFilterBank, Plain, true)                                                                  \
    X(GEQFilterPoint, Plain, true)                                                                 \
    X(PEQFilterBank, Plain, true)                                                                  \
    X(PEQFilterPoint, Plain, true)                                                                 \
    X(PeakLimiter, Plain, true)                                                                    \
    X(XOverFilter, Plain, true)                                                                    \
    X(ConfigGroup, Plain, true)                                                                    \
    X(ControlGroup, Plain, true)                                                                   \
    X(Scene, Plain, true)                                                                          \
    X(SystemPreset, Plain, true)                                                                   \
    X(SystemSetting, Plain, true)                                                                  \
    X(FaultJournalEntry, Plain, false)

// Works by token pasting: PELKO_FIELDS(Delay, Delay, P, M, O) becomes PELKO_FIELDS_Delay(Delay, P,
// M, O), which the preprocessor then expands in turn. The operand of ## is pasted as written, so
// Class must be the plain class name and not a macro standing for it. A name without a list leaves
// an unknown identifier behind. A row macro cannot call PELKO_FIELDS again for its Target, because
// a macro is not expanded inside its own expansion; walking on into related entities has to happen
// in generated functions.
#define PELKO_FIELDS(Class, C, PROPERTY, MANY, ONE) PELKO_FIELDS_##Class(C, PROPERTY, MANY, ONE)

// What the project's unsaved state follows besides the file's entities:
// PELKO_KEPT_APART(X) calls X(Class) per class kept with the project in a file of its own (the
// answer of isKeptWithProject): a record, written whole when it is made and never changed, so
// its coming and going counts and no field change is followed (changesProject). PELKO_REPORTING_CLASSES(X) calls X(Class) per class whose values
// only report what an amplifier measures or flags, and PELKO_REPORTED_FIELDS(X) calls
// X(Class, FIELD) per such field of another class, or that the program sets on its own (the
// front-panel lock that going online and offline set, again 5 s after going online): their
// changes leave the project as saved (changesProject), so that an idle project online stays saved.
#define PELKO_KEPT_APART(X) X(FaultJournalEntry)
// The whole class is named, so a property added to one of these four is excluded from the unsaved
// state without a further entry. A class that gains a real setting can no longer stay here; its
// reporting fields then have to be named one by one in PELKO_REPORTED_FIELDS. All four are still
// written to the project file, as their inFile answer is true: being listed here decides what
// counts as an unsaved change, not what is stored.
#define PELKO_REPORTING_CLASSES(X) X(Vu) X(ErrorFlags) X(AmplifierErrorFlags) X(AmplifierChannelErrorFlags)
// The second argument is the FIELD suffix, not the accessor name, so that an expansion can paste
// it into a constant such as Amplifier::FIELD_ONLINE. The class has to go with it because suffixes
// repeat: STATE also exists in AmplifierRack and FirmwareUpdate, and this list leaves those two
// alone. Renaming a suffix in the Amplifier list means renaming it here too.
#define PELKO_REPORTED_FIELDS(X)                                                                   \
    X(Amplifier, ONLINE) X(Amplifier, STATE) X(Amplifier, FINDACTIVE) X(Amplifier, UPTIME)         \
    X(Amplifier, FRONTPANELLOCKED)

// Amplifiers and the rack.

#define PELKO_FIELDS_Amplifier(C, P, MANY, ONE)                                                                                     \
    P(C, Index, index, INDEX, std::uint32_t, "9e6c12c5-dd30-44dd-a5e4-659eb09ac902")                                                \
    P(C, SerialNumber, serialNumber, SERIALNUMBER, std::string, "3183386a-10d4-4439-8e7d-e2fd2de85e80")                             \
    P(C, Name, name, NAME, std::string, "1a1bc5f1-de93-4b2c-ad8d-ccc4f06d3c4a")                                                     \
    P(C, Bridged, bridged, BRIDGED, bool, "79c0950b-dcde-45c9-812f-48d5428ab416")                                                   \
    P(C, FrontPanelLocked, frontPanelLocked, FRONTPANELLOCKED, bool, "eb1064fd-8843-4429-847e-44623140b66c")                        \
    P(C, FirmwareVersion, firmwareVersion, FIRMWAREVERSION, std::string, "fa38737c-da4b-4fdb-8c04-2a95684ac1ff")                    \
    P(C, Uptime, uptime, UPTIME, std::uint64_t, "c533b3df-cfcb-4f3c-b322-63c489db60c5")                                             \
    P(C, FindActive, findActive, FINDACTIVE, bool, "fe04d073-5e85-4923-950a-68ffc9737682")                                          \
    P(C, State, state, STATE, ::pelko::server::AmplifierState, "d5e8f25c-3c63-4aa1-9099-fd85e83dcae3")                              \
    P(C, Driver, driver, DRIVER, boost::uuids::uuid, "af756089-a6ea-49ac-b314-25c1764d9bc9")                                        \
    P(C, PresetTitle, presetTitle, PRESETTITLE, std::string, "e2f06fa7-d6f4-4d1c-9ba7-5ba9f9266b2a")                                \
    P(C, PresetSlot, presetSlot, PRESETSLOT, std::string, "5f07a312-89f8-4fc1-87fc-fca8d8500632")                                   \
    P(C, Online, online, ONLINE, bool, "44861e97-462e-4f15-994e-6030a583e8e0")                                                      \
    P(C, InterfaceType, interfaceType, INTERFACETYPE, ::pelko::server::ConnectionInterface, "97971453-9c8b-4624-92bd-2d349b02abfd") \
    P(C, Standby, standby, STANDBY, bool, "70a52984-f4cc-4fa9-a3e3-a98827709504")                                                   \
    P(C, StandbyState, standbyState, STANDBYSTATE, bool, "d830a2e0-ef10-4c9b-a908-5efffd672d81")                                    \
    P(C, HasStandby, hasStandby, HASSTANDBY, bool, "56019a70-66f8-4525-b8d7-9dc5e085bfd7")                                          \
    P(C, Gpi1PresetIndex, gpi1PresetIndex, GPI1PRESETINDEX, std::int32_t, "1a8bd0ba-cab6-4be1-b3bc-f705640b3a0f")                   \
    P(C, Gpi2PresetIndex, gpi2PresetIndex, GPI2PRESETINDEX, std::int32_t, "640d588b-f213-4420-b162-f333298bba47")                   \
    MANY(C, Channel, channel, AmplifierChannel)                                                                                     \
    ONE(C, FirmwareUpdate, firmwareUpdate, FirmwareUpdate)                                                                          \
    ONE(C, ErrorFlags, errorFlags, AmplifierErrorFlags)                                                                             \
    ONE(C, Type, type, AmplifierType)                                                                                               \
    ONE(C, Rack, rack, AmplifierRack)

// State is a free text here, while the State of an Amplifier is an enumeration, so code that
// handles both by field name must not assume one type. The amplifier relation is the counterpart
// of Amplifier's rack relation, but they are two separate members: ToMany::add records the target
// on its own side and does not set the other end. Whoever adds an amplifier to the rack has to see
// that its rack is set as well.
#define PELKO_FIELDS_AmplifierRack(C, P, MANY, ONE)                                                                         \
    P(C, State, state, STATE, std::string, "47c45ed5-f4ba-4d4b-81d1-170ccb9c5598")                                          \
    P(C, LoadedSystemPreset, loadedSystemPreset, LOADEDSYSTEMPRESET, std::string, "e62ec60d-56f3-4a24-9834-ef6be5f0b182")   \
    P(C, Standby, standby, STANDBY, bool, "d4a7a553-d707-4110-a4ac-e07702673035")                                           \
    P(C, StandbyConsistent, standbyConsistent, STANDBYCONSISTENT, bool, "a5583020-47eb-443f-8aaa-a89430866fbe")             \
    P(C, StandbyVisible, standbyVisible, STANDBYVISIBLE, bool, "bc870e58-a9f9-4569-9568-0ae7a113c334")                      \
    P(C, GpiSupported, gpiSupported, GPISUPPORTED, bool, "194afa89-e0d8-4122-b7b1-ab05014cc61f")                            \
    P(C, SpeakerSettingChanged, speakerSettingChanged, SPEAKERSETTINGCHANGED, bool, "2fc21694-4b61-40dc-863f-662dc64369fe") \
    MANY(C, Amplifier, amplifier, Amplifier)

// Values start out zeroed, so each flag reads false before the first report. A first device report
// of false equals the stored device value and raises no signal; a following true does, and a
// repeated true does not. A listener thus hears the edges of a flag and must read its present
// state itself when it connects. The accessors follow the Name spelling exactly: setGpi1state with
// a small s.
#define PELKO_FIELDS_AmplifierErrorFlags(C, P, MANY, ONE)                                          \
    P(C, Protect, protect, PROTECT, bool, "f0ba8ab5-df15-4274-94c8-13817f9720ab")                  \
    P(C, Gpi1state, gpi1state, GPI1STATE, bool, "f08e174b-d2c6-4c63-8a62-79af01b6e4ea")            \
    P(C, Gpi2state, gpi2state, GPI2STATE, bool, "5033a089-4465-4640-9f1e-eb53e103f463")            \
    P(C, WatchdogReset, watchdogReset, WATCHDOGRESET, bool, "107aef38-fc69-4154-971b-985557158e62")

// A new object reads FW_IDLE with a progress of 0, since both values start at zero. The four
// values are stored and signalled one by one, so a listener to one of them may still see the old
// value of another, and the order of the setter calls matters. Log is a single text and not a
// list: the element-wise store exists for vectors alone, so adding a line means setting the whole
// text again.
#define PELKO_FIELDS_FirmwareUpdate(C, P, MANY, ONE)                                                        \
    P(C, State, state, STATE, ::pelko::server::FirmwareUpdateState, "751c9183-bcab-4f99-88a4-9ed01851e463") \
    P(C, Filename, filename, FILENAME, std::string, "3c602bbb-2d2d-46d7-b2dd-8a34b1b613e6")                 \
    P(C, Progress, progress, PROGRESS, double, "9f18e65a-15fa-4e08-af4a-f8d7aad550c2")                      \
    P(C, Log, log, LOG, std::string, "f2d90f84-80f9-467e-8492-6ef27c4e4f2b")

// Amplifier and DiscoveredDevice both refer to this class through their type relation. It is not
// written to the project file although Amplifier is, so a stored amplifier can carry a type id
// whose entity has to come from elsewhere. If the lookup does not find it, resolve leaves the
// pointer null and keeps the id, so the pointer must be tested before use. HasStandby also exists
// in both referring classes, under uuids of their own: these are three separate values, and
// nothing in the lists keeps them equal.
#define PELKO_FIELDS_AmplifierType(C, P, MANY, ONE)                                                \
    P(C, Model, model, MODEL, std::string, "49619415-8390-42f9-9d43-60f9fe1121a0")                 \
    P(C, Internal, internal, INTERNAL, bool, "1e85f1fe-c33c-4058-8299-871c8e787470")               \
    P(C, HasStandby, hasStandby, HASSTANDBY, bool, "9f298a70-47e7-4e4a-9c8e-5c169581d0a5")

// Several rows share their names with Amplifier (Name, SerialNumber, InterfaceType, HasStandby,
// FindActive) but have uuids of their own, so a value is never matched across the two classes by
// uuid. There is no relation to an Amplifier either. ConnectionInterface has no value for unknown:
// an InterfaceType that was not set yet reads USB_TBX, its zero value, and cannot be told from a
// real one.
#define PELKO_FIELDS_DiscoveredDevice(C, P, MANY, ONE)                                                                              \
    P(C, Name, name, NAME, std::string, "fe7d8a92-df96-4958-b0ab-6057671cf298")                                                     \
    P(C, SerialNumber, serialNumber, SERIALNUMBER, std::string, "4249f60a-a3d6-46f3-91db-921429d60b39")                             \
    P(C, Version, version, VERSION, std::string, "f3917a62-68f8-4b09-8d5e-f8a1c58ef090")                                            \
    P(C, AddressInformation, addressInformation, ADDRESSINFORMATION, std::string, "3d18cb42-d6ab-44b0-9644-0b9c40801559")           \
    P(C, InterfaceType, interfaceType, INTERFACETYPE, ::pelko::server::ConnectionInterface, "19a36664-2307-467a-bd50-1181f6f5cb22") \
    P(C, HasStandby, hasStandby, HASSTANDBY, bool, "2e1e1c90-ed6c-48da-9f77-cf8d2f57a04d")                                          \
    P(C, FindActive, findActive, FINDACTIVE, bool, "f6bd7a48-c1c6-4dde-a531-732a6d4096f9")                                          \
    ONE(C, Type, type, AmplifierType)

// The flags are held as one text, so any difference in it counts as one change of the whole value.
// The class is easily confused with its namesakes: the relations called errorFlags in Amplifier
// and AmplifierChannel point to AmplifierErrorFlags and AmplifierChannelErrorFlags, not to this
// class.
#define PELKO_FIELDS_ErrorFlags(C, P, MANY, ONE) P(C, Flags, flags, FLAGS, std::string, "df0fbe9f-f703-4877-8c79-dd7e36b17afa")

// A channel and its meter, fader and flags.

#define PELKO_FIELDS_AmplifierChannel(C, P, MANY, ONE)                                                                       \
    P(C, Label, label, LABEL, std::string, "68511c83-6de5-40ee-a063-6c1d17730998")                                           \
    P(C, GroupAcronym, groupAcronym, GROUPACRONYM, std::string, "ece788da-78f3-4c7e-a52e-cb0e3854a4bf")                      \
    P(C, Index, index, INDEX, std::uint32_t, "cb84b23d-9cc6-442f-9881-0d18f2eda17a")                                         \
    P(C, Enabled, enabled, ENABLED, bool, "076fd465-7c81-47bd-9b0f-c7fb4cae4c95")                                            \
    P(C, SpeakerSettingEdited, speakerSettingEdited, SPEAKERSETTINGEDITED, bool, "722a6202-ce41-4993-b558-312c9fcb215d")     \
    P(C, SpeakerSettingsName, speakerSettingsName, SPEAKERSETTINGSNAME, std::string, "255b3744-edb2-4c3d-9359-723212cea3a2") \
    P(C, InputRouting, inputRouting, INPUTROUTING, std::string, "5832d18f-d4f0-4fcb-a180-1fc77bebf30b")                      \
    P(C, LoadLimitLow, loadLimitLow, LOADLIMITLOW, double, "df0c799d-190d-41f9-9580-7b13c842ae31")                           \
    P(C, LoadLimitHigh, loadLimitHigh, LOADLIMITHIGH, double, "ce0a26a3-5e0b-4bd1-9d55-ce5853ddb4c9")                        \
    ONE(C, Vu, vu, Vu)                                                                                                       \
    ONE(C, Fader, fader, RelativeFader)                                                                                      \
    ONE(C, Delay, delay, Delay)                                                                                              \
    ONE(C, Peq, peq, PEQFilterBank)                                                                                          \
    ONE(C, Geq, geq, GEQFilterBank)                                                                                          \
    ONE(C, Xover, xover, XOverFilter)                                                                                        \
    ONE(C, SpeakerPeq, speakerPeq, PEQFilterBank)                                                                            \
    ONE(C, PeakLimiter, peakLimiter, PeakLimiter)                                                                            \
    ONE(C, ErrorFlags, errorFlags, AmplifierChannelErrorFlags)                                                               \
    ONE(C, Amplifier, amplifier, Amplifier)

// The class is Plain, so each flag signals on its own: a report that flips clip and limitpeak
// together raises two changes, where a batched class would publish one. Between the two a listener
// sees the first flag new and the second still old. The list has no relation rows, so an expansion
// must also compile when its MANY and ONE macros are not called at all, for instance without a
// warning about a parameter left unused.
#define PELKO_FIELDS_AmplifierChannelErrorFlags(C, P, MANY, ONE)                                   \
    P(C, Clip, clip, CLIP, bool, "ef229bf6-4be7-47b6-a492-8c471a816374")                           \
    P(C, Limitamp, limitamp, LIMITAMP, bool, "e15b0839-7e25-49b4-9ac8-0b2d09f4575b")               \
    P(C, Limitpeak, limitpeak, LIMITPEAK, bool, "3b22297a-f35f-43e7-8ed8-d4b95f26bce9")            \
    P(C, Limitspeaker, limitspeaker, LIMITSPEAKER, bool, "6a4139e9-4a7f-4a1d-a74d-f2031dae9a27")   \
    P(C, Limitpower, limitpower, LIMITPOWER, bool, "880dd7f8-55d1-4b28-9cc5-15b0d94458fa")         \
    P(C, Limitvoltage, limitvoltage, LIMITVOLTAGE, bool, "77368cca-2502-4232-b50e-094cd93f71a8")   \
    P(C, OpenFlag, openFlag, OPENFLAG, bool, "c8ed8e7b-8326-4dd9-81b2-6472112a52db")               \
    P(C, ShortFlag, shortFlag, SHORTFLAG, bool, "708a4f87-2baa-4221-bd17-44d416bca371")            \
    P(C, Inputpilot, inputpilot, INPUTPILOT, bool, "b599c046-260b-48dc-a35d-16b0c305dd09")

// Being Batched, these values have no signals of their own. Storing an input level, an output
// level and a peak only sets the touched mark, and one notifyChanged then raises a single
// any-field signal; without that call nobody hears of them. The signal names no field, so a
// listener has to read again whatever it shows. Parent is a to-many relation like Children, so one
// meter can feed several others, and code that walks upwards must expect more than one parent, or
// none.
#define PELKO_FIELDS_Vu(C, P, MANY, ONE)                                                               \
    P(C, Input, input, INPUT, double, "4a6485cd-aa4e-4897-8cc2-c3218552292f")                          \
    P(C, InputPeak, inputPeak, INPUTPEAK, double, "04730029-a8a1-4a6c-850e-b6d6c63078f8")              \
    P(C, InputClip, inputClip, INPUTCLIP, bool, "f28d3631-afaa-48a4-8263-2e4396c598d5")                \
    P(C, Output, output, OUTPUT, double, "4f8fbc65-c7e0-4904-8749-a7d48037e460")                       \
    P(C, OutputPeak, outputPeak, OUTPUTPEAK, double, "c4dae7d2-9f00-499d-9761-eb0cc0d5dfe9")           \
    P(C, OutputClip, outputClip, OUTPUTCLIP, bool, "c0865cff-d7d0-4ddc-b7c8-4d8a17fc6ca4")             \
    P(C, Reduction, reduction, REDUCTION, double, "b4838f5c-6489-478a-9088-8d9d7ecee2e8")              \
    P(C, ImpedanceValid, impedanceValid, IMPEDANCEVALID, bool, "9592f2f2-8367-4a28-b034-99a165d649d0") \
    P(C, Impedance, impedance, IMPEDANCE, double, "5f4d99ca-12e7-45be-81f4-f9116ff8d652")              \
    MANY(C, Children, children, Vu)                                                                    \
    MANY(C, Parent, parent, Vu)

// ChildrenGains is the one list-valued property, and its stored name children_gains differs from
// its accessor. The requested and the device list are sized separately: after a device report of
// three gains the requested list is still empty, so a requested store of element 0 is out of range
// and changes nothing. The whole list has to be stored from the same side before single elements.
// A type with a comma outside parentheses, such as a map, could not stand in a row, because the
// preprocessor would split it into two arguments.
#define PELKO_FIELDS_RelativeFader(C, P, MANY, ONE)                                                                  \
    P(C, Gain, gain, GAIN, double, "05e24bfc-7fac-43bc-ae9a-9226df7e6a84")                                           \
    P(C, Uigain, uigain, UIGAIN, double, "640dd3c1-f144-4222-a84b-58aa3149d562")                                     \
    P(C, MinValue, minValue, MINVALUE, double, "ab199e99-9a76-4d7c-ac29-4f20f13dc55f")                               \
    P(C, MaxValue, maxValue, MAXVALUE, double, "b4703844-0bd0-4a4d-83ca-780c04b950ff")                               \
    P(C, Mute, mute, MUTE, bool, "478aa339-8836-4ec8-b941-f04643b03b52")                                             \
    P(C, MuteConsistent, muteConsistent, MUTECONSISTENT, bool, "0d04d4dd-14fa-465c-bb60-4f42bbf1a2ff")               \
    P(C, GainConsistent, gainConsistent, GAINCONSISTENT, bool, "f67acc8e-5f32-4749-9fd9-c57b770abe83")               \
    P(C, ChildrenGains, children_gains, CHILDREN_GAINS, std::vector<double>, "374dbf16-9728-4032-adc9-c07ebeff2359") \
    MANY(C, Children, children, RelativeFader)                                                                       \
    MANY(C, Parent, parent, RelativeFader)

// Processing blocks.

#define PELKO_FIELDS_Delay(C, P, MANY, ONE)                                                        \
    P(C, Bypass, bypass, BYPASS, bool, "d36830d9-c50a-4196-a919-c565ab7bd01a")                     \
    P(C, Unit, unit, UNIT, ::pelko::server::DelayUnitType, "1bb50c4a-e956-49be-9b1e-ab144005e39e") \
    P(C, Delay, delay, DELAY, double, "46196193-0092-493a-b5a8-8b06bdeace1b")                      \
    P(C, MaxDelay, maxDelay, MAXDELAY, double, "524571d6-d57b-43aa-ba13-9901f16e4c38")             \
    P(C, MaxDelayMS, maxDelayMS, MAXDELAYMS, double, "9fc7f59c-3099-45ba-b495-c3724135e0e4")       \
    P(C, Consistent, consistent, CONSISTENT, bool, "43aaaecc-2b4f-4592-ab7c-3762cd1f4f6e")         \
    P(C, Active, active, ACTIVE, bool, "cf452b7f-1ef0-4af4-9c5e-3061efc42635")                     \
    MANY(C, Children, children, Delay)                                                             \
    MANY(C, Parent, parent, Delay)

// Quality and Type are held once for the whole bank, while gain and frequency belong to the points
// in eq. A point should be found by its own Index and not by its position in the list: ids that do
// not resolve are left out of the pointers. With three ids of which the second is missing, there
// are two pointers, and position 1 holds the third point.
#define PELKO_FIELDS_GEQFilterBank(C, P, MANY, ONE)                                                \
    P(C, Quality, quality, QUALITY, double, "858ef38b-b088-4472-8ecf-ef092356556f")                \
    P(C, Enable, enable, ENABLE, bool, "5099f04d-1d65-4398-aefc-83bb37c79a56")                     \
    P(C, Type, type, TYPE, ::pelko::server::GEQFilterType, "68299dae-7af1-4e2b-abb0-8a0220b6d526") \
    P(C, Consistent, consistent, CONSISTENT, bool, "21081bc0-cc67-493a-9e66-64be84d8d5b2")         \
    P(C, Active, active, ACTIVE, bool, "7245c94e-f297-4f87-9654-2a0d9e0b4b76")                     \
    MANY(C, Eq, eq, GEQFilterPoint)                                                                \
    MANY(C, Parent, parent, GEQFilterBank)                                                         \
    MANY(C, Children, children, GEQFilterBank)

// The bank relation is the way back from a point to the bank that lists it in eq, and each side is
// set separately. Removing a point from eq leaves its bank pointer as it was until that is set
// anew. The relation members hold plain pointers that do not own their target and do not notice
// its end, so a point has to be taken out of every relation before it is destroyed.
#define PELKO_FIELDS_GEQFilterPoint(C, P, MANY, ONE)                                               \
    P(C, Index, index, INDEX, std::uint32_t, "26f2c8dc-42bf-41b2-ac28-b68c2e587d30")               \
    P(C, Gain, gain, GAIN, double, "8695f9e6-a081-4d81-b9dc-75940bc2d0fe")                         \
    P(C, Bypass, bypass, BYPASS, bool, "264f1de8-0d09-4c05-9dbd-47e52cb90062")                     \
    P(C, Frequency, frequency, FREQUENCY, double, "3634152f-8cdb-4c23-8f67-5f8a57efc3fc")          \
    P(C, Consistent, consistent, CONSISTENT, bool, "9649a6f4-4a90-4e8e-8eb5-50040aed6f79")         \
    MANY(C, Parent, parent, GEQFilterBank)                                                         \
    MANY(C, Children, children, GEQFilterBank)                                                     \
    ONE(C, Bank, bank, GEQFilterBank)

// Unlike the graphic bank it has no type or quality of its own; these are set per point. One
// channel refers to two banks of this class, under the relation names peq and speakerPeq, and both
// kinds of group have a peq too. The class alone therefore does not tell what a bank is used for:
// a handler that receives one has to find out which relation leads to it.
#define PELKO_FIELDS_PEQFilterBank(C, P, MANY, ONE)                                                \
    P(C, Bypass, bypass, BYPASS, bool, "9db4f667-f687-444d-871d-a3266032e0df")                     \
    P(C, Active, active, ACTIVE, bool, "5b9f2455-644a-4796-a55b-08d5364332b7")                     \
    MANY(C, Eq, eq, PEQFilterPoint)                                                                \
    MANY(C, Parent, parent, PEQFilterBank)                                                         \
    MANY(C, Children, children, PEQFilterBank)

// Every point carries its full set of parameters, so two points of one bank may differ in type,
// slope and quality. Until something is stored a point reads PEQ, NULL_SLOPE and a frequency of 0,
// and a calculation that divides by the frequency or the quality must allow for that. There are no
// parent or child relations at this level; the banks have them, and a point is reached through its
// bank.
#define PELKO_FIELDS_PEQFilterPoint(C, P, MANY, ONE)                                                     \
    P(C, Index, index, INDEX, std::uint32_t, "ec653ac2-bfea-4011-bbd2-af3c4d14b11f")                     \
    P(C, Bypass, bypass, BYPASS, bool, "a72b35c7-20fb-426e-868c-ac78becbbe2e")                           \
    P(C, Frequency, frequency, FREQUENCY, double, "1c3739e8-f830-48d8-962b-d540635def17")                \
    P(C, Gain, gain, GAIN, double, "ddf17978-2743-4825-a346-e2ee330db96f")                               \
    P(C, Quality, quality, QUALITY, double, "fac7280b-8b14-4343-b29b-4e1474e9b9f4")                      \
    P(C, Eqtype, eqtype, EQTYPE, ::pelko::server::PEQFilterType, "1586cc66-fc6c-4857-8d21-df390bc24b28") \
    P(C, Slope, slope, SLOPE, ::pelko::server::PEQSlopeType, "7d9d30b3-046d-4444-b8c4-c31e25d030fc")     \
    P(C, Consistent, consistent, CONSISTENT, bool, "32d4caef-e4bc-4d4c-876f-c46afde40079")               \
    P(C, BypassBackup, bypassBackup, BYPASSBACKUP, bool, "fddd8df7-abe8-4681-82b6-f5f30b173ed9")         \
    ONE(C, Bank, bank, PEQFilterBank)

#define PELKO_FIELDS_PeakLimiter(C, P, MANY, ONE)                                                  \
    P(C, ThresholdVpk, thresholdVpk, THRESHOLDVPK, double, "e6cfc748-d30a-47a9-877b-f9e2073b19a7") \
    P(C, ThresholdDBu, thresholdDBu, THRESHOLDDBU, double, "6f475b2d-9e0b-4eca-af3c-976ab2d89ac6") \
    P(C, Attack, attack, ATTACK, double, "0becd653-5c45-40ed-923b-8a638ce80ec2")                   \
    P(C, Release, release, RELEASE, double, "c14c4f97-c61e-4383-8881-d9b0d05ae114")                \
    P(C, Bypass, bypass, BYPASS, bool, "3791943c-7d7b-4dae-bc66-1b5d38d7e8c5")                     \
    P(C, Consistent, consistent, CONSISTENT, bool, "925d7869-db61-4e95-865b-834753ba9421")         \
    MANY(C, Parent, parent, PeakLimiter)                                                           \
    MANY(C, Children, children, PeakLimiter)

// The hp and lp halves each have a frequency and a type from the same enumeration, while bypass,
// polarity and trim apply to the entity as a whole. Both types start as XOVER_TYP_OFF, the zero
// value. The delay relation leads to a Delay entity separate from the channel's own, so from one
// AmplifierChannel two are reachable, by delay and by xover and then delay; code that handles a
// Delay must not take it for the channel's without checking.
#define PELKO_FIELDS_XOverFilter(C, P, MANY, ONE)                                                          \
    P(C, HpFrequency, hpFrequency, HPFREQUENCY, double, "ec1f9390-abbb-4e4c-a008-330c501cdded")            \
    P(C, HpType, hpType, HPTYPE, ::pelko::server::XOverFilterType, "d87912bd-b375-4f88-9efa-e5278564e73d") \
    P(C, LpFrequency, lpFrequency, LPFREQUENCY, double, "25ec32db-838d-4878-b58e-44923cbfe470")            \
    P(C, LpType, lpType, LPTYPE, ::pelko::server::XOverFilterType, "70d08270-cc00-40a4-a675-d5218f26cb86") \
    P(C, Consistent, consistent, CONSISTENT, bool, "40bb340d-0d2e-48cb-9389-0ea757f417c1")                 \
    P(C, Bypass, bypass, BYPASS, bool, "fdef64a0-174a-4f4a-84c1-57e697f94b6c")                             \
    P(C, PolarityInv, polarityInv, POLARITYINV, bool, "88be2ae1-d159-4189-a751-8f3cb49b9338")              \
    P(C, Trim, trim, TRIM, double, "76099b92-b078-4fb7-8f69-fbba8552628b")                                 \
    MANY(C, Parent, parent, XOverFilter)                                                                   \
    MANY(C, Children, children, XOverFilter)                                                               \
    ONE(C, Delay, delay, Delay)

// Groups, scene, presets and the system setting.

#define PELKO_FIELDS_ConfigGroup(C, P, MANY, ONE)                                                                                        \
    P(C, Index, index, INDEX, std::uint32_t, "38243dbf-3fbf-4565-b044-6ecc612209b1")                                                     \
    P(C, Label, label, LABEL, std::string, "432fcd70-fca5-4214-9663-2756aa157ab2")                                                       \
    P(C, InputRouting, inputRouting, INPUTROUTING, std::string, "aadd4a2d-137e-4bbe-92f3-ef3eb420fcb0")                                  \
    P(C, SpeakerSettingsName, speakerSettingsName, SPEAKERSETTINGSNAME, std::string, "30038ee8-0595-4376-b23f-4f0edfaf1f2d")             \
    P(C, SpeakerSettingEdited, speakerSettingEdited, SPEAKERSETTINGEDITED, bool, "3e17b724-ef20-4d66-ac42-25f4dd8ce386")                 \
    P(C, SpeakerSettingsFileName, speakerSettingsFileName, SPEAKERSETTINGSFILENAME, std::string, "85844fd1-e5aa-4d17-b71b-949351a4b131") \
    P(C, SpeakerSettingsEditable, speakerSettingsEditable, SPEAKERSETTINGSEDITABLE, bool, "f6a7502b-506b-4431-af53-56648e528baf")        \
    P(C, LoadLimitLow, loadLimitLow, LOADLIMITLOW, double, "3b9a7ee4-a9f4-4933-84f7-a6be7fc18104")                                       \
    P(C, LoadLimitHigh, loadLimitHigh, LOADLIMITHIGH, double, "d334bc99-d32a-49aa-826c-7becac186e14")                                    \
    MANY(C, Available, available, AmplifierChannel)                                                                                      \
    MANY(C, Selected, selected, AmplifierChannel)                                                                                        \
    ONE(C, Peq, peq, PEQFilterBank)                                                                                                      \
    ONE(C, Xover, xover, XOverFilter)                                                                                                    \
    ONE(C, PeakLimiter, peakLimiter, PeakLimiter)

// Available and Selected are two independent lists of the same class: adding a channel to one does
// not touch the other, and nothing here demands that a selected channel is also available. Each
// list keeps duplicates, so adding a channel twice gives two entries and a single remove drops
// both; callers who want a set have to check first. Unlike ConfigGroup, this group has a meter, a
// fader, a delay and a graphic bank, but no crossover and no limiter.
#define PELKO_FIELDS_ControlGroup(C, P, MANY, ONE)                                                        \
    P(C, Index, index, INDEX, std::uint32_t, "79b30fbf-b459-427f-98ff-5801be95bccb")                      \
    P(C, Model, model, MODEL, std::string, "ae950788-f039-46cb-a0f0-1325586e6443")                        \
    P(C, Label, label, LABEL, std::string, "fb857e72-70a5-4647-8f6a-d8662d8b6c3b")                        \
    P(C, ColorKey, colorKey, COLORKEY, std::string, "35896801-3af8-4c68-a5f7-af2dd1fa2938")               \
    P(C, PeqSelectable, peqSelectable, PEQSELECTABLE, bool, "25effe87-e484-4a3d-aa08-95c52d561fdd")       \
    P(C, GeqSelectable, geqSelectable, GEQSELECTABLE, bool, "d4e418d3-5477-4fd6-8d45-71ba69673658")       \
    P(C, DelaySelectable, delaySelectable, DELAYSELECTABLE, bool, "a1277782-ac45-4a56-b63b-73a86ef15c10") \
    P(C, PeqSelected, peqSelected, PEQSELECTED, bool, "f9b987ba-a16c-4f31-b77f-c57140c6bcd3")             \
    P(C, GeqSelected, geqSelected, GEQSELECTED, bool, "f54b789a-b446-4920-849e-af88150e8301")             \
    P(C, DelaySelected, delaySelected, DELAYSELECTED, bool, "20bb48ce-8999-4ea8-8b2d-493f0a6f58c5")       \
    MANY(C, Available, available, AmplifierChannel)                                                       \
    MANY(C, Selected, selected, AmplifierChannel)                                                         \
    ONE(C, Vu, vu, Vu)                                                                                    \
    ONE(C, Fader, fader, RelativeFader)                                                                   \
    ONE(C, Delay, delay, Delay)                                                                           \
    ONE(C, Peq, peq, PEQFilterBank)                                                                       \
    ONE(C, Geq, geq, GEQFilterBank)

// Three relations of the same class, told apart by their stored names alone; they may well point
// to the same preset. After loading, ids come first and pointers second: setId clears the pointer,
// so until resolve has run the getter returns null although the id is there. Neither of these two
// steps raises a signal, whereas set raises one each time, even when the target is the same as
// before.
#define PELKO_FIELDS_Scene(C, P, MANY, ONE)                                                        \
    P(C, UsedCount, usedCount, USEDCOUNT, std::uint32_t, "9e19a040-b52f-4d2e-b72d-23139665c340")   \
    ONE(C, Gpi1Preset, gpi1Preset, SystemPreset)                                                   \
    ONE(C, Gpi2Preset, gpi2Preset, SystemPreset)                                                   \
    ONE(C, Selected, selected, SystemPreset)

// Index is signed here, like the two Gpi preset indexes of Amplifier, while the other Index
// properties are unsigned. Mixing them is risky when a value is negative: -1 converted to
// std::uint32_t becomes 4294967295. Empty is a value of its own and is not worked out from Data: a
// new preset reads Empty as false although its Data is still an empty text, so whoever creates one
// has to set both.
#define PELKO_FIELDS_SystemPreset(C, P, MANY, ONE)                                                   \
    P(C, Index, index, INDEX, std::int32_t, "c366b438-d9bc-4e6c-925e-edc52c84fdb0")                  \
    P(C, Empty, empty, EMPTY, bool, "66413aa8-f587-4d4b-bbf6-22056c2645e5")                          \
    P(C, Warning, warning, WARNING, bool, "a2d17cbd-6b6b-42ee-acd5-b5ed548ce698")                    \
    P(C, Name, name, NAME, std::string, "e930750b-6be0-4d0e-93fb-7a71a4067af4")                      \
    P(C, Description, description, DESCRIPTION, std::string, "7a79ca09-ba91-48e3-8889-a414aaed7bb7") \
    P(C, Data, data, DATA, std::string, "1b50cfff-299c-4fcb-b48b-7984fb74ceec")

// The temperatures are float where the other fractional values are double. Widening one brings out
// its rounding: 0.1 stored as float reads 0.10000000149 as double, so it should be compared as
// float. The limits exist twice, plain and with the Celsius suffix, and changing TemperatureUnit
// converts none of them; the code that changes the unit must store the new numbers itself. The
// enumeration is written with its full namespace, so the row still names the type in a class whose
// property has the same name.
#define PELKO_FIELDS_SystemSetting(C, P, MANY, ONE)                                                                                    \
    P(C, TemperatureUnit, temperatureUnit, TEMPERATUREUNIT, ::pelko::server::TemperatureUnit, "f690b792-38e6-4849-81c8-e80d32670adf")  \
    P(C, Temperature, temperature, TEMPERATURE, float, "1d11c5ad-b328-451d-b97d-7b6793b47bd8")                                         \
    P(C, TemperatureMin, temperatureMin, TEMPERATUREMIN, float, "24b99e72-43ef-4619-ac02-050985424710")                                \
    P(C, TemperatureMax, temperatureMax, TEMPERATUREMAX, float, "58e4cada-27ca-4f9b-b3ad-f85be4585910")                                \
    P(C, DefaultDelayUnit, defaultDelayUnit, DEFAULTDELAYUNIT, ::pelko::server::DelayUnitType, "0b09c61a-2c6d-4c3c-af07-9e7f1f5ced7b") \
    P(C, TemperatureMinCelsius, temperatureMinCelsius, TEMPERATUREMINCELSIUS, float, "8a20f558-c8f3-4246-9a5b-db547245eb10")           \
    P(C, TemperatureMaxCelsius, temperatureMaxCelsius, TEMPERATUREMAXCELSIUS, float, "84afa9d6-5f39-4683-af14-e66e736a156d")

// One event of the fault journal: when (wall clock, ms since 1970), which amplifier and channel
// ("A", "B", or "" for the whole amplifier), what ("protect", "clip", "connection", ...) and how
// ("rose", "fell", "lost", "back", ...). Kept in a file of its own, not with the entities.
#define PELKO_FIELDS_FaultJournalEntry(C, P, MANY, ONE)                                                    \
    P(C, Time, time, TIME, std::uint64_t, "406fdd44-3129-4042-9ab6-2ae4db086c5e")                          \
    P(C, AmplifierName, amplifierName, AMPLIFIERNAME, std::string, "02f335ed-8ba8-4540-8904-f136010ef982") \
    P(C, SerialNumber, serialNumber, SERIALNUMBER, std::string, "1ac06017-d542-4e1a-9616-c99544b245cd")    \
    P(C, Channel, channel, CHANNEL, std::string, "d00842b3-2012-4bcc-9c3f-f0dccb0b6e54")                   \
    P(C, Event, event, EVENT, std::string, "06436d95-4831-4628-b426-213154f0a143")                         \
    P(C, Change, change, CHANGE, std::string, "7e6dfec9-e265-481f-befe-8a2df9376fe1")

// Enumerations: PELKO_ENUMERATIONS(E) calls E(Enum, MAX) per enumeration, and
// PELKO_ENUM_<Enum>(X) calls X(NAME, value) per valid value; #NAME is the value's text.
// The MAX enumerator follows the last value and stands for no valid value.

#define PELKO_ENUMERATIONS(E)                                                                      \
    E(AmplifierState, AMPLIFIERSTATE_MAX)                                                          \
    E(ConnectionInterface, CONNECTIONINTERFACE_MAX)                                                \
    E(FirmwareUpdateState, FIRMWAREUPDATESTATE_MAX)                                                \
    E(DelayUnitType, DELAYUNITTYPE_MAX)                                                            \
    E(GEQFilterType, GEQFILTERTYPE_MAX)                                                            \
    E(PEQFilterType, PEQFILTERTYPE_MAX)                                                            \
    E(PEQSlopeType, PEQSLOPETYPE_MAX)                                                              \
    E(XOverFilterType, XOVERFILTERTYPE_MAX)                                                        \
    E(TemperatureUnit, TEMPERATUREUNIT_MAX)

// UNKNOWN has the value 0, so an amplifier whose state was never stored reads UNKNOWN rather than
// NOT_DISCOVERED. Code that checks for a missing device has to treat the two separately.
// AMPLIFIERSTATE_MAX is 3 with this list.
#define PELKO_ENUM_AmplifierState(X) X(UNKNOWN, 0) X(DISCOVERED, 1) X(NOT_DISCOVERED, 2)

// USB_TBX: serial link speaking TBX; TCP_OCA: network link speaking AES70.
#define PELKO_ENUM_ConnectionInterface(X) X(USB_TBX, 0) X(TCP_OCA, 1)

// Starts at FW_IDLE, the zero value. Adding a fifth state at the end moves FIRMWAREUPDATESTATE_MAX
// from 4 to 5, so range checks should use the enumerator and not the number.
#define PELKO_ENUM_FirmwareUpdateState(X) X(FW_IDLE, 0) X(FW_UPDATING, 1) X(FW_UPDATED, 2) X(FW_ERROR, 3)

// Used by both Delay's Unit and SystemSetting's DefaultDelayUnit. A value never stored reads US,
// not MS, because zero is the start. The list holds no conversion factors, and changing a unit
// leaves the numbers beside it as they are. A new unit needs an entry wherever the units are
// converted or shown.
#define PELKO_ENUM_DelayUnitType(X)                                                                \
    X(US, 0) X(MS, 1) X(S, 2) X(SAMPLES, 3) X(FEET, 4) X(INCH, 5) X(CM, 6) X(METER, 7)

// The numbers do not match those of PEQFilterType, even where the names are alike: GEQ_TYP_CONST_Q
// is 1, and 1 in the other enumeration is SYMMETRICAL_Q, while CONSTANT_Q is 8 there. Going from
// one to the other takes a mapping by name, never a cast.
#define PELKO_ENUM_GEQFilterType(X) X(GEQ_TYP_SYM_Q, 0) X(GEQ_TYP_CONST_Q, 1) X(GEQ_TYP_PROP_Q, 2)

// The values run from 0 to 10 without a gap, so PEQFILTERTYPE_MAX is 11 and can size a table
// indexed by type. That holds as long as new types are appended; inserting one in the middle would
// shift the numbers of those after it. The slope of a point is a separate property, and no row
// ties certain types to certain slopes.
#define PELKO_ENUM_PEQFilterType(X)                                                                \
    X(PEQ, 0) X(SYMMETRICAL_Q, 1) X(LOSHELV, 2) X(HISHELV, 3) X(HIPASS, 4) X(LOPASS, 5)            \
    X(ALLPASS, 6) X(PROPORTIONAL_Q, 7) X(CONSTANT_Q, 8) X(BANDPASS, 9) X(NOTCH, 10)

// With these three entries the value times six gives the slope in the name: 0, 6 and 12. Nothing
// enforces this, so a calculation that relies on it would break with an entry that does not follow
// the pattern. A point that was never given a slope reads NULL_SLOPE.
#define PELKO_ENUM_PEQSlopeType(X) X(NULL_SLOPE, 0) X(SIX_DB_SLOPE, 1) X(TWELVE_DB_SLOPE, 2)

// Characteristic and slope in dB per octave; S12Qnn: 12 dB with a quality of nn / 10.
#define PELKO_ENUM_XOverFilterType(X)                                                              \
    X(XOVER_TYP_OFF, 0) X(XOVER_TYP_BUTTER6, 1) X(XOVER_TYP_S12Q05, 2) X(XOVER_TYP_S12Q06, 3)      \
    X(XOVER_TYP_S12Q07, 4) X(XOVER_TYP_S12Q08, 5) X(XOVER_TYP_S12Q10, 6) X(XOVER_TYP_S12Q12, 7)    \
    X(XOVER_TYP_S12Q15, 8) X(XOVER_TYP_S12Q20, 9) X(XOVER_TYP_BESSEL12, 10)                        \
    X(XOVER_TYP_BUTTER12, 11) X(XOVER_TYP_LINKWZ12, 12) X(XOVER_TYP_BESSEL18, 13)                  \
    X(XOVER_TYP_BUTTER18, 14) X(XOVER_TYP_BESSEL24, 15) X(XOVER_TYP_BUTTER24, 16)                  \
    X(XOVER_TYP_LINKWZ24, 17)

// CELSIUS is zero and so the unit of a SystemSetting that was never given one. TEMPERATUREUNIT_MAX
// is 2; a number read from outside has to be below it before it is turned into the enumeration.
#define PELKO_ENUM_TemperatureUnit(X) X(CELSIUS, 0) X(FAHRENHEIT, 1)
