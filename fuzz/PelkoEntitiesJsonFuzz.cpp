// A project's "entities.json" read the way the product module reads it: the crossover delay
// migration of files before 1.0.1 first, then the serialize service with the product's
// serializers. What must hold: neither lets an exception out; a file that loads holds a delay id
// for every crossover, and is saved back as a document that loads into the same entities again.

#include "FuzzSupport.h"

#include <pelko-server/entity/Entities.h>
#include <pelko-server/serializer/Migration20170613_AddXOverDelay.h>
#include <pelko-server/serializer/Serializers.h>

#include <quibelserver-common/FileContainer.h>
#include <quibelserver-common/HostInterface.h>
#include <quibelserver-common/Migrations.h>
#include <quibelserver-common/Uuid.h>
#include <quibelserver-model/EntityContext.h>
#include <quibelserver-model/SerializeService.h>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

using namespace vesk::fuzz;
namespace server = quibel::server;
using nlohmann::json;

namespace {

// A context with the serialize service, the product's serializers and its migration.
struct World {
    // The service is built from raw pointers to this context and its services, so context is
    // declared first: members are destroyed in reverse order, and the service goes before what it
    // points to.
    std::shared_ptr<server::EntityContext> context = std::make_shared<server::EntityContext>();
    std::shared_ptr<server::SerializeService> service;
    server::Migrations migrations;
    std::string folder;

    World()
    {
        folder = freshFolder("pelko-entities");
        pelko::server::registerAllSerializers(context->db());
        migrations.add(std::make_shared<pelko::server::Migration20170613_AddXOverDelay>());
        server::QueuedAccessor<server::EntityContext>* loop = context.get();
        service = std::make_shared<server::SerializeService>(context->db(), context->zg(), loop,
                                                             context->services().get());
    }
    // Each call makes a new container and host over the same folder. What the migration changes
    // can therefore reach the load only through the files on disk.
    std::shared_ptr<server::FileContainer> container() const
    {
        return std::make_shared<server::FileContainer>(std::make_shared<server::HostInterface>(), folder, true);
    }
    std::string file() const { return folder + "/" + server::SerializeService::FILENAME_ENTITIES_JSON; }
};

// Binary mode keeps the bytes as they were written. A file that cannot be opened gives an empty
// string.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A distinct value per property, so that a seed reaches every key of every class.
template <typename T>
T sample(int n)
{
    // The order of the branches matters: bool is also an integral type, and in the integral branch
    // n * 7 would turn into true for every n but 0. Here n = 0 gives true and n = 1 gives false.
    // Enums cycle through the values 0 to 2. Floating-point values start at -10.5 and turn
    // positive at n = 11 with 0.5, always with a fraction. Strings carry a line break that the
    // writer has to escape. Any remaining type must be constructible from three doubles; n = 4
    // gives 2.0, -3.0 and 1e300.
    if constexpr (std::is_same_v<T, bool>)
        return n % 2 == 0;
    else if constexpr (std::is_enum_v<T>)
        return static_cast<T>(n % 3);
    else if constexpr (std::is_integral_v<T>)
        return static_cast<T>(n * 7);
    else if constexpr (std::is_floating_point_v<T>)
        return static_cast<T>(n - 10.5);
    else if constexpr (std::is_same_v<T, std::string>)
        return "text\n" + std::to_string(n);
    else if constexpr (std::is_same_v<T, boost::uuids::uuid>)
        return server::random_uuid();
    else
        return T{n * 0.5, -3.0, 1e300};
}

} // namespace

VESK_FUZZ_TARGET(pelko_entities_json)
{
    // One world serves every input, so each run has to leave the context empty for the next.
    static World world;
    writeFile(world.file(), std::string(reinterpret_cast<const char*>(data), size));
    try {
        // Both versions are fixed here, so the migration from 1.0.0 to 1.0.1 is requested for
        // every input, whatever the text contains, and before the load that relies on its result.
        world.migrations.migrate(world.container(), server::Version(1, 0, 0), server::Version(1, 0, 1));
    } catch (const std::exception& e) {
        fail(std::string("the migration threw: ") + e.what());
    }
    // A load may refuse a file by returning false. That is no failure: the checks on content are
    // skipped and only the clearing at the end remains.
    bool loaded = false;
    try {
        loaded = world.service->load(world.container());
    } catch (const std::exception& e) {
        fail(std::string("a load threw: ") + e.what());
    }
    if (loaded) {
        for (server::Entity* entity : world.context->db()->all()) {
            // Entities of other classes give a null pointer and are skipped. Only the delay id is
            // tested here, not whether a delay with that id was loaded.
            if (const auto* crossover = dynamic_cast<const pelko::server::XOverFilter*>(entity))
                VESK_FUZZ_CHECK(crossover->delayId(), "a loaded crossover has no delay: " + crossover->strId());
        }
        // The reference is what the service writes after the first load, not the input itself,
        // because reading may already have converted values, such as a fraction into an integer.
        const json saved = world.service->serialize();
        // Without this, entities still in the context could hide something that the saved document
        // lacks.
        world.context->clear();
        try {
            // Reads the JSON value directly, without a file and without the migration, so the
            // saved document must already be complete by itself.
            world.service->deserialize(saved);
        } catch (const std::exception& e) {
            fail(std::string("what was saved does not load: ") + e.what() + "\n" + saved.dump());
        }
        // Compares JSON values, not text. Arrays compare element by element, so a changed order of
        // entities also counts as a difference.
        VESK_FUZZ_CHECK(world.service->serialize() == saved, "what was saved loads as something else");
    }
    // Runs for refused files too, so that nothing a load may have left behind reaches the next
    // input.
    world.context->clear();
    return 0;
}

