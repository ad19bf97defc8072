// The simulator program with --psk against `openssl s_client`, a TLS-PSK peer nobody here wrote:
// the handshake completes and an OCP.1 keep-alive written through it is answered.
#include <aes70/Ocp1Message.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Starts the simulator as a separate process per test, learns its port from its output and lets
// s_client processes connect to it. Child owns one process and the parent's two pipe ends; the
// fixture's SetUp has to see the listening line before client() can build an address. The tests
// write to a client's input, then judge by its collected output and exit status.
extern char** environ;

namespace {
using namespace std::chrono_literals;
const std::string kKeyHex = "4f1c9327a05ed63871bb";

// A child process with its standard input and output on pipes (standard error joins output).
class Child {
public:
    explicit Child(const std::vector<std::string>& argv)
    {
        // Close-on-exec keeps the pipe ends out of the children; the dup2 actions below make
        // copies without that flag as descriptors 0, 1 and 2. If a pipe fails, m_pid stays -1 and
        // running() is false.
        int in[2], out[2];
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_adddup2(&actions, out[1], 2);
        // The pointers borrow the strings of argv, which outlive the spawn call; the list has to
        // end with a null pointer.
        std::vector<char*> args;
        for (const auto& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        if (posix_spawn(&m_pid, args[0], &actions, nullptr, args.data(), environ) != 0)
            m_pid = -1;
        // The parent gives up the child's ends. With out[1] still open here, read() would not
        // report the end of output after the child exits.
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        m_in = in[1];
        m_out = out[0];
    }
    ~Child()
    {
        // The guard matters: kill() with -1 would signal every process this user may signal. After
        // the signal the child is reaped, so no zombie stays behind.
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            wait();
        }
        ::close(m_in);
        ::close(m_out);
    }
    // True from a successful spawn until wait() has reaped the child, so a child that has already
    // exited still counts.
    bool running() const { return m_pid > 0; }
    pid_t pid() const { return m_pid; }
    bool write(const std::vector<OcaUint8>& bytes) { return ::write(m_in, bytes.data(), bytes.size()) == ssize_t(bytes.size()); }
    // Reads until pred holds on all output so far, the output ends, or the time-out passes.
    bool readUntil(const std::function<bool(const std::string&)>& pred, std::chrono::milliseconds timeout)
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        // The predicate is tried before reading, so text that arrived during an earlier call can
        // satisfy it at once.
        while (!pred(m_output)) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            pollfd p{m_out, POLLIN, 0};
            // Time used up has to be caught before poll(), which takes a negative time-out as
            // "wait for ever".
            if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0)
                return false;
            char buffer[4096];
            const ssize_t n = ::read(m_out, buffer, sizeof buffer);
            if (n <= 0)
                return pred(m_output);
            m_output.append(buffer, static_cast<std::size_t>(n));
        }
        return true;
    }
    // The exit status, waiting for the end.
    int wait()
    {
        // Gives the raw waitpid() status, to be taken apart with WIFEXITED and WEXITSTATUS. It
        // blocks without a time limit, and returns 0 when there is no child left to reap.
        int status = 0;
        if (m_pid > 0 && ::waitpid(m_pid, &status, 0) == m_pid)
            m_pid = -1;
        return status;
    }
    const std::string& output() const { return m_output; }

private:
    pid_t m_pid = -1;
    int m_in = -1;
    int m_out = -1;
    std::string m_output;
};

class OpensslPeer : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (std::string(OPENSSL_PROGRAM).empty())
            GTEST_SKIP() << "openssl not found";
        ASSERT_TRUE(simulator.running());
        std::smatch m;
        // The match holds iterators into the simulator's output string, so the port is copied out
        // before another read can append to that string.
        ASSERT_TRUE(simulator.readUntil(
            [&](const std::string& out) { return std::regex_search(out, m, std::regex("listening on 127\\.0\\.0\\.1:(\\d+)")); },
            10s))
            << simulator.output();
        port = m[1];
    }
    std::unique_ptr<Child> client(const std::string& identity, const std::string& key)
    {
        // With -quiet, s_client leaves out its session report and does not treat input letters as
        // commands, so the binary PDU passes through as data.
        return std::make_unique<Child>(std::vector<std::string>{OPENSSL_PROGRAM, "s_client", "-connect", "127.0.0.1:" + port,
                                                                "-tls1_2", "-psk_identity", identity, "-psk", key, "-quiet"});
    }

    Child simulator{{OCP1_SIMULATOR_PROGRAM, "--port", "0", "--psk", "Proto:" + kKeyHex, "Gain:30001"}};
    std::string port;
};
} // namespace

TEST_F(OpensslPeer, KeepAliveThroughTheTlsSessionIsAnswered)
{
    auto peer = client("Proto", kKeyHex);
    // Written without waiting for the handshake; the pipe keeps the bytes until s_client reads its
    // input.
    ASSERT_TRUE(peer->write(EncodeKeepAlivePdu(1)));
    const auto keepAlive = EncodeKeepAlivePdu(1);
    const std::string expected(keepAlive.begin(), keepAlive.end());
    // A search rather than a comparison, because messages from standard error may stand in the
    // same output.
    EXPECT_TRUE(peer->readUntil([&](const std::string& out) { return out.find(expected) != std::string::npos; }, 10s))
        << peer->output();
}

TEST_F(OpensslPeer, WrongKeyOrIdentityGetsNoSession)
{
    // The first key differs from kKeyHex in its last digit, c for b; the second case has the right
    // key under an unknown identity.
    const std::pair<std::string, std::string> cases[] = {{"Proto", "4f1c9327a05ed63871bc"}, {"Other", kKeyHex}};
    for (const auto& [identity, key] : cases) {
        SCOPED_TRACE(identity + " " + key);
        auto peer = client(identity, key);
        peer->write(EncodeKeepAlivePdu(1));
        // The output is drained before wait(), so the client cannot block on a full pipe and its
        // messages are there for the checks.
        peer->readUntil([](const std::string&) { return false; }, 10s); // until s_client gives up
        const int status = peer->wait();
        // WIFEXITED is needed too: death by a signal also gives a non-zero raw status.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << peer->output();
        EXPECT_NE(peer->output().find("alert"), std::string::npos) << peer->output();
    }
}

TEST_F(OpensslPeer, KeyLeavesTheSimulatorsCommandLine)
{
    std::ifstream in("/proc/" + std::to_string(simulator.pid()) + "/cmdline");
    const std::string cmdline((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Finding the identity shows that the command line was really read; without it, the missing
    // key below would prove nothing.
    EXPECT_NE(cmdline.find("Proto:"), std::string::npos);
    EXPECT_EQ(cmdline.find(kKeyHex), std::string::npos);
}
