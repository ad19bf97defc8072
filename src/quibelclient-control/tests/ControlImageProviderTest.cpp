// The image provider's search over two asset folders, with files written by the test.
#include <quibelclient-control/ControlImageProvider.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <atomic>
#include <thread>
#include <vector>

using quibel::client::ControlImageProvider;

namespace {

// Writes small one-colour PNG files into two temporary asset folders and asks ControlImageProvider
// for images by id; the colour that comes back tells which file was chosen. Assets creates the
// files, its folder list goes to the provider, and the table of cases covers the order of the
// search, the placeholder and unreadable files. Further tests cover the reported size, how the
// folder list is put together, and requests from several threads. The Assets object must outlive
// the requests, because its folders are deleted with it.
constexpr QRgb kRed = 0xffff0000, kGreen = 0xff00ff00, kBlue = 0xff0000ff, kGrey = 0xff808080;
// No test image may use this value as its real colour, since both the writer and the check treat
// it as a marker.
constexpr QRgb kNone = 0; // as a file: bytes that are no image; as a result: a null image

// The path is relative to the asset folder, and missing subfolders are created for it.
struct File {
    int folder; // 0 or 1
    const char* path;
    QRgb colour; // marks which file was delivered
    // Side of the square image in pixels.
    int edge = 4;
};

// Owns the temporary folders and removes them with their contents when it is destroyed.
class Assets {
public:
    explicit Assets(const std::vector<File>& files)
    {
        for (const File& f : files) {
            const QString path = folder(f.folder) + "/" + f.path;
            // QImage::save and QFile::open don't create missing folders, so "icons" has to exist
            // before "icons/search.png" can be written.
            QDir().mkpath(QFileInfo(path).path());
            if (f.colour == kNone) {
                QFile damaged(path);
                EXPECT_TRUE(damaged.open(QIODevice::WriteOnly));
                damaged.write("not a png");
                // Leaving the block closes the file, which puts its bytes on disk before the
                // provider looks.
                continue;
            }
            // PNG is lossless, so the colour can later be compared exactly.
            QImage image(f.edge, f.edge, QImage::Format_ARGB32);
            image.fill(f.colour);
            EXPECT_TRUE(image.save(path, "PNG")) << path.toStdString();
        }
    }
    QString folder(int i) const { return m_dirs[i].path() + "/asset"; }
    // The order matters: folder 0 is searched before folder 1.
    QStringList folders() const { return {folder(0), folder(1)}; }

private:
    QTemporaryDir m_dirs[2];
};

struct Case {
    const char* name;
    std::vector<File> files;
    const char* id;
    QRgb expected;
};

// The id "ui/icons/search_gray02_24x24" is cut back at its underscores: search_gray02_24x24.png,
// then search_gray02.png, then search.png. The folder outranks the more specific name: a plain
// search.png in folder 0 beats search_gray02.png in folder 1. Placeholder.png comes after both
// folders have failed, so a grey one in folder 0 loses to a red icon in folder 1.
const std::vector<Case> kCases = {
    {"icon falls back to the plain file of the second folder",
     {{1, "icons/search.png", kRed}, {0, "Placeholder.png", kGrey}}, "ui/icons/search_gray02_24x24", kRed},
    {"most specific file wins", {{0, "icons/search.png", kRed}, {0, "icons/search_gray02_24x24.png", kGreen}},
     "ui/icons/search_gray02_24x24", kGreen},
    {"colour file before the plain one", {{0, "icons/search.png", kRed}, {1, "icons/search_gray02.png", kBlue}},
     "ui/icons/search_gray02_24x24", kRed},
    {"colour file in the same folder", {{0, "icons/search.png", kRed}, {0, "icons/search_gray02.png", kBlue}},
     "ui/icons/search_gray02_24x24", kBlue},
    {"top-level theme image", {{0, "x.png", kGreen}, {0, "Placeholder.png", kGrey}}, "ui/x", kGreen},
    {"empty stem tries .png", {{0, "icons/.png", kBlue}, {0, "Placeholder.png", kGrey}}, "ui/icons/", kBlue},
    {"empty stem without .png", {{0, "icons/search.png", kRed}, {1, "Placeholder.png", kGrey}}, "ui/icons/", kGrey},
    {"prefix is case-sensitive", {{0, "icons/search.png", kRed}, {0, "Placeholder.png", kGrey}}, "UI/icons/search", kGrey},
    {"product picture ignores further parts", {{1, "products/amp.png", kGreen}, {0, "Placeholder.png", kGrey}},
     "products/amp/extra", kGreen},
    {"missing product picture", {{1, "Placeholder.png", kGrey}}, "products/none", kGrey},
    {"unknown kind", {{0, "other.png", kRed}, {1, "Placeholder.png", kGrey}}, "other", kGrey},
    {"damaged file counts as missing", {{0, "icons/a_b.png", kNone}, {1, "icons/a.png", kRed}}, "ui/icons/a_b", kRed},
    {"nothing at all", {}, "ui/icons/search", kNone},
};

TEST(ControlImageProvider, SearchesRulesAndFoldersInOrder)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // New folders for each case, so files of an earlier case can't satisfy this one.
        Assets assets(c.files);
        ControlImageProvider provider(assets.folders());
        // Starts with a value no result can have, which shows that the provider writes the size
        // even when it finds nothing.
        QSize size(-1, -1);
        const QImage image = provider.requestImage(c.id, &size, QSize());
        if (c.expected == kNone) {
            EXPECT_TRUE(image.isNull());
            EXPECT_EQ(size, QSize(0, 0));
            continue;
        }
        ASSERT_FALSE(image.isNull());
        // One pixel is enough, as the file is filled with a single colour.
        EXPECT_EQ(image.pixel(0, 0), c.expected);
        EXPECT_EQ(size, image.size());
    }
}

