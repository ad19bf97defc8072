// The two scripts people start vesk with, run for real: stand-ins on PATH take the place of
// dpkg-query, apt-get, cmake, xvfb-run and the built programs, and write down how they were called.

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <sys/wait.h>

namespace fs = boost::filesystem;

namespace {

std::string readFile(const fs::path& p)
{
    std::ifstream in(p.string());
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeProgram(const fs::path& p, const std::string& body)
{
    fs::create_directories(p.parent_path());
    std::ofstream(p.string()) << "#!/usr/bin/env bash\n" << body;
    fs::permissions(p, fs::owner_all);
}

int lines(const std::string& text)
{
    int n = 0;
    for (char c : text)
        n += c == '\n';
    return n;
}

// Each test gets its own fixture and so its own random root. The members are initialised in the
// order they are declared: root has to stay ahead of fakes and log, which are built from it.
struct Scripts : ::testing::Test {
    fs::path root = fs::temp_directory_path() / fs::unique_path("vesk-scripts-%%%%-%%%%");
    fs::path fakes = root / "fakes";
    fs::path log = root / "calls.log";
    // Empty when the variable is not set, since a std::string cannot be made from a null pointer;
    // SetUp then fails and the test body does not run.
    std::string source = std::getenv("VESK_SOURCE_DIR") ? std::getenv("VESK_SOURCE_DIR") : "";

    void SetUp() override
    {
        ASSERT_FALSE(source.empty());
        // Every package is there, each look-up written down; an install fails.
        writeProgram(fakes / "dpkg-query", "echo dpkg-query >>'" + log.string() + "'\nprintf 'install ok installed'\n");
        // The exit code 1 makes an attempted install visible twice: in the log and in the script's
        // own result.
        writeProgram(fakes / "apt-get", "echo apt-get >>'" + log.string() + "'\nexit 1\n");
        writeProgram(fakes / "sudo", "\"$@\"\n");
        // Succeeds without building anything, so a test that needs bin/vesk writes it beforehand.
        writeProgram(fakes / "cmake", "echo \"cmake $*\" >>'" + log.string() + "'\n");
        // Drops exactly one argument, the option ahead of the command, and runs the rest. A second
        // option in the script's call would be taken for the command.
        writeProgram(fakes / "xvfb-run", "echo xvfb-run >>'" + log.string() + "'\nshift\n\"$@\"\n");
    }
    void TearDown() override { fs::remove_all(root); }

    // Runs the command line in folder with the stand-ins first on PATH; returns its exit code.
    int run(const std::string& command, const fs::path& folder, const std::string& output)
    {
        const std::string line = "cd '" + folder.string() + "' && env PATH='" + fakes.string() + ":" + std::getenv("PATH")
            + "' " + command + " >'" + output + "' 2>&1";
        const int status = std::system(line.c_str());
        // Real exit codes are 0 to 255, so -1 stands apart for a shell that was ended by a signal
        // or could not be started.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string calls() { return readFile(log); }
    void forget() { fs::remove(log); }
};

} // namespace

TEST_F(Scripts, InstallChecksThePackagesOnlyWhenTheirListChanged)
{
    const fs::path build = root / "build";
    const std::string script = "'" + source + "/scripts/install-deps.sh'";
    const std::string out = (root / "out.txt").string();
    // Without a stamp folder, as CI's clean clone, and on the first run with one: every package.
    ASSERT_EQ(run(script, root, out), 0) << readFile(out);
    // The count is taken from the first run, not written into the test, so the package list can
    // grow; the lower bound catches a run that looks up next to nothing.
    const int packages = lines(calls());
    EXPECT_GT(packages, 20);
    forget();
    // The build folder does not exist yet: the script has to make it to keep its stamp there.
    ASSERT_EQ(run("env VESK_STAMP_DIR='" + build.string() + "' " + script, root, out), 0) << readFile(out);
    EXPECT_EQ(lines(calls()), packages);
    forget();
    // Then nothing, until the list is another one.
    ASSERT_EQ(run("env VESK_STAMP_DIR='" + build.string() + "' " + script, root, out), 0) << readFile(out);
    EXPECT_EQ(calls(), "");
    // The stamp exists but holds another text, so the script has to compare its contents and not
    // just find the file.
    std::ofstream((build / ".install-deps.stamp").string()) << "an older list\n";
    ASSERT_EQ(run("env VESK_STAMP_DIR='" + build.string() + "' " + script, root, out), 0) << readFile(out);
    EXPECT_EQ(lines(calls()), packages);
    forget();
    // A failed install leaves no stamp: the next run tries again.
    writeProgram(fakes / "dpkg-query", "echo dpkg-query >>'" + log.string() + "'\nexit 1\n");
    // A stamp that matches the list would skip the look-ups, and the failing dpkg-query would not
    // be reached.
    fs::remove(build / ".install-deps.stamp");
    EXPECT_NE(run("env VESK_STAMP_DIR='" + build.string() + "' " + script, root, out), 0);
    EXPECT_NE(calls().find("apt-get"), std::string::npos) << calls();
    EXPECT_FALSE(fs::exists(build / ".install-deps.stamp"));
}

TEST_F(Scripts, RunStartsVeskInTheCallersFolderAndSaysHowWithoutADisplay)
{
    // A configured build folder: no configure, only the build, which the stand-in does.
    const fs::path build = root / "build-release";
    fs::create_directories(build);
    // An empty build.ninja is enough to pass for a configured folder; the check for "cmake -S"
    // below shows that no configure ran.
    std::ofstream((build / "build.ninja").string()) << "";
    // Writes the arguments twice: joined by spaces on one line, then one per line in brackets,
    // which shows where each begins and ends.
    writeProgram(build / "bin" / "vesk", "echo \"vesk in $PWD with $*\" >>'" + log.string() + "'\nprintf 'argument [%s]\\n' \"$@\" >>'"
                                             + log.string() + "'\n");
    const fs::path shows = root / "shows";
    fs::create_directories(shows);
    // Both display variables are taken away, so the test takes the virtual display's path on a
    // desktop too.
    const std::string runSh = "env -u DISPLAY -u WAYLAND_DISPLAY VESK_BUILD_DIR='" + build.string() + "' '" + source + "/run.sh'";
    const std::string out = (root / "out.txt").string();

    ASSERT_EQ(run(runSh + " stage.vesk", shows, out), 0) << readFile(out);
    const std::string plain = calls();
    EXPECT_EQ(plain.find("cmake -S"), std::string::npos) << plain;
    EXPECT_NE(plain.find("cmake --build " + build.string()), std::string::npos) << plain;
    EXPECT_NE(plain.find("xvfb-run"), std::string::npos) << plain;
    // The folder shows lies outside the build folder, so $PWD proves that the script started vesk
    // where the caller stood.
    EXPECT_NE(plain.find("vesk in " + shows.string() + " with stage.vesk\n"), std::string::npos) << plain;
    const std::string said = readFile(out);
    EXPECT_NE(said.find("vesk runs on a virtual display"), std::string::npos) << said;
    EXPECT_NE(said.find("Ctrl+C"), std::string::npos) << said;
    forget();

    // The simulated amplifier is vesk's own affair, as in an installed vesk; its options reach
    // vesk as they were given.
    ASSERT_EQ(run(runSh + " --simulated-amplifier \"--simulated-amplifier=--test-level -20 --device 'Bench Amp'\" stage.vesk",
                  shows, out),
              0)
        << readFile(out);
    const std::string simulated = calls();
    EXPECT_NE(simulated.find("vesk in " + shows.string() + " with --simulated-amplifier"), std::string::npos) << simulated;
    // The joined line would look the same had the script split the quoted options at their spaces.
    // The brackets tell them apart: three arguments have to arrive, the second with its spaces and
    // inner quotes whole.
    EXPECT_NE(simulated.find("argument [--simulated-amplifier]\nargument [--simulated-amplifier=--test-level -20 "
                             "--device 'Bench Amp']\nargument [stage.vesk]\n"),
              std::string::npos)
        << simulated;
}

// A machine with little memory builds with fewer compilers: the script's own limit first, then
// CMake's, else one per processor.
TEST_F(Scripts, TheReleaseBuildHonoursAJobLimit)
{
    const fs::path build = root / "build-release";
    fs::create_directories(build);
    std::ofstream((build / "build.ninja").string()) << "";
    writeProgram(build / "bin" / "vesk", "exit 0\n");
    const std::string out = (root / "out.txt").string();
    std::string processors;
    if (FILE* nproc = ::popen("nproc", "r")) {
        char buffer[32] = {};
        // Going through a number drops the newline: "8\n" becomes "8".
        if (std::fgets(buffer, sizeof buffer, nproc))
            processors = std::to_string(std::atoi(buffer));
        ::pclose(nproc);
    }
    ASSERT_FALSE(processors.empty());
    // env's arguments: what it takes away, then what it sets.
    const struct {
        const char* environment;
        std::string jobs;
    } cases[] = {
        {"-u VESK_JOBS -u CMAKE_BUILD_PARALLEL_LEVEL", processors},
        {"-u VESK_JOBS CMAKE_BUILD_PARALLEL_LEVEL=2", "2"},
        {"VESK_JOBS=1 CMAKE_BUILD_PARALLEL_LEVEL=2", "1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.environment);
        forget();
        ASSERT_EQ(run(std::string("env ") + c.environment + " DISPLAY=:99 VESK_BUILD_DIR='" + build.string() + "' '"
                          + source + "/run.sh'",
                      root, out),
                  0)
            << readFile(out);
        // The newline belongs to the match: without it, "-j 1" would also be found in "-j 16".
        EXPECT_NE(calls().find("cmake --build " + build.string() + " -j " + c.jobs + "\n"), std::string::npos) << calls();
    }
}

TEST_F(Scripts, UdevRuleScriptInstallsThePackagesRuleAndAppliesIt)
{
    // The script is pointed at this folder, so the test needs no root rights and leaves the
    // machine's own rules alone.
    const fs::path rules = root / "rules.d";
    writeProgram(fakes / "udevadm", "echo \"udevadm $*\" >>'" + log.string() + "'\n");
    const std::string out = (root / "out.txt").string();
    ASSERT_EQ(run("env VESK_UDEV_RULES_DIR='" + rules.string() + "' '" + source + "/scripts/install-udev-rule.sh'", root,
                  out),
              0)
        << readFile(out);
    EXPECT_EQ(readFile(rules / "70-vesk.rules"), readFile(fs::path(source) / "packaging" / "70-vesk.rules"));
    // Mode 0644, compared exactly. It also proves that the rule is there, as a missing file has no
    // permissions.
    EXPECT_EQ(fs::status(rules / "70-vesk.rules").permissions(), fs::owner_read | fs::owner_write | fs::group_read
                                                                      | fs::others_read);
    const std::string called = calls();
    EXPECT_NE(called.find("udevadm control --reload-rules\n"), std::string::npos) << called;
    // Reloading alone affects later events; the change event applies the rule to serial devices
    // already plugged in.
    EXPECT_NE(called.find("udevadm trigger --subsystem-match=tty --action=change\n"), std::string::npos) << called;
    EXPECT_NE(readFile(out).find("Installed " + (rules / "70-vesk.rules").string()), std::string::npos) << readFile(out);

    // Without a running udev it says when the rule takes effect.
    forget();
    // Every udevadm call now fails, yet the script has to exit with 0, since copying the rule does
    // not depend on udev.
    writeProgram(fakes / "udevadm", "exit 1\n");
    ASSERT_EQ(run("env VESK_UDEV_RULES_DIR='" + rules.string() + "' '" + source + "/scripts/install-udev-rule.sh'", root,
                  out),
              0)
        << readFile(out);
    EXPECT_NE(readFile(out).find("udev is not running here"), std::string::npos) << readFile(out);
}

TEST_F(Scripts, PackageBuildsTheReleaseTreeAndLeavesTheDebianPackageInTheCallersFolder)
{
    const fs::path build = root / "build-release";
    fs::create_directories(build);
    std::ofstream((build / "build.ninja").string()) << "";
    // Called as "--config FILE -B FOLDER", so $4 is the folder; an empty file there passes for the
    // package.
    writeProgram(fakes / "cpack", "echo \"cpack $*\" >>'" + log.string() + "'\nmkdir -p \"$4\"\n: >\"$4/vesk_1.2.3.4_amd64.deb\"\n");
    const fs::path here = root / "here";
    // lintian's warnings are listed; an error fails the package, which is then not left behind.
    struct Case {
        // Goes into a single-quoted printf format below, so it may hold neither a single quote nor
        // a percent sign.
        std::string says;
        int status;
        std::string shown;
    };
    // The second case mixes an error with a warning: the error decides the exit code.
    const Case cases[] = {
        {"W: vesk: binary-without-manpage [usr/bin/vesk]", 0,
         "lintian warning: W: vesk: binary-without-manpage [usr/bin/vesk]"},
        {"E: vesk: no-copyright-file\nW: vesk: binary-without-manpage [usr/bin/vesk]", 1,
         "lintian error: E: vesk: no-copyright-file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        forget();
        // Emptied for each case, or the package left by the first would still be there when the
        // second expects none.
        fs::remove_all(here);
        fs::create_directories(here);
        writeProgram(fakes / "lintian", "echo \"lintian $*\" >>'" + log.string() + "'\nprintf '" + c.says + "\\n'\n");
        const std::string out = (root / "out.txt").string();
        ASSERT_EQ(run("env VESK_BUILD_DIR='" + build.string() + "' '" + source + "/scripts/package.sh'", here, out),
                  c.status)
            << readFile(out);
        const std::string called = calls();
        EXPECT_NE(called.find("cmake --build " + build.string()), std::string::npos) << called;
        EXPECT_NE(called.find("cpack --config " + (build / "CPackConfig.cmake").string() + " -B " + (build / "package").string()),
                  std::string::npos)
            << called;
        EXPECT_NE(called.find("lintian --fail-on none --no-tag-display-limit " + (build / "package" / "vesk_1.2.3.4_amd64.deb").string()),
                  std::string::npos)
            << called;
        EXPECT_NE(readFile(out).find(c.shown), std::string::npos) << readFile(out);
        EXPECT_EQ(fs::exists(here / "vesk_1.2.3.4_amd64.deb"), c.status == 0);
        if (c.status == 0) {
            EXPECT_NE(readFile(out).find("sudo apt install ./vesk_1.2.3.4_amd64.deb"), std::string::npos) << readFile(out);
        }
    }
}
