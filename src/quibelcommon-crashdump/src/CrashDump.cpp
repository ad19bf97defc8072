#include <quibelcommon-crashdump/CrashDump.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <new>

#include <dlfcn.h>
#include <execinfo.h>
#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/random.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace quibel::common {

struct CrashDump::Impl {};

namespace {

// Everything below runs inside a signal handler: only async-signal-safe calls, no allocation,
// no locks. What it needs is prepared by setup.

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr std::size_t kSignalCount = sizeof kSignals / sizeof kSignals[0];
constexpr std::size_t kMaxFrames = 64;
// Room after the directory for "/" + 36 + ".dmp" and the terminator.
constexpr std::size_t kNameRoom = 48;

struct Handler {
    char directory[PATH_MAX];
    bool usable;
    struct sigaction previous[kSignalCount];
    std::atomic<bool> reporting;
};

// Static storage: a handler running on another thread never sees freed memory.
Handler handlerStorage;
std::atomic<Handler*> installed{nullptr};
// A stack overflow leaves no stack to report on: the set-up thread reports on this one.
alignas(16) char alternateStack[64 * 1024];

class Writer {
public:
    explicit Writer(int fd) : fd_(fd) {}

    void byte(char c)
    {
        if (length_ == sizeof buffer_)
            flush();
        buffer_[length_++] = c;
    }
    void bytes(const char* data, std::size_t size)
    {
        for (std::size_t i = 0; i < size; ++i)
            byte(data[i]);
    }
    void text(const char* s)
    {
        while (*s)
            byte(*s++);
    }
    void decimal(std::uint64_t value)
    {
        char digits[20];
        int n = 0;
        do {
            digits[n++] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value != 0);
        while (n > 0)
            byte(digits[--n]);
    }
    void signedDecimal(std::int64_t value)
    {
        if (value < 0) {
            byte('-');
            decimal(static_cast<std::uint64_t>(-(value + 1)) + 1);
        } else {
            decimal(static_cast<std::uint64_t>(value));
        }
    }
    void hex(std::uint64_t value, int digits)
    {
        for (int i = digits - 1; i >= 0; --i)
            byte("0123456789abcdef"[(value >> (4 * i)) & 0xf]);
    }
    bool flush()
    {
        std::size_t done = 0;
        while (done < length_) {
            const ssize_t n = ::write(fd_, buffer_ + done, length_ - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                ok_ = false;
                break;
            }
            done += static_cast<std::size_t>(n);
        }
        length_ = 0;
        return ok_;
    }

private:
    int fd_;
    char buffer_[1024];
    std::size_t length_ = 0;
    bool ok_ = true;
};

std::uint64_t mix(std::uint64_t x)
{
    x += 0x9e3779b97f4a7c15ull;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
    return x ^ (x >> 31);
}

void randomBytes(unsigned char* out, std::size_t size)
{
    if (getrandom(out, size, GRND_NONBLOCK) == static_cast<ssize_t>(size))
        return;
    // No entropy yet (early boot): the clock, the process and a counter still name files apart.
    static std::atomic<std::uint64_t> counter{0};
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    std::uint64_t state = static_cast<std::uint64_t>(now.tv_sec) * 1000000000ull + static_cast<std::uint64_t>(now.tv_nsec);
    state ^= static_cast<std::uint64_t>(getpid()) << 32;
    state ^= counter.fetch_add(1) << 48;
    for (std::size_t i = 0; i < size; ++i) {
        if (i % 8 == 0)
            state = mix(state);
        out[i] = static_cast<unsigned char>(state >> (8 * (i % 8)));
    }
}

// A random (version 4) uuid in lower-case 8-4-4-4-12 form.
void freshUuid(char out[37])
{
    unsigned char b[16];
    randomBytes(b, sizeof b);
    b[6] = static_cast<unsigned char>((b[6] & 0x0f) | 0x40);
    b[8] = static_cast<unsigned char>((b[8] & 0x3f) | 0x80);
    const char* digits = "0123456789abcdef";
    int o = 0;
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            out[o++] = '-';
        out[o++] = digits[b[i] >> 4];
        out[o++] = digits[b[i] & 0xf];
    }
    out[o] = '\0';
}