// A requested size of 16 by 16 is ignored: both the image and the reported size stay at the file's
// 48 by 48.
TEST(ControlImageProvider, ImageKeepsItsFileSize)
{
    Assets assets({{0, "icons/big.png", kRed, 48}});
    ControlImageProvider provider(assets.folders());
    QSize size;
    const QImage image = provider.requestImage("ui/icons/big", &size, QSize(16, 16));
    EXPECT_EQ(image.size(), QSize(48, 48));
    EXPECT_EQ(size, QSize(48, 48));
    EXPECT_EQ(provider.imageType(), QQmlImageProviderBase::Image);
    // Without this flag the provider doesn't force loading into another thread, and the QML
    // image's own setting decides.
    EXPECT_FALSE(provider.flags() & QQmlImageProviderBase::ForceAsynchronousImageLoading);
}

TEST(ControlImageProvider, FoldersComeFromTheModuleAndTheApplication)
{
    QTemporaryDir module;
    // The path is just text here and needn't exist; the expected lists are built from it.
    const QString app = "/opt/vesk/bin";
    const QUrl base = QUrl::fromLocalFile(module.path());
    // The module has no asset folder yet, so the application's ../Resources/asset takes the first
    // place.
    EXPECT_EQ(ControlImageProvider::assetDirectories(base, app), QStringList({app + "/../Resources/asset", app + "/asset"}));
    // Looked for once: a folder made after the provider is not noticed.
    ControlImageProvider before(ControlImageProvider::assetDirectories(base, app));
    ASSERT_TRUE(QDir(module.path()).mkdir("asset"));
    EXPECT_EQ(ControlImageProvider::assetDirectories(base, app), QStringList({module.path() + "/asset", app + "/asset"}));
    EXPECT_EQ(before.directories().first(), app + "/../Resources/asset");
    // A base that is no local folder has no module assets.
    EXPECT_EQ(ControlImageProvider::assetDirectories(QUrl("qrc:/x"), app).first(), app + "/../Resources/asset");
}

// Four threads make 50 requests each on one provider. Odd rounds ask for a_x, which falls back to
// a.png and is red; even rounds ask for an unknown id and get the grey placeholder from the second
// folder.
TEST(ControlImageProvider, ServesThreadsAtOnce)
{
    Assets assets({{0, "icons/a.png", kRed}, {1, "Placeholder.png", kGrey}});
    ControlImageProvider provider(assets.folders());
    std::vector<std::thread> threads;
    // Atomic because several threads may count at once; it is compared after they have finished.
    std::atomic<int> wrong{0};
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 50; ++i) {
                QSize size;
                if (provider.requestImage(i % 2 ? "ui/icons/a_x" : "none", &size, QSize()).pixel(0, 0) != (i % 2 ? kRed : kGrey))
                    ++wrong;
            }
        });
    // Joined before the count is read and before the provider and the folders go out of scope.
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(wrong.load(), 0);
}

} // namespace
