// The show's file as the user has it, over Hux into the running product server: a show opened
// through a link saves into the file the link names, and a file that cannot be read or written
// is refused with the system's reason in the notice the user reads.

#include "../driver/DriverFixture.h"
#include "ProductServer.h"

#include <pelko-server/controller/WorkflowController.h>

#include <quibelserver-application/ApplicationFramework_generated.h>
#include <quibelserver-application/Notification.h>
#include <quibelserver-common/HostInterface.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace pelko::server::test {
namespace {

namespace stdfs = std::filesystem;

std::string projectPayload(const std::string& path)
{
    flatbuffers::FlatBufferBuilder builder;
    builder.Finish(quibel::server::fbs::CreateProjectDirect(builder, nullptr, path.c_str()));
    return std::string(reinterpret_cast<const char*>(builder.GetBufferPointer()), builder.GetSize());
}

// The running server with its open show, and what it tells the user.
class Show {
public:
    int put(const std::string& target, const std::string& file)
    {
        return server.peer->respond(PUT, "application", target, projectPayload(file)).status;
    }

    // An amplifier placed in the rack: the change a save has to carry.
    int placeAmplifier(std::uint32_t slot)
    {
        std::string typeId;
        server.onWorker([&] { typeId = server.db().first<AmplifierType>()->strId(); });
        return server.peer->respond(PUT, WorkflowController::RESOURCE_NAME, "/createAmplifierTypeInRack",
                                    table({{0, slot}, {1, typeId}}))
            .status;
    }

    std::size_t amplifiersOpen()
    {
        std::size_t count = 0;
        server.onWorker([&] { count = server.db().all<Amplifier>().size(); });
        return count;
    }

    // The amplifiers the file at path holds, read from its entities.json.
    std::size_t amplifiersIn(const std::string& path) const
    {
        const quibel::server::HostInterface host;
        for (const std::string& entry : host.zipls(path)) {
            const std::string name = "/entities.json";
            if (entry.size() > name.size() && entry.compare(entry.size() - name.size(), name.size(), name) == 0) {
                const std::vector<char> bytes = host.zipread(path, entry);
                const auto document = nlohmann::json::parse(bytes.begin(), bytes.end());
                return document.contains(Amplifier::CLASS_NAME) ? document.at(Amplifier::CLASS_NAME).size() : 0;
            }
        }
        return 0;
    }

    // The notices the server gave while act ran.
    std::vector<std::string> noticesDuring(const std::function<void()>& act)
    {
        std::vector<std::string> notices;
        boost::signals2::scoped_connection heard;
        server.onWorker([&] {
            heard = server.db().onAdd<quibel::server::Notification>(
                [&](quibel::server::Notification* notice) { notices.push_back(notice->getMessage()); });
        });
        act();
        server.onWorker([&] { heard.disconnect(); });
        return notices;
    }

    ProductServer server;
    ScratchDir dir;
};

// The names of the save's temporary files in the folder.
std::vector<std::string> temporariesIn(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : stdfs::directory_iterator(folder))
        if (entry.path().filename().string().rfind(".vesk-save-", 0) == 0)
            names.push_back(entry.path().string());
    return names;
}

