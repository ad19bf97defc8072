/*
 * Routes log records from the process-wide loggers to two file sinks, each with its own queue and
 * writing thread. A statement builds its prefix with statementPrefix, the logger hands the record
 * to the Boost.Log core, and the sinks' filters divide the records by their Tag attribute. Two
 * global pointers hold the installed sinks and are exchanged, loaded and stored atomically.
 * Initializing a sink first terminates the one in its slot; terminating drains the queue, so a
 * file is complete only after that or after a flush.
 */
#include <quibelcommon-log/Log.h>

#include <boost/log/attributes/constant.hpp>
#include <boost/log/attributes/value_extraction.hpp>
#include <boost/log/core.hpp>
#include <boost/log/expressions.hpp>
#include <boost/log/expressions/formatters/xml_decorator.hpp>
#include <boost/log/sinks/async_frontend.hpp>
#include <boost/log/sinks/text_file_backend.hpp>
#include <boost/log/support/date_time.hpp>
#include <boost/log/utility/setup/common_attributes.hpp>

#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace quibel::common::log {

namespace logging = boost::log;
namespace expr = boost::log::expressions;
namespace sinks = boost::log::sinks;
namespace keywords = boost::log::keywords;
namespace attrs = boost::log::attributes;

namespace {

// The logger that sets this tag and both sink filters compare against this one value; a different
// text in any of them would send records to the wrong file.
const std::string kAesCoreTag = "aes-core";

using FileSink = sinks::asynchronous_sink<sinks::text_file_backend>;
// Null while no sink is installed; terminate() and flushDefaultSink() then do nothing.
boost::shared_ptr<FileSink> g_defaultSink;
boost::shared_ptr<FileSink> g_aesCoreSink;

std::string executableName()
{
    // readlink() adds no terminating zero and cuts a longer path silently, so the returned length
    // n marks the end of the text.
    std::array<char, 4096> buf{};
    const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size() - 1);
    if (n <= 0)
        return "vesk";
    const std::string path(buf.data(), static_cast<size_t>(n));
    return std::string(detail::fileBaseName(path.c_str()));
}

boost::shared_ptr<FileSink> makeFileSink(const boost::filesystem::path& filePattern)
{
    // A new file starts at 5242880 bytes or at 12:00:00 each day, whichever comes first.
    // auto_flush pushes each record out as it is written, and insert_if_missing ends a record with
    // one line feed without doubling one the formatter already wrote.
    auto backend = boost::make_shared<sinks::text_file_backend>(
        keywords::file_name = filePattern.string(),
        keywords::rotation_size = 5242880,
        keywords::time_based_rotation = sinks::file::rotation_at_time_point(12, 0, 0),
        keywords::auto_flush = true,
        keywords::open_mode = std::ios_base::out | std::ios_base::trunc,
        keywords::auto_newline_mode = sinks::insert_if_missing);
    return boost::make_shared<FileSink>(backend);
}

void attachCollector(FileSink& sink, const boost::filesystem::path& directory)
{
    auto backend = sink.locked_backend();
    // With no size limit and no required free space, the collector never deletes old files to make
    // room.
    backend->set_file_collector(sinks::file::make_collector(
        keywords::target = directory,
        keywords::max_size = std::numeric_limits<std::uintmax_t>::max(),
        keywords::min_free_space = 0));
    // Needs the collector set above. It finds files of earlier runs that match the name pattern
    // and moves the %N counter past them: with log_00003.log present, the next file is
    // log_00004.log.
    backend->scan_for_files();
}

void terminate(boost::shared_ptr<FileSink>& slot)
{
    // The exchange empties the slot in one step, so of two concurrent callers just one gets the
    // sink; the other sees null and returns.
    auto sink = boost::atomic_exchange(&slot, boost::shared_ptr<FileSink>());
    if (!sink)
        return;
    // Remove first so nothing new arrives, then drain the queue into the file; the file
    // (and its footer) is closed when the last reference goes.
    logging::core::get()->remove_sink(sink);
    // The order matters: stop() ends the feeding thread, then flush() writes what is still queued
    // on the calling thread.
    sink->stop();
    sink->flush();
}

boost::filesystem::path joinPattern(const boost::filesystem::path& directory, const std::string& fileName)
{
    // Appending an empty name would add a trailing separator to the directory.
    if (fileName.empty())
        return directory;
    return directory / fileName;
}

