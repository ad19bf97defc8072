// A project archive opened the way "/projectLoad" opens it: the bytes are the file a client
// names, handed to the application's controller. What must hold: exactly one answer, 200
// or 403; the application ends offline with the loaded or a new project and one application
// state; nothing outside the temporary folders is added, changed in kind or removed (the
// working folders sit deep below the sandbox, so an entry that climbs out lands where it is
// seen); no working folder is left behind but the open project's; and what a load unpacks
// stays within the loader's limit, each file (a larger write ends the process: SIGXFSZ) and
// all together.

#include "FuzzApplication.h"

#include <quibelserver-application/FrameworkServices.h>

#include <quibelserver-common/ArchiveFixtures.h>
#include <quibelserver-common/HostInterface.h>
#include <quibelserver-model/ServiceResolver.h>

#include <sys/resource.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

using namespace vesk::fuzz;
namespace fs = std::filesystem;

namespace {

std::vector<std::string> outsideTemporary(const std::string& temporary)
{
    const std::string below = fs::relative(temporary, sandbox()).generic_string() + "/";
    std::vector<std::string> outside;
    for (std::string& path : listTree(sandbox())) {
        if (path.compare(0, below.size(), below) != 0)
            outside.push_back(std::move(path));
    }
    std::sort(outside.begin(), outside.end());
    return outside;
}

std::uintmax_t bytesBelow(const std::string& folder)
{
    std::uintmax_t total = 0;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_regular_file(ec))
            total += it->file_size(ec);
    }
    return total;
}

std::string loadCommand(RunningApplication& running, const std::string& path)
{
    const auto answers = running.handle(*running.application,
                                        request(2, "application", "/projectLoad", projectPayload(path)));
    VESK_FUZZ_CHECK(answers.size() == 1, "a load was answered " + std::to_string(answers.size()) + " times");
    return std::to_string(answers.front()->status);
}

} // namespace

VESK_FUZZ_TARGET(project_archive)
{
    RunningApplication& running = runningApplication();
    static const std::string temporary = std::getenv("TMPDIR");
    static const bool limited = [] {
        const rlimit limit{server::HostInterface::kMaxUnpackedBytes, server::HostInterface::kMaxUnpackedBytes};
        return ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }();
    VESK_FUZZ_CHECK(limited, "cannot limit the size of written files");
    static const std::string archive = freshFolder("archive") + "/project.vesk";
    writeFile(archive, std::string(reinterpret_cast<const char*>(data), size));
    const auto before = outsideTemporary(temporary);

    const std::string status = loadCommand(running, archive);
    VESK_FUZZ_CHECK(status == "200" || status == "403", "a load was answered " + status);
    VESK_FUZZ_CHECK(running.state() == server::Module::OPERATING_OFFLINE, "the application is not offline after a load");
    VESK_FUZZ_CHECK(running.count(server::ApplicationState::CLASS_NAME) == 1,
                    "the application does not have exactly one application state");
    VESK_FUZZ_CHECK(outsideTemporary(temporary) == before, "a load changed files outside its working folder");
    const auto left = listTree(temporary);
    const auto folders = std::count_if(left.begin(), left.end(),
                                       [](const std::string& p) { return p.find('/') == std::string::npos; });
    VESK_FUZZ_CHECK(folders <= 1, "a load left " + std::to_string(folders) + " working folders behind");
    VESK_FUZZ_CHECK(bytesBelow(temporary) <= server::HostInterface::kMaxUnpackedBytes,
                    "a load unpacked more than the limit");
    return 0;
}

namespace {

std::string readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

VESK_FUZZ_SEEDS(project_archive)
{
    RunningApplication& running = runningApplication();
    const std::string folder = freshFolder("archive-seeds");
    server::Application& app = *running.app;
    Seeds seeds;
    const auto saved = [&](const std::string& name) {
        const std::string path = folder + "/" + name + ".vesk";
        if (!app.doProjectSave(path))
            fail("the application did not save a seed project");
        seeds.emplace_back(name, readBytes(path));
    };
    app.doProjectLoad(std::string());
    saved("new-project");
    running.context()->work([](server::EntityContext& c) {
        c.services()->get<server::NotificationService>()->create("Amplifier 2 lost its link");
        if (auto* state = c.db()->first<server::ApplicationState>())
            c.services()->get<server::ApplicationStateService>()->setProjectName(state, "Main hall", false);
    });
    saved("named-with-notification");
    app.doProjectLoad(std::string());
    return seeds;
}

// Archives that unpack past the loader's limit: one entry, entries together, and an entry
// whose headers understate it (a small archive once unpacked hundreds of megabytes). Then
// entities files of the application module that once ended the process: a project name nested
// 100,000 levels deep, and 200 MiB of tiny values.
VESK_FUZZ_REGRESSIONS(project_archive)
{
    const std::string entities = "39d94a34-246a-4f4a-a9ec-997ca69e0e96/entities.json";
    return {
        {"oversized-entry", archivefixture::oversizedEntry()},
        {"oversized-together", archivefixture::oversizedTogether()},
        {"understated-entry", archivefixture::understatedEntry()},
        {"project-name-nested-100000-deep",
         archivefixture::deeplyNested(entities, server::ApplicationState::CLASS_NAME, "projectName")},
        {"dense-numbers", archivefixture::denseNumbers(entities)},
        {"dense-objects", archivefixture::denseObjects(entities)},
    };
}
