/*
 * Gives the record's virtual destructor its definition in this library.
 */
#include <quibeldevices-serial/SerialDeviceInformation.h>

namespace quibel::devices {

SerialDeviceInformation::~SerialDeviceInformation() = default;

} // namespace quibel::devices
