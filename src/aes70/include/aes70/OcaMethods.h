/*
 * Declares constants for object numbers, methods, properties and classes by expanding macro
 * tables. A user defines a macro with the parameters of a row, passes it to a table and gets one
 * expansion per row; the two namespaces at the end do this to create the ids that the proxies
 * send. The level in a row equals the number of fields in its class's id: Gain is {1, 1, 1, 5} and
 * its row has level 4. Indices count within a level and must match the device's numbering, because
 * a wrong index still compiles but addresses something else.
 */
#pragma once
// The one table of the AES70 classes, properties and methods this library speaks.
// Proxies, event handlers and the device simulator are all built from these lists.

#include <aes70/OcaTypes.h>

// Manager objects have fixed object numbers.
constexpr OcaONo OCA_DEVICE_MANAGER_ONO = 1;
// The manager numbers here equal the last field of the manager's class id: {1, 3, 3} and 3 for the
// firmware manager, {1, 3, 1} and 1 for the device manager. OcaFirmwareManagerProxy has this
// number built in, so its component version calls take no object number.
constexpr OcaONo OCA_FIRMWARE_MANAGER_ONO = 3;
// Receives the AddSubscription and RemoveSubscription calls of OcaSubscriptionManagerProxy. Its
// class id ends in 4 as well, yet the two numbers mean different things: a class id says which
// methods an object has, an object number says which object on the device is called.
constexpr OcaONo OCA_SUBSCRIPTION_MANAGER_ONO = 4;
// Not a manager: class Block {1, 1, 3} lies under Worker {1, 1}. Its number is fixed all the same,
// which gives a controller a place to start: GetMembers (level 3, index 5) or GetMembersRecursive
// (level 3, index 6) on object 100 lists objects whose numbers are not known yet.
constexpr OcaONo OCA_ROOT_BLOCK_ONO = 100;

// X(Class, ClassIdFields...) -- class ids as initialiser lists.
#define AES70_CLASSES(X)                                                                           \
    X(Root, {1})                                                                                   \
    X(Worker, {1, 1})                                                                              \
    X(Agent, {1, 2})                                                                               \
    X(Manager, {1, 3})                                                                             \
    X(Block, {1, 1, 3})                                                                            \
    X(BooleanActuator, {1, 1, 1, 1, 1})                                                            \
    X(Float32Actuator, {1, 1, 1, 1, 10})                                                           \
    X(StringActuator, {1, 1, 1, 1, 12})                                                            \
    X(BitstringActuator, {1, 1, 1, 1, 13})                                                         \
    X(Mute, {1, 1, 1, 2})                                                                          \
    X(Polarity, {1, 1, 1, 3})                                                                      \
    X(Switch, {1, 1, 1, 4})                                                                        \
    X(Gain, {1, 1, 1, 5})                                                                          \
    X(Delay, {1, 1, 1, 7})                                                                         \
    X(Dynamics, {1, 1, 1, 14})                                                                     \
    X(SignalGenerator, {1, 1, 1, 17})                                                              \
    X(TemperatureActuator, {1, 1, 1, 20})                                                          \
    X(BooleanSensor, {1, 1, 2, 1, 1})                                                              \
    X(Int16Sensor, {1, 1, 2, 1, 3})                                                                \
    X(Uint8Sensor, {1, 1, 2, 1, 6})                                                                \
    X(Uint32Sensor, {1, 1, 2, 1, 8})                                                               \
    X(Float32Sensor, {1, 1, 2, 1, 10})                                                             \
    X(BitstringSensor, {1, 1, 2, 1, 13})                                                           \
    X(LevelSensor, {1, 1, 2, 2})                                                                   \
    X(AudioLevelSensor, {1, 1, 2, 2, 1})                                                           \
    X(TemperatureSensor, {1, 1, 2, 5})                                                             \
    X(EventHandler, {1, 2, 8})                                                                     \
    X(DeviceManager, {1, 3, 1})                                                                    \
    X(FirmwareManager, {1, 3, 3})                                                                  \
    X(SubscriptionManager, {1, 3, 4})                                                              \
    X(Blob, {1, 1, 1, 1, 0x8001})                                                                  \
    X(MeterReading, {1, 1, 2, 1, 0x8000})

