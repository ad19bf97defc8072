/*
 * Checks how ThrottledEventSource merges events per key and when it delivers them. A small
 * subclass produces numbered text events, either through storeEvent plus its own queued call or
 * through storeAndWake, and records what createAction receives. The delivery tests create the
 * application object, produce, and then run the event loop with drain before comparing. The last
 * two tests call storeEvent and retrieveEvent directly and need no event loop.
 */
#include <quibelclient-eventsource/ThrottledEventSource.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMetaObject>

#include <atomic>
#include <thread>
#include <utility>
#include <vector>

using namespace quibel::client;

namespace {

// QCoreApplication keeps references to argc and argv, so they are static and live as long as it
// does.
QCoreApplication* app()
{
    static int argc = 1;
    static char name[] = "eventsource-tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* instance = new QCoreApplication(argc, argv);
    return instance;
}

// Runs the event loop until nothing is posted any more (bounded).
void drain()
{
    QElapsedTimer timer;
    timer.start();
    // There is no early exit, so each call takes about 200 ms even when nothing is posted.
    while (timer.elapsed() < 200)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

struct TextWrapper : EventWrapper {
    TextWrapper(int id, QString text) : EventWrapper(id), text(std::move(text)) {}
    QString text;
};

// Produces like the Hux receiver does: wrap, store, post the queued delivery.
class Source : public ThrottledEventSource {
public:
    void produce(const QString& key, const QString& text)
    {
        // The id is kept apart from the wrapper because storeEvent swaps the pointer: afterwards
        // it holds the replaced event or null. Storing comes before posting so that the queued
        // call finds its event.
        const int id = m_next++;
        QSharedPointer<EventWrapper> wrapper(new TextWrapper(id, text));
        storeEvent(key, wrapper);
        QMetaObject::invokeMethod(this, "onEventStored", Qt::QueuedConnection, Q_ARG(QString, key),
                                  Q_ARG(int, id));
    }
    // Produces with one wake-up per burst.
    void produceWoken(const QString& key, const QString& text)
    {
        storeAndWake(key, QSharedPointer<EventWrapper>(new TextWrapper(m_next++, text)));
    }
    std::vector<std::pair<QString, QString>> delivered;

private:
    void createAction(const QString& key, const QSharedPointer<EventWrapper>& wrapper) override
    {
        // The static cast holds because both produce methods create nothing but TextWrapper
        // objects.
        delivered.emplace_back(key, wrapper.staticCast<TextWrapper>()->text);
    }
    // Atomic because a test also produces from a second thread.
    std::atomic<int> m_next{0};
};

using Delivered = std::vector<std::pair<QString, QString>>;

struct CoalesceCase {
    const char* name;
    std::vector<std::pair<QString, QString>> produced;
    Delivered expected;
};

// In the interleaved case a gets id 0, b id 1 and a again id 2. The first a is skipped as
// outdated, so b comes before a: the order follows each key's newest event, not its first.
std::vector<CoalesceCase> coalesceCases()
{
    return {
        {"three under one key", {{"k", "1"}, {"k", "2"}, {"k", "3"}}, {{"k", "3"}}},
        {"two keys", {{"a", "1"}, {"b", "2"}}, {{"a", "1"}, {"b", "2"}}},
        {"interleaved keys", {{"a", "1"}, {"b", "2"}, {"a", "3"}}, {{"b", "2"}, {"a", "3"}}},
    };
}

void expectCoalesced(void (Source::*produce)(const QString&, const QString&))
{
    app();
    for (const auto& c : coalesceCases()) {
        Source source;
        for (const auto& [key, text] : c.produced)
            (source.*produce)(key, text);
        // Both ways of producing post queued calls, so nothing may arrive before the loop runs.
        EXPECT_TRUE(source.delivered.empty()) << c.name;
        drain();
        EXPECT_EQ(source.delivered, c.expected) << c.name;
    }
}

} // namespace

TEST(ThrottledEventSource, KeepsOnlyTheNewestEventPerKey)
{
    expectCoalesced(&Source::produce);
}

TEST(ThrottledEventSource, OneWakeUpPerBurstKeepsTheSameOrderAndCoalescing)
{
    expectCoalesced(&Source::produceWoken);
}

TEST(ThrottledEventSource, ProducerThreadEventsReachTheGuiThreadCoalesced)
{
    app();
    Source source;
    std::thread producer([&] {
        for (int i = 1; i <= 3; ++i)
            source.produce("k", QString::number(i));
        source.produce("other", "x");
    });
    // Joining before drain means all four events are stored before any delivery; otherwise "1" or
    // "2" could be delivered first and the expected list would depend on timing.
    producer.join();
    drain();
    EXPECT_EQ(source.delivered, (Delivered{{"k", "3"}, {"other", "x"}}));
}

TEST(ThrottledEventSource, StoreHandsBackTheReplacedEvent)
{
    Source source;
    QSharedPointer<EventWrapper> first(new TextWrapper(1, "first"));
    // The swap empties first, so the raw pointer is what identifies the event when it comes back
    // in second.
    EventWrapper* firstRaw = first.data();
    source.storeEvent("k", first);
    EXPECT_TRUE(first.isNull());

    QSharedPointer<EventWrapper> second(new TextWrapper(2, "second"));
    source.storeEvent("k", second);
    EXPECT_EQ(second.data(), firstRaw);
}

TEST(ThrottledEventSource, RetrieveOnlyWithThePendingSequenceId)
{
    Source source;
    QSharedPointer<EventWrapper> wrapper(new TextWrapper(7, "seven"));
    source.storeEvent("k", wrapper);
    // A failed lookup must leave the event pending, which the successful call with id 7 then
    // confirms. That call removes it, so repeating it gives null.
    EXPECT_TRUE(source.retrieveEvent("k", 6).isNull());
    EXPECT_TRUE(source.retrieveEvent("other", 7).isNull());
    const auto taken = source.retrieveEvent("k", 7);
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->getSequenceId(), 7);
    EXPECT_TRUE(source.retrieveEvent("k", 7).isNull());
}
