// A project's "entities.json" read through the serialize service with the application's
// serializers. What must hold: a file that loads is saved back as a document that loads into
// the same entities again (what was read can be written and read without change), and a
// failed load is reported as such, never as an exception.

#include "FuzzSupport.h"

#include <quibelserver-application/FrameworkSerializers.h>
#include <quibelserver-application/Notification.h>
#include <quibelserver-application/FrameworkServices.h>
#include <quibelserver-application/ApplicationState.h>

#include <quibelserver-common/ArchiveFixtures.h>
#include <quibelserver-common/HostInterface.h>
#include <quibelserver-common/Uuid.h>
#include <quibelserver-model/EntityContext.h>
#include <quibelserver-model/SerializeService.h>

#include <fstream>
#include <iterator>

using namespace vesk::fuzz;
namespace server = quibel::server;

namespace {

// A context with the serialize service and the application's serializers, as the
// application sets it up.
struct World {
    std::shared_ptr<server::EntityContext> context = std::make_shared<server::EntityContext>();
    std::shared_ptr<server::SerializeService> service;
    std::string folder;

    World()
    {
        folder = freshFolder("entities");
        server::registerAllSerializers(context->db());
        server::QueuedAccessor<server::EntityContext>* loop = context.get();
        service = std::make_shared<server::SerializeService>(context->db(), context->zg(), loop,
                                                             context->services().get());
        context->services()->add<server::SerializeService>(service);
    }
    std::shared_ptr<server::FileContainer> container() const
    {
        return std::make_shared<server::FileContainer>(std::make_shared<server::HostInterface>(), folder, true);
    }
};

} // namespace

VESK_FUZZ_TARGET(entities_json)
{
    static World world;
    writeFile(world.folder + "/" + server::SerializeService::FILENAME_ENTITIES_JSON,
              std::string(reinterpret_cast<const char*>(data), size));
    bool loaded = false;
    try {
        loaded = world.service->load(world.container());
    } catch (const std::exception& e) {
        fail(std::string("a load threw: ") + e.what());
    }
    if (loaded) {
        const nlohmann::json saved = world.service->serialize();
        world.context->clear();
        try {
            world.service->deserialize(saved);
        } catch (const std::exception& e) {
            fail(std::string("what was saved does not load: ") + e.what() + "\n" + saved.dump());
        }
        VESK_FUZZ_CHECK(world.service->serialize() == saved, "what was saved loads as something else");
    }
    world.context->clear();
    return 0;
}

VESK_FUZZ_SEEDS(entities_json)
{
    World world;
    auto state = std::make_shared<server::ApplicationState>(
        server::UuidFromS("6a1c3d2e-0b4f-4c7a-9e51-2f8d7c6b5a49"));
    state->setProjectName("Main hall", false);
    state->setProjectSavePath("/shows/main hall.vesk", false);
    world.context->db()->add(state);
    world.context->db()->add(
        std::make_shared<server::Notification>(server::UuidFromS("11111111-2222-3333-4444-555555555555")));
    const std::string file = world.folder + "/" + server::SerializeService::FILENAME_ENTITIES_JSON;
    world.service->save(world.container());
    std::ifstream in(file, std::ios::binary);
    const std::string both((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    world.context->clear();
    world.service->save(world.container());
    std::ifstream emptyIn(file, std::ios::binary);
    const std::string nothing((std::istreambuf_iterator<char>(emptyIn)), std::istreambuf_iterator<char>());
    return {{"state-and-notification", both}, {"nothing-saved", nothing}};
}

// A project name nested far deeper than the readers recurse: 100,000 levels once ended the
// process; 62 levels of arrays put the field one level past the bound.
VESK_FUZZ_REGRESSIONS(entities_json)
{
    return {
        {"project-name-nested-100000-deep",
         archivefixture::nestedField(server::ApplicationState::CLASS_NAME, "projectName")},
        {"project-name-nested-62-deep", archivefixture::nestedField(server::ApplicationState::CLASS_NAME, "projectName", 62)},
    };
}
