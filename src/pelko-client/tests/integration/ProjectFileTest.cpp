// The project file over the real stack: a load that fails, or whose answer does not come in time,
// leaves the server with another project than the last good file, so the client forgets that file
// and Save asks for one instead of writing the other project over it.

#include "ProductStack.h"

#include <quibelserver-application/ApplicationState.h>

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
        bool kept;     // the server said no before it gave the show up: it stays, with its file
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
        {"refused", folder.filePath("Missing.vesk"), false, 403, QStringLiteral("Show"), AmplifierRackSlotState::TEMPLATE, true},
        {"timed out, refused late", damaged, true, 408, QStringLiteral("Show"), AmplifierRackSlotState::TEMPLATE, false},
        {"timed out, loaded late", other, true, 408, QStringLiteral("Other"), AmplifierRackSlotState::EMPTY, false},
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
        if (k.kept) {
            ASSERT_TRUE(until([&] { return c.ready(); }));
            EXPECT_EQ(c.watch.resets, resets) << "the open show was taken for a new one";
            EXPECT_EQ(c.app->projectTitle(), k.title);
            EXPECT_EQ(c.app->projectFileUri(), show);
            EXPECT_EQ(c.slot(1)->state(), k.slot);
            continue;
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

// A project is known by the file it was opened from: a copy of a show, or a file whose state
// still names another show and another path, gets its own file's name, and Save writes it and
// nothing else.
TEST(ProjectFile, AnOpenedCopyIsNamedAndSavedAsItself)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    Stack s;
    ProductClient& c = s.client;
    ASSERT_TRUE(until([&] { return c.ready(); }));
    QUuid type;
    ASSERT_TRUE(until([&] { return !(type = typeOfModel(c, QStringLiteral("TA-120"))).isNull(); }));

    const QString original = folder.filePath("Show 2.1.vesk");
    ASSERT_EQ(answered(c, [&] { c.dispatch(SaveProjectAsAction(QUrl::fromLocalFile(original).toString(), false, false)); }),
              200);
    const QString copy = folder.filePath("stage.vesk");
    ASSERT_TRUE(QFile::copy(original, copy));
    // Written by hand as an older version would: a state with a name and a save path of elsewhere.
    const QString foreign = folder.filePath("rehearsal.vesk");
    {
        QFile out(foreign);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        const std::string state = R"({"quibel::server::ApplicationState": [{"id": "0d7b6a51-3c2e-4f8a-b1d9-6e4c2a9f8b17",)"
                                  R"( "projectName": "Stage left", "projectSavePath": "/nowhere/Stage left.vesk"}]})";
        const std::string archive = zipfixture::storedZip(
            {{"content.json", R"({"schemaVersion":[1,0,1]})"},
             {"39d94a34-246a-4f4a-a9ec-997ca69e0e96/content.json", R"({"schemaVersion":[1,0,1]})"},
             {"39d94a34-246a-4f4a-a9ec-997ca69e0e96/entities.json", state}});
        out.write(archive.data(), static_cast<qint64>(archive.size()));
    }
    const QByteArray originalBytes = bytesOf(original);

    const auto serverState = [&] {
        std::pair<std::string, std::string> nameAndPath;
        s.server.onWorker([&] {
            if (const auto* state = s.server.db().first<quibel::server::ApplicationState>())
                nameAndPath = {state->getProjectName(), state->getProjectSavePath()};
        });
        return nameAndPath;
    };
    const struct {
        QString file;
        QString name;
    } cases[] = {{copy, QStringLiteral("stage")}, {foreign, QStringLiteral("rehearsal")}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.file.toStdString());
        ASSERT_EQ(answered(c, [&] { c.dispatch(LoadProjectAction(QUrl::fromLocalFile(k.file).toString())); }), 200);
        ASSERT_TRUE(until([&] { return c.ready(); }));
        EXPECT_TRUE(until([&] { return c.app->projectTitle() == k.name; })) << c.app->projectTitle().toStdString();
        EXPECT_EQ(serverState(), std::make_pair(k.name.toStdString(), k.file.toStdString()));
        EXPECT_EQ(c.app->projectFileUri(), k.file);

        c.dispatch(DropAmplifierTypeIntoRackSlotAction(type, 1));
        ASSERT_TRUE(until([&] { return c.slot(1)->state() == AmplifierRackSlotState::TEMPLATE; }));
        const QByteArray before = bytesOf(k.file);
        ASSERT_EQ(answered(c, [&] { ASSERT_TRUE(saveAsTheAppBarDoes(c)); }), 200);
        EXPECT_NE(bytesOf(k.file), before) << "not saved to the file opened";
        EXPECT_EQ(bytesOf(original), originalBytes) << "saved over the original";
        EXPECT_FALSE(QFile::exists(QStringLiteral("/nowhere/Stage left.vesk")));
        // The file says where it was saved, and opens again as itself.
        EXPECT_EQ(serverState(), std::make_pair(k.name.toStdString(), k.file.toStdString()));
        ASSERT_EQ(answered(c, [&] { c.dispatch(LoadProjectAction(QUrl::fromLocalFile(k.file).toString())); }), 200);
        EXPECT_TRUE(until([&] { return c.ready() && c.slot(1)->state() == AmplifierRackSlotState::TEMPLATE; }));
        EXPECT_EQ(c.app->projectTitle(), k.name);
    }
}
