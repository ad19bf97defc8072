/*
 * Checks how a message action takes over a response or an event, decodes its payload and finds the
 * entity id, and what the mock client records. A tiny text format stands in for real payloads: the
 * action first asks verify about the bytes and then has create build the object, and both can be
 * made to fail on demand. The action keeps its last good payload when decoding fails, while a
 * payload handed in directly replaces it, even when null. The mock part fires requests through the
 * client interface and compares the recorded list in order.
 */
#include <quibelclient-hux/HuxMockClient.h>

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace quibel::client;
using namespace testsupport;

namespace {

// A payload whose wire form is "T:" + text; "T:boom" verifies but cannot be built.
struct TextPayload : HuxPayload {
    explicit TextPayload(QByteArray t) : text(std::move(t)) {}
    QByteArray toByteArray() const override { return "T:" + text; }
    // Gives the three outcomes an action must cope with: accepted, refused and thrown. "T" is
    // refused because the two-character prefix is incomplete.
    static bool verify(const QByteArray& bytes)
    {
        if (bytes == "verify-throws")
            throw std::runtime_error("verifier failed");
        return bytes.startsWith("T:");
    }
    // Only a pointer arrives, without a length, so the text is read up to the first NUL. Payloads
    // in these tests must therefore contain no NUL byte. "T:second" becomes "second" after the
    // prefix is cut.
    static QSharedPointer<TextPayload> create(const std::uint8_t* first)
    {
        const QByteArray bytes(reinterpret_cast<const char*>(first));
        // Throws an int, so a handler that caught only std::exception would let it escape from the
        // action.
        if (bytes == "T:boom")
            throw 7;
        return QSharedPointer<TextPayload>::create(bytes.mid(2));
    }
    QByteArray text;
};

struct TextAction : HuxMessageAction<TextPayload> {
    QString name() const override { return QStringLiteral("apiActions.Text"); }
    // The cast picks out handlers for this very action type; for another handler, or a null one,
    // it yields null and nothing is called.
    void accept(ActionHandlerBase* handler) const override
    {
        if (auto* h = dynamic_cast<ActionHandler<TextAction>*>(handler))
            h->handle(*this);
    }
};

QSharedPointer<HuxEvent> event(std::uint8_t hasData, const QByteArray& payload)
{
    auto e = QSharedPointer<HuxEvent>::create();
    e->hasData = hasData;
    e->payload = payload;
    return e;
}

QSharedPointer<HuxResponse> response(std::uint8_t hasData, const QByteArray& payload)
{
    auto r = QSharedPointer<HuxResponse>::create();
    r->hasData = hasData;
    r->payload = payload;
    return r;
}

// The marker keeps a missing payload apart from one whose text is empty.
QByteArray textOf(const TextAction& action)
{
    return action.payload() ? action.payload()->text : QByteArray("<none>");
}

} // namespace

TEST(HuxMessageAction, DecodesOnlyFlaggedGoodBytesAndOtherwiseKeepsThePayload)
{
    struct Case {
        const char* name;
        std::uint8_t hasData;
        QByteArray bytes;
        QByteArray expected; // after a first good decode of "T:first"
    };
    // Every row starts from an action that already holds "first". Only flag 1 together with bytes
    // that pass both steps replaces it: flag 2 with the valid "T:second" still leaves "first".
    const std::vector<Case> cases = {
        {"good bytes replace", 1, "T:second", "second"},
        {"no data flag", 0, "T:second", "first"},
        {"flag other than 1", 2, "T:second", "first"},
        {"refused by the check", 1, "junk", "first"},
        {"too short", 1, "T", "first"},
        {"check throws", 1, "verify-throws", "first"},
        {"build throws", 1, "T:boom", "first"},
    };
    for (const auto& c : cases) {
        // Events and responses enter through different setters, so each row runs through both and
        // must end the same.
        for (bool asEvent : {true, false}) {
            TextAction action;
            if (asEvent) {
                action.setEvent(event(1, "T:first"));
                action.setEvent(event(c.hasData, c.bytes));
            } else {
                action.setResponse(response(1, "T:first"));
                action.setResponse(response(c.hasData, c.bytes));
            }
            EXPECT_EQ(textOf(action), c.expected) << c.name << (asEvent ? " (event)" : " (response)");
        }
    }
}

TEST(HuxMessageAction, HoldsExactlyOneMessage)
{
    TextAction action;
    EXPECT_EQ(action.message(), nullptr);
    const auto r = response(0, {});
    action.setResponse(r);
    // Compares addresses: the action holds the very object it was given, not a copy.
    EXPECT_EQ(action.message(), r.data());
    const auto e = event(0, {});
    action.setEvent(e);
    EXPECT_EQ(action.message(), e.data());
    action.setResponse(r);
    EXPECT_EQ(action.message(), r.data());
    EXPECT_TRUE(action.entityId().isNull()); // no event held any more

    // With a second argument the message bytes are not decoded: "T:ignored" is valid, yet the
    // given object is kept. A null argument clears the payload, unlike a failed decode, which
    // keeps the old one.
    const auto given = QSharedPointer<TextPayload>::create("given");
    action.setEvent(event(1, "T:ignored"), given);
    EXPECT_EQ(action.payload(), given.data());
    action.setResponse(response(1, "T:ignored"), nullptr);
    EXPECT_EQ(action.payload(), nullptr);
}

