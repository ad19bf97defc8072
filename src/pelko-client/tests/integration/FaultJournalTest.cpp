// The fault journal over the real stack: a simulated amplifier reports protect for a moment and a
// clip on channel B; the client's journal lists one entry per rise and per fall, the saved
// project brings them back, and the export writes them as CSV.

#include "ProductStack.h"

#include <pelko-client/entity/FaultJournalEntry.h>
#include <pelko-client/entity/RackScreenDeviceDiscoveryEntry.h>
#include <pelko-client/entity/RackScreenState.h>
#include <pelko-client/entity/SupervisionScreenState.h>

#include <quibeldevices-pelko-simulator/FactoryFresh.h>
#include <quibeldevices-pelko-simulator/PtyAmplifierSimulator.h>

#include <QDateTime>
#include <QRegularExpression>
#include <QFile>
#include <QUrl>

#include <cstdlib>
#include <cstring>

using namespace integration;

namespace {

using quibel::devices::tbx::sim::AmplifierIdentity;
using quibel::devices::tbx::sim::PtyAmplifierSimulator;

struct Seen {
    QString amplifier, serial, channel, event, change;
    quint64 time;
};

// The journal as the supervision state lists it (oldest first), without the project's own
// online and offline entries, and with or without the connection's.
std::vector<Seen> entries(ProductClient& c, bool withConnections)
{
    std::vector<Seen> seen;
    const auto state = c.entities.getByAlias<SupervisionScreenState>(SupervisionScreenState::ALIAS);
    for (const auto& row : state->faultJournalEntrys()->items()) {
        const auto e = c.entities.getById<FaultJournalEntry>(row.id());
        if (e && e->event() != QLatin1String("project")
            && (withConnections || e->event() != QLatin1String("connection")))
            seen.push_back({e->amplifierName(), e->serialNumber(), e->channel(), e->event(), e->change(), e->time()});
    }
    return seen;
}

std::vector<Seen> faults(ProductClient& c)
{
    return entries(c, false);
}

quint64 nowMs()
{
    return quint64(QDateTime::currentMSecsSinceEpoch());
}

} // namespace

