// The beans read what the server really writes: the tables of its FlatBuffers serializers, one
// entity of each serialized class with a distinct value in every field, and a real index answer.

#include "BeanCatalog.h"

#include <pelko-server/entity/Entities.h>
#include <pelko-server/serializer/Serializers.h>

#include <quibelserver-application/ApplicationState.h>
#include <quibelserver-application/FrameworkControllers.h>
#include <quibelserver-application/FrameworkSerializers.h>
#include <quibelserver-application/FrameworkServices.h>
#include <quibelserver-application/Notification.h>
#include <quibelserver-common/Uuid.h>
#include <quibelserver-database/Database.h>
#include <quibelserver-hux/HuxServer.h>
#include <quibelserver-model/EntityContext.h>

#include "TestPeer.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

using namespace payloadtest;
using quibel::server::Entity;
using quibel::server::random_uuid;

namespace {

// Compares what the server's serializers and controllers put on the wire with what the beans read
// from it. For entities, a Filled holds the object and the expected value per field, wireOf
// serializes it, and expectEveryField reads the bytes through the bean and checks each field. For
// requests, StateRig and ProductRig start a server, an entity worker and a connected peer, send
// bean bytes and read the answers as beans. Serializers must be registered before an entity is
// written, and entities in a rig are handled on its worker, not on the test's thread.
QUuid qid(const boost::uuids::uuid& id)
{
    // Both sides keep the 16 bytes in the order in which the id is written as text, so they are
    // taken over without swapping.
    return QUuid::fromRfc4122(QByteArray(reinterpret_cast<const char*>(id.data), 16));
}

// Goes through the text form of the id. A null entity gives a null id, the bean's value for no
// target.
QUuid qid(const Entity* entity)
{
    return entity ? QUuid::fromString(QString::fromStdString(entity->strId())) : QUuid();
}

// The order of the branches matters: bool and the two unsigned types are integral as well and must
// be caught before the general integer case. That case wraps for narrow unsigned types: a 16-bit
// one gives 65433 for n = 3. Enums get only the values 1 and 2, and an id is random, so a caller
// has to keep the value it was given. The last branch expects a type that can be built from a list
// of doubles.
template <typename T>
T sample(int n)
{
    if constexpr (std::is_same_v<T, bool>)
        return n % 2 == 0;
    else if constexpr (std::is_enum_v<T>)
        return static_cast<T>(1 + n % 2);
    else if constexpr (std::is_same_v<T, std::uint32_t>)
        return 0x80000000u + std::uint32_t(n); // beyond the wire's signed int
    else if constexpr (std::is_same_v<T, std::uint64_t>)
        return (std::uint64_t(1) << 63) + std::uint64_t(n);
    else if constexpr (std::is_integral_v<T>)
        return static_cast<T>(-100 - n);
    else if constexpr (std::is_floating_point_v<T>)
        return static_cast<T>(n + 0.25);
    else if constexpr (std::is_same_v<T, std::string>)
        return "Gr\xc3\xbcn " + std::to_string(n);
    else if constexpr (std::is_same_v<T, boost::uuids::uuid>)
        return random_uuid();
    else
        return T{n + 0.5, -1.0, 1e300};
}

// The server's value as the bean's member type (the bits of a number, the id of a target).
template <typename T>
Value asMember(const T& value, const Value& type)
{
    // type only selects the alternative that the result must have, since comparing two Values also
    // compares their alternatives. A std::uint32_t of 0x80000003 becomes -2147483645 where the
    // member is an int: the same 32 bits, read as signed.
    return std::visit(
        [&](const auto& m) -> Value {
            using M = std::decay_t<decltype(m)>;
            if constexpr (std::is_same_v<M, QString> && std::is_same_v<T, std::string>)
                return QString::fromStdString(value);
            else if constexpr (std::is_same_v<M, QUuid> && std::is_same_v<T, boost::uuids::uuid>)
                return qid(value);
            else if constexpr (std::is_same_v<M, QList<double>> && std::is_same_v<T, std::vector<double>>)
                return QList<double>(value.begin(), value.end());
            else if constexpr (std::is_arithmetic_v<M> && std::is_enum_v<T>)
                return static_cast<M>(static_cast<std::underlying_type_t<T>>(value));
            else if constexpr (std::is_arithmetic_v<M> && std::is_arithmetic_v<T>)
                return static_cast<M>(value);
            else {
                // Compiled for every pair of types, but run only when a server value meets a
                // member type it cannot be turned into. The failure does not end the test, so some
                // Value still has to be returned.
                ADD_FAILURE() << "no member type for this server value";
                return m;
            }
        },
        type);
}

// One entity with every property and relation filled, and what each bean field must then read.
struct Filled {
    // Held as the base class, which is all that wireOf and the id check need.
    std::shared_ptr<Entity> entity;
    // Relations are set with raw pointers. These owners keep the targets alive until the entity
    // has been serialized.
    std::vector<std::shared_ptr<Entity>> targets;
    // Keyed by the field name used in the catalog. The function gets the field's type because a
    // property converts to it, while a relation ignores it. The id has no entry and is checked
    // against the entity.
    std::map<std::string, std::function<Value(const Value&)>> expected;
};

// Expects e, f and n in the scope where it is expanded. n++ gives each property its own number,
// and the lambda captures the value by copy, so that a random id can be compared later. C, FIELD
// and uuidText are unused and only match the arguments that PELKO_FIELDS passes.
#define FILL_P(C, Name, field, FIELD, Type, uuidText)                                              \
    {                                                                                              \
        const Type value = sample<Type>(n++);                                                      \
        e->set##Name(value, false);                                                                \
        f.expected[#field] = [value](const Value& type) { return asMember(value, type); };         \
    }
// Two targets, so that a serializer that writes only one is noticed. The ids are expected in the
// order in which the targets were added.
#define FILL_MANY(C, Name, name, Target)                                                           \
    {                                                                                              \
        QList<QUuid> ids;                                                                          \
        for (int k = 0; k < 2; ++k) {                                                              \
            auto target = std::make_shared<Target>(random_uuid());                                 \
            e->add##Name(target.get());                                                            \
            ids << qid(target.get());                                                              \
            f.targets.push_back(target);                                                           \
        }                                                                                          \
        f.expected[#name] = [ids](const Value&) { return Value(ids); };                            \
    }
// As with the properties, the expected id is captured by value, so the lambda does not depend on
// the target's lifetime.
#define FILL_ONE(C, Name, name, Target)                                                            \
    {                                                                                              \
        auto target = std::make_shared<Target>(random_uuid());                                     \
        e->set##Name(target.get());                                                                \
        const QUuid id = qid(target.get());                                                        \
        f.targets.push_back(target);                                                               \
        f.expected[#name] = [id](const Value&) { return Value(id); };                              \
    }

} // namespace

namespace pelko::server {
namespace {
// Makes one map entry from the bean name to a function that builds the filled entity. e keeps the
// concrete class because the fill macros call its setters, and only afterwards is it stored as an
// Entity. n starts at 0 for each class.
#define MAKER(Class, ...)                                                                          \
    {"pelko::server::fbs::" #Class "QBean", [] {                                                   \
         Filled f;                                                                                 \
         auto e = std::make_shared<Class>(random_uuid());                                          \
         int n = 0;                                                                                \
         PELKO_FIELDS(Class, Class, FILL_P, FILL_MANY, FILL_ONE)                                   \
         f.entity = e;                                                                             \
         return f;                                                                                 \
     }},
// Holds functions and not entities, so nothing is built until a test calls one. It sits inside
// pelko::server so that the class names from the macro lists resolve without a prefix.
const std::map<std::string, std::function<Filled()>> makers = {PELKO_SERIALIZED_CLASSES(MAKER)};
#undef MAKER
} // namespace
} // namespace pelko::server

namespace {

// An unknown name throws, which ends the test at once instead of letting it check the wrong bean.
// The reference points into the catalog.
const BeanType& beanNamed(const std::string& name)
{
    for (const BeanType& bean : beanCatalog())
        if (bean.name == name)
            return bean;
    throw std::logic_error("no bean " + name);
}

// The database picks the serializer by the entity, so the class must have been registered there
// before. The output vector has to be set before serialize, and the bytes are copied out because
// the vector is local.
QByteArray wireOf(quibel::server::Database& db, const Entity* entity)
{
    std::vector<std::uint8_t> out;
    auto serializer = db.serializer<quibel::server::EntityFlatbufferSerializer>(entity);
    if (!serializer)
        throw std::logic_error("no FlatBuffers serializer");
    serializer->setOutputData(&out);
    serializer->serialize(entity);
    return QByteArray(reinterpret_cast<const char*>(out.data()), int(out.size()));
}

// A failing ASSERT leaves only this function. The caller goes on, so the loop over the classes
// still checks the rest.
void expectEveryField(const BeanType& bean, const QByteArray& bytes, const Filled& f)
{
    ASSERT_TRUE(bean.verify(bytes));
    auto source = bean.create();
    const auto read = bean.read(*source, bytes, ReadWay::CreateFromBytes);
    // Counts the set fields, the id included, for comparison with the size of the bean at the end.
    int bits = 0;
    for (const FieldAccess& field : bean.fields) {
        SCOPED_TRACE(field.name);
        bits += field.has(*read) ? 1 : 0;
        // The id belongs to the entity and is not filled by the macros, so it has no entry in
        // f.expected. Its bit has already been counted at this point.
        if (field.name == "id") {
            EXPECT_EQ(std::get<QUuid>(field.get(*read)), qid(f.entity.get()));
            continue;
        }
        const auto expected = f.expected.find(field.name);
        ASSERT_NE(expected, f.expected.end()) << "the server entity has no such field";
        // Equality of the variants needs the same alternative as well as the same value, so a
        // quint16 7 does not match an int 7.
        EXPECT_TRUE(field.get(*read) == expected->second(field.type));
    }
    EXPECT_EQ(bits, int(bean.fields.size()));
}

} // namespace

// The set of classes comes from PELKO_SERIALIZED_CLASSES, so a class added there is covered
// without a change here, provided the catalog has a bean under the matching name.
TEST(ServerTables, EachSerializedEntityReadsWithEveryBitAndValue)
{
    // The context is not started: its database is used directly on the test's thread, and no
    // worker is involved.
    auto context = std::make_shared<quibel::server::EntityContext>();
    pelko::server::registerAllSerializers(context->db());
    // Every class the server serializes so far; each bean's field count is checked in the catalog.
    ASSERT_FALSE(pelko::server::makers.empty());
    for (const auto& [name, make] : pelko::server::makers) {
        SCOPED_TRACE(name);
        const BeanType& bean = beanNamed(name);
        // Has to live until the bytes are written, because it owns the entity and the targets of
        // its relations.
        const Filled f = make();
        expectEveryField(bean, wireOf(*context->db(), f.entity.get()), f);
    }
}

// These classes have no field macros here, so values and expectations are written by hand. Each
// bean field other than id needs an entry in expected, or expectEveryField stops with a failure.
TEST(ServerTables, FrameworkEntitiesReadWithEveryBitAndValue)
{
    auto context = std::make_shared<quibel::server::EntityContext>();
    quibel::server::registerAllSerializers(context->db());

    Filled state;
    auto s = std::make_shared<quibel::server::ApplicationState>(random_uuid());
    // The server holds UTF-8, where the two bytes c3 b6 are the one character U+00F6 that the bean
    // must return.
    s->setProjectName("Halle \xc3\xb6st", false);
    s->setState(quibel::server::ApplicationStatus::STANDBY, false);
    s->setProjectSavePath("/home/user/Halle.vesk", false);
    s->setUnsaved(true);
    state.entity = s;
    state.expected["projectName"] = [](const Value&) { return Value(QString("Halle \u00f6st")); };
    // The number is written out and not cast from the server's enum, so renumbering STANDBY there
    // fails this test.
    state.expected["state"] = [](const Value&) { return Value(quint16(7)); };
    state.expected["projectSavePath"] = [](const Value&) { return Value(QString("/home/user/Halle.vesk")); };
    state.expected["unsaved"] = [](const Value&) { return Value(true); };
    expectEveryField(beanNamed("quibel::server::fbs::ApplicationStateQBean"), wireOf(*context->db(), s.get()), state);

    Filled note;
    auto m = std::make_shared<quibel::server::Notification>(random_uuid());
    m->setMessage("Amplifier lost", false);
    m->setType(quibel::server::NotificationType::NOTIFICATION_ERROR, false);
    // An id without an entity behind it: the subject is only a value, and the bean must return it
    // as it was set.
    const auto amplifier = random_uuid();
    m->setSubject(amplifier);
    note.entity = m;
    note.expected["message"] = [](const Value&) { return Value(QString("Amplifier lost")); };
    note.expected["type"] = [](const Value&) { return Value(quint16(2)); };
    note.expected["subject"] = [id = qid(amplifier)](const Value&) { return Value(id); };
    expectEveryField(beanNamed("pelko::server::fbs::NotificationQBean"), wireOf(*context->db(), m.get()), note);
}

namespace {

// These two sort in the order of their names. The rig adds the second one first, so an index in
// the order of insertion would differ from one sorted by id.
const char* const FirstState = "11111111-1111-4111-8111-111111111111";
const char* const SecondState = "22222222-2222-4222-8222-222222222222";

// The framework's application-state controller on a real Hux server and entity worker.
struct StateRig {
    std::shared_ptr<quibel::server::HuxServer> hux = std::make_shared<quibel::server::HuxServer>();
    std::shared_ptr<quibel::server::EntityContext> context = std::make_shared<quibel::server::EntityContext>();
    // Created late, since the endpoint to connect to is asked of the running server.
    std::unique_ptr<apptest::Peer> peer;

    StateRig()
    {
        using namespace quibel::server;
        hux->start();
        context->start();
        // Entities belong to the worker, so registering and adding are done there and not on this
        // thread.
        context->work([this](EntityContext& c) {
            registerAllSerializers(c.db());
            registerAllServices(context);
            c.db()->add(std::make_shared<ApplicationState>(UuidFromS(SecondState)));
            c.db()->add(std::make_shared<ApplicationState>(UuidFromS(FirstState)));
        });
        auto states = std::make_shared<ApplicationStateController>(ApplicationState::CLASS_NAME);
        // The controller gets its context before it is mounted, so it is complete when the first
        // request can reach it.
        states->inject(context);
        hux->mount(states);
        peer = std::make_unique<apptest::Peer>(hux->getEndpoint());
        // The greeting comes before the requests that the tests send.
        peer->hello();
    }
    ~StateRig()
    {
        // The client goes first, then the server, and the context last, because the mounted
        // controller works on that context.
        peer.reset();
        hux->stop(true);
        context->stop();
    }
    // In these tests method 1 reads and method 2 updates, and an empty target asks for the index.
    // The payload is passed with its length, since FlatBuffers bytes contain zeros.
    apptest::Response ask(int method, const std::string& target, const QByteArray& payload = {})
    {
        return peer->respond(method, quibel::server::ApplicationState::CLASS_NAME, target,
                             std::string(payload.constData(), std::size_t(payload.size())));
    }
};

// Makes a copy, so the bytes may outlive the response.
QByteArray bytesOf(const apptest::Response& response)
{
    return QByteArray(response.payload.data(), int(response.payload.size()));
}

} // namespace

TEST(ServerTables, IndexAnswerReadsAsItsListBean)
{
    StateRig rig;
    // With an empty target, the read is answered by the list of ids and not by one entity.
    const auto response = rig.ask(1, "");
    ASSERT_EQ(response.status, 200);
    const QByteArray bytes = bytesOf(response);
    ASSERT_TRUE(quibel::server::fbs::ApplicationStatesQBean::verify(bytes));
    const auto list =
        quibel::server::fbs::ApplicationStatesQBean::create(reinterpret_cast<const std::uint8_t*>(bytes.constData()));
    EXPECT_TRUE(list->hasIds());
    // The ids must come in this order, although the rig added SecondState first.
    EXPECT_EQ(list->getIds(), (QList<QUuid>{QUuid(FirstState), QUuid(SecondState)}));
}

// An update that is taken gets no answer, so its effect is shown by reading the entity again. One
// that also carries a state is answered with 400.
TEST(ServerTables, ProjectRenameIsTakenAndAStateInItIsRefused)
{
    using quibel::server::fbs::ApplicationStateQBean;
    StateRig rig;
    auto rename = ApplicationStateQBean::create();
    rename->setId(QUuid(FirstState)); // written in upper case, the server's own texts are lower case
    rename->setProjectName("Halle West");
    rig.peer->request(2, quibel::server::ApplicationState::CLASS_NAME, FirstState,
                      rename->toByteArray().toStdString());
    // request does not wait for an answer, so sync has to come between it and the read that checks
    // its effect.
    rig.peer->sync();

    const auto shown = rig.ask(1, FirstState);
    ASSERT_EQ(shown.status, 200);
    const QByteArray bytes = bytesOf(shown);
    ASSERT_TRUE(ApplicationStateQBean::verify(bytes));
    const auto state = ApplicationStateQBean::create(reinterpret_cast<const std::uint8_t*>(bytes.constData()));
    EXPECT_EQ(state->getProjectName(), "Halle West");
    EXPECT_EQ(state->getId(), QUuid(FirstState));

    // Carries a project name as well, which alone would be accepted as above. So it is the state
    // that makes the server refuse the update.
    auto withState = ApplicationStateQBean::create();
    withState->setId(QUuid(FirstState));
    withState->setProjectName("Halle Ost");
    withState->setState(5);
    EXPECT_EQ(rig.ask(2, FirstState, withState->toByteArray()).status, 400);
}

#include <pelko-server/controller/EntityControllers.h>
#include <pelko-server/service/DelayXOverServices.h>
#include <pelko-server/service/EqualiserServices.h>
#include <pelko-server/service/VuSettingServices.h>

namespace {

// The product's entity controllers on a real Hux server and entity worker, with the services
// that the cases below need.
struct ProductRig {
    std::shared_ptr<quibel::server::HuxServer> hux = std::make_shared<quibel::server::HuxServer>();
    std::shared_ptr<quibel::server::EntityContext> context = std::make_shared<quibel::server::EntityContext>();
    std::unique_ptr<apptest::Peer> peer;

    ProductRig()
    {
        using namespace pelko::server;
        hux->start();
        context->start();
        // Runs before the controllers are mounted, so that the serializers and services are in
        // place when a request can arrive.
        onWorker([this] {
            pelko::server::registerAllSerializers(context->db());
            add<PEQFilterBankService, PEQFilterPointService, DelayService, SystemSettingService>();
        });
        for (const auto& controller : createEntityControllers()) {
            // Each controller is injected before it is mounted, as in StateRig.
            controller->inject(context);
            hux->mount(controller);
        }
        peer = std::make_unique<apptest::Peer>(hux->getEndpoint());
        peer->hello();
    }
    ~ProductRig()
    {
        // Stops in the direction of the requests: first the sender, then the server that passes
        // them on, then the worker that runs them.
        peer.reset();
        hux->stop(true);
        context->stop();
    }
    // body is captured by reference, and callers use what it wrote as soon as this returns. Both
    // rely on work coming back only after the job has run.
    void onWorker(const std::function<void()>& body)
    {
        context->work([&body](quibel::server::EntityContext&) { body(); });
    }
    // Meant for the services that the constructor adds, and called from within onWorker, since
    // services act on the worker's entities.
    template <typename T>
    T& service()
    {
        return *context->services()->get<T>();
    }
    // Sends the bean as an update, waits until its job has run, then reads the entity back.
    template <typename Bean>
    QSharedPointer<Bean> updateThenShow(const char* resource, const Bean& bean)
    {
        // The target is empty: the server finds the entity by the id inside the bean, which
        // therefore must be set.
        const auto id = peer->request(2, resource, "", bean.toByteArray().toStdString());
        peer->sync();
        // An empty job queued behind that of the update. When it has run, the update before it has
        // run too, and the read below sees its result.
        onWorker([] {});
        apptest::Response response;
        // Looks for an answer without waiting. EXPECT is used because the ASSERT macros need a
        // function that returns void.
        EXPECT_FALSE(peer->awaitResponse(id, response, std::chrono::milliseconds(0))) << "an update is not answered";
        const auto shown = peer->respond(1, resource, bean.getId().toString(QUuid::WithoutBraces).toStdString());
        EXPECT_EQ(shown.status, 200);
        const QByteArray bytes = bytesOf(shown);
        // Returns a null pointer if the bytes do not verify, so callers must test the result
        // before they use it.
        if (!Bean::verify(bytes))
            return {};
        return Bean::create(reinterpret_cast<const std::uint8_t*>(bytes.constData()));
    }

private:
    template <typename... T>
    void add()
    {
        // Converted to the base pointer once, so each service constructor gets that type. The fold
        // below creates and adds the services from left to right, in the order in which the
        // constructor lists them.
        quibel::server::QueuedAccessor<quibel::server::EntityContext>* loop = context.get();
        const auto resolver = context->services();
        (resolver->add(std::make_shared<T>(context->db(), context->zg(), loop, resolver.get())), ...);
    }
};

} // namespace

TEST(ServerTables, PointGainUpdateIsHeldByTheServer)
{
    ProductRig rig;
    // Points to an entity held on the server side, so it is of use only while the rig exists. Here
    // only its id is read.
    pelko::server::PEQFilterPoint* point = nullptr;
    rig.onWorker([&] { point = rig.service<pelko::server::PEQFilterBankService>().createPEQ()->eqs()[0]; });
    // Only the id and the gain are set, so this is a partial update.
    auto gain = pelko::server::fbs::PEQFilterPointQBean::create();
    gain->setId(qid(point));
    gain->setGain(20.0);
    const auto shown = rig.updateThenShow(pelko::server::PEQFilterPoint::CLASS_NAME, *gain);
    ASSERT_TRUE(shown);
    // 20.0 was sent and 12.0 is read back: the server limits the gain, and the answer shows the
    // value it holds, not the one it was sent.
    EXPECT_DOUBLE_EQ(shown->getGain(), 12.0);
}

TEST(ServerTables, DelayUpdateLeavesTheFieldsItDoesNotSet)
{
    using namespace pelko::server;
    ProductRig rig;
    Delay* delay = nullptr;
    rig.onWorker([&] {
        // The unit is then changed from MS to SAMPLES and the bypass switched on, so a field that
        // the update resets would differ from these values.
        delay = rig.service<DelayService>().create(MS, 650.0);
        rig.service<DelayService>().setUnit(delay, SAMPLES, false);
        rig.service<DelayService>().setBypass(delay, true, false);
    });
    auto value = fbs::DelayQBean::create();
    value->setId(qid(delay));
    // Of the three properties, only this one gets its bit. The unit and the bypass are absent from
    // the bytes, which must not be read as zero and false.
    value->setDelay(100.0);
    const auto shown = rig.updateThenShow(Delay::CLASS_NAME, *value);
    ASSERT_TRUE(shown);
    EXPECT_DOUBLE_EQ(shown->getDelay(), 100.0);
    EXPECT_EQ(shown->getUnit(), quint16(SAMPLES));
    EXPECT_TRUE(shown->getBypass());
}

TEST(ServerTables, ProductIndexAnswersReadAsTheirListBeans)
{
    ProductRig rig;
    // Filled on the worker and read here after onWorker has returned.
    std::map<std::string, QUuid> ids;
    rig.onWorker([&] {
// Adds one entity of each class directly to the database, without a service, so exactly one id is
// expected per index.
#define ADD_ONE(Class, ...)                                                                        \
    {                                                                                              \
        auto e = std::make_shared<pelko::server::Class>(random_uuid());                            \
        ids[#Class] = qid(e.get());                                                                \
        rig.context->db()->add(e);                                                                 \
    }
        PELKO_ENTITY_CLASSES(ADD_ONE)
#undef ADD_ONE
    });
    // The map is keyed by class name, so a class listed twice would count once. 24 is also the
    // number of entity beans that the catalog test expects.
    ASSERT_EQ(ids.size(), 24u);
    for (const auto& [name, id] : ids) {
        SCOPED_TRACE(name);
        const auto response = rig.peer->respond(1, "pelko::server::" + name, "");
        ASSERT_EQ(response.status, 200);
        // The list bean is the class name plus a plain "s": for Delay the resource is
        // pelko::server::Delay and the bean pelko::server::fbs::DelaysQBean.
        const BeanType& bean = beanNamed("pelko::server::fbs::" + name + "sQBean");
        const QByteArray bytes = bytesOf(response);
        ASSERT_TRUE(bean.verify(bytes));
        auto source = bean.create();
        const auto list = bean.read(*source, bytes, ReadWay::CreateFromBytes);
        // Guards the access to fields[0] in the next two checks.
        ASSERT_EQ(bean.fields.size(), 1u);
        EXPECT_TRUE(bean.fields[0].has(*list));
        // The list must hold this one id and nothing else, so an index that mixes in entities of
        // other classes fails.
        EXPECT_TRUE(bean.fields[0].get(*list) == Value(QList<QUuid>{id}));
    }
}
