// A project archive opened the way "/projectLoad" opens it in the product: the bytes are the
// file a client names, handed to the application's controller of the product's server, whose
// services then take the project up (bind the amplifiers, read their values back). What must
// hold: exactly one answer, 200 or 403; the application ends offline with the loaded or the open
// project and one application state; nothing outside the temporary folders is added, changed
// in kind or removed (the working folders sit deep below the sandbox, so an entry that climbs
// out lands where it is seen); no working folder is left behind but the open project's; what a
// load unpacks stays within the loader's limit, each file (a larger write ends the process:
// SIGXFSZ) and all together. A loaded project then takes one edit of every kind of block (a
// group's value flows to its members), and what it saves loads again.

#include "FuzzApplication.h"

#include <pelko-server/Application.h>
#include <pelko-server/driver/DriverService.h>
#include <pelko-server/DamagedProjects.h>
#include <pelko-server/service/DelayXOverServices.h>
#include <pelko-server/service/EqualiserServices.h>
#include <pelko-server/service/FaultJournalService.h>
#include <pelko-server/service/LimiterFaderServices.h>
#include <pelko-server/service/VuSettingServices.h>
#include <pelko-server/workflow/WorkflowService.h>

#include <quibelserver-application/FrameworkServices.h>

#include <quibelserver-common/ArchiveFixtures.h>
#include <quibelserver-common/HostInterface.h>
#include <quibelserver-common/Uuid.h>
#include <quibelserver-model/SerializeService.h>
#include <quibelserver-model/ServiceResolver.h>

#include <sys/resource.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

using namespace vesk::fuzz;
namespace fs = std::filesystem;
namespace pk = pelko::server;

namespace {

class ProductApplication : public pk::Application {
public:
    ProductApplication() : Application(argc(), nullptr) {}
    using Application::getRoot;

private:
    static int& argc()
    {
        static int count = 0;
        return count;
    }
};

using Running = BasicRunningApplication<ProductApplication>;

Running& productApplication()
{
    static Running running;
    return running;
}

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

std::string command(Running& running, const char* target, const std::string& path)
{
    const auto answers = running.handle(*running.application, request(2, "application", target, projectPayload(path)));
    VESK_FUZZ_CHECK(answers.size() == 1,
                    std::string(target) + " was answered " + std::to_string(answers.size()) + " times");
    return std::to_string(answers.front()->status);
}

// One edit of every kind of block, as a user's on a group's block reaches its members.
void editEveryBlock(server::EntityContext& c)
{
    const auto& services = *c.services();
    for (pk::RelativeFader* fader : c.db()->all<pk::RelativeFader>()) {
        services.get<pk::RelativeFaderService>()->setGain(fader, -6.0, false);
        services.get<pk::RelativeFaderService>()->setMute(fader, true, false);
    }
    for (pk::PeakLimiter* limiter : c.db()->all<pk::PeakLimiter>())
        services.get<pk::PeakLimiterService>()->setAttack(limiter, 2.0, false);
    for (pk::Delay* delay : c.db()->all<pk::Delay>())
        services.get<pk::DelayService>()->setDelay(delay, 1.0, false);
    for (pk::XOverFilter* xover : c.db()->all<pk::XOverFilter>())
        services.get<pk::XOverFilterService>()->setHpFrequency(xover, 80.0, false);
    for (pk::GEQFilterPoint* point : c.db()->all<pk::GEQFilterPoint>())
        services.get<pk::GEQFilterPointService>()->setGain(point, 1.5, false);
    for (pk::PEQFilterPoint* point : c.db()->all<pk::PEQFilterPoint>())
        services.get<pk::PEQFilterPointService>()->setGain(point, -1.5, false);
    for (pk::Vu* meter : c.db()->all<pk::Vu>())
        services.get<pk::VuService>()->commit(meter);
}

// The open project as a save writes its entities, with its drivers' ids and its journal's size.
struct OpenProject {
    std::string entities;
    std::vector<boost::uuids::uuid> drivers;
    std::size_t journal = 0;
    bool journalTold = false;
};

OpenProject openProject(Running& running)
{
    OpenProject project;
    running.context()->work([&project](server::EntityContext& c) {
        project.entities = c.services()->get<server::SerializeService>()->serializeText();
        const auto drivers = c.services()->get<pk::DriverService>();
        for (const pk::Amplifier* amplifier : c.db()->all<pk::Amplifier>())
            if (drivers->getDriver(amplifier->getDriver()))
                project.drivers.push_back(amplifier->getDriver());
        const auto entries = c.services()->get<pk::FaultJournalService>()->entries();
        project.journal = entries.size();
        // What a load left out of the journal, it says in the journal.
        for (const pk::FaultJournalEntry* entry : entries)
            project.journalTold = project.journalTold || entry->getChange().rfind("journal file damaged", 0) == 0;
    });
    return project;
}

// The archive's file below the application's folder, parsed; null when it has none or it is no JSON.
nlohmann::json archived(const std::string& archive, const std::string& name)
{
    try {
        const server::HostInterface host;
        const std::vector<char> bytes = host.zipread(archive, "39d94a34-246a-4f4a-a9ec-997ca69e0e96/" + name);
        return nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
    } catch (const std::exception&) {
        return nullptr;
    }
}

} // namespace

