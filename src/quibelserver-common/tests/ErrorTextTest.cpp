#include <quibelserver-common/ErrorText.h>

#include <Poco/Exception.h>

#include <boost/filesystem/exception.hpp>

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>

using namespace quibel::server;

// What a save's failure tells the user of the system's reason, from each kind of exception the
// writing steps throw: a full disk as the zip writer meets it (a Poco exception with the error
// number), a quota, a folder refused, a file system mounted read-only.
TEST(ErrorText, TheSystemsReasonInWordsFromEachKindOfFailure)
{
    const struct Case {
        const char* what;
        std::function<void()> fail;
        int error;
        const char* words;
    } cases[] = {
        {"a full disk", [] { throw Poco::WriteFileException("/x/.vesk-save-1", "No space left on device", ENOSPC); },
         ENOSPC, "the disk is full"},
        {"a quota", [] { throw std::system_error(EDQUOT, std::generic_category(), "cannot sync /x"); }, EDQUOT,
         "the disk is full"},
        {"a folder refused", [] { throw std::system_error(EACCES, std::generic_category(), "cannot open /x"); }, EACCES,
         "permission denied"},
        {"a read-only file system",
         [] {
             throw boost::filesystem::filesystem_error("cannot replace",
                                                       boost::system::error_code(EROFS, boost::system::generic_category()));
         },
         EROFS, "read-only file system"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            c.fail();
        } catch (const std::exception& e) {
            EXPECT_EQ(systemErrorOf(e), c.error);
            EXPECT_EQ(systemErrorInWords(systemErrorOf(e)), c.words);
        }
    }
    // The program's own failures carry no reason of the system's.
    EXPECT_EQ(systemErrorOf(std::runtime_error("the archive would pass 4 GiB")), 0);
    EXPECT_EQ(systemErrorOf(Poco::WriteFileException("/x", "the archive would pass 4 GiB, which needs zip64")), 0);
}
