#pragma once
// Diagnostics of the controller node go through the library's logger, which hands them to the
// ControllerLogger (and from there to the system log).

#include <aes70/OcaHostInterfaces.h>

#define VANTO_LIBRARY_LOG(level, ...)                                                              \
    ::OcfHostInterface::GetInstance().GetLog().Write(level, "Info:", __FILE__, __LINE__, __VA_ARGS__)

namespace quibel::devices::vanto {
// Start-up, shut-down and query lines.
constexpr int kNodeLogLevel = 10;
// The Dante report.
constexpr int kDanteReportLogLevel = 90;
} // namespace quibel::devices::vanto