VESK_FUZZ_TARGET(project_archive)
{
    Running& running = productApplication();
    static const std::string temporary = std::getenv("TMPDIR");
    static const bool limited = [] {
        const rlimit limit{server::HostInterface::kMaxUnpackedBytes, server::HostInterface::kMaxUnpackedBytes};
        return ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }();
    VESK_FUZZ_CHECK(limited, "cannot limit the size of written files");
    static const std::string archive = freshFolder("archive") + "/project.vesk";
    writeFile(archive, std::string(reinterpret_cast<const char*>(data), size));
    const auto before = outsideTemporary(temporary);
    // The open project's working folder, and those of other applications of the process.
    const auto workingFolders = [] {
        const auto tree = listTree(temporary);
        return std::count_if(tree.begin(), tree.end(), [](const std::string& p) { return p.find('/') == std::string::npos; });
    };
    const auto foldersBefore = workingFolders();
    const OpenProject open = openProject(running);

    const std::string status = command(running, "/projectLoad", archive);
    VESK_FUZZ_CHECK(status == "200" || status == "403", "a load was answered " + status);
    VESK_FUZZ_CHECK(running.state() == server::Module::OPERATING_OFFLINE, "the application is not offline after a load");
    VESK_FUZZ_CHECK(running.count(server::ApplicationState::CLASS_NAME) == 1,
                    "the application does not have exactly one application state");
    VESK_FUZZ_CHECK(outsideTemporary(temporary) == before, "a load changed files outside its working folder");
    const auto folders = workingFolders();
    VESK_FUZZ_CHECK(folders <= foldersBefore,
                    "a load left " + std::to_string(folders - foldersBefore) + " working folders behind");
    VESK_FUZZ_CHECK(bytesBelow(temporary) <= server::HostInterface::kMaxUnpackedBytes,
                    "a load unpacked more than the limit");
    const OpenProject after = openProject(running);
    if (status != "200") {
        VESK_FUZZ_CHECK(after.entities == open.entities && after.drivers == open.drivers && after.journal == open.journal,
                        "a refused load changed the open project");
        return 0;
    }
    // Every driver the file names is there, and every journal entry, unless the journal says what
    // it left out.
    const nlohmann::json index = archived(archive, "driver/content.json");
    if (index.is_object() && index.contains("index") && index["index"].is_array()) {
        std::size_t missing = 0;
        running.context()->work([&](server::EntityContext& c) {
            const auto drivers = c.services()->get<pk::DriverService>();
            for (const nlohmann::json& id : index["index"])
                missing += id.is_string() && drivers->getDriver(server::UuidFromS(id.get<std::string>())) ? 0 : 1;
        });
        VESK_FUZZ_CHECK(missing == 0, "a loaded project lacks " + std::to_string(missing) + " of the drivers its file names");
    }
    const nlohmann::json journal = archived(archive, "journal.json");
    if (journal.is_object() && journal.contains("entries") && journal["entries"].is_array() && !after.journalTold)
        VESK_FUZZ_CHECK(after.journal == std::min(journal["entries"].size(), pk::FaultJournalService::MAXIMUM_ENTRIES),
                        "a loaded project left journal entries out without a word");

    running.context()->work(editEveryBlock);
    static const std::string again = freshFolder("archive-saved") + "/project.vesk";
    // A save may be refused (the project would not load again); what it writes loads.
    if (command(running, "/projectSave", again) == "200")
        VESK_FUZZ_CHECK(command(running, "/projectLoad", again) == "200", "a saved project does not load again");
    return 0;
}