// Properties moved with a getter (and a setter when setIndex is not 0).
// Shape: Plain (get returns the value), MinMax (value, minimum, maximum), DBrMinMax (OcaDBr, min, max).
// X(Class, Property, Type, Shape, level, propertyIndex, getIndex, setIndex)
#define AES70_PROPERTIES(X)                                                                        \
    X(Root, Role, OcaString, Plain, 1, 5, 5, 0)                                                    \
    X(Worker, Enabled, OcaBoolean, Plain, 2, 1, 1, 2)                                              \
    X(Worker, Label, OcaString, Plain, 2, 3, 8, 9)                                                 \
    X(BooleanActuator, Setting, OcaBoolean, Plain, 5, 1, 1, 2)                                     \
    X(Float32Actuator, Setting, OcaFloat32, MinMax, 5, 1, 1, 2)                                    \
    X(StringActuator, Setting, OcaString, Plain, 5, 1, 1, 2)                                       \
    X(BitstringActuator, Bitstring, OcaBitstring, Plain, 5, 1, 4, 5)                               \
    X(Mute, State, OcaMuteState, Plain, 4, 1, 1, 2)                                                \
    X(Polarity, State, OcaPolarityState, Plain, 4, 1, 1, 2)                                        \
    X(Switch, Position, OcaUint16, MinMax, 4, 1, 1, 2)                                             \
    X(Gain, Gain, OcaDB, MinMax, 4, 1, 1, 2)                                                       \
    X(Delay, DelayTime, OcaTimeInterval, MinMax, 4, 1, 1, 2)                                       \
    X(Dynamics, Threshold, OcaDBr, DBrMinMax, 4, 5, 7, 8)                                          \
    X(Dynamics, AttackTime, OcaTimeInterval, MinMax, 4, 8, 13, 14)                                 \
    X(Dynamics, ReleaseTime, OcaTimeInterval, MinMax, 4, 9, 15, 16)                                \
    X(SignalGenerator, Frequency1, OcaFrequency, MinMax, 4, 1, 1, 2)                               \
    X(SignalGenerator, Level, OcaDB, MinMax, 4, 3, 5, 6)                                           \
    X(SignalGenerator, Waveform, OcaWaveformType, Plain, 4, 4, 7, 8)                               \
    X(SignalGenerator, Generating, OcaBoolean, Plain, 4, 8, 15, 0)                                 \
    X(TemperatureActuator, Temperature, OcaTemperature, MinMax, 4, 1, 1, 2)                        \
    X(BooleanSensor, Reading, OcaBoolean, Plain, 5, 1, 1, 0)                                       \
    X(Int16Sensor, Reading, OcaInt16, MinMax, 5, 1, 1, 0)                                          \
    X(Uint8Sensor, Reading, OcaUint8, MinMax, 5, 1, 1, 0)                                          \
    X(Uint32Sensor, Reading, OcaUint32, MinMax, 5, 1, 1, 0)                                        \
    X(Float32Sensor, Reading, OcaFloat32, MinMax, 5, 1, 1, 0)                                      \
    X(BitstringSensor, Bitstring, OcaBitstring, Plain, 5, 1, 3, 0)                                 \
    X(LevelSensor, Reading, OcaDB, MinMax, 4, 1, 1, 0)                                             \
    X(TemperatureSensor, Reading, OcaTemperature, MinMax, 4, 1, 1, 0)                              \
    X(DeviceManager, OcaVersion, OcaUint16, Plain, 3, 5, 1, 0)                                     \
    X(DeviceManager, ModelGUID, OcaModelGUID, Plain, 3, 1, 2, 0)                                   \
    X(DeviceManager, SerialNumber, OcaString, Plain, 3, 2, 3, 0)                                   \
    X(DeviceManager, DeviceName, OcaString, Plain, 3, 4, 4, 5)                                     \
    X(DeviceManager, ModelDescription, OcaModelDescription, Plain, 3, 3, 6, 0)                     \
    X(DeviceManager, DeviceRole, OcaString, Plain, 3, 6, 7, 8)                                     \
    X(DeviceManager, UserInventoryCode, OcaString, Plain, 3, 7, 9, 10)                             \
    X(DeviceManager, Enabled, OcaBoolean, Plain, 3, 8, 11, 12)                                     \
    X(DeviceManager, State, OcaDeviceState, Plain, 3, 9, 13, 0)                                    \
    X(DeviceManager, ResetCause, OcaResetCause, Plain, 3, 11, 15, 0)                               \
    X(DeviceManager, Message, OcaString, Plain, 3, 12, 17, 18)                                     \
    X(DeviceManager, DeviceRevisionID, OcaString, Plain, 3, 14, 20, 0)                             \
    X(FirmwareManager, ComponentVersions, std::vector<OcaVersion>, Plain, 3, 1, 1, 0)              \
    X(Blob, Blob, OcaBlob, Plain, 5, 1, 1, 2)                                                      \
    X(MeterReading, Reading, OcaBlob, Plain, 5, 1, 1, 0)

