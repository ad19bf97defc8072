// A server event as the client takes it in: the first byte picks the followed resource and the
// event type, the rest is the payload. What must hold: every event becomes exactly one action
// (none for a changed or removed notification), whose payload is there only when the bytes
// verify as the resource's table, and nothing escapes.

#include "FuzzSupport.h"

#include <pelko-client/app/ApiActions.h>
#include <pelko-client/app/EventIntake.h>

#include <quibelclient-action/ActionDispatcher.h>

#include <QByteArray>
#include <QCoreApplication>

using namespace vesk::fuzz;

namespace {

#define EVENT_FUZZ_HANDLER_BASE(Name, ...) , public quibel::client::ActionHandler<pelko::client::Name##Action>
#define EVENT_FUZZ_HANDLE(Name, ...)                                                           \
    void handle(const pelko::client::Name##Action& action) override                            \
    {                                                                                          \
        ++count;                                                                               \
        withPayload = action.payload() != nullptr;                                             \
    }

struct Counter : public virtual quibel::client::ActionHandlerBase PELKO_API_ENTITY_ACTIONS(EVENT_FUZZ_HANDLER_BASE) {
    PELKO_API_ENTITY_ACTIONS(EVENT_FUZZ_HANDLE)
    int count = 0;
    bool withPayload = false;
};

struct Row {
    void (*dispatch)(quibel::client::ActionDispatcher*, QSharedPointer<quibel::client::HuxEvent>);
    bool (*verify)(const QByteArray&);
};

#define EVENT_FUZZ_ROW(Name, Payload)                                                          \
    Row{&pelko::client::dispatchEventAction<pelko::client::Name##Action>, &Payload::verify},
const Row rows[] = {PELKO_API_ENTITY_ACTIONS(EVENT_FUZZ_ROW)};
constexpr std::size_t rowCount = sizeof rows / sizeof rows[0];

} // namespace

VESK_FUZZ_TARGET(event_intake)
{
    if (size < 1)
        return 0;
    // The warning of a payload that does not verify goes nowhere here.
    static const QtMessageHandler quiet = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    (void)quiet;
    const Row& row = rows[data[0] % rowCount];
    const bool hasData = (data[0] / rowCount) % 2 == 0;
    quibel::client::ActionDispatcher dispatcher;
    Counter counter;
    dispatcher.registerHandler(&counter);
    auto event = QSharedPointer<quibel::client::HuxEvent>::create();
    event->eventType = 1;
    event->hasData = hasData ? 1 : 0;
    event->uuid = QUuid("{6f1c2a9e-0b4d-4e8f-9a3c-5d7e1f2a3b4c}");
    event->payload = QByteArray(reinterpret_cast<const char*>(data + 1), int(size - 1));
    row.dispatch(&dispatcher, event);
    dispatcher.deregisterHandler(&counter);
    VESK_FUZZ_CHECK(counter.count == 1, "one action per event");
    VESK_FUZZ_CHECK(counter.withPayload == (hasData && row.verify(event->payload)), "payload only when it verifies");
    return 0;
}

VESK_FUZZ_SEEDS(event_intake)
{
    Seeds seeds;
    auto point = pelko::server::fbs::PEQFilterPointQBean::create();
    point->setId(QUuid("{6f1c2a9e-0b4d-4e8f-9a3c-5d7e1f2a3b4c}"));
    point->setGain(-3.0);
    const QByteArray bytes = point->toByteArray();
    // Row 24 is the parametric filter point's added-or-changed action.
    seeds.push_back({"PEQFilterPoint", std::string(1, char(24)) + bytes.toStdString()});
    seeds.push_back({"Short", std::string(1, char(0)) + "abc"});
    seeds.push_back({"NoData", std::string(1, char(rowCount)) + bytes.toStdString()});
    return seeds;
}