namespace {

using nlohmann::json;

std::string readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

// A show as the product makes it (two amplifiers, a configuration group of one channel, a control
// group of two, a stored preset, a journal), and files that the product loads or refuses since
// they once crashed or bloated it: relations it cannot make, ids shared between classes, repeats,
// a show past the rack, objects nothing reaches.
std::string productShow(Running& running, const std::string& path)
{
    running.context()->work([](server::EntityContext& c) {
        auto& workflow = *c.services()->get<pk::WorkflowService>();
        const auto type = c.db()->first<pk::AmplifierType>()->id();
        workflow.createAmplifierTypeInRack(1, type);
        workflow.createAmplifierTypeInRack(2, type);
        std::vector<boost::uuids::uuid> channels;
        for (const pk::Amplifier* amplifier : c.db()->all<pk::Amplifier>())
            for (const pk::AmplifierChannel* channel : amplifier->channels())
                channels.push_back(channel->id());
        const auto config = server::random_uuid();
        const auto control = server::random_uuid();
        workflow.configGroupCreate(config, "Front");
        workflow.configGroupSelectChannel(config, channels.at(0), true);
        workflow.controlGroupCreate(control, "Fill");
        workflow.controlGroupSelectChannel(control, channels.at(0), true);
        workflow.controlGroupSelectChannel(control, channels.at(2), true);
        workflow.storeSystemPreset(c.db()->first<pk::SystemPreset>()->id(), "d", 0);
        c.services()->get<pk::FaultJournalService>()->record(nullptr, "", "project", "offline");
    });
    if (running.app->doProjectSave(path, false) != server::SaveOutcome::Saved)
        fail("the application did not save a seed project");
    return readBytes(path);
}

// The open project's journal filled to its length by the product and saved: long enough that a
// load reads it ahead on a thread of its own.
std::string withFullJournal(Running& running, const std::string& path)
{
    running.context()->work([](server::EntityContext& c) {
        auto& journal = *c.services()->get<pk::FaultJournalService>();
        const pk::Amplifier* amplifier = c.db()->first<pk::Amplifier>();
        for (std::size_t i = journal.entries().size(); i < pk::FaultJournalService::MAXIMUM_ENTRIES; ++i)
            journal.record(amplifier, i % 4 < 2 ? "A" : "B", i % 2 ? "clip" : "peak limit", i % 4 < 2 ? "rose" : "fell");
    });
    if (running.app->doProjectSave(path, false) != server::SaveOutcome::Saved)
        fail("the application did not save a seed project");
    return readBytes(path);
}

VESK_FUZZ_SEEDS(project_archive)
{
    Running& running = productApplication();
    const std::string folder = freshFolder("archive-seeds");
    server::Application& app = *running.app;
    Seeds seeds;
    const auto saved = [&](const std::string& name) {
        const std::string path = folder + "/" + name + ".vesk";
        if (app.doProjectSave(path, false) != server::SaveOutcome::Saved)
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

    const std::string show = folder + "/show.vesk";
    seeds.emplace_back("show", productShow(running, show));
    const std::string fullJournal = folder + "/full-journal.vesk";
    seeds.emplace_back("journal-of-10000-entries", withFullJournal(running, fullJournal));
    app.doProjectLoad(std::string());
    using namespace damagedproject;
    // Of the relations the product cannot make, those that once overflowed the worker's stack
    // or took an amplifier's place (the tests hold the rest).
    for (const Damage& damage : refusingEdits()) {
        const std::string name = damage.name;
        if (name == "fader-its-own-child-and-parent" || name == "limiter-cycle" || name == "meter-cycle" ||
            name == "meter-under-an-amplifiers-id")
            seeds.emplace_back(name, changed(show, throughJson(damage.entities)));
    }
    const quibel::server::HostInterface host;
    std::string amplifierId;
    for (const std::string& name : host.zipls(show))
        if (endsWith(name, "/entities.json")) {
            const std::vector<char> bytes = host.zipread(show, name);
            amplifierId = idOf(json::parse(bytes.begin(), bytes.end()).at(pk::Amplifier::CLASS_NAME).at(0));
        }
    seeds.emplace_back("journal-entry-under-an-amplifiers-id", changed(show, {}, throughJson(journalWithTakenId(amplifierId, 3))));
    seeds.emplace_back("channel-repeated-10000-times", changed(show, throughJson(repeatedChannel(10000))));
    seeds.emplace_back("class-key-twice", changed(show, classKeyTwice));
    seeds.emplace_back("forty-amplifiers", changed(show, throughJson(clonedAmplifiers(38))));
    seeds.emplace_back("meters-nothing-reaches", changed(show, throughJson(unreachedMeters(1000))));
    // Damage beyond entities.json: driver folders and files, the drivers' index, content files.
    for (const ArchiveDamage& damage : refusingArchiveEdits())
        seeds.emplace_back(damage.name, changedArchive(show, damage.edit));
    seeds.emplace_back("journal-entry-cut", changed(show, {}, [](const std::string& text) {
        return text.substr(0, text.size() / 2);
    }));
    // The full journal's first entries, still long enough to be read ahead: cut short within the
    // entry after them, and with one of them of the wrong shape (the whole journal would make
    // each of these seeds a third of a megabyte).
    constexpr std::size_t kReadAheadEntries = 500;
    seeds.emplace_back("journal-cut-within-an-entry", changed(fullJournal, {}, [](const std::string& text) {
        std::size_t at = 0;
        for (std::size_t i = 0; i <= kReadAheadEntries && at != std::string::npos; ++i)
            at = text.find("\n  {", at + 1);
        if (at == std::string::npos)
            fail("the full journal has fewer entries than a seed cuts");
        // Within the entry's first key.
        return text.substr(0, at + 12);
    }));
    seeds.emplace_back("journal-with-an-entry-of-the-wrong-shape", changed(fullJournal, {}, throughJson([](json& journal) {
        json& entries = journal.at("entries");
        entries.erase(entries.begin() + kReadAheadEntries, entries.end());
        entries.at(kReadAheadEntries / 2)["time"] = "soon";
    })));
    return seeds;
}

// Archives that unpack past the loader's limit: one entry, entries together, and an entry
// whose headers understate it (a small archive once unpacked hundreds of megabytes). Then
// entities files of the application module that once ended the process: a project name nested
// 100,000 levels deep, and 200 MiB of tiny values; and texts past the longest a field holds, one
// after a byte that is no UTF-8 (at 480 MiB they once took gigabytes to refuse).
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
        {"text-past-the-bound", archivefixture::longText(entities, std::uint64_t(24) << 20)},
        {"text-past-the-bound-after-a-bad-byte", archivefixture::longText(entities, std::uint64_t(24) << 20, true)},
    };
}
