// A request to one of the product's entity controllers or to the workflow resource: the first
// byte picks the controller and the method (show, index, update), or from WorkflowFirst on one
// of the workflow paths (PUT); the rest is the payload (and, for a show, the target). The jobs
// run on this thread against a context holding one entity of every class and every product
// service. What must hold: nothing crashes; an update or workflow request answered 400 has
// posted no job; every answer has a status the controllers give.

#include "FuzzSupport.h"

#include <pelko-server/controller/EntityControllers.h>
#include <pelko-server/controller/WorkflowController.h>
#include <pelko-server/entity/Entities.h>
#include <pelko-server/serializer/Serializers.h>
#include <pelko-server/service/ServiceRegistration.h>

#include <quibelserver-common/Uuid.h>
#include <quibelserver-hux/HuxMessage.h>
#include <quibelserver-hux/IHuxReplier.h>
#include <quibelserver-model/EntityContext.h>

#include <flatbuffers/flatbuffers.h>

#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace vesk::fuzz;

namespace {

// Keeps the statuses of the answers; events are dropped.
class Answers : public quibel::server::IHuxReplier {
public:
    std::vector<int> statuses;

protected:
    void doReply(std::shared_ptr<quibel::server::HuxResponse> response) override { statuses.push_back(response->status); }
    void doPublish(std::shared_ptr<quibel::server::HuxEvent>) override {}
};

// The id of the fixture entity of the class at this position of the controller table.
std::string fixtureId(std::size_t position)
{
    char text[48];
    std::snprintf(text, sizeof text, "00000000-0000-4000-8000-%012zx", position + 1);
    return text;
}

// The workflow paths in the order the controller registers them.
const std::vector<std::string> WorkflowPaths = {
    "/identifyAmp", "/deleteAmplifierFromRack", "/rearrangeAmplifierInRack", "/createAmplifierInRack",
    "/createAmplifierTypeInRack", "/createConfigGroup", "/deleteConfigGroup", "/setConfigGroupSpeakerSetting",
    "/clearConfigGroupSpeakerSetting", "/setConfigGroupChannel", "/createControlGroup", "/resolveControlGroupErrors",
    "/createControlGroupFromConfigGroup", "/deleteControlGroup", "/setControlGroupChannel", "/setControlGroupPEQ",
    "/setControlGroupGEQ", "/setControlGroupDelay", "/setControlGroupIndex", "/updateAmplifierFirmware",
    "/storeSystemPreset", "/recallSystemPreset", "/clearSystemPreset", "/resetGeq", "/resetPeq", "/resetXOver",
    "/resetPeakLimiter", "/flattenGeq", "/flattenPeq", "/identifyDiscoveredDevice", "/setAmplifierBridged"};

struct World {
    std::shared_ptr<quibel::server::EntityContext> context = std::make_shared<quibel::server::EntityContext>();
    std::vector<std::shared_ptr<quibel::server::IQuibelController>> controllers = pelko::server::createEntityControllers();
    std::shared_ptr<pelko::server::WorkflowController> workflow =
        std::make_shared<pelko::server::WorkflowController>(pelko::server::WorkflowController::RESOURCE_NAME);

    World()
    {
        using namespace pelko::server;
        registerAllSerializers(context->db());
        registerModuleServices(context);
        std::size_t position = 0;
#define PELKO_FUZZ_FIXTURE(Class, Export, Service, Post)                                           \
    context->db()->add(std::make_shared<Class>(quibel::server::UuidFromS(fixtureId(position++))));
        PELKO_ENTITY_CONTROLLERS(PELKO_FUZZ_FIXTURE)
#undef PELKO_FUZZ_FIXTURE
        for (const auto& controller : controllers)
            controller->inject(context);
        workflow->inject(context);
    }
};

World& world()
{
    static World w;
    return w;
}

} // namespace