// Methods that are not a property's getter or setter. X(Class, Method, level, index)
#define AES70_METHODS(X)                                                                           \
    X(Root, GetClassIdentification, 1, 1)                                                          \
    X(Root, GetLockable, 1, 2)                                                                     \
    X(Worker, GetPorts, 2, 5)                                                                      \
    X(Worker, GetOwner, 2, 10)                                                                     \
    X(Agent, GetOwner, 2, 3)                                                                       \
    X(Block, GetType, 3, 1)                                                                        \
    X(Block, GetMembers, 3, 5)                                                                     \
    X(Block, GetMembersRecursive, 3, 6)                                                            \
    X(DeviceManager, GetManagers, 3, 19)                                                           \
    X(EventHandler, OnEvent, 3, 1)                                                                 \
    X(DeviceManager, SetResetKey, 3, 14)                                                           \
    X(DeviceManager, ClearResetCause, 3, 16)                                                       \
    X(SignalGenerator, Start, 4, 16)                                                               \
    X(SignalGenerator, Stop, 4, 17)                                                                \
    X(SubscriptionManager, AddSubscription, 3, 1)                                                  \
    X(SubscriptionManager, RemoveSubscription, 3, 2)                                               \
    X(SubscriptionManager, AddPropertyChangeSubscription, 3, 5)                                    \
    X(SubscriptionManager, RemovePropertyChangeSubscription, 3, 6)                                 \
    X(SubscriptionManager, GetMaximumSubscriberContextLength, 3, 7)

// The root's PropertyChanged event, the only event this library subscribes to.
constexpr OcaUint16 OCA_PROPERTY_CHANGED_EVENT_LEVEL = 1;
// Level 1 is the root class, so the other classes inherit the event and one event id serves for
// all their properties. Which property changed is told by the property id in the event's data, for
// example level 4, index 1 for the gain of a Gain object; level and index here only say which
// event it is.
constexpr OcaUint16 OCA_PROPERTY_CHANGED_EVENT_INDEX = 1;

namespace OcaMethods {
// Makes three constants from a row, so the Gain row gives GainGetGain {4, 1}, GainSetGain {4, 2}
// and GainGainProperty {4, 1}. Property and getter numbers are independent even where they agree,
// as Dynamics Threshold shows with property 5, getter 7 and setter 8. A read-only row still gets a
// Set constant, with index 0, as in RootSetRole {1, 0}; it marks the lack of a setter and must not
// be sent. Type and Shape play no part here. A type with a comma outside parentheses would split
// into two macro arguments and needs an alias first.
#define AES70_DECLARE_GETSET(Class, Prop, Type, Shape, level, propertyIndex, getIndex, setIndex) \
    inline const OcaMethodID Class##Get##Prop{level, getIndex};                                   \
    inline const OcaMethodID Class##Set##Prop{level, setIndex};                                   \
    inline const OcaPropertyID Class##Prop##Property{level, propertyIndex};
// The constants are inline, so many source files can include this header and share one object per
// name. Names are pasted from class and property, so a pair may appear in one row only. A getter
// listed again among the methods would clash too: a Root method GetRole would define RootGetRole
// twice.
AES70_PROPERTIES(AES70_DECLARE_GETSET)
#undef AES70_DECLARE_GETSET
#define AES70_DECLARE_METHOD(Class, Method, level, index) inline const OcaMethodID Class##Method{level, index};
AES70_METHODS(AES70_DECLARE_METHOD)
#undef AES70_DECLARE_METHOD
} // namespace OcaMethods

namespace OcaClassIDs {
// Variadic because braces do not shield commas from the preprocessor: {1, 1, 3} arrives as three
// arguments, the first with the opening brace and the last with the closing one, and __VA_ARGS__
// puts them back with their commas. The row for Block becomes inline const OcaClassID Block {1, 1,
// 3}.
#define AES70_DECLARE_CLASS(Class, ...) inline const OcaClassID Class __VA_ARGS__;
// A class id starts with the id of its parent, so a prefix test tells whether one class derives
// from another: Gain {1, 1, 1, 5} starts with Worker's {1, 1} but not with Manager's {1, 3}. The
// parents {1, 1, 1} and {1, 1, 2} have no row of their own. The constants are bare class names
// such as Switch and Gain, and the namespace keeps them apart from other identifiers.
AES70_CLASSES(AES70_DECLARE_CLASS)
#undef AES70_DECLARE_CLASS
} // namespace OcaClassIDs
