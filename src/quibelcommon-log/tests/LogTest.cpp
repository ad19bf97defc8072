// libstdc++'s <regex> trips a false -Wmaybe-uninitialized when built with the sanitizers.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include <quibelcommon-log/Log.h>
#include <quibelcommon-log/RepeatLimiter.h>
#include <quibelcommon-log/LineSink.h>

#include <boost/filesystem.hpp>
#include <boost/log/sources/logger.hpp>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <regex>
#include <sstream>
#include <stdexcept>

namespace logns = quibel::common::log;
namespace fs = boost::filesystem;

namespace quibel::testing {
// Sits in a named namespace, so the expected prefix shows namespace, class and function:
// "[quibel::testing::Emitter::emit]".
struct Emitter {
    // Logs from a qualified member function so the statement prefix has something to show.
    void emit(const std::string& text) { QB_LOG_INFO << text; }
};
} // namespace quibel::testing

namespace {

// Binary mode keeps sizes and line feeds exactly as written. A file that cannot be opened reads as
// an empty string.
std::string readFile(const fs::path& path)
{
    std::ifstream in(path.string(), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::vector<fs::path> filesIn(const fs::path& folder)
{
    std::vector<fs::path> files;
    if (fs::exists(folder)) {
        for (const auto& entry : fs::directory_iterator(folder))
            files.push_back(entry.path());
    }
    // Directory order is unspecified. The zero-padded counters in the names make the sorted order
    // the order of creation, which the tests rely on when they index the result.
    std::sort(files.begin(), files.end());
    return files;
}

// The line feed ending the last line adds no empty entry, so the size equals the number of records
// when each takes one line.
std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

// Gives each test a folder of its own and takes down both process-wide sinks afterwards, so
// nothing leaks into the next test.
class LogTest : public ::testing::Test {
protected:
    LogTest()
        : folder_(fs::temp_directory_path() / fs::unique_path("vesk-log-%%%%-%%%%"))
    {
    }
    ~LogTest() override
    {
        // The sinks go first, since they may still hold open files in the folder. Both calls do
        // nothing when the test has already terminated its sink.
        logns::terminateDefaultSink();
        logns::terminateAes70CoreSink();
        boost::system::error_code ignored;
        // The error_code overload reports failure without throwing, which a destructor must not
        // do.
        fs::remove_all(folder_, ignored);
    }

    // The launcher's settings: one line per record, no header or footer.
    void installLineSink()
    {
        config_ = logns::test::lineSinkConfig(folder_, "log_%Y-%m-%d_%5N_1.0.2.62.log");
        logns::initializeDefaultSink(config_);
    }

    // Terminates the sink and returns the single file it wrote.
    std::string closeAndRead()
    {
        // Terminating drains the queue; reading earlier could miss records the writing thread has
        // not reached.
        logns::terminateDefaultSink();
        const auto files = filesIn(folder_);
        EXPECT_EQ(files.size(), 1u);
        // EXPECT_EQ does not stop the test, so front() still needs this guard against an empty
        // list.
        return files.empty() ? std::string() : readFile(files.front());
    }

    // Only named here; the folder is not created by the fixture.
    fs::path folder_;
    // Holds the XML defaults of LoggerConfig until installLineSink() replaces them.
    logns::LoggerConfig config_;
};

} // namespace

TEST(Severity, NamesAndRange)
{
    struct Case {
        logns::SeverityLevel level;
        const char* name;
    };
    // Lists the eight levels, so a name out of step with its enum value in the lookup array shows
    // up here.
    const Case cases[] = {{logns::ALL, "ALL"},       {logns::TRACE, "TRACE"}, {logns::DEBUG, "DEBUG"},
                          {logns::INFO, "INFO"},     {logns::WARNING, "WARNING"}, {logns::ERROR, "ERROR"},
                          {logns::FATAL, "FATAL"},   {logns::NONE, "NONE"}};
    for (const auto& c : cases) {
        EXPECT_EQ(logns::severityLevelToString(c.level), c.name);
        std::ostringstream out;
        // The stream operator must give the same text, because the formatters print the severity
        // through it.
        out << c.level;
        EXPECT_EQ(out.str(), c.name);
    }
    try {
        // 8 is the first value past NONE. FAIL() is reached just when no exception was thrown.
        logns::severityLevelToString(static_cast<logns::SeverityLevel>(8));
        FAIL() << "8 is no severity";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "invalid map<K, T> key");
    }
    // The lower bound needs its own check: a negative value would index before the array.
    EXPECT_THROW(logns::severityLevelToString(static_cast<logns::SeverityLevel>(-1)), std::out_of_range);
}

TEST(StatementPrefix, FileBaseNameIsCutAtEitherSeparator)
{
    struct Case {
        const char* path;
        const char* base;
    };
    // Covers each separator alone, both mixed in one path, where the last one of either kind
    // counts, and a name with none.
    const Case cases[] = {
        {"C:\\work\\src\\HuxServer.cpp", "HuxServer.cpp"},
        {"/work/main/src/HuxServer.cpp", "HuxServer.cpp"},
        {"src/mixed\\dir/Hux.cpp", "Hux.cpp"},
        {"Plain.cpp", "Plain.cpp"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(logns::detail::fileBaseName(c.path), c.base) << c.path;
}

TEST(StatementPrefix, QualifiedFunctionName)
{
    struct Case {
        const char* pretty;
        const char* name;
    };
    // The cases cover a plain method, blanks and brackets in the return type, a constructor
    // without return type, class template arguments that must stay, a free function, the call
    // operator and an unnamed namespace.
    const Case cases[] = {
        {"void quibel::server::HuxServer::run()", "quibel::server::HuxServer::run"},
        {"std::vector<std::__cxx11::basic_string<char> > quibel::server::HostInterface::ls(const string&, bool) const",
         "quibel::server::HostInterface::ls"},
        {"quibel::server::Module::Module(quibel::server::Module::State)", "quibel::server::Module::Module"},
        {"void quibel::common::Box<T>::put(const T&) [with T = int]", "quibel::common::Box<T>::put"},
        {"int main(int, char**)", "main"},
        {"bool quibel::X::operator()(int) const", "quibel::X::operator()"},
        {"void {anonymous}::helper()", "{anonymous}::helper"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(logns::detail::qualifiedFunctionName(c.pretty), c.name) << c.pretty;
    // The prefix ends at ')' without a blank, which is why messages in these tests start with one.
    EXPECT_EQ(logns::detail::statementPrefix("void ns::f()", "/a/b/File.cpp", 42), "[ns::f] File.cpp (42)");
}

TEST_F(LogTest, LineRecordsReachTheFileByTermination)
{
    installLineSink();
    quibel::testing::Emitter().emit(" first");
    QB_LOG_WARNING << " value " << 7;
    QB_LOG_FATAL << " last words";
    const std::string text = closeAndRead();

    // Matches id, time, process id and thread id. \w+ also accepts ids printed in hexadecimal with
    // a 0x prefix.
    const std::string stamp = R"((\d+);\d{4}-\d\d-\d\d \d\d:\d\d:\d\d;\w+;\w+;)";
    // The whole text must match, so this also fixes the order of the three records and rules out
    // extra lines. Test bodies appear as the TestBody member of the class that TEST_F generates.
    const std::regex whole(stamp + R"(INFO;quibelcommon-log-tests;\[quibel::testing::Emitter::emit\] LogTest\.cpp \(\d+\) first\n)"
                           + stamp + R"(WARNING;quibelcommon-log-tests;\[LogTest_LineRecordsReachTheFileByTermination_Test::TestBody\] LogTest\.cpp \(\d+\) value 7\n)"
                           + stamp + R"(FATAL;quibelcommon-log-tests;\[LogTest_LineRecordsReachTheFileByTermination_Test::TestBody\] LogTest\.cpp \(\d+\) last words\n)");
    EXPECT_TRUE(std::regex_match(text, whole)) << text;
    const auto files = filesIn(folder_);
    ASSERT_EQ(files.size(), 1u);
    // In an empty folder the %5N counter starts at 00000.
    EXPECT_TRUE(std::regex_match(files.front().filename().string(),
                                 std::regex(R"(log_\d{4}-\d\d-\d\d_00000_1\.0\.2\.62\.log)")))
        << files.front();
}

TEST_F(LogTest, FatalRecordIsOnDiskWhenTheStatementEnds)
{
    installLineSink();
    // Fills the queue so the fatal record has a backlog ahead of it; without a flush the file
    // would probably still be incomplete when read.
    for (int i = 0; i < 2000; ++i)
        QB_LOG_DEBUG << " filler " << i;
    // Also shows that QB_LOG_FATAL works as an unbraced branch: it expands to a single for
    // statement, so the else still pairs with this if.
    if (true)
        QB_LOG_FATAL << " about to abort";
    else
        QB_LOG_INFO << " never";
    // Read while the sink still runs, as a crash handler's abort would leave it.
    const auto files = filesIn(folder_);
    ASSERT_EQ(files.size(), 1u);
    const auto written = lines(readFile(files.front()));
    // 2000 fillers plus the fatal record: the flush wrote the whole backlog, and the fatal record
    // came last.
    ASSERT_EQ(written.size(), 2001u);
    EXPECT_NE(written.back().find(";FATAL;"), std::string::npos) << written.back();
    EXPECT_NE(written.back().find(") about to abort"), std::string::npos) << written.back();
}

// The sink keeps the minimum it was given: the caller's record may be a temporary, gone or
// reused once the sink is installed.
TEST_F(LogTest, MinimumSeverityIsTheOneGivenAtInstallation)
{
    // Tries a middle level and both ends of the range.
    for (const logns::SeverityLevel minimum : {logns::WARNING, logns::NONE, logns::ALL}) {
        SCOPED_TRACE(int(minimum));
        {
            // On the heap, so the record is really gone after this block, while the sink goes on
            // filtering.
            auto passed = std::make_unique<logns::LoggerConfig>(
                logns::test::lineSinkConfig(folder_, "log_%Y-%m-%d_%5N_1.0.2.62.log"));
            passed->minSeverity = minimum;
            logns::initializeDefaultSink(*passed);
            // What a later record in that memory would hold.
            passed->minSeverity = minimum == logns::ALL ? logns::NONE : logns::ALL;
        }
        QB_LOG_TRACE << "trace";
        QB_LOG_INFO << "info";
        QB_LOG_WARNING << "warning";
        QB_LOG_FATAL << "fatal";
        // NONE is the highest value, 7, so a record logged at it passes even a minimum of NONE.
        QB_LOG(NONE) << "none";
        std::vector<std::string> messages;
        for (const auto& line : lines(closeAndRead()))
            messages.push_back(line.substr(line.rfind(')') + 1));
        const std::vector<std::string> expected =
            minimum == logns::WARNING ? std::vector<std::string>{"warning", "fatal", "none"}
            : minimum == logns::NONE  ? std::vector<std::string>{"none"}
                                      : std::vector<std::string>{"trace", "info", "warning", "fatal", "none"};
        EXPECT_EQ(messages, expected);
        // closeAndRead() expects exactly one file, so each round must start with an empty folder.
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
}

TEST_F(LogTest, RecordsWithoutSeverityOrTaggedAesCoreStayOutOfTheDefaultFile)
{
    installLineSink();
    // A sibling folder, because closeAndRead() counts the files in folder_. The fixture does not
    // know it, so the test removes it itself.
    const fs::path aesFolder = folder_.string() + "-aes";
    logns::initializeAes70CoreSink(aesFolder, "aes_%5N.log");
    // FATAL passes the severity check of the default sink, so the tag alone must keep this record
    // out.
    QB_AES_LOG(FATAL) << " aes fatal";
    // This logger sets neither severity nor tag, so both sinks' filters reject its record.
    boost::log::sources::logger plain;
    BOOST_LOG(plain) << "no severity";
    QB_LOG_INFO << " default";
    logns::terminateAes70CoreSink();
    const auto aesFiles = filesIn(aesFolder);
    // The file is read before the folder is removed; the count is asserted further down, so a
    // failure cannot skip the cleanup.
    const std::string aesText = aesFiles.size() == 1 ? readFile(aesFiles.front()) : std::string();
    fs::remove_all(aesFolder);

    const auto text = closeAndRead();
    EXPECT_EQ(text.find("aes fatal"), std::string::npos) << text;
    EXPECT_EQ(text.find("no severity"), std::string::npos) << text;
    EXPECT_EQ(lines(text).size(), 1u) << text;

    ASSERT_EQ(aesFiles.size(), 1u);
    // Matching from the first character shows that no id, time or severity precedes the prefix.
    EXPECT_TRUE(std::regex_match(aesText,
                                 std::regex(R"(\[LogTest_RecordsWithoutSeverityOrTaggedAesCoreStayOutOfTheDefaultFile[^\]]*\] )"
                                            R"(LogTest\.cpp \(\d+\) aes fatal\n)")))
        << "the aes-core file holds the bare message: " << aesText;
}

TEST_F(LogTest, XmlDefaultWritesHeaderRecordsAndFooter)
{
    // config_ is otherwise as constructed, so this exercises the built-in formatter, header and
    // footer.
    config_.directory = folder_;
    config_.fileName = "default_log_%5N.xml";
    logns::initializeDefaultSink(config_);
    // Contains the five characters that XML escapes: <, &, \", ' and >.
    QB_LOG_ERROR << " a<b & \"c\" 'd' >";
    logns::terminateDefaultSink();

    const auto files = filesIn(folder_);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files.front().filename(), "default_log_00000.xml");
    // <tag> and <processname> both hold the process name. The closing </log> is there because the
    // sink was terminated before reading.
    const std::regex document(
        "<\\?xml version=\"1.0\"\\?>\n<log>\n"
        "\t<record>\n\t\t<id>\\d+</id>\n\t\t<tag>quibelcommon-log-tests</tag>\n"
        "\t\t<timestamp>\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d</timestamp>\n"
        "\t\t<processname>quibelcommon-log-tests</processname>\n\t\t<processid>\\w+</processid>\n"
        "\t\t<threadid>\\w+</threadid>\n\t\t<severity>ERROR</severity>\n"
        "\t\t<message>\\[[^\\]]+\\] LogTest.cpp \\(\\d+\\) a&lt;b &amp; &quot;c&quot; &apos;d&apos; &gt;</message>\n"
        "\t</record>\n"
        "</log>\n");
    const auto text = readFile(files.front());
    EXPECT_TRUE(std::regex_match(text, document)) << text;
}

TEST_F(LogTest, SecondInstallationReplacesTheFirstAndCountersContinue)
{
    // The stream below cannot create a missing folder.
    fs::create_directories(folder_);
    std::ofstream(( folder_ / "log_00003.log").string()) << "from an earlier run\n";
    config_ = logns::test::lineSinkConfig(folder_, "log_%5N.log");
    logns::initializeDefaultSink(config_);
    // The first sink received no record and so opened no file, which leaves the earlier file and
    // one new one.
    logns::initializeDefaultSink(config_);
    QB_LOG_INFO << " once";
    logns::terminateDefaultSink();
    // The second call finds an empty slot and returns.
    logns::terminateDefaultSink();

    const auto files = filesIn(folder_);
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].filename(), "log_00003.log");
    EXPECT_EQ(readFile(files[0]), "from an earlier run\n");
    // The scan at installation continues the counter from the highest number found, 3, so the
    // earlier file is not overwritten.
    EXPECT_EQ(files[1].filename(), "log_00004.log");
    EXPECT_EQ(lines(readFile(files[1])).size(), 1u) << "one sink, one copy of the record";
}

TEST_F(LogTest, RotationAtFiveMebibytesClosesWithFooterAndOpensWithHeader)
{
    config_.directory = folder_;
    config_.fileName = "default_log_%5N.xml";
    logns::initializeDefaultSink(config_);
    const std::string payload(4000, 'r');
    // 1400 payloads of 4000 bytes make 5600000 bytes, above the limit of 5242880 but, even with
    // the XML around them, below twice that: one rotation, two files.
    for (int i = 0; i < 1400; ++i)
        QB_LOG_INFO << payload;
    logns::terminateDefaultSink();

    const auto files = filesIn(folder_);
    ASSERT_EQ(files.size(), 2u);
    const auto first = readFile(files[0]);
    const auto second = readFile(files[1]);
    const std::string header = "<?xml version=\"1.0\"?>\n<log>\n";
    // The upper bound leaves room for the header. The lower one shows that the file was nearly
    // full when it was rotated.
    EXPECT_LT(first.size(), 5242880u + header.size());
    EXPECT_GT(first.size(), 5000000u);
    // rfind() with position 0 can match just at the start, so this tests for a prefix.
    EXPECT_EQ(first.rfind(header, 0), 0u);
    EXPECT_EQ(second.rfind(header, 0), 0u);
    // The compared ending is 18 characters long: 11 for the record's closing line and 7 for the
    // footer.
    EXPECT_EQ(first.substr(first.size() - 18), "\t</record>\n</log>\n");
    EXPECT_EQ(second.substr(second.size() - 18), "\t</record>\n</log>\n");
    // The formatter ends without a line feed and the sink adds one; a second would leave an empty
    // line.
    EXPECT_EQ(first.find("\n\n"), std::string::npos) << "records end with one line feed";
}

TEST(RepeatLimiter, KindsGetAFewLinesASecondAndTheNextLineCountsWhatWasHeldBack)
{
    using Clock = logns::RepeatLimiter::Clock;
    // Three lines a second for each kind, and two kinds before further ones share an entry.
    logns::RepeatLimiter limiter(3, 2);
    const Clock::time_point t0{};
    // Starts at a value no count here reaches, so the later check for 0 proves that admit() wrote
    // it.
    std::uint64_t held = 99;
    int written = 0;
    // The ten calls fall within 9 ms, one window: three are written and seven refused.
    for (int i = 0; i < 10; ++i)
        written += limiter.admit("a", held, t0 + std::chrono::milliseconds(i)) ? 1 : 0;
    EXPECT_EQ(written, 3);
    EXPECT_EQ(held, 0u);
    // Another kind has an allowance of its own; a third one shares the overflow's.
    EXPECT_TRUE(limiter.admit("b", held, t0));
    // \"a\" and \"b\" already fill the two places, so \"c\" is counted under the shared entry.
    EXPECT_TRUE(limiter.admit("c", held, t0));
    // A second later the first line of "a" tells how many went unwritten.
    ASSERT_TRUE(limiter.admit("a", held, t0 + std::chrono::milliseconds(1000)));
    // The seven refusals of the first window are handed over here and the count restarts.
    EXPECT_EQ(held, 7u);
    EXPECT_TRUE(limiter.admit("a", held, t0 + std::chrono::milliseconds(1001)));
    EXPECT_TRUE(limiter.admit("a", held, t0 + std::chrono::milliseconds(1002)));
    // The window that began at 1000 ms has used its three lines at 1000, 1001 and 1002.
    EXPECT_FALSE(limiter.admit("a", held, t0 + std::chrono::milliseconds(1003)));
    const auto rest = limiter.takeSuppressed();
    // Just \"a\" has a pending count; kinds with nothing held back are left out.
    ASSERT_EQ(rest.size(), 1u);
    EXPECT_EQ(rest[0], (std::pair<std::string, std::uint64_t>("a", 1)));
    // Taking the counts reset them, so a second call has nothing to report.
    EXPECT_TRUE(limiter.takeSuppressed().empty());
}