TEST(HuxMessageAction, EntityIdFromUuidElseFromIdText)
{
    const QUuid uuid = QUuid::createUuid();
    const QUuid other = QUuid::createUuid();
    struct Case {
        QUuid uuid;
        QString id;
        QUuid expected;
    };
    // A non-null uuid wins over the id text. Otherwise the text is parsed, with or without braces
    // and in either letter case, and text that cannot be parsed gives a null id.
    const std::vector<Case> cases = {
        {uuid, other.toString(QUuid::WithoutBraces), uuid},
        {QUuid(), other.toString(QUuid::WithoutBraces).toUpper(), other},
        {QUuid(), other.toString(), other},
        {QUuid(), "not a uuid", QUuid()},
    };
    for (const auto& c : cases) {
        TextAction action;
        auto e = event(0, {});
        e->uuid = c.uuid;
        e->id = c.id;
        action.setEvent(e);
        EXPECT_EQ(action.entityId(), c.expected) << c.id.toStdString();
    }
}

TEST(HuxMessageAction, SetPayloadReplacesAndReleases)
{
    TextAction action;
    auto first = QSharedPointer<TextPayload>::create("1");
    QWeakPointer<TextPayload> watch = first;
    action.setPayload(first);
    // From here the action is the only owner, so the weak pointer shows that it keeps the payload
    // alive and then lets it go on replacement.
    first.reset();
    EXPECT_FALSE(watch.isNull());
    action.setPayload(QSharedPointer<TextPayload>::create("2"));
    EXPECT_TRUE(watch.isNull());
    EXPECT_EQ(textOf(action), "2");
    action.setPayload(nullptr);
    EXPECT_EQ(action.payload(), nullptr);
}

TEST(HuxMockClient, RecordsEveryRequestAsHandedOver)
{
    // Written in capitals to show that the recorded target is the lower-case form without braces.
    const QUuid uuid("B131E3A0-950B-438D-8B2F-CB27A039B1B3");
    const QSharedPointer<HuxPayload> payload(new TextPayload("x"));
    struct Case {
        const char* name;
        std::function<void(HuxClient&)> fire;
        int method;
        QString target;
        int hasData;
        QByteArray payload;
    };
    // Methods run from 1 for get to 6 for unsub. The flag and bytes depend on the overload: rows
    // passing a payload object expect empty recorded bytes, though its wire form is "T:x", while
    // rows passing a QByteArray expect flag 1 and "b".
    const std::vector<Case> cases = {
        {"get collection", [](HuxClient& c) { c.fireGet("r"); }, 1, "", 1, ""},
        {"put uuid, payload", [&](HuxClient& c) { c.firePut("r", uuid, payload); }, 2,
         "b131e3a0-950b-438d-8b2f-cb27a039b1b3", 1, ""},
        {"post string, payload", [&](HuxClient& c) { c.firePost("r", QString("t"), payload); }, 3, "t", 0, ""},
        {"del payload", [&](HuxClient& c) { c.fireDel("r", payload); }, 4, "", 0, ""},
        {"sub string, bytes", [](HuxClient& c) { c.fireSub("r", QString("t"), QByteArray("b")); }, 5, "t", 1, "b"},
        {"unsub uuid, bytes", [&](HuxClient& c) { c.fireUnsub("r", uuid, QByteArray("b")); }, 6,
         "b131e3a0-950b-438d-8b2f-cb27a039b1b3", 1, "b"},
    };
    HuxMockClient mock(nullptr);
    for (const auto& c : cases)
        c.fire(mock);
    const QList<QSharedPointer<HuxRequest>> requests = mock.requests();
    // The loop below pairs row and request by position, so a wrong count has to end the test
    // before any indexing.
    ASSERT_EQ(requests.size(), static_cast<int>(cases.size()));
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto& c = cases[i];
        const auto& r = requests[static_cast<int>(i)];
        EXPECT_EQ(r->type, 1) << c.name;
        EXPECT_EQ(r->method, c.method) << c.name;
        EXPECT_EQ(r->resource, "r") << c.name;
        EXPECT_EQ(r->target, c.target) << c.name;
        EXPECT_EQ(r->hasData, c.hasData) << c.name;
        EXPECT_EQ(r->payload, c.payload) << c.name;
        EXPECT_TRUE(r->uuid.isNull()) << c.name;
    }
    mock.reset();
    EXPECT_TRUE(mock.requests().isEmpty());
}

TEST(HuxMockClient, ResponseHandlersAreNeverCalled)
{
    app();
    HuxMockClient mock(nullptr);
    bool called = false;
    mock.addIncomingResponseHandler(QUuid::createUuid(), std::chrono::milliseconds(10),
                                    [&](QSharedPointer<HuxResponse>) { called = true; });
    // Waits ten times the handler's 10 ms limit, long enough for a time-out answer to show up if
    // the mock produced one.
    processFor(100);
    EXPECT_FALSE(called);
}