int createReportFile(const Handler& h)
{
    char path[PATH_MAX + kNameRoom];
    const std::size_t length = std::strlen(h.directory);
    std::memcpy(path, h.directory, length);
    path[length] = '/';
    for (int attempt = 0; attempt < 3; ++attempt) {
        char uuid[37];
        freshUuid(uuid);
        std::memcpy(path + length + 1, uuid, 36);
        std::memcpy(path + length + 37, ".dmp", 5);
        const int fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

const char* signalName(int sig)
{
    switch (sig) {
    case SIGSEGV:
        return "SIGSEGV";
    case SIGBUS:
        return "SIGBUS";
    case SIGILL:
        return "SIGILL";
    case SIGFPE:
        return "SIGFPE";
    case SIGABRT:
        return "SIGABRT";
    }
    return "unknown";
}

// sig 0 is a report asked for by dump().
bool writeReport(const Handler& h, int sig, const siginfo_t* info)
{
    const int fd = createReportFile(h);
    if (fd < 0)
        return false;
    Writer w(fd);
    w.text("Helvanor VESK crash report\n");
    if (sig != 0) {
        w.text("signal: ");
        w.decimal(static_cast<std::uint64_t>(sig));
        w.text(" (");
        w.text(signalName(sig));
        w.text(")\ncode: ");
        w.signedDecimal(info ? info->si_code : 0);
        w.text("\naddress: 0x");
        w.hex(info ? reinterpret_cast<std::uintptr_t>(info->si_addr) : 0, 16);
        w.byte('\n');
    } else {
        w.text("reason: requested\n");
    }
    w.text("process: ");
    w.decimal(static_cast<std::uint64_t>(getpid()));
    w.text("\nthread: ");
    w.decimal(static_cast<std::uint64_t>(syscall(SYS_gettid)));
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    w.text("\ntime: ");
    w.decimal(static_cast<std::uint64_t>(now.tv_sec));
    w.byte('.');
    const long milliseconds = now.tv_nsec / 1000000;
    w.byte(static_cast<char>('0' + milliseconds / 100));
    w.byte(static_cast<char>('0' + milliseconds / 10 % 10));
    w.byte(static_cast<char>('0' + milliseconds % 10));
    w.text("\nbacktrace:\n");
    void* frames[kMaxFrames];
    const int count = backtrace(frames, static_cast<int>(kMaxFrames));
    for (int i = 0; i < count; ++i) {
        w.text("  0x");
        w.hex(reinterpret_cast<std::uintptr_t>(frames[i]), 16);
        w.byte('\n');
    }
    // The load addresses turn the raw frames into symbols afterwards.
    w.text("maps:\n");
    const int maps = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (maps >= 0) {
        char chunk[4096];
        for (;;) {
            const ssize_t n = ::read(maps, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            w.bytes(chunk, static_cast<std::size_t>(n));
        }
        ::close(maps);
    }
    const bool ok = w.flush();
    ::close(fd);
    return ok;
}

void onCrash(int sig, siginfo_t* info, void*)
{
    const int savedErrno = errno;
    Handler* h = installed.load();
    if (h != nullptr) {
        if (!h->reporting.exchange(true)) {
            if (h->usable)
                writeReport(*h, sig, info);
        } else {
            // Another thread is writing the report and ends the process when it is done.
            const timespec pause{0, 10 * 1000 * 1000};
            for (int i = 0; i < 1000; ++i)
                nanosleep(&pause, nullptr);
        }
    }
    // Handled: the process ends by the default action of the same signal, not by an earlier handler.
    struct sigaction fallback;
    std::memset(&fallback, 0, sizeof fallback);
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(sig, &fallback, nullptr);
    errno = savedErrno;
    raise(sig);
}

// UTF-32 wide text into UTF-8; false when it does not fit or is empty.
bool toUtf8(const wchar_t* wide, char* out, std::size_t capacity)
{
    if (wide == nullptr || *wide == L'\0')
        return false;
    std::size_t o = 0;
    for (; *wide != L'\0'; ++wide) {
        auto c = static_cast<std::uint32_t>(*wide);
        if (c > 0x10ffff || (c >= 0xd800 && c <= 0xdfff))
            c = 0xfffd;
        char bytes[4];
        std::size_t n;
        if (c < 0x80) {
            bytes[0] = static_cast<char>(c);
            n = 1;
        } else if (c < 0x800) {
            bytes[0] = static_cast<char>(0xc0 | (c >> 6));
            bytes[1] = static_cast<char>(0x80 | (c & 0x3f));
            n = 2;
        } else if (c < 0x10000) {
            bytes[0] = static_cast<char>(0xe0 | (c >> 12));
            bytes[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3f));
            bytes[2] = static_cast<char>(0x80 | (c & 0x3f));
            n = 3;
        } else {
            bytes[0] = static_cast<char>(0xf0 | (c >> 18));
            bytes[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3f));
            bytes[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3f));
            bytes[3] = static_cast<char>(0x80 | (c & 0x3f));
            n = 4;
        }
        if (o + n + 1 > capacity)
            return false;
        std::memcpy(out + o, bytes, n);
        o += n;
    }
    out[o] = '\0';
    return true;
}

