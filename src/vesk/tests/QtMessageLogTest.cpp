/*
 * Forks a child that logs many debug messages and one fatal message through vesk::logQtMessage
 * into a file in a fresh temporary folder, then aborts. The parent waits for it, checks that
 * SIGABRT ended it, and reads the file back for the number of lines and the first and last of
 * them. That file is the only way the records reach the parent, so reading comes after waitpid.
 */
#include "QtMessageLog.h"

#include <quibelcommon-log/Log.h>

#include <boost/filesystem.hpp>

#include <gtest/gtest.h>

#include <QString>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace fs = boost::filesystem;
namespace logns = quibel::common::log;

namespace {

std::vector<std::string> linesOf(const fs::path& file)
{
    std::ifstream in(file.string());
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

} // namespace

// Qt aborts as soon as the handler returns from a fatal message: a child process does the same
// behind a long queue of records, and the file it leaves must end with the fatal one.
TEST(QtMessageLog, FatalRecordIsOnDiskBeforeTheAbort)
{
    const fs::path folder = fs::temp_directory_path() / fs::unique_path("vesk-qtlog-%%%%-%%%%");
    fs::create_directories(folder);
    constexpr int fillers = 20000;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const rlimit noCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
        logns::LoggerConfig config;
        config.directory = folder;
        config.fileName = "launcher.log";
        config.minSeverity = logns::ALL;
        // With no header or footer the lines are the records alone: 20000 fillers and the fatal
        // one make 20001.
        config.header.clear();
        config.footer.clear();
        config.formatter = logns::makeLineFormatter();
        logns::initializeDefaultSink(config);
        const QMessageLogContext context;
        for (int i = 0; i < fillers; ++i)
            vesk::logQtMessage(QtDebugMsg, context, QString("filler %1").arg(i));
        vesk::logQtMessage(QtFatalMsg, context, "last words");
        // abort() runs no destructors or exit handlers, so a record still queued in memory here
        // would be lost.
        std::abort();
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT) << status;
    const auto lines = linesOf(folder / "launcher.log");
    // An assertion, because front() and back() below need a vector that is not empty.
    ASSERT_EQ(lines.size(), std::size_t(fillers + 1));
    EXPECT_NE(lines.back().find(";FATAL;"), std::string::npos) << lines.back();
    EXPECT_NE(lines.back().find("] [] last words"), std::string::npos) << lines.back();
    EXPECT_NE(lines.front().find(";DEBUG;"), std::string::npos) << lines.front();
    fs::remove_all(folder);
}
