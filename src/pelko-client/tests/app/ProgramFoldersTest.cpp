// The folders of vesk's own files in a build tree and in an installed one.

#include <pelko-client/app/ProgramFolders.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

using namespace pelko::client;

TEST(ProgramFolders, BuildTreeHasEverythingBesideVeskAndTheGuideAbove)
{
    QTemporaryDir root;
    ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("build/bin/QuibelClient")));
    const ProgramFolders folders = programFolders(root.path() + QStringLiteral("/build/bin"));
    EXPECT_EQ(folders.libraries, root.path() + QStringLiteral("/build/bin"));
    EXPECT_EQ(folders.documents, root.path() + QStringLiteral("/build"));
}

TEST(ProgramFolders, InstalledTreeHasLibVeskAndShareDocVesk)
{
    QTemporaryDir root;
    for (const char* folder : {"usr/bin", "usr/lib/vesk/QuibelClient", "usr/share/doc/vesk"})
        ASSERT_TRUE(QDir(root.path()).mkpath(QString::fromLatin1(folder)));
    // Also when the executable's folder is given with a trailing separator or a detour.
    for (const char* bin : {"/usr/bin", "/usr/bin/", "/usr/lib/../bin"}) {
        const ProgramFolders folders = programFolders(root.path() + QString::fromLatin1(bin));
        EXPECT_EQ(folders.libraries, root.path() + QStringLiteral("/usr/lib/vesk")) << bin;
        EXPECT_EQ(folders.documents, root.path() + QStringLiteral("/usr/share/doc/vesk")) << bin;
    }
}