void install(const wchar_t* directory)
{
    Handler& h = handlerStorage;
    h.usable = toUtf8(directory, h.directory, sizeof h.directory - kNameRoom);
    if (!h.usable)
        h.directory[0] = '\0';
    h.reporting.store(false);

    // backtrace loads its unwinder on first use, which allocates: do that now, not in the handler.
    void* frame[1];
    backtrace(frame, 1);

    stack_t current{};
    if (sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE) != 0) {
        stack_t ours{};
        ours.ss_sp = alternateStack;
        ours.ss_size = sizeof alternateStack;
        sigaltstack(&ours, nullptr);
    }

    installed.store(&h);
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_sigaction = onCrash;
    sigemptyset(&action.sa_mask);
    for (int sig : kSignals)
        sigaddset(&action.sa_mask, sig);
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    for (std::size_t i = 0; i < kSignalCount; ++i)
        sigaction(kSignals[i], &action, &h.previous[i]);
}

void uninstall()
{
    Handler* h = installed.load();
    if (h == nullptr)
        return;
    for (std::size_t i = 0; i < kSignalCount; ++i)
        sigaction(kSignals[i], &h->previous[i], nullptr);
    installed.store(nullptr);
}

// ---- an alternate stack for every thread -----------------------------------------------------
// The kernel gives a new thread no alternate signal stack, so a stack overflow there could not
// run the handler. Every thread started once the handler is installed gets one of its own.

constexpr std::size_t kThreadStackBytes = sizeof alternateStack;

// The thread's alternate stack while it runs. Given up as the thread ends, unless it is no longer
// the thread's (a runtime that takes down what it finds, a sanitizer's, has done it already).
class ThreadStack {
public:
    ThreadStack()
    {
        stack_t current{};
        if (installed.load() == nullptr || sigaltstack(nullptr, &current) != 0 || (current.ss_flags & SS_DISABLE) == 0)
            return;
        void* memory =
            mmap(nullptr, kThreadStackBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
        if (memory == MAP_FAILED)
            return;
        stack_t ours{};
        ours.ss_sp = memory;
        ours.ss_size = kThreadStackBytes;
        if (sigaltstack(&ours, nullptr) != 0) {
            munmap(memory, kThreadStackBytes);
            return;
        }
        memory_ = memory;
    }
    ~ThreadStack()
    {
        stack_t current{};
        if (memory_ == nullptr || sigaltstack(nullptr, &current) != 0 || current.ss_sp != memory_
            || (current.ss_flags & SS_DISABLE) != 0)
            return;
        stack_t off{};
        off.ss_flags = SS_DISABLE;
        if (sigaltstack(&off, nullptr) == 0)
            munmap(memory_, kThreadStackBytes);
    }
    ThreadStack(const ThreadStack&) = delete;
    ThreadStack& operator=(const ThreadStack&) = delete;

private:
    void* memory_ = nullptr;
};

struct ThreadStart {
    void* (*routine)(void*);
    void* argument;
};

void* startWithAlternateStack(void* start)
{
    const ThreadStart thread = *static_cast<ThreadStart*>(start);
    delete static_cast<ThreadStart*>(start);
    const ThreadStack stack;
    return thread.routine(thread.argument);
}

using CreateThread = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);

} // namespace

} // namespace quibel::common

// Found before the C library's by every caller in the process (the program's own threads, and
// those of Qt, ZeroMQ and the standard library), as a library the program links comes first.
extern "C" __attribute__((visibility("default"))) int
pthread_create(pthread_t* __restrict thread, const pthread_attr_t* __restrict attributes, void* (*routine)(void*),
               void* __restrict argument) noexcept
{
    using namespace quibel::common;
    static const auto next = reinterpret_cast<CreateThread>(dlsym(RTLD_NEXT, "pthread_create"));
    if (next == nullptr)
        return EAGAIN;
    if (installed.load() == nullptr)
        return next(thread, attributes, routine, argument);
    auto* start = new (std::nothrow) ThreadStart{routine, argument};
    if (start == nullptr)
        return EAGAIN;
    const int result = next(thread, attributes, startWithAlternateStack, start);
    if (result != 0)
        delete start;
    return result;
}

namespace quibel::common {

CrashDump* CrashDump::instance()
{
    static CrashDump dump;
    return &dump;
}

CrashDump::CrashDump() : impl_(std::make_unique<Impl>()) {}

CrashDump::CrashDump(CrashDump&& other) noexcept = default;

CrashDump& CrashDump::operator=(CrashDump&& other) noexcept = default;

CrashDump::~CrashDump()
{
    if (impl_)
        uninstall();
}

void CrashDump::setup(const wchar_t* directory)
{
    if (installed.load() != nullptr)
        return;
    install(directory);
}

bool CrashDump::dump()
{
    Handler* h = installed.load();
    if (h == nullptr || !h->usable)
        return false;
    return writeReport(*h, 0, nullptr);
}

} // namespace quibel::common