VESK_FUZZ_TARGET(pelko_controllers)
{
    if (size < 1)
        return 0;
    World& w = world();
    const std::size_t count = w.controllers.size();
    const std::size_t workflowFirst = 3 * count;
    const bool toWorkflow = data[0] >= workflowFirst;
    const std::size_t position = data[0] % count;
    const int way = toWorkflow ? 0 : (data[0] / count) % 3; // 0 update (or workflow PUT), 1 show, 2 index
    quibel::server::IHuxController& controller =
        toWorkflow ? static_cast<quibel::server::IHuxController&>(*w.workflow) : *w.controllers[position];

    auto request = std::make_shared<quibel::server::HuxRequest>();
    request->uuid = quibel::server::UuidFromS("11111111-1111-4111-8111-111111111111");
    request->resource = controller.resourceName();
    if (toWorkflow) {
        request->method = 2;
        request->target = WorkflowPaths[(data[0] - workflowFirst) % WorkflowPaths.size()];
        request->payload.assign(data + 1, data + size);
        request->hasData = request->payload.empty() ? 0 : 1;
    } else if (way == 1) {
        request->method = 1;
        request->target.assign(reinterpret_cast<const char*>(data + 1), size - 1);
        if (request->target.empty())
            request->target = "x";
    } else {
        request->method = way == 0 ? 2 : 1;
        request->payload.assign(data + 1, data + size);
        request->hasData = request->payload.empty() ? 0 : 1;
    }

    const auto answers = std::make_shared<Answers>();
    try {
        controller.handleRequest(answers, request);
    } catch (const quibel::server::HuxNetworkException& e) {
        answers->statuses.push_back(static_cast<int>(e.status()));
    } catch (const std::exception&) {
        answers->statuses.push_back(500);
    }
    const bool refused = !answers->statuses.empty() && answers->statuses.front() == 400;
    if (way == 0 && refused && w.context->workCount() != 0)
        fail(toWorkflow ? "a workflow request answered 400 posted a job" : "an update answered 400 posted a job");
    w.context->processAllTasks();
    static const std::set<int> known = {200, 400, 404, 500, 501};
    for (const int status : answers->statuses)
        if (!known.count(status))
            fail("unexpected status " + std::to_string(status));
    return 0;
}

VESK_FUZZ_SEEDS(pelko_controllers)
{
    Seeds seeds;
    const auto& controllers = world().controllers;
    for (std::size_t i = 0; i < controllers.size(); ++i) {
        // An update naming the class's fixture entity and nothing else, as a client writes it.
        flatbuffers::FlatBufferBuilder builder;
        const auto id = builder.CreateString(fixtureId(i));
        const auto start = builder.StartTable();
        builder.AddOffset(4, id);
        builder.Finish(flatbuffers::Offset<flatbuffers::Table>(builder.EndTable(start)));
        const std::string payload(reinterpret_cast<const char*>(builder.GetBufferPointer()), builder.GetSize());
        const std::string name = controllers[i]->resourceName().substr(std::string("pelko::server::").size());
        seeds.push_back({"update-" + name, std::string(1, char(i)) + payload});
        seeds.push_back({"show-" + name, std::string(1, char(i + controllers.size())) + fixtureId(i)});
    }
    // Each workflow path with every field of its table set, the ids naming no entity.
    for (std::size_t i = 0; i < WorkflowPaths.size(); ++i) {
        flatbuffers::FlatBufferBuilder builder;
        builder.ForceDefaults(true);
        const auto first = builder.CreateString("00000000-0000-4000-8000-0000000000ff");
        const auto second = builder.CreateString("00000000-0000-4000-8000-0000000000fe");
        const auto start = builder.StartTable();
        // Field 0 as an id text, or as slot 3 for the three rack-slot tables.
        if (i >= 2 && i <= 4) {
            builder.AddElement<std::int32_t>(4, 3, 0);
            builder.AddOffset(6, first);
        } else {
            builder.AddOffset(4, first);
            const std::string& path = WorkflowPaths[i];
            if (path == "/identifyAmp" || path.find("PEQ") != std::string::npos ||
                path.find("GEQ") != std::string::npos || path.find("Delay") != std::string::npos ||
                path == "/identifyDiscoveredDevice" || path == "/setAmplifierBridged")
                builder.AddElement<std::uint8_t>(6, 1, 0);
            else if (path == "/setControlGroupIndex")
                builder.AddElement<std::int32_t>(6, -1, 0);
            else if (path.find("Channel") != std::string::npos) {
                builder.AddOffset(6, second);
                builder.AddElement<std::uint8_t>(8, 1, 0);
            } else if (path == "/storeSystemPreset") {
                builder.AddOffset(6, second);
                builder.AddElement<std::uint32_t>(8, 1, 0);
            } else if (path != "/resolveControlGroupErrors")
                builder.AddOffset(6, second);
        }
        builder.Finish(flatbuffers::Offset<flatbuffers::Table>(builder.EndTable(start)));
        const std::string payload(reinterpret_cast<const char*>(builder.GetBufferPointer()), builder.GetSize());
        seeds.push_back({"workflow-" + WorkflowPaths[i].substr(1), std::string(1, char(3 * controllers.size() + i)) + payload});
    }
    return seeds;
}