TEST(FaultJournal, ProtectAndAClipOnBAreFourEntriesOverHuxInTheProjectAndInTheCsv)
{
    QTemporaryDir folder;
    AmplifierIdentity identity;
    identity.serial = "JRN00001";
    identity.device = "Helvanor TA-120";
    auto simulator = PtyAmplifierSimulator::atLink(folder.filePath("ttyAMP").toStdString(), identity);
    quibel::devices::tbx::sim::loadFactoryPresets(*simulator);
    Stack s{{simulator->linkPath()}};
    ProductClient& c = s.client;
    ASSERT_TRUE(until([&] { return c.ready(); }));

    QSharedPointer<RackScreenDeviceDiscoveryEntry> found;
    ASSERT_TRUE(until([&] {
        for (const auto& row :
             c.entities.getByAlias<RackScreenState>(RackScreenState::ALIAS)->rackScreenDeviceDiscoveryEntrys()->items())
            if (auto e = c.entities.getById<RackScreenDeviceDiscoveryEntry>(row.id()); e && !e->typeId().isNull())
                found = e;
        return !found.isNull();
    }));
    c.dispatch(DropDiscoveredDeviceIntoRackSlotAction(found->id(), 1));
    AmplifierRackSlot* slot = c.slot(1);
    ASSERT_TRUE(until([&] { return slot->state() == AmplifierRackSlotState::DEVICE && slot->discovered(); }));
    c.dispatch(GoOnlineAction(true));
    ASSERT_TRUE(until([&] { return c.app->online() && slot->online(); }));
    const QString name = slot->deviceName();
    EXPECT_TRUE(faults(c).empty());

    // Protect for 1.5 s; the driver holds the flag 3 s after it was last seen.
    const quint64 raised = nowMs();
    simulator->setProtect(true);
    ASSERT_TRUE(until([&] { return faults(c).size() == 1; }));
    testsupport::processFor(1500);
    simulator->setProtect(false);
    // A clip on channel B, held 1 s.
    ASSERT_TRUE(simulator->setChannelFault(1, PtyAmplifierSimulator::ChannelFault::Clip, true));
    ASSERT_TRUE(until([&] { return faults(c).size() >= 2; }));
    ASSERT_TRUE(simulator->setChannelFault(1, PtyAmplifierSimulator::ChannelFault::Clip, false));
    ASSERT_TRUE(until([&] { return faults(c).size() == 4; }));
    testsupport::processFor(500);

    struct Expected {
        const char* channel;
        const char* event;
        const char* change;
    };
    // The clip rises while protect is held, and falls before it.
    const Expected expected[] = {
        {"", "protect", "rose"}, {"B", "clip", "rose"}, {"B", "clip", "fell"}, {"", "protect", "fell"}};
    const auto check = [&](const std::vector<Seen>& seen) {
        ASSERT_EQ(seen.size(), std::size(expected));
        for (std::size_t i = 0; i < seen.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(seen[i].amplifier, name);
            EXPECT_EQ(seen[i].serial, QStringLiteral("JRN00001"));
            EXPECT_EQ(seen[i].channel, QLatin1String(expected[i].channel));
            EXPECT_EQ(seen[i].event, QLatin1String(expected[i].event));
            EXPECT_EQ(seen[i].change, QLatin1String(expected[i].change));
            if (i > 0) {
                EXPECT_GE(seen[i].time, seen[i - 1].time);
            }
        }
        // Raised for 1.5 s and held 3 s after: at least 4.5 s from rise to fall.
        EXPECT_GE(seen[0].time + 500, raised);
        EXPECT_GE(seen[3].time - seen[0].time, 4400u);
    };
    const std::vector<Seen> live = faults(c);
    check(live);
    EXPECT_GE(c.app->unseenFaultCount(), 4);
    c.dispatch(ViewFaultJournalAction(true));
    EXPECT_EQ(c.app->unseenFaultCount(), 0);

    // The CSV of the listed entries, oldest first, with the local time and its zone as the
    // screen shows it.
    const QString csv = folder.filePath("journal.csv");
    c.dispatch(ExportFaultJournalAction(QUrl::fromLocalFile(csv).toString()));
    QFile file(csv);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.front(), QStringLiteral("time,amplifier,serial number,channel,event,change"));
    QStringList faultLines;
    for (const QString& line : lines.mid(1))
        if (!line.contains(QStringLiteral(",project,")))
            faultLines << line;
    ASSERT_EQ(faultLines.size(), 4);
    for (int i = 0; i < 4; ++i) {
        const QDateTime local = QDateTime::fromMSecsSinceEpoch(qint64(live[i].time), Qt::LocalTime);
        const int offset = local.offsetFromUtc();
        const QString time = local.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz"))
                             + QStringLiteral("%1%2:%3")
                                   .arg(offset < 0 ? '-' : '+')
                                   .arg(std::abs(offset) / 3600, 2, 10, QLatin1Char('0'))
                                   .arg(std::abs(offset) % 3600 / 60, 2, 10, QLatin1Char('0'));
        EXPECT_EQ(faultLines[i], QStringLiteral("%1,%2,JRN00001,%3,%4,%5")
                                     .arg(time, name, QLatin1String(expected[i].channel), QLatin1String(expected[i].event),
                                          QLatin1String(expected[i].change)));
    }

    // Filtered to another amplifier, nothing is listed; to this one, all four again.
    c.dispatch(SetFaultJournalFilterAction(QStringLiteral("OTHER")));
    EXPECT_TRUE(faults(c).empty());
    c.dispatch(SetFaultJournalFilterAction(QStringLiteral("JRN00001")));
    EXPECT_EQ(faults(c).size(), 4u);

    // Saved and loaded again: the entries come back from the project, not as unseen ones.
    c.dispatch(GoOfflineAction());
    ASSERT_TRUE(until([&] { return !c.app->online(); }));
    const QString path = folder.filePath("Show.vesk");
    c.dispatch(SaveProjectAsAction(QUrl::fromLocalFile(path).toString(), false, false));
    ASSERT_TRUE(until([&] { return !c.watch.projectResults.empty() && !c.app->blockInteraction(); }));
    ASSERT_EQ(c.watch.projectResults.back(), 200);
    c.dispatch(LoadProjectAction(QUrl::fromLocalFile(path).toString()));
    ASSERT_TRUE(until([&] { return c.watch.projectResults.size() == 2 && c.ready(); }));
    ASSERT_TRUE(until([&] { return faults(c).size() == 4; }));
    const std::vector<Seen> loaded = faults(c);
    check(loaded);
    for (std::size_t i = 0; i < loaded.size(); ++i)
        EXPECT_EQ(loaded[i].time, live[i].time);
    EXPECT_EQ(c.app->unseenFaultCount(), 0);
}

namespace {

// An entry as one line: "B clip fell", "connection lost"; what a changed amplifier came back
// with is left out.
QStringList lines(const std::vector<Seen>& seen, std::size_t from)
{
    QStringList out;
    for (std::size_t i = from; i < seen.size(); ++i) {
        QString change = seen[i].change;
        if (change.startsWith(QStringLiteral("back with other settings")))
            change = QStringLiteral("back with other settings");
        out << QStringList{seen[i].channel, seen[i].event, change}.filter(QRegularExpression(QStringLiteral("."))).join(' ');
    }
    return out;
}

} // namespace

