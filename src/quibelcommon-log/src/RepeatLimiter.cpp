/*
 * Counts log lines per kind in one-second windows and reports how many were held back. A
 * LimitedStatement asks admit() in its constructor and, if admitted, writes the pending count in
 * its destructor, after the statement's own line. Counts with no later line to carry them are
 * collected by takeSuppressed() and written by logSuppressed().
 */
#include <quibelcommon-log/RepeatLimiter.h>

namespace quibel::common::log {

namespace {

const std::string OtherKinds = "(other kinds)";

// Logs directly with the caller's prefix, so the report names the limited statement's function and
// does not pass through the limiter itself.
void writeSuppressed(SeverityLevel severity, const std::string& prefix, const std::string& kind, std::uint64_t count)
{
    BOOST_LOG_SEV(globalDefaultLogger(), severity)
        << prefix << count << " more lines of the kind \"" << kind << "\" were suppressed";
}

} // namespace

RepeatLimiter::RepeatLimiter(unsigned perSecond, std::size_t maxKinds)
    : m_perSecond(perSecond)
    , m_maxKinds(maxKinds)
{
}

bool RepeatLimiter::admit(const std::string& kind, std::uint64_t& suppressed, Clock::time_point now)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_kinds.find(kind);
    // Once maxKinds entries exist, a new kind falls back to the shared entry, so the map holds at
    // most maxKinds + 1.
    if (it == m_kinds.end()) // a new kind starts a window of its own at once
        it = m_kinds.try_emplace(m_kinds.size() < m_maxKinds ? kind : OtherKinds).first;
    Kind& k = it->second;
    if (now - k.windowStart >= std::chrono::seconds(1)) {
        k.windowStart = now;
        k.inWindow = 0;
    }
    // `suppressed` is left untouched on refusal.
    if (k.inWindow >= m_perSecond) {
        ++k.suppressed;
        return false;
    }
    ++k.inWindow;
    suppressed = std::exchange(k.suppressed, 0);
    return true;
}

std::vector<std::pair<std::string, std::uint64_t>> RepeatLimiter::takeSuppressed()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<std::pair<std::string, std::uint64_t>> held;
    for (auto& [kind, k] : m_kinds) {
        // Kinds stay in the map with their windows; just the counts restart.
        if (k.suppressed != 0)
            held.emplace_back(kind, std::exchange(k.suppressed, 0));
    }
    return held;
}

namespace detail {

LimitedStatement::LimitedStatement(RepeatLimiter& limiter, const std::string& kind, SeverityLevel severity,
                                   const char* prettyFunction, const char* file, int line)
    : m_admitted(limiter.admit(kind, m_suppressed))
    , m_kind(kind)
    , m_severity(severity)
    , m_function(prettyFunction)
    , m_file(file)
    , m_line(line)
{
}

LimitedStatement::~LimitedStatement()
{
    // A refused statement leaves the count in the limiter for a later line.
    if (m_admitted && m_suppressed != 0)
        writeSuppressed(m_severity, statementPrefix(m_function, m_file, m_line), m_kind, m_suppressed);
}

} // namespace detail

void logSuppressed(RepeatLimiter& limiter, SeverityLevel severity, const char* prettyFunction, const char* file,
                   int line)
{
    const auto held = limiter.takeSuppressed();
    if (held.empty())
        return;
    const std::string prefix = detail::statementPrefix(prettyFunction, file, line);
    for (const auto& [kind, count] : held)
        writeSuppressed(severity, prefix, kind, count);
}

} // namespace quibel::common::log
