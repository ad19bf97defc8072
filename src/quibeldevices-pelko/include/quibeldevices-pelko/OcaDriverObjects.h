/*
 * Ties values in the driver's data records to AES70 objects on the amplifier. A macro list
 * generates the bindings for the standard object classes, each over the record its value lives in.
 * The meter is written out by hand in three layers: static calls that speak to the device, an
 * object that holds one reading and can act as the delegate of an asynchronous call, and a binding
 * of that object to the data mirror.
 */
#pragma once
// Driver objects over standard AES70 objects (gain, mute, boolean actuator, u32 sensor,
// worker label) and over the amplifier's proprietary meter class.

#include <quibeldevices-pelko/BlobObject.h>
#include <quibeldevices-pelko/PelkoData.h>
#include <quibeldevices-pelko/quibeldevices-pelko_export.h>

#include <quibeldevices-vanto/OcaObjects.h>

#include <cstdint>
#include <string>

namespace quibel::devices::pelko {

// Wrappers that keep the flags and take index1 as their index.
#define QUIBEL_PELKO_OCA_DRIVER_OBJECTS(X)                                                                       \
    X(GainObjectT, DEVICE_PRESET, float, vanto::GainObject)                                                      \
    X(MuteObjectT, DEVICE_PRESET, bool, vanto::MuteObject)                                                       \
    X(BooleanActuatorObjectT, DEVICE_SETTING, bool, vanto::BooleanActuatorObject)                                \
    X(Uint32SensorObjectT, PelkoData, unsigned int, vanto::Uint32SensorObject)                                   \
    X(WorkerLabelObjectT, PelkoData, std::string, vanto::WorkerLabelObject)

// index1 is passed twice: first to the binding beside index2, then last as the wrapper's own
// index. With index1 = 1 and index2 = 0 the base receives (data, 1, 0, session, objectNumber,
// flags, 1). Every line but the last must end in a backslash, and a // comment inside would
// swallow the rest of the class.
#define QUIBEL_PELKO_OCA_DRIVER_OBJECT(Class, Data, T, Wrapper)                                                  \
    class QUIBEL_DEVICES_COMMON_VISIBLE Class : public detail::OcaBinding<Data, T, Wrapper> {                    \
    public:                                                                                                      \
        Class(Data& data, const std::uint16_t& session, std::uint32_t objectNumber, std::uint32_t flags,         \
              int index1, int index2)                                                                            \
            : detail::OcaBinding<Data, T, Wrapper>(data, index1, index2, session, objectNumber, flags, index1)   \
        {                                                                                                        \
        }                                                                                                        \
    };
// Only the generator macro is undefined afterwards; the list macro stays defined for whoever
// includes this header.
QUIBEL_PELKO_OCA_DRIVER_OBJECTS(QUIBEL_PELKO_OCA_DRIVER_OBJECT)
#undef QUIBEL_PELKO_OCA_DRIVER_OBJECT

// Method (5, 1) of the meter class; the answer's one blob must hold at least the 72-byte
// record (its first 72 bytes are taken), a shorter one gives ParameterError (6).
class QUIBELDEVICES_PELKO_EXPORT MeterReadingProxy {
public:
    static OcaStatus GetReading(OcaSessionID session, OcaONo objectNumber, SUPERMETER& out);
    // The handle set here is the one to pass to EndGetReading; the delegate's CommandCallback
    // takes a handle and the context.
    static bool BeginGetReading(OcaSessionID session, OcaONo objectNumber, OcaUint32& handle,
                                IAsyncDelegate* delegate, void* context);
    static OcaStatus EndGetReading(OcaSessionID session, OcaUint32 handle, SUPERMETER& out);
};

// The amplifier's meter block; read only, no events.
class QUIBELDEVICES_PELKO_EXPORT SuperMeterGetReadingObject : public vanto::OcaObject, public IAsyncDelegate {
public:
    SuperMeterGetReadingObject(const std::uint16_t& session, std::uint32_t objectNumber, std::uint32_t flags,
                               int index);
    ~SuperMeterGetReadingObject() override;

    common::ObjectStatus ReadAsync() override;
    common::ObjectStatus SendAsync() override;
    common::ObjectStatus ReadSync() override;
    common::ObjectStatus SendSync() override;
    void CommandCallback(OcaUint32 handle, void* context) override;

    SUPERMETER fetchValue() const;
    void updateValue(const SUPERMETER& value);

private:
    // One whole record for both output channels: channel 1 starts at byte 36, so its impedance
    // lies at byte 36 + 28 = 64.
    SUPERMETER m_buffer;
};

// Binds the 72-byte record as one value of PelkoData, not field by field.
class QUIBELDEVICES_PELKO_EXPORT SuperMeterGetReadingObjectT
    : public detail::OcaBinding<PelkoData, SUPERMETER, SuperMeterGetReadingObject> {
public:
    SuperMeterGetReadingObjectT(PelkoData& data, const std::uint16_t& session, std::uint32_t objectNumber,
                                std::uint32_t flags, int index1, int index2);
    ~SuperMeterGetReadingObjectT() override;
};

} // namespace quibel::devices::pelko
