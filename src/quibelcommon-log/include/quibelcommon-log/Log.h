#pragma once
// The process-wide severity loggers and the log statement macros.

#include <quibelcommon-log/quibelcommon-log_export.h>

#include <boost/filesystem/path.hpp>
#include <boost/log/sources/global_logger_storage.hpp>
#include <boost/log/sources/record_ostream.hpp>
#include <boost/log/sources/severity_logger.hpp>
#include <boost/log/expressions/formatter.hpp>

#include <cstdint>
#include <ostream>
#include <string>

namespace quibel::common::log {

enum SeverityLevel : std::int32_t {
    ALL = 0,
    TRACE = 1,
    DEBUG = 2,
    INFO = 3,
    WARNING = 4,
    ERROR = 5,
    FATAL = 6,
    NONE = 7,
};

inline const char* const severityLevelNames[] = {"ALL",     "TRACE", "DEBUG", "INFO",
                                                 "WARNING", "ERROR", "FATAL", "NONE"};

// Throws std::out_of_range("invalid map<K, T> key") outside ALL..NONE.
QUIBELCOMMON_LOG_EXPORT std::string severityLevelToString(SeverityLevel level);

inline std::ostream& operator<<(std::ostream& os, SeverityLevel level)
{
    return os << severityLevelToString(level);
}

using Logger = boost::log::sources::severity_logger_mt<SeverityLevel>;

struct QUIBELCOMMON_LOG_EXPORT LoggerConfig {
    LoggerConfig();
    boost::filesystem::path directory;
    std::string fileName;
    SeverityLevel minSeverity;
    std::string header;
    std::string footer;
    boost::log::formatter formatter;
};

// The launcher's one-line record: "id;time;process id;thread id;severity;process name;message".
QUIBELCOMMON_LOG_EXPORT boost::log::formatter makeLineFormatter();

QUIBELCOMMON_LOG_EXPORT Logger& globalDefaultLogger();
QUIBELCOMMON_LOG_EXPORT Logger& aes70CoreLogger();

// The config is copied: the sink keeps its minimum severity from installation on.
QUIBELCOMMON_LOG_EXPORT void initializeDefaultSink(const LoggerConfig& config);
QUIBELCOMMON_LOG_EXPORT void terminateDefaultSink();
QUIBELCOMMON_LOG_EXPORT void initializeAes70CoreSink(const boost::filesystem::path& directory,
                                                     const std::string& fileNamePattern);
QUIBELCOMMON_LOG_EXPORT void terminateAes70CoreSink();

namespace detail {
// Writes every queued record of the default sink to its file before returning.
QUIBELCOMMON_LOG_EXPORT void flushDefaultSink() noexcept;
// Flushes when a FATAL statement is complete, so the record is on disk before any abort.
struct FatalFlush {
    bool done = false;
    ~FatalFlush() { flushDefaultSink(); }
};
// "[qualified::function] file.cpp (42)" from __PRETTY_FUNCTION__, __FILE__ and __LINE__.
QUIBELCOMMON_LOG_EXPORT std::string statementPrefix(const char* prettyFunction, const char* file, int line);
// "ns::Class::method" out of a __PRETTY_FUNCTION__ text.
QUIBELCOMMON_LOG_EXPORT std::string qualifiedFunctionName(const char* prettyFunction);
// The part of a path after its last '/' or '\'.
QUIBELCOMMON_LOG_EXPORT const char* fileBaseName(const char* path);
} // namespace detail

} // namespace quibel::common::log

#define QB_LOG_TO(logger, severity)                                                                \
    BOOST_LOG_SEV(logger, ::quibel::common::log::severity)                                        \
        << ::quibel::common::log::detail::statementPrefix(__PRETTY_FUNCTION__, __FILE__, __LINE__)

// Usage: QB_LOG_INFO << "text " << value;
#define QB_LOG(severity) QB_LOG_TO(::quibel::common::log::globalDefaultLogger(), severity)
#define QB_LOG_TRACE QB_LOG(TRACE)
#define QB_LOG_DEBUG QB_LOG(DEBUG)
#define QB_LOG_INFO QB_LOG(INFO)
#define QB_LOG_WARNING QB_LOG(WARNING)
#define QB_LOG_ERROR QB_LOG(ERROR)
#define QB_LOG_FATAL                                                                               \
    for (::quibel::common::log::detail::FatalFlush qbFatalFlush_; !qbFatalFlush_.done;               \
         qbFatalFlush_.done = true)                                                                \
    QB_LOG(FATAL)

// Records of the AES70 control library: tagged "aes-core", never in the default file.
#define QB_AES_LOG(severity) QB_LOG_TO(::quibel::common::log::aes70CoreLogger(), severity)