// Faults that last through a pulled cable, a silent amplifier and a restart are not journaled as
// cleared: the loss comes first, nothing while it is away, and on its return only what differs
// from before: a load fault cleared meanwhile, the faults a restart cleared.
TEST(FaultJournal, FaultsAcrossALostConnectionAreJournaledAsTheyWere)
{
    using Fault = PtyAmplifierSimulator::ChannelFault;
    QTemporaryDir folder;
    AmplifierIdentity identity;
    identity.serial = "JRN00002";
    identity.device = "Helvanor TA-120";
    auto simulator = PtyAmplifierSimulator::atLink(folder.filePath("ttyAMP").toStdString(), identity);
    quibel::devices::tbx::sim::loadFactoryPresets(*simulator);
    Stack s{{simulator->linkPath()}};
    ProductClient& c = s.client;
    ASSERT_TRUE(until([&] { return c.ready(); }));
    AmplifierRackSlot* slot = onlineInSlotOne(c, discoveredDevice(c));
    ASSERT_TRUE(slot);

    simulator->setProtect(true);
    ASSERT_TRUE(simulator->setChannelFault(1, Fault::Clip, true));
    ASSERT_TRUE(simulator->setChannelFault(0, Fault::AmplifierLimit, true));
    ASSERT_TRUE(simulator->setChannelFault(0, Fault::OpenLoad, true));
    ASSERT_TRUE(simulator->setChannelFault(1, Fault::ShortLoad, true));
    const QStringList raised{QStringLiteral("A amplifier limit rose"), QStringLiteral("A open load rose"),
                             QStringLiteral("B clip rose"), QStringLiteral("B short load rose"),
                             QStringLiteral("protect rose")};
    ASSERT_TRUE(until([&] { return faults(c).size() == 5; }));
    QStringList first = lines(faults(c), 0);
    first.sort();
    ASSERT_EQ(first, raised);

    struct Case {
        const char* name;
        std::function<void()> lose;
        std::function<void()> whileAway;
        std::function<void()> comeBack;
        QStringList expected; // after the loss and the return, in this order
        QStringList thenAnyOrder;
    };
    const Case cases[] = {
        {"cable pulled and plugged in", [&] { ASSERT_TRUE(simulator->unplug()); }, [] {},
         [&] { ASSERT_TRUE(simulator->plugIn()); },
         {QStringLiteral("connection lost"), QStringLiteral("connection back")},
         {}},
        {"silent, its open load mended meanwhile, then answering",
         [&] { simulator->setFault(PtyAmplifierSimulator::Fault::Silent); },
         [&] { ASSERT_TRUE(simulator->setChannelFault(0, Fault::OpenLoad, false)); },
         [&] { simulator->setFault(PtyAmplifierSimulator::Fault::None); },
         {QStringLiteral("connection lost"), QStringLiteral("connection back"), QStringLiteral("A open load fell")},
         {}},
        // A restart clears what the amplifier reports of itself; the short in the wiring stays.
        {"restarted factory-fresh", [&] { ASSERT_TRUE(simulator->restartFactoryFresh()); }, [] {}, [] {},
         {QStringLiteral("connection lost"), QStringLiteral("connection back with other settings")},
         {QStringLiteral("A amplifier limit fell"), QStringLiteral("B clip fell"), QStringLiteral("protect fell")}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const std::size_t mark = entries(c, true).size();
        k.lose();
        ASSERT_TRUE(until([&] { return slot->lost(); }));
        k.whileAway();
        k.comeBack();
        ASSERT_TRUE(until([&] { return slot->online() && !slot->lost(); }));
        const int count = int(k.expected.size() + k.thenAnyOrder.size());
        ASSERT_TRUE(until([&] { return lines(entries(c, true), mark).size() >= count; }))
            << lines(entries(c, true), mark).join(" | ").toStdString();
        // Past the longest hold of a flag (protect, 3 s): nothing more comes.
        testsupport::processFor(3500);
        QStringList seen = lines(entries(c, true), mark);
        ASSERT_EQ(seen.size(), count) << seen.join(" | ").toStdString();
        EXPECT_EQ(seen.mid(0, k.expected.size()), k.expected) << seen.join(" | ").toStdString();
        QStringList rest = seen.mid(k.expected.size());
        rest.sort();
        EXPECT_EQ(rest, k.thenAnyOrder) << seen.join(" | ").toStdString();
    }

    // The CSV says the same: no fault fell but those that did.
    const QString csv = folder.filePath("journal.csv");
    c.dispatch(ExportFaultJournalAction(QUrl::fromLocalFile(csv).toString()));
    QFile file(csv);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList rows = QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    QStringList fell;
    for (const QString& row : rows)
        if (row.endsWith(QStringLiteral(",fell")))
            fell << row.section(',', 3, 4);
    fell.sort();
    EXPECT_EQ(fell, (QStringList{QStringLiteral(",protect"), QStringLiteral("A,amplifier limit"),
                                 QStringLiteral("A,open load"), QStringLiteral("B,clip")}));
}
