// A show's fault journal over the real stack reaches the client once per load: the server sends
// each entry as the load adds it, and the client does not ask for the whole journal again. The
// request after the load (a save) is answered after anything the load made the client ask for,
// so by its answer every copy of an entry the client was to get has come.

#include "ProductStack.h"

#include <pelko-client/entity/FaultJournalEntry.h>
#include <pelko-client/entity/SupervisionScreenState.h>

#include <pelko-server/service/FaultJournalService.h>

#include <QHash>
#include <QUrl>

#include <string>

using namespace integration;

namespace {

// Counts each journal entry the client takes in, by id: from an event or from an answer.
class JournalReceipts : public quibel::client::ActionHandler<FaultJournalEntryAddedOrChangedAction> {
public:
    explicit JournalReceipts(ProductClient& c)
        : m_client(c)
    {
        m_client.dispatcher.registerHandler(this);
    }
    ~JournalReceipts() override { m_client.dispatcher.deregisterHandler(this); }
    JournalReceipts(const JournalReceipts&) = delete;
    JournalReceipts& operator=(const JournalReceipts&) = delete;

    void handle(const FaultJournalEntryAddedOrChangedAction& action) override
    {
        if (action.payload())
            ++times[action.payload()->getId()];
    }

    QHash<QUuid, int> times;

private:
    ProductClient& m_client;
};

// The ids of the entries the supervision state lists.
QList<QUuid> listedIds(ProductClient& c)
{
    QList<QUuid> ids;
    const auto state = c.entities.getByAlias<SupervisionScreenState>(SupervisionScreenState::ALIAS);
    for (const auto& row : state->faultJournalEntrys()->items())
        ids << row.id();
    return ids;
}

// Sends the command and waits for its answer; the status, 0 when none came.
int answered(ProductClient& c, const std::function<void()>& command)
{
    const std::size_t before = c.watch.projectResults.size();
    command();
    if (!until([&] { return c.watch.projectResults.size() > before && c.ready(); }))
        return 0;
    return c.watch.projectResults.back();
}

} // namespace

TEST(JournalLoad, EachEntryOfTheLoadedShowReachesTheClientOnce)
{
    constexpr int kEntries = 300;
    struct Case {
        const char* name;
        bool showOpenBefore; // the show itself is open when it is loaded again
    };
    const Case cases[] = {
        {"another project open before", false},
        {"the show itself open before", true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        Stack s;
        ProductClient& c = s.client;
        ASSERT_TRUE(until([&] { return c.ready(); }));

        // The show's journal, recorded by the server's own journal and sent as it is recorded.
        s.server.onWorker([&] {
            auto& journal = s.server.service<pelko::server::FaultJournalService>();
            for (int i = 0; i < kEntries; ++i)
                journal.record(nullptr, "", "clip", i % 2 ? "fell" : "rose");
        });
        ASSERT_TRUE(until([&] { return listedIds(c).size() >= kEntries; }));
        const QList<QUuid> show = listedIds(c);
        const QString file = QUrl::fromLocalFile(folder.filePath("Show.vesk")).toString();
        ASSERT_EQ(answered(c, [&] { c.dispatch(SaveProjectAsAction(file, false, false)); }), 200);
        if (!k.showOpenBefore) {
            ASSERT_EQ(answered(c, [&] { c.dispatch(CreateNewProjectAction()); }), 200);
            ASSERT_TRUE(until([&] { return listedIds(c).size() < kEntries; }));
        }

        JournalReceipts receipts(c);
        ASSERT_EQ(answered(c, [&] { c.dispatch(LoadProjectAction(file)); }), 200);
        ASSERT_EQ(answered(c, [&] { c.dispatch(SaveProjectAction(false, false)); }), 200);

        int received = 0;
        int twice = 0;
        for (const QUuid& id : show) {
            received += receipts.times.value(id);
            twice += receipts.times.value(id) > 1 ? 1 : 0;
        }
        EXPECT_EQ(received, int(show.size()));
        EXPECT_EQ(twice, 0);
        // And the list is the show's journal: its entries, each once, in their order.
        const QList<QUuid> listed = listedIds(c);
        ASSERT_GE(listed.size(), show.size());
        EXPECT_EQ(listed.mid(0, show.size()), show);
        EXPECT_EQ(c.app->unseenFaultCount(), 0);
    }
}