// Ctrl+S on a show opened through a link saves into the file the link names: one link, a chain
// of two whose second is relative to its own folder, and Save As onto a dangling link. Each link
// stays a link, the file keeps its mode, and no temporary file is left in either folder.
TEST(ShowFileTest, ASaveThroughALinkWritesTheFileItNames)
{
    Show show;
    const std::string desktop = show.dir.file("Desktop");
    const std::string shared = show.dir.file("shared");
    stdfs::create_directories(desktop);
    stdfs::create_directories(shared + "/deep");
    const struct Case {
        const char* what;
        // Each link and its target as written; the show is opened and saved through the first.
        std::vector<std::pair<std::string, std::string>> links;
        std::string real;
        bool dangling;
    } cases[] = {
        {"one link", {{desktop + "/stage.vesk", shared + "/stage.vesk"}}, shared + "/stage.vesk", false},
        // From the first link's folder "../hall.vesk" would name a file beside Desktop.
        {"a chain of two",
         {{desktop + "/hall.vesk", shared + "/deep/hop.vesk"}, {shared + "/deep/hop.vesk", "../hall.vesk"}},
         shared + "/hall.vesk", false},
        {"Save As onto a dangling link", {{desktop + "/new.vesk", shared + "/new.vesk"}}, shared + "/new.vesk", true},
    };
    std::uint32_t slot = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(show.placeAmplifier(++slot), 200);
        if (!c.dangling) {
            ASSERT_EQ(show.put("/projectSave", c.real), 200);
            stdfs::permissions(c.real, stdfs::perms(0640));
        }
        for (const auto& [link, target] : c.links)
            stdfs::create_symlink(target, link);
        const std::string& opened = c.links.front().first;
        if (!c.dangling) {
            ASSERT_EQ(show.put("/projectLoad", opened), 200);
            ASSERT_EQ(show.placeAmplifier(++slot), 200);
        }
        const std::size_t amplifiers = show.amplifiersOpen();
        ASSERT_EQ(show.put("/projectSave", opened), 200);

        for (const auto& [link, target] : c.links) {
            EXPECT_TRUE(stdfs::is_symlink(link)) << link;
            EXPECT_EQ(stdfs::read_symlink(link).string(), target) << link;
        }
        ASSERT_TRUE(stdfs::is_regular_file(stdfs::symlink_status(c.real)));
        EXPECT_EQ(show.amplifiersIn(c.real), amplifiers);
        if (!c.dangling) {
            EXPECT_EQ(stdfs::status(c.real).permissions(), stdfs::perms(0640));
        }
        EXPECT_FALSE(stdfs::exists(show.dir.file("hall.vesk")));
        for (const std::string& folder : {desktop, shared, shared + "/deep"})
            EXPECT_EQ(temporariesIn(folder), std::vector<std::string>{}) << folder;
        // The saved file opens through its link as it was saved.
        ASSERT_EQ(show.put("/projectLoad", opened), 200);
        EXPECT_EQ(show.amplifiersOpen(), amplifiers);
    }
}

// Root reads and writes past the mode bits: this process, and every thread it starts from now
// on, goes without that right, as a user who owns the files does.
bool dropTheRightToPassModeBits()
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    if (::syscall(SYS_capget, &header, data) != 0)
        return false;
    for (const unsigned capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH}) {
        const unsigned bit = 1u << (capability % 32);
        data[capability / 32].effective &= ~bit;
        data[capability / 32].permitted &= ~bit;
        data[capability / 32].inheritable &= ~bit;
    }
    return ::syscall(SYS_capset, &header, data) == 0;
}

// In a child process, where GoogleTest's own output is not shown: what went wrong, on its error
// output, which the parent shows.
bool checked(bool holds, const std::string& what)
{
    if (!holds)
        std::fprintf(stderr, "%s\n", what.c_str());
    return holds;
}

