#pragma once
// The network amplifier read before going online, on an OCP.1 session of its own: the driver's
// session and state stay as they are.

#include <quibeldevices-pelko/ConfigurationPreview.h>

#include <cstdint>
#include <string>

namespace quibel::devices::vanto {
class IVantoService;
}

namespace quibel::devices::pelko {

// The numbers of the amplifier's objects that hold what a comparison reads.
struct HeldObjects {
    std::uint32_t fingerprint = 0;
    std::uint32_t deviceSetting = 0;
    std::uint32_t audiblePreset = 0;
};

// Opens a session to the amplifier of that service name, reads its fingerprint and device
// setting, and its audible preset when the fingerprint is not the one expected, and closes the
// session. Only reads go out; nothing is subscribed. The service may be null and is not owned.
HeldConfiguration readNetworkConfiguration(vanto::IVantoService* service, const std::string& serviceName,
                                           const HeldObjects& objects, std::uint32_t expectedFingerprint);

} // namespace quibel::devices::pelko