VESK_FUZZ_SEEDS(pelko_entities_json)
{
    World world;
    // Saves the context to disk, reads the text back and then empties the context, so the entities
    // have to be added before each call.
    const auto saved = [&world] {
        world.service->save(world.container());
        std::string text = readFile(world.file());
        world.context->clear();
        return text;
    };

    // One entity of every class with a value in every property, each relation attached to a
    // new entity of its target class.
    std::vector<std::shared_ptr<server::Entity>> kept;
// Relies on e and n from the block SEED_CLASS opens. The counter moves on with every property, so
// neighbouring properties get different samples.
#define SEED_P(C, Name, field, FIELD, Type, uuidText) e->set##Name(sample<Type>(n++), false);
// Two targets per relation, so the saved list has more than one id. The relation is given a raw
// pointer; kept holds the owner and also brings the target into the database later.
#define SEED_MANY(C, Name, name, Target)                                                           \
    for (int k = 0; k < 2; ++k) {                                                                  \
        auto target = std::make_shared<pelko::server::Target>(server::random_uuid());              \
        e->add##Name(target.get());                                                                \
        kept.push_back(target);                                                                    \
    }
// As above with a single target. The targets' own properties are not set here; each class gets its
// filled entity from SEED_CLASS.
#define SEED_ONE(C, Name, name, Target)                                                            \
    {                                                                                              \
        auto target = std::make_shared<pelko::server::Target>(server::random_uuid());              \
        e->set##Name(target.get());                                                                \
        kept.push_back(target);                                                                    \
    }
// PELKO_FIELDS applies the three macros above to the fields of the class. The braces give each
// class its own e and a counter that restarts at 0.
#define SEED_CLASS(Class, visibility, jsonKeys, wire)                                              \
    {                                                                                              \
        using namespace pelko::server;                                                             \
        auto e = std::make_shared<Class>(server::random_uuid());                                   \
        int n = 0;                                                                                 \
        PELKO_FIELDS(Class, Class, SEED_P, SEED_MANY, SEED_ONE)                                    \
        kept.push_back(e);                                                                         \
    }
    // Only fills kept. The entities enter the database in the loop below, once all relations are
    // attached.
    PELKO_SERIALIZED_CLASSES(SEED_CLASS)
#undef SEED_CLASS
#undef SEED_ONE
#undef SEED_MANY
#undef SEED_P
    for (const auto& entity : kept)
        world.context->db()->add(entity);
    const std::string everyClass = saved();

    // Crossovers as files before 1.0.1 hold them: without delay, with the nil id, with a block.
    const std::string old = json{{pelko::server::XOverFilter::CLASS_NAME,
                                  {{{"id", "10000000-0000-4000-8000-000000000001"}, {"hpType", "XOVER_TYP_BUTTER12"}},
                                   {{"id", "20000000-0000-4000-8000-000000000002"},
                                    {"delay", "00000000-0000-0000-0000-000000000000"}},
                                   {{"id", "30000000-0000-4000-8000-000000000003"},
                                    {"delay", "40000000-0000-4000-8000-000000000004"}}}},
                                 {pelko::server::Delay::CLASS_NAME,
                                  {{{"id", "40000000-0000-4000-8000-000000000004"}, {"unit", "MS"}}}}}
                                .dump(1);

    // Values the readers convert: fractions into integers, unknown names, upper-case ids,
    // numbers beyond a float, missing keys.
    const std::string odd =
        json{{pelko::server::Amplifier::CLASS_NAME,
              {{{"id", "5A5A5A5A-0000-4000-8000-00000000000A"}, {"index", 3.7}, {"uptime", 18446744073709551615u},
                {"gpi1PresetIndex", -4}, {"state", "NOPE"}, {"channel", {"6B6B6B6B-0000-4000-8000-00000000000B"}}}}},
             {pelko::server::AmplifierChannel::CLASS_NAME, {{{"id", "6b6b6b6b-0000-4000-8000-00000000000b"}}}},
             {pelko::server::SystemSetting::CLASS_NAME,
              {{{"id", "7c7c7c7c-0000-4000-8000-00000000000c"}, {"temperature", 1e300}, {"defaultDelayUnit", "ms"}}}},
             {pelko::server::RelativeFader::CLASS_NAME,
              {{{"id", "8d8d8d8d-0000-4000-8000-00000000000d"}, {"children_gains", {1, -2.5, 1e308}}}}}}
            .dump();
    // In the last seed the amplifier names its channel in upper case while the channel's own id is
    // in lower case, so the two match only if ids are compared as uuids and not as text.
    return {{"every-class", everyClass}, {"before-1.0.1", old}, {"converted-values", odd}};
}