// What the user is told when a file cannot be read or written, one row a case. Each runs in a
// child process of its own that first gives up root's right to pass mode bits, so that a mode
// refuses it as it refuses the file's owner, as root in CI too; the server starts there after it.
TEST(ShowFileTest, ARefusedLoadOrFailedSaveTellsWhy)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A request the server refuses (403), and the notice's words before the reason.
    struct Refused {
        std::string target;
        std::string file;
        std::string told;
    };
    const auto load = [](const std::string& file) {
        return Refused{"/projectLoad", file, "Couldn't load project " + file + ": "};
    };
    const auto save = [](const std::string& file) { return Refused{"/projectSave", file, "Couldn't save project " + file}; };
    const struct Case {
        const char* what;
        // Sets up the files; false when it could not.
        std::function<bool(Show&, Refused&)> setUp;
        std::string reason;
    } cases[] = {
        {"a file that cannot be read",
         [&](Show& show, Refused& refused) {
             refused = load(show.dir.file("stage.vesk"));
             const bool saved = checked(show.put("/projectSave", refused.file) == 200, "the show was not saved");
             stdfs::permissions(refused.file, stdfs::perms::none);
             return saved && checked(std::ifstream(refused.file).fail(), "the file can still be read");
         },
         "cannot be read: permission denied"},
        {"a folder named as a project",
         [&](Show& show, Refused& refused) {
             refused = load(show.dir.file("folder.vesk"));
             return stdfs::create_directories(refused.file);
         },
         "it is not a file"},
        {"a missing file",
         [&](Show& show, Refused& refused) {
             refused = load(show.dir.file("missing.vesk"));
             return true;
         },
         "the file does not exist"},
        {"an empty file",
         [&](Show& show, Refused& refused) {
             refused = load(show.dir.write("empty.vesk", ""));
             return true;
         },
         "damaged: the file is empty"},
        {"a file that is no zip archive",
         [&](Show& show, Refused& refused) {
             refused = load(show.dir.write("notes.vesk", "stage notes"));
             return true;
         },
         "not a VESK project (not a zip archive)"},
        {"a folder that cannot be written",
         [&](Show& show, Refused& refused) {
             const std::string folder = show.dir.file("locked");
             stdfs::create_directories(folder);
             stdfs::permissions(folder, stdfs::perms(0555));
             refused = save(folder + "/stage.vesk");
             return checked(::access(folder.c_str(), W_OK) != 0, "the folder can still be written");
         },
         ": permission denied"},
        {"a folder that no longer exists",
         [&](Show& show, Refused& refused) {
             const std::string folder = show.dir.file("gone");
             stdfs::create_directories(folder);
             stdfs::remove(folder);
             refused = save(folder + "/stage.vesk");
             return true;
         },
         ": the folder no longer exists"},
        {"a loop of links",
         [&](Show& show, Refused& refused) {
             stdfs::create_symlink("b.vesk", show.dir.file("a.vesk"));
             stdfs::create_symlink("a.vesk", show.dir.file("b.vesk"));
             refused = save(show.dir.file("a.vesk"));
             return true;
         },
         ": too many levels of symbolic links"},
        // The reason of one failed save is not the next one's: a save that the project's own
        // content fails gives no reason of the system's.
        {"a failure without the system's reason after one with it",
         [&](Show& show, Refused& refused) {
             const bool failed = checked(show.put("/projectSave", show.dir.file("gone/stage.vesk")) == 403,
                                         "the save into a missing folder did not fail");
             const std::string content = show.server.app->getRoot()->getWorkingDirectory()->path() + "/content.json";
             std::ofstream(content, std::ios::trunc) << "[]";
             refused = save(show.dir.file("stage.vesk"));
             return failed;
         },
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EXIT(
            {
                bool told = false;
                if (checked(dropTheRightToPassModeBits(), "cannot give up the right to pass mode bits")) {
                    Show show;
                    Refused refused;
                    if (c.setUp(show, refused)) {
                        int status = 0;
                        const std::vector<std::string> notices = show.noticesDuring(
                            [&] { status = show.put(refused.target, refused.file); });
                        const std::string expected = refused.told + c.reason;
                        const std::string last = notices.empty() ? std::string() : notices.back();
                        told = checked(status == 403, "answered " + std::to_string(status))
                               && checked(last == expected, "told \"" + last + "\", not \"" + expected + "\"");
                    }
                    // The scratch folder's removal needs to write there.
                    if (stdfs::exists(show.dir.file("locked")))
                        stdfs::permissions(show.dir.file("locked"), stdfs::perms(0755));
                }
                std::fflush(nullptr);
                std::_Exit(told ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "");
    }
}

} // namespace
} // namespace pelko::server::test
