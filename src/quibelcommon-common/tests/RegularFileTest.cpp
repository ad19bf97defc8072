/*
 * Exercises the file reader against real objects in a temporary folder that each test gets for
 * itself: a small file read whole, through a link and as a stream, and then things that must be
 * refused. The refusals compare the complete message, so a change of wording in the reader shows
 * up here.
 */
#include <quibelcommon-common/RegularFile.h>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

namespace {

namespace fs = std::filesystem;

class RegularFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp overwrites the X characters in place, so it needs a writable string; the result
        // is the folder's name.
        std::string pattern = (fs::temp_directory_path() / "vesk-regular-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder = pattern;
    }
    void TearDown() override
    {
        // The error_code form keeps a failed cleanup from throwing.
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
    std::string write(const std::string& name, const std::string& bytes)
    {
        // The temporary stream is destroyed at the end of this statement, so the bytes are written
        // out before the caller gets the path.
        std::ofstream(folder / name, std::ios::binary) << bytes;
        return (folder / name).string();
    }
    fs::path folder;
};

TEST_F(RegularFileTest, ARegularFileIsReadWholeUpToItsLimit)
{
    // The explicit length keeps the zero byte and what follows; as a plain literal the text would
    // end after "ab".
    const std::string path = write("a.txt", std::string("ab\0c", 4));
    // The limit is inclusive: four bytes pass at 4 and are refused at 3.
    EXPECT_EQ(quibel::common::readRegularFile(path, 4), std::string("ab\0c", 4));
    EXPECT_EQ(quibel::common::readRegularFile(path, 100), std::string("ab\0c", 4));
    EXPECT_THROW(quibel::common::readRegularFile(path, 3), std::runtime_error);
    fs::create_symlink(path, folder / "link.txt");
    EXPECT_EQ(quibel::common::readRegularFile((folder / "link.txt").string(), 4), std::string("ab\0c", 4));

    quibel::common::RegularFile file(path);
    EXPECT_EQ(file.size(), 4u);
    std::string head(2, '\0');
    // No readAll came before on this object, so the stream starts at the first byte.
    file.stream().read(head.data(), 2);
    EXPECT_EQ(head, "ab");
}

// A FIFO without a writer, a device, a directory, a link to a device and a missing file: each is
// refused at once, with the path and the reason.
TEST_F(RegularFileTest, WhatIsNoRegularFileIsRefusedAtOnce)
{
    // Nobody opens this for writing: a blocking open would hang the test instead of failing it.
    const std::string fifo = (folder / "pipe").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", folder / "zero");
    struct Case {
        std::string path;
        const char* reason;
    };
    // The first four reasons are the reader's own, the last is the system's text for ENOENT.
    const Case cases[] = {
        {fifo, "is not a regular file"},
        {"/dev/zero", "is not a regular file"},
        {folder.string(), "is a directory"},
        {(folder / "zero").string(), "is not a regular file"},
        {(folder / "missing").string(), "No such file or directory"},
    };
    for (const auto& c : cases) {
        try {
            quibel::common::RegularFile file(c.path);
            // Records the failure without leaving the loop, so the remaining cases still run.
            ADD_FAILURE() << c.path << " was opened";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), c.path + ": " + c.reason);
        }
    }
}

} // namespace
