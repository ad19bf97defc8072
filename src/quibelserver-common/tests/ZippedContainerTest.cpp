#include <quibelserver-common/HostInterface.h>
#include <quibelserver-common/ZippedContainer.h>

#include "ScratchFolder.h"
#include <quibelcommon-common/ZipFixture.h>

#include <boost/filesystem.hpp>

#include <gtest/gtest.h>

using namespace quibel::server;

class ZippedContainerTest : public ::testing::Test {
protected:
    // Everything that exists in the scratch folder apart from what the test made on purpose.
    std::vector<std::string> leftovers(const std::vector<std::string>& expected)
    {
        std::vector<std::string> extra;
        for (const auto& [path, content] : snapshot(scratch.path())) {
            if (path != "tmp" && std::find(expected.begin(), expected.end(), path) == expected.end())
                extra.push_back(path);
        }
        return extra;
    }

    ScratchFolder scratch;
    std::shared_ptr<HostInterface> host = std::make_shared<HostInterface>();
};

TEST_F(ZippedContainerTest, ProjectTreeSavesAndReopensByteIdentical)
{
    std::string binary;
    for (int i = 0; i < 4096; ++i)
        binary += static_cast<char>((i * 7) & 0xff);
    const std::string archive = scratch.path("project.vesk");

    std::map<std::string, std::string> written;
    {
        ZippedContainer project(host);
        project.open(archive);
        auto root = project.getWorkingDirectory();
        ASSERT_TRUE(root);
        root->set("schema", "vesk");
        root->setVersion({1, 0, 2});
        auto module = root->scopedContainer("39d94a34-246a-4f4a-a9ec-997ca69e0e96");
        module->set("name", "application");
        module->storeBinary("blob.bin", std::vector<char>(binary.begin(), binary.end()));
        auto child = module->scopedContainer("0f6c0c4e-58b3-4b8c-9d8e-1c2a3b4c5d6e");
        child->store("entities.json", {{"entities", nlohmann::json::array()}});
        written = snapshot(root->path());
        project.close(true);
    }
    EXPECT_EQ(written.at("content.json"),
              "{\n \"schema\": \"vesk\",\n \"schemaVersion\": [\n  1,\n  0,\n  2\n ]\n}");
    EXPECT_EQ(leftovers({"project.vesk"}), std::vector<std::string>{}) << "the working directory is removed";

    ZippedContainer reopened(host);
    reopened.open(archive);
    auto root = reopened.getWorkingDirectory();
    EXPECT_EQ(snapshot(root->path()), written);
    EXPECT_EQ(root->getVersion(), (Version{1, 0, 2}));
    EXPECT_EQ(root->scopedContainer("39d94a34-246a-4f4a-a9ec-997ca69e0e96")->loadBinary("blob.bin"),
              std::vector<char>(binary.begin(), binary.end()));
}

TEST_F(ZippedContainerTest, NewProjectStartsEmptyAndSaveCreatesTheArchive)
{
    const std::string archive = scratch.path("new.vesk");
    ZippedContainer project(host);
    project.open(archive);
    ASSERT_TRUE(project.getWorkingDirectory());
    EXPECT_TRUE(project.getWorkingDirectory()->ls(true).empty());
    project.save();
    EXPECT_TRUE(host->isFile(archive));

    ZippedContainer again(host);
    EXPECT_NO_THROW(again.open(archive)) << "an archive of an empty project is a project";
}

TEST_F(ZippedContainerTest, CloseWithoutSavingLeavesTheArchiveAndRemovesTheWorkingDirectory)
{
    const std::string archive = scratch.path("p.vesk");
    ZippedContainer project(host);
    project.open(archive);
    project.getWorkingDirectory()->set("k", 1);
    project.save();
    const std::string saved = readFile(archive);

    project.getWorkingDirectory()->set("k", 2);
    const std::string workingDirectory = project.getWorkingDirectory()->path();
    project.close(false);
    EXPECT_EQ(readFile(archive), saved);
    EXPECT_FALSE(host->exists(workingDirectory));
    EXPECT_FALSE(project.getWorkingDirectory());
}

TEST_F(ZippedContainerTest, SaveToAnotherTargetKeepsTheOwnPath)
{
    const std::string archive = scratch.path("own.vesk");
    const std::string copy = scratch.path("copy.vesk");
    ZippedContainer project(host);
    project.open(archive);
    project.getWorkingDirectory()->set("k", "first");
    project.save(copy);
    EXPECT_TRUE(host->isFile(copy));
    EXPECT_FALSE(host->exists(archive));
    project.getWorkingDirectory()->set("k", "second");
    project.close(true);

    ZippedContainer check(host);
    check.open(archive);
    EXPECT_EQ(check.getWorkingDirectory()->get("k"), "second");
    check.open(copy);
    EXPECT_EQ(check.getWorkingDirectory()->get("k"), "first");
}

