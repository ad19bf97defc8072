#pragma once

// Process-wide crash handler: a crash on any thread leaves "<directory>/<uuid>.dmp".
// The dump is a text report (signal, fault address, thread, raw backtrace, memory map),
// not a minidump.

#include <quibelcommon-crashdump/quibelcommon-crashdump_export.h>

#include <memory>

namespace quibel::common {

class QUIBELCOMMON_CRASHDUMP_EXPORT CrashDump {
public:
    // The one instance, created on first use; its destruction at exit removes the handler.
    static CrashDump* instance();

    CrashDump(CrashDump&& other) noexcept;
    CrashDump& operator=(CrashDump&& other) noexcept;
    CrashDump(const CrashDump&) = delete;
    CrashDump& operator=(const CrashDump&) = delete;
    ~CrashDump();

    // Installs the handler for dumps into `directory` (no trailing separator; it is not
    // created). The first call wins; later ones change nothing. Call it early, before
    // other threads start.
    void setup(const wchar_t* directory);

    // Writes a report of this moment without crashing. False before setup or when the
    // file could not be written.
    bool dump();

private:
    CrashDump();

    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace quibel::common