logging::formatter xmlRecordFormatter()
{
    // The numbers refer to the operands below by position, so reordering these changes the output.
    // %6%, the process name, fills both <tag> and <processname>. Just the message goes through
    // xml_decor, which escapes characters such as < and &.
    return expr::format(
               "\t<record>\n\t\t<id>%1%</id>\n\t\t<tag>%6%</tag>\n\t\t<timestamp>%2%</timestamp>\n"
               "\t\t<processname>%6%</processname>\n\t\t<processid>%3%</processid>\n"
               "\t\t<threadid>%4%</threadid>\n\t\t<severity>%5%</severity>\n"
               "\t\t<message>%7%</message>\n\t</record>")
               % expr::attr<unsigned int>("LineID")
               % expr::format_date_time<boost::posix_time::ptime>("TimeStamp", "%Y-%m-%d %H:%M:%S")
               % expr::attr<attrs::current_process_id::value_type>("ProcessID")
               % expr::attr<attrs::current_thread_id::value_type>("ThreadID")
               % expr::attr<SeverityLevel>("Severity")
               % expr::attr<std::string>("ProcessName")
               % expr::xml_decor[expr::stream << expr::smessage];
}

} // namespace

logging::formatter makeLineFormatter()
{
    // The message comes last and unescaped, so semicolons inside it do not shift the six fields
    // before it.
    return expr::format("%1%;%2%;%3%;%4%;%5%;%6%;%7%")
           % expr::attr<unsigned int>("LineID")
           % expr::format_date_time<boost::posix_time::ptime>("TimeStamp", "%Y-%m-%d %H:%M:%S")
           % expr::attr<attrs::current_process_id::value_type>("ProcessID")
           % expr::attr<attrs::current_thread_id::value_type>("ThreadID")
           % expr::attr<SeverityLevel>("Severity")
           % expr::attr<std::string>("ProcessName")
           % expr::smessage;
}

std::string severityLevelToString(SeverityLevel level)
{
    // The enum has a fixed underlying type, so a cast can yield any 32-bit value. The check keeps
    // the array index within 0..7; -1 and 8 both throw.
    const auto index = static_cast<std::int32_t>(level);
    if (index < ALL || index > NONE)
        throw std::out_of_range("invalid map<K, T> key");
    return severityLevelNames[index];
}

LoggerConfig::LoggerConfig()
    : fileName("default_log_%Y-%m-%d_%5N.xml")
    , minSeverity(ALL)
    , header("<?xml version=\"1.0\"?>\n<log>\n")
    , footer("</log>\n")
    , formatter(xmlRecordFormatter())
{
}

Logger& globalDefaultLogger()
{
    static Logger logger;
    return logger;
}

Logger& aes70CoreLogger()
{
    // The lambda runs once, on first use. The tag belongs to the logger, so each record made
    // through it carries the tag without the statement naming it.
    static Logger logger = [] {
        Logger l;
        l.add_attribute("Tag", attrs::constant<std::string>(kAesCoreTag));
        return l;
    }();
    return logger;
}

void initializeDefaultSink(const LoggerConfig& config)
{
    // Two installed sinks would both accept a record and write it twice.
    terminateDefaultSink();

    auto core = logging::core::get();
    // Supplies the LineID, TimeStamp, ProcessID and ThreadID that the formatters read; ProcessName
    // is added separately below.
    logging::add_common_attributes();
    core->add_global_attribute("ProcessName", attrs::constant<std::string>(executableName()));

    auto sink = makeFileSink(joinPattern(config.directory, config.fileName));
    sink->set_formatter(config.formatter);
    // Kept by value: the caller's record may be a temporary.
    const SeverityLevel minSeverity = config.minSeverity;
    // A record without a severity is rejected before the comparison. The tag is tested as well
    // because a severe AES70 record would pass the level check.
    sink->set_filter([minSeverity](const logging::attribute_value_set& values) {
        const auto severity = logging::extract<SeverityLevel>("Severity", values);
        if (!severity || *severity < minSeverity)
            return false;
        const auto tag = logging::extract<std::string>("Tag", values);
        return !tag || *tag != kAesCoreTag;
    });
    {
        auto backend = sink->locked_backend();
        const std::string header = config.header;
        const std::string footer = config.footer;
        // The handlers run at each file's opening and closing, rotation included, long after this
        // call returns, so they capture copies of the texts.
        backend->set_open_handler([header](sinks::text_file_backend::stream_type& file) { file << header; });
        backend->set_close_handler([footer](sinks::text_file_backend::stream_type& file) { file << footer; });
    }
    attachCollector(*sink, config.directory);
    // Added to the core last, so no record arrives before the filter, formatter, handlers and
    // collector are in place.
    core->add_sink(sink);
    boost::atomic_store(&g_defaultSink, sink);
}

