#pragma once
// Holds back repeats of one kind of log line beyond a few a second, so that a peer sending the
// same bad input over and over cannot fill the disk; the first line of each kind always goes out,
// and a line later says how many were held back.

#include <quibelcommon-log/Log.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace quibel::common::log {

class QUIBELCOMMON_LOG_EXPORT RepeatLimiter {
public:
    using Clock = std::chrono::steady_clock;

    // Beyond maxKinds distinct kinds, further kinds share one allowance (and one count).
    explicit RepeatLimiter(unsigned perSecond = 5, std::size_t maxKinds = 64);

    // Whether a line of this kind is written now. When it is, `suppressed` is how many lines of
    // the kind were held back since the last one written (and is reset).
    bool admit(const std::string& kind, std::uint64_t& suppressed, Clock::time_point now = Clock::now());
    // The kinds with lines held back since their last written line, with the counts; resets them.
    std::vector<std::pair<std::string, std::uint64_t>> takeSuppressed();

private:
    struct Kind {
        Clock::time_point windowStart;
        unsigned inWindow = 0;
        std::uint64_t suppressed = 0;
    };
    const unsigned m_perSecond;
    const std::size_t m_maxKinds;
    std::mutex m_mutex;
    std::unordered_map<std::string, Kind> m_kinds;
};

namespace detail {
// One limited log statement: whether it is written, and the line that reports held-back repeats
// once the statement is complete (named after the statement's own function).
class QUIBELCOMMON_LOG_EXPORT LimitedStatement {
public:
    LimitedStatement(RepeatLimiter& limiter, const std::string& kind, SeverityLevel severity,
                     const char* prettyFunction, const char* file, int line);
    ~LimitedStatement();
    LimitedStatement(const LimitedStatement&) = delete;
    LimitedStatement& operator=(const LimitedStatement&) = delete;
    bool admitted() const { return m_admitted; }

private:
    std::uint64_t m_suppressed = 0; // before m_admitted: admit() writes it
    bool m_admitted;
    std::string m_kind;
    SeverityLevel m_severity;
    const char* m_function;
    const char* m_file;
    int m_line;
};
} // namespace detail

// Writes the held-back counts of every kind, e.g. when the thread that logged them ends.
QUIBELCOMMON_LOG_EXPORT void logSuppressed(RepeatLimiter& limiter, SeverityLevel severity,
                                           const char* prettyFunction, const char* file, int line);

} // namespace quibel::common::log

// Usage: QB_LOG_LIMITED(limiter, "kind of fault", ERROR) << "text " << value;
#define QB_LOG_LIMITED(limiter, kind, severity)                                                    \
    if (::quibel::common::log::detail::LimitedStatement qbLimited_{                               \
            (limiter), (kind), ::quibel::common::log::severity, __PRETTY_FUNCTION__, __FILE__, __LINE__}; \
        !qbLimited_.admitted()) {                                                                  \
    } else                                                                                         \
        QB_LOG(severity)

#define QB_LOG_SUPPRESSED(limiter, severity)                                                       \
    ::quibel::common::log::logSuppressed((limiter), ::quibel::common::log::severity, __PRETTY_FUNCTION__, \
                                         __FILE__, __LINE__)
