// The requests that wait for an answer: the time-out each registers, and the one action each
// answer, silence or broken answer becomes.

#include "ApiTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

using namespace apitest;
using pelko::client::Api;

namespace {

// Records the time-out each request registers and waits a short one in its place.
struct ShortWaitClient : quibel::client::HuxClient {
    using HuxClient::HuxClient;
    // Notes the wait the request asked for, in milliseconds, and then registers the handler
    // through the base class as usual. Only the duration differs from the product's client, so
    // answers and time-outs still run through the real code.
    void addIncomingResponseHandler(const QUuid& uuid, std::chrono::milliseconds timeout,
                                    ResponseHandler handler) override
    {
        registered.push_back(timeout.count());
        // With 300 ms in place of the 30000 or 60000 asked for, a request left unanswered reaches
        // its time-out within the test. Waits elsewhere in these tests are chosen against this
        // number.
        HuxClient::addIncomingResponseHandler(uuid, std::chrono::milliseconds(300), std::move(handler));
    }
    std::vector<long long> registered;
};

// The members depend on their order: the client points at the peer's dispatcher and the api at the
// client. Destruction runs in reverse, so neither outlives what it points to, and the destructor
// stops the client before any member goes.
struct Fixture {
    Peer peer;
    ShortWaitClient client{&peer.dispatcher};
    Api api{&client};
    Fixture()
    {
        testsupport::app();
        client.connect(peer.router.endpoint);
        client.start();
    }
    ~Fixture() { client.stop(); }
};

} // namespace

TEST(ApiResponses, EachWaitingRequestRegistersItsTimeout)
{
    Fixture f;
    // The pairs hold a call and its expected time-out in milliseconds. The two forms of
    // projectSave differ: 60000 without a path, 30000 with one.
    const std::vector<std::pair<std::function<void()>, long long>> cases = {
        {[&] { f.api.projectNew(); }, 60000},
        {[&] { f.api.projectLoad("/x.vesk"); }, 60000},
        {[&] { f.api.projectSave(); }, 60000},
        {[&] { f.api.projectSave("/x.vesk"); }, 30000},
        {[&] { f.api.indexApplicationStatesWithResult(); }, 30000},
        {[&] { f.api.getApplicationStateWithResult(QUuid::createUuid()); }, 30000},
        {[&] { f.api.indexConfigGroupsWithResult(); }, 30000},
        {[&] { f.api.indexControlGroupsWithResult(); }, 30000},
    };
    std::vector<long long> want;
    for (const auto& c : cases) {
        c.first();
        want.push_back(c.second);
        // Reading the request back before the next call proves that it was really sent, not just
        // registered. It stays unanswered on purpose, since the 408 checks below need the silence.
        const auto seen = f.peer.next();
        ASSERT_TRUE(seen);
        // A waiting request must carry an id, because the peer's respond() sends that id back with
        // the answer.
        EXPECT_FALSE(seen->uuid.isNull());
    }
    // Compares order as well as values, so the registrations must come in the order of the calls,
    // one for each.
    EXPECT_EQ(f.client.registered, want);
    // Unanswered, each becomes its result action with the receiver's 408.
    ASSERT_TRUE(testsupport::processUntil([&] { return f.peer.recorder.records.size() >= cases.size(); }));
    QStringList names;
    for (const auto& r : f.peer.recorder.records) {
        names << r.name;
        EXPECT_EQ(r.status, 408);
        EXPECT_FALSE(r.payload);
    }
    // Sorting makes the check independent of the order in which the time-outs fire. Duplicates
    // survive it: the four ProjectChanged entries stand for projectNew, projectLoad and the two
    // projectSave calls.
    names.sort();
    EXPECT_EQ(names, (QStringList{"apiActions.ConfigGroupIndexResult", "apiActions.ControlGroupIndexResult",
                                  "apiActions.ProjectChanged", "apiActions.ProjectChanged", "apiActions.ProjectChanged",
                                  "apiActions.ProjectChanged", "apiActions.ServerApplicationStateAddedOrChanged",
                                  "apiActions.ServerApplicationStateIndexResult"}));
    // Fire-and-forget requests register nothing.
    f.api.indexControlGroups();
    f.api.projectGoOffline();
    // Both requests are received first, so the unchanged count of eight registrations is checked
    // after they have really gone out.
    ASSERT_TRUE(f.peer.next());
    ASSERT_TRUE(f.peer.next());
    EXPECT_EQ(f.client.registered.size(), want.size());
}

TEST(ApiResponses, AnswerSilenceAndBrokenPayloadEachGiveOneAction)
{
    Fixture f;
    auto project = quibel::server::fbs::ProjectQBean::create();
    project->setPath("/shows/a.vesk");
    const QByteArray good = project->toByteArray();
    // A root offset far past the end of the buffer.
    const QByteArray pastEnd = QByteArray::fromHex("ffffff00000000000000");
    // What the recorder must hold after one projectLoad: the response's status and data flag,
    // whether a payload was decoded, its path, and the number of Qt warnings.
    struct Case {
        const char* name;
        std::function<void(const SeenRequest&)> answer;
        std::uint16_t status;
        std::uint8_t hasData;
        bool payload;
        QString path;
        int warnings;
    };
    // Status and data flag come through even when the payload can't be used: the past-the-end
    // answer keeps its 403 and its flag of 1. An empty payload flagged as data gives no payload
    // and no warning, while three stray bytes give one warning.
    const std::vector<Case> cases = {
        {"200", [&](const SeenRequest& r) { f.peer.respond(r, 200, 1, good); }, 200, 1, true, "/shows/a.vesk", 0},
        {"silence", [](const SeenRequest&) {}, 408, 0, false, "", 0},
        {"status only", [&](const SeenRequest& r) { f.peer.respond(r, 200, 1, QByteArray()); }, 200, 1, false, "", 0},
        {"3 bytes", [&](const SeenRequest& r) { f.peer.respond(r, 200, 1, QByteArray("abc")); }, 200, 1, false, "", 1},
        {"past the end", [&](const SeenRequest& r) { f.peer.respond(r, 403, 1, pastEnd); }, 403, 1, false, "", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the record of the previous case would satisfy the wait below at once.
        f.peer.recorder.records.clear();
        MessageCapture capture;
        f.api.projectLoad("/shows/a.vesk");
        const auto seen = f.peer.next();
        ASSERT_TRUE(seen);
        c.answer(*seen);
        ASSERT_TRUE(testsupport::processUntil([&] { return !f.peer.recorder.records.empty(); }));
        // 400 ms outlasts the 300 ms of ShortWaitClient, so a time-out still armed after an answer
        // would show up as a second record.
        testsupport::processFor(400); // past the short time-out: still one action
        ASSERT_EQ(f.peer.recorder.records.size(), 1u);
        const auto& r = f.peer.recorder.records[0];
        EXPECT_EQ(r.name, "apiActions.ProjectChanged");
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.hasData, c.hasData);
        EXPECT_EQ(r.payload, c.payload);
        EXPECT_EQ(r.projectPath, c.path);
        EXPECT_TRUE(r.entityId.isNull());
        EXPECT_EQ(MessageCapture::matching(QtWarningMsg).size(), c.warnings);
        // By now the 408 action has been recorded. A good answer under the same request id must
        // add nothing, so the count stays at 1 after another 300 ms.
        if (std::string(c.name) == "silence") {
            // The late reply finds no handler.
            f.peer.respond(*seen, 200, 1, good);
            testsupport::processFor(300);
            EXPECT_EQ(f.peer.recorder.records.size(), 1u);
        }
    }
}