void terminateDefaultSink()
{
    terminate(g_defaultSink);
}

void initializeAes70CoreSink(const boost::filesystem::path& directory, const std::string& fileNamePattern)
{
    terminateAes70CoreSink();
    auto sink = makeFileSink(joinPattern(directory, fileNamePattern));
    // No severity check and no formatter here: tagged records of any level are written as the bare
    // message, prefix included.
    sink->set_filter([](const logging::attribute_value_set& values) {
        const auto tag = logging::extract<std::string>("Tag", values);
        return tag && *tag == kAesCoreTag;
    });
    attachCollector(*sink, directory);
    logging::core::get()->add_sink(sink);
    boost::atomic_store(&g_aesCoreSink, sink);
}

void terminateAes70CoreSink()
{
    terminate(g_aesCoreSink);
}

namespace detail {

void flushDefaultSink() noexcept
{
    try {
        // The local pointer keeps the sink alive through the flush even if another thread
        // terminates it meanwhile.
        if (auto sink = boost::atomic_load(&g_defaultSink))
            sink->flush();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "cannot flush the log: %s\n", e.what());
    }
}

// Returns a pointer into the argument, so it is valid just as long as the path. A path without a
// separator comes back whole, one ending in a separator gives "".
const char* fileBaseName(const char* path)
{
    const char* base = path;
    for (const char* p = path; *p; ++p) {
        if (*p == '/' || *p == '\\')
            base = p + 1;
    }
    return base;
}

std::string qualifiedFunctionName(const char* prettyFunction)
{
    // The name ends at the '(' of the parameter list: the first one outside
    // template brackets that is not part of "operator()".
    const std::string s(prettyFunction);
    int depth = 0;
    size_t open = std::string::npos;
    for (size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '<')
            ++depth;
        else if (c == '>' && depth > 0)
            --depth;
        else if (c == '(' && depth == 0) {
            // For "X::operator()(int)" the first '(' follows "operator" and precedes ')'. Skipping
            // both lets the next round find the '(' of the parameter list.
            if (i >= 8 && s.compare(i - 8, 8, "operator") == 0 && i + 1 < s.size() && s[i + 1] == ')') {
                ++i;
                continue;
            }
            open = i;
            break;
        }
    }
    // Without a parameter list the text is returned unchanged.
    if (open == std::string::npos)
        return s;
    // The name starts after the last blank outside template brackets before it
    // (the blank after the return type, if any).
    depth = 0;
    // Stays 0 when no blank precedes the name, as with constructors, which have no return type.
    size_t start = 0;
    // Scans backwards, so '>' opens a bracket level and '<' closes it. Blanks inside a return type
    // such as "vector<string<char> >" are thus passed over.
    for (size_t i = open; i-- > 0;) {
        const char c = s[i];
        if (c == '>')
            ++depth;
        else if (c == '<' && depth > 0)
            --depth;
        else if (c == ' ' && depth == 0) {
            start = i + 1;
            break;
        }
    }
    std::string name = s.substr(start, open - start);
    // Drop template arguments of the function itself ("f<int>" -> "f"); keep those of classes.
    if (!name.empty() && name.back() == '>') {
        int d = 0;
        for (size_t i = name.size(); i-- > 0;) {
            if (name[i] == '>')
                ++d;
            else if (name[i] == '<' && --d == 0) {
                // In "operator<=>" the '<' belongs to the name, so nothing is erased.
                if (i < 8 || name.compare(i - 8, 8, "operator") != 0)
                    name.erase(i);
                break;
            }
        }
    }
    return name;
}

std::string statementPrefix(const char* prettyFunction, const char* file, int line)
{
    std::string out;
    // Room for a usual prefix without regrowth; longer ones still fit.
    out.reserve(96);
    out += '[';
    out += qualifiedFunctionName(prettyFunction);
    out += "] ";
    out += fileBaseName(file);
    out += " (";
    out += std::to_string(line);
    out += ')';
    return out;
}

} // namespace detail

} // namespace quibel::common::log