TEST_F(ZippedContainerTest, SecondOpenSavesTheFirstProject)
{
    const std::string first = scratch.path("first.vesk");
    const std::string second = scratch.path("second.vesk");
    {
        ZippedContainer maker(host);
        maker.open(second);
        maker.getWorkingDirectory()->set("which", "second");
        maker.close(true);
    }
    ZippedContainer project(host);
    project.open(first);
    project.getWorkingDirectory()->set("which", "first");
    project.open(second);
    EXPECT_EQ(project.getWorkingDirectory()->get("which"), "second");
    EXPECT_TRUE(host->isFile(first));

    ZippedContainer check(host);
    check.open(first);
    EXPECT_EQ(check.getWorkingDirectory()->get("which"), "first");
}

TEST_F(ZippedContainerTest, ClosedContainerDoesNothing)
{
    ZippedContainer project(host);
    EXPECT_FALSE(project.getWorkingDirectory());
    EXPECT_NO_THROW(project.save());
    EXPECT_NO_THROW(project.save(scratch.path("never.vesk")));
    EXPECT_NO_THROW(project.close(true));
    EXPECT_EQ(leftovers({}), std::vector<std::string>{});
}

TEST_F(ZippedContainerTest, DestroyingAnOpenContainerWritesNothing)
{
    const std::string archive = scratch.path("p.vesk");
    {
        ZippedContainer project(host);
        project.open(archive);
        project.getWorkingDirectory()->set("k", 1);
    }
    EXPECT_EQ(leftovers({}), std::vector<std::string>{});
}

TEST_F(ZippedContainerTest, SaveKeepsThePermissionBitsOfTheReplacedArchive)
{
    for (const auto mode : {boost::filesystem::perms(0600), boost::filesystem::perms(0640), boost::filesystem::perms(0664)}) {
        SCOPED_TRACE(static_cast<int>(mode));
        const std::string archive = scratch.path("private.vesk");
        {
            ZippedContainer project(host);
            project.open(archive);
            project.save();
            boost::filesystem::permissions(archive, mode);
            project.getWorkingDirectory()->set("k", "v");
            project.save();
            project.save(scratch.path("private.vesk"));
        }
        EXPECT_EQ(boost::filesystem::status(archive).permissions(), mode);
        host->remove(archive);
    }
}

TEST_F(ZippedContainerTest, FailedSaveLeavesTheOldArchiveByteIdentical)
{
    const std::string archive = scratch.path("p.vesk");
    ZippedContainer project(host);
    project.open(archive);
    project.getWorkingDirectory()->set("k", "old");
    project.save();
    const std::string saved = readFile(archive);

    // A dangling link in the working directory cannot be packed: the zip step fails.
    project.getWorkingDirectory()->set("k", "new");
    boost::filesystem::create_symlink(scratch.path("nowhere"), project.getWorkingDirectory()->path() + "/dangling");
    EXPECT_ANY_THROW(project.save());
    EXPECT_EQ(readFile(archive), saved);
    std::vector<std::string> inFolder;
    for (const auto& entry : boost::filesystem::directory_iterator(scratch.path()))
        inFolder.push_back(entry.path().filename().string());
    std::sort(inFolder.begin(), inFolder.end());
    EXPECT_EQ(inFolder, (std::vector<std::string>{"p.vesk", "tmp"})) << "the partial temporary archive is removed";

    EXPECT_ANY_THROW(project.save(scratch.path("no/such/folder/p.vesk")));
    EXPECT_EQ(readFile(archive), saved);
}

TEST_F(ZippedContainerTest, DamagedOrForeignArchivesAreRefused)
{
    std::string good;
    {
        ZippedContainer maker(host);
        maker.open(scratch.path("good.vesk"));
        maker.getWorkingDirectory()->set("payload", std::string(20000, 'p'));
        maker.getWorkingDirectory()->scopedContainer("module")->set("payload", std::string(20000, 'q'));
        maker.close(true);
        good = readFile(scratch.path("good.vesk"));
        host->remove(scratch.path("good.vesk"));
    }
    std::string corrupt = good;
    corrupt[45] = static_cast<char>(corrupt[45] ^ 0x55); // inside the first entry's data
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"truncated", good.substr(0, good.size() - 40)},
        {"cut in half", good.substr(0, good.size() / 2)},
        {"corrupt entry data", corrupt},
        {"text file", "{\"schema\": \"not an archive\"}\n"},
        {"empty file", ""},
        {"zip slip", zipfixture::storedZip({{"content.json", "{}"}, {"../../escaped.txt", "evil"}})},
        {"absolute name", zipfixture::storedZip({{scratch.path("escaped.txt"), "evil"}})},
    };
    for (const auto& c : cases) {
        const std::string archive = scratch.path("bad.vesk");
        writeFile(archive, c.bytes);
        ZippedContainer project(host);
        EXPECT_ANY_THROW(project.open(archive)) << c.name;
        EXPECT_FALSE(project.getWorkingDirectory()) << c.name;
        EXPECT_EQ(readFile(archive), c.bytes) << c.name;
        EXPECT_EQ(leftovers({"bad.vesk"}), std::vector<std::string>{}) << c.name;
        EXPECT_FALSE(host->exists(scratch.tmp() + "/../escaped.txt"));
    }
}
