// The project file over the real stack: a load that fails, or whose answer does not come in time,
// leaves the server with another project than the last good file, so the client forgets that file
// and Save asks for one instead of writing the other project over it.

#include "ProductStack.h"

#include <quibelcommon-common/ZipFixture.h>

#include <QFile>
#include <QUrl>

#include <future>

using namespace integration;

namespace {

QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The app bar's Save: the known file is written; without one the save dialog opens (false).
bool saveAsTheAppBarDoes(ProductClient& c)
{
    if (c.app->projectFileUri().isEmpty())
        return false;
    c.dispatch(SaveProjectAction(false, false));
    return true;
}

// Holds the entity worker, and with it every project command of the server, until released.
class StalledServer {
public:
    explicit StalledServer(ProductServer& server)
    {
        auto gate = m_release.get_future().share();
        server.context->post([gate](quibel::server::EntityContext&) { gate.wait(); });
    }
    ~StalledServer() { release(); }
    void release()
    {
        if (!m_released) {
            m_released = true;
            m_release.set_value();
        }
    }

private:
    std::promise<void> m_release;
    bool m_released = false;
};

// Sends the command and waits for its answer; the status, 0 when none came.
int answered(ProductClient& c, const std::function<void()>& command)
{
    const std::size_t before = c.watch.projectResults.size();
    command();
    if (!until([&] { return c.watch.projectResults.size() > before && !c.app->blockInteraction(); }))
        return 0;
    return c.watch.projectResults.back();
}

} // namespace

TEST(ProjectFile, AFailedOrLateLoadNeverLetsSaveOverwriteTheLastGoodFile)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    Stack s;
    ProductClient& c = s.client;
    ASSERT_TRUE(until([&] { return c.ready(); }));

    // Other.vesk holds the empty rack; Show.vesk an amplifier in slot 1.
    const QString other = folder.filePath("Other.vesk");
    const QString show = folder.filePath("Show.vesk");
    QUuid type;
    ASSERT_TRUE(until([&] { return !(type = typeOfModel(c, QStringLiteral("TA-120"))).isNull(); }));
    ASSERT_EQ(answered(c, [&] { c.dispatch(SaveProjectAsAction(QUrl::fromLocalFile(other).toString(), false, false)); }),
              200);
    c.dispatch(DropAmplifierTypeIntoRackSlotAction(type, 1));
    ASSERT_TRUE(until([&] { return c.slot(1)->state() == AmplifierRackSlotState::TEMPLATE; }));
    ASSERT_EQ(answered(c, [&] { c.dispatch(SaveProjectAsAction(QUrl::fromLocalFile(show).toString(), false, false)); }),
              200);
    ASSERT_EQ(c.app->projectFileUri(), show);
    const QByteArray saved = bytesOf(show);
    ASSERT_FALSE(saved.isEmpty());

    struct Case {
        const char* name;
        QString load;
        bool late;     // the server answers only after the client gave up waiting
        int status;    // what the client sees
        QString title; // of the project the server then holds
        AmplifierRackSlotState::Type slot;
    };
    // Damaged.vesk is refused once the entity worker has read it, late; like every refused file
    // it leaves the server's project as it was. The client, which cannot tell that from a late
    // answer, still forgets the file's path.
    const QString damaged = folder.filePath("Damaged.vesk");
    {
        QFile out(damaged);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        const std::string archive = zipfixture::storedZip(
            {{"content.json", R"({"schemaVersion":[1,0,0]})"},
             {"39d94a34-246a-4f4a-a9ec-997ca69e0e96/entities.json", R"({"pelko::server::Amplifier": [)"}});
        out.write(archive.data(), static_cast<qint64>(archive.size()));
    }
    const std::vector<Case> cases = {
        {"refused", folder.filePath("Missing.vesk"), false, 403, QStringLiteral("Show"), AmplifierRackSlotState::TEMPLATE},
        {"timed out, refused late", damaged, true, 408, QStringLiteral("Show"), AmplifierRackSlotState::TEMPLATE},
        {"timed out, loaded late", other, true, 408, QStringLiteral("Other"), AmplifierRackSlotState::EMPTY},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const int resets = c.watch.resets;
        {
            std::unique_ptr<StalledServer> stall;
            if (k.late) {
                stall = std::make_unique<StalledServer>(s.server);
                c.client.shortWait = std::chrono::milliseconds(1000);
            }
            const int status = answered(c, [&] { c.dispatch(LoadProjectAction(QUrl::fromLocalFile(k.load).toString())); });
            c.client.shortWait = std::chrono::milliseconds(0);
            EXPECT_EQ(status, k.status);
        }
        // The server's next project has become available.
        ASSERT_TRUE(until([&] { return c.watch.resets > resets && c.ready(); }));
        ASSERT_TRUE(until([&] { return c.app->projectTitle() == k.title; }));
        EXPECT_TRUE(c.app->projectFileUri().isEmpty());
        EXPECT_TRUE(until([&] { return c.slot(1)->state() == k.slot; }));

        // Save opens the dialog: Show.vesk stays as it was saved.
        if (saveAsTheAppBarDoes(c)) {
            EXPECT_TRUE(until([&] { return !c.app->blockInteraction(); }));
        }
        EXPECT_EQ(bytesOf(show), saved);

        // And loads with its amplifier.
        ASSERT_EQ(answered(c, [&] { c.dispatch(LoadProjectAction(QUrl::fromLocalFile(show).toString())); }), 200);
        ASSERT_TRUE(until([&] { return c.ready() && c.slot(1)->state() == AmplifierRackSlotState::TEMPLATE; }));
        EXPECT_EQ(c.slot(1)->typeId(), type);
        EXPECT_EQ(c.app->projectFileUri(), show);
        EXPECT_EQ(c.app->projectTitle(), QStringLiteral("Show"));
    }
}
