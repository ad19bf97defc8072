/*
 * Carries bytes over a connected socket, either as they are or inside TLS 1.2 with a pre-shared
 * key. Plain and TlsPsk take over the descriptor and make it non-blocking; a TLS stream then does
 * its handshake, step by step through ContinueHandshake from a caller's poll loop or in one go
 * through Handshake. A reader and a writer may work at the same time: sslMutex covers the shared
 * SSL object but is released while Write waits, and writeMutex keeps the bytes of one Write
 * together. Shutdown sets a flag that ends both sides, and the destructor closes the socket.
 */
#include <aes70/Ocp1Stream.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <mutex>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/bio.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/ssl.h>

using Clock = std::chrono::steady_clock;

namespace {
// The two PSK suites of TLS 1.2 that OCP.1 devices offer.
constexpr const char* kPskCipherSuites = "PSK-AES128-GCM-SHA256:PSK-AES128-CBC-SHA256";

// OpenSSL's socket BIO writes with write(2), which raises SIGPIPE on a closed peer; this one
// sends with MSG_NOSIGNAL so a lost device is an error, never a signal.
int bioFd(BIO* bio) { return static_cast<int>(reinterpret_cast<std::intptr_t>(BIO_get_data(bio))); }

// The retry flag is what turns a full socket buffer into SSL_ERROR_WANT_WRITE; without it the -1
// would count as a broken connection.
int bioWrite(BIO* bio, const char* data, int size)
{
    // A flag left from an earlier call would make a real error look like a wait.
    BIO_clear_retry_flags(bio);
    const ssize_t n = ::send(bioFd(bio), data, static_cast<std::size_t>(size), MSG_NOSIGNAL);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        BIO_set_retry_write(bio);
    return static_cast<int>(n);
}

// recv's 0 at the end of the stream passes through without a retry flag, so OpenSSL sees an end
// and not a wait.
int bioRead(BIO* bio, char* data, int size)
{
    BIO_clear_retry_flags(bio);
    const ssize_t n = ::recv(bioFd(bio), data, static_cast<std::size_t>(size), 0);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        BIO_set_retry_read(bio);
    return static_cast<int>(n);
}

// OpenSSL flushes the BIO during the handshake and takes 0 as a failure, so flush must report 1
// although nothing is buffered here.
long bioCtrl(BIO*, int command, long, void*) { return command == BIO_CTRL_FLUSH ? 1 : 0; }

// Built once, on first use, and shared by the TLS streams for the life of the process. A failed
// allocation is remembered too: null comes back and TlsPsk turns it into a setup error.
BIO_METHOD* socketMethod()
{
    static BIO_METHOD* method = [] {
        BIO_METHOD* m = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK | BIO_TYPE_DESCRIPTOR, "ocp1-socket");
        if (m) {
            BIO_meth_set_write(m, bioWrite);
            BIO_meth_set_read(m, bioRead);
            BIO_meth_set_ctrl(m, bioCtrl);
        }
        return m;
    }();
    return method;
}

// SSL calls run under sslMutex, so on a blocking socket a reader waiting for data would hold the
// lock and stall the writer. The plain send in Write relies on this mode as well.
void setNonBlocking(int fd)
{
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

// poll takes a negative timeout as endless, so a deadline 5 ms in the past must give 0, a mere
// check, and not -5.
int remainingMs(Clock::time_point deadline)
{
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return static_cast<int>(std::max<long long>(0, std::min<long long>(ms, INT_MAX)));
}

// Waits for events on fd until the deadline; false when none came.
bool waitFor(int fd, short events, Clock::time_point deadline)
{
    // The time left is worked out anew in each round, so interrupting signals do not extend the
    // deadline.
    for (;;) {
        pollfd p{fd, events, 0};
        const int rc = ::poll(&p, 1, remainingMs(deadline));
        if (rc < 0 && errno == EINTR)
            continue;
        // Also true for POLLERR and POLLHUP, which poll reports unasked; the caller's next read or
        // write then brings up the actual error.
        return rc > 0;
    }
}
} // namespace

// Owns the socket, the TLS objects and the key. The PSK callbacks reach it by a raw pointer, so it
// must not move while ssl exists; the unique_ptr in Ocp1Stream sees to that.
class Ocp1Stream::Impl {
public:
    Impl(int fd, Role role) : fd(fd), role(role) {}
    // SSL_free also frees the BIO, but that has no destroy hook and leaves the descriptor open, so
    // it is closed here.
    ~Impl()
    {
        wipeKey();
        if (ssl)
            SSL_free(ssl);
        if (ctx)
            SSL_CTX_free(ctx);
        if (fd >= 0)
            ::close(fd);
    }

    // clear alone would leave the key bytes in memory, and a plain memset could be optimised away.
    void wipeKey()
    {
        if (!key.empty())
            OPENSSL_cleanse(key.data(), key.size());
        key.clear();
    }

    // Why the last TLS call failed, in OpenSSL's words; never any key material.
    std::string failure(int sslError, int savedErrno) const
    {
        std::string reason;
        // Empties the thread's error queue so nothing is left for a later call; the newest entry
        // with a text wins.
        while (const unsigned long e = ERR_get_error()) {
            if (const char* text = ERR_reason_error_string(e))
                reason = text;
        }
        if (!reason.empty())
            return reason;
        if (sslError == SSL_ERROR_SYSCALL && savedErrno != 0)
            return std::strerror(savedErrno);
        return "the peer closed the connection";
    }

    int fd;
    Role role;
    std::string identity;
    std::vector<OcaUint8> key;
    std::string setupError;
    SSL_CTX* ctx = nullptr;
    SSL* ssl = nullptr;
    bool secure = false;
    bool handshakeDone = false;
    short wanted = POLLIN;
    // Write already holds writeMutex when it takes this one, so code holding sslMutex must not ask
    // for writeMutex.
    std::mutex sslMutex;   // every call on ssl
    std::mutex writeMutex; // one writer at a time
    std::atomic<bool> shut{false};
};

namespace {
// Runs inside SSL_do_handshake, so sslMutex is already held and must not be taken again. The
// return value is the key length; 0 means no key and ends the handshake. The identity needs one
// byte more for its terminating zero.
unsigned int controllerPsk(SSL* ssl, const char*, char* identity, unsigned int maxIdentity, unsigned char* psk,
                           unsigned int maxPsk)
{
    auto* d = static_cast<Ocp1Stream::Impl*>(SSL_get_app_data(ssl));
    if (!d || d->key.empty() || d->identity.size() + 1 > maxIdentity || d->key.size() > maxPsk)
        return 0;
    std::memcpy(identity, d->identity.c_str(), d->identity.size() + 1);
    std::memcpy(psk, d->key.data(), d->key.size());
    return static_cast<unsigned int>(d->key.size());
}

unsigned int devicePsk(SSL* ssl, const char* identity, unsigned char* psk, unsigned int maxPsk)
{
    auto* d = static_cast<Ocp1Stream::Impl*>(SSL_get_app_data(ssl));
    if (!d || !identity || d->identity != identity || d->key.empty() || d->key.size() > maxPsk)
        return 0; // an unknown identity ends the handshake
    std::memcpy(psk, d->key.data(), d->key.size());
    return static_cast<unsigned int>(d->key.size());
}
} // namespace

Ocp1Stream::Ocp1Stream(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}
// Defined here because unique_ptr needs the complete Impl to delete it.
Ocp1Stream::~Ocp1Stream() = default;

// The role has no meaning without TLS. handshakeDone lets ContinueHandshake answer Done at once,
// so callers can treat both kinds of stream alike.
std::unique_ptr<Ocp1Stream> Ocp1Stream::Plain(int fd)
{
    setNonBlocking(fd);
    auto d = std::make_unique<Impl>(fd, Role::Controller);
    d->handshakeDone = true;
    return std::unique_ptr<Ocp1Stream>(new Ocp1Stream(std::move(d)));
}

// A setup failure still yields a stream, which owns fd and reports setupError from its first
// ContinueHandshake. Nothing is sent here; the handshake starts with that call.
std::unique_ptr<Ocp1Stream> Ocp1Stream::TlsPsk(int fd, Role role, const std::string& identity,
                                               const std::vector<OcaUint8>& key)
{
    setNonBlocking(fd);
    auto d = std::make_unique<Impl>(fd, role);
    d->secure = true;
    d->identity = identity;
    d->key = key;
    const bool controller = role == Role::Controller;
    d->ctx = SSL_CTX_new(controller ? TLS_client_method() : TLS_server_method());
    BIO* bio = socketMethod() ? BIO_new(socketMethod()) : nullptr;
    if (!d->ctx || !bio || !SSL_CTX_set_min_proto_version(d->ctx, TLS1_2_VERSION) ||
        !SSL_CTX_set_max_proto_version(d->ctx, TLS1_2_VERSION) ||
        !SSL_CTX_set_cipher_list(d->ctx, kPskCipherSuites)) {
        // No SSL has taken over the BIO yet, so it is freed here; BIO_free accepts null.
        BIO_free(bio);
        d->setupError = "TLS could not be set up";
        d->wipeKey();
        return std::unique_ptr<Ocp1Stream>(new Ocp1Stream(std::move(d)));
    }
    // No renegotiation (so a read never has to write and a write never has to read), no session
    // tickets; a peer that closes without close_notify ends the stream like a plain one.
    SSL_CTX_set_options(d->ctx, SSL_OP_NO_RENEGOTIATION | SSL_OP_NO_TICKET | SSL_OP_IGNORE_UNEXPECTED_EOF);
    // Lets a repeated SSL_write pass another buffer address, as long as the contents are the same.
    SSL_CTX_set_mode(d->ctx, SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    if (controller)
        SSL_CTX_set_psk_client_callback(d->ctx, controllerPsk);
    else
        SSL_CTX_set_psk_server_callback(d->ctx, devicePsk);
    d->ssl = SSL_new(d->ctx);
    if (!d->ssl) {
        BIO_free(bio);
        d->setupError = "TLS could not be set up";
        d->wipeKey();
        return std::unique_ptr<Ocp1Stream>(new Ocp1Stream(std::move(d)));
    }
    BIO_set_data(bio, reinterpret_cast<void*>(static_cast<std::intptr_t>(fd)));
    BIO_set_init(bio, 1);
    // SSL_set_bio takes over the one reference for both directions, so from here on SSL_free
    // releases the BIO.
    SSL_set_bio(d->ssl, bio, bio);
    SSL_set_app_data(d->ssl, d.get());
    if (controller)
        SSL_set_connect_state(d->ssl);
    else
        SSL_set_accept_state(d->ssl);
    return std::unique_ptr<Ocp1Stream>(new Ocp1Stream(std::move(d)));
}

int Ocp1Stream::Fd() const { return m_impl->fd; }
bool Ocp1Stream::IsSecure() const { return m_impl->secure; }
short Ocp1Stream::HandshakeEvents() const { return m_impl->wanted; }

// Goes as far as the socket allows without waiting. After Pending the caller polls for
// HandshakeEvents and calls again; both other outcomes leave the key wiped.
Ocp1Stream::HandshakeResult Ocp1Stream::ContinueHandshake(std::string& error)
{
    Impl& d = *m_impl;
    std::lock_guard<std::mutex> lock(d.sslMutex);
    if (d.handshakeDone)
        return HandshakeResult::Done;
    if (!d.ssl) {
        error = d.setupError;
        return HandshakeResult::Failed;
    }
    // SSL_get_error also looks at the thread's error queue, so an entry left by another connection
    // would turn a mere wait into a failure.
    ERR_clear_error();
    errno = 0;
    const int rc = SSL_do_handshake(d.ssl);
    const int savedErrno = errno;
    if (rc == 1) {
        d.handshakeDone = true;
        d.wipeKey();
        return HandshakeResult::Done;
    }
    const int e = SSL_get_error(d.ssl, rc);
    if (e == SSL_ERROR_WANT_READ || e == SSL_ERROR_WANT_WRITE) {
        d.wanted = e == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT;
        return HandshakeResult::Pending;
    }
    error = d.failure(e, savedErrno);
    d.wipeKey();
    return HandshakeResult::Failed;
}

bool Ocp1Stream::Handshake(std::chrono::milliseconds timeout, std::string& error)
{
    // Set once, so the timeout is for the whole handshake and not for each step.
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        switch (ContinueHandshake(error)) {
        case HandshakeResult::Done:
            return true;
        case HandshakeResult::Failed:
            return false;
        case HandshakeResult::Pending:
            break;
        }
        if (!waitFor(m_impl->fd, HandshakeEvents(), deadline)) {
            error = "no answer to the TLS handshake within " + std::to_string(timeout.count()) + " ms";
            std::lock_guard<std::mutex> lock(m_impl->sslMutex);
            m_impl->wipeKey();
            return false;
        }
    }
}

// Never waits. With TLS the caller should read on until WouldBlock before it polls: a small buffer
// can leave decrypted bytes inside OpenSSL, and poll does not see those.
Ocp1Stream::ReadResult Ocp1Stream::Read(OcaUint8* buffer, std::size_t capacity, std::size_t& got, std::string& error)
{
    Impl& d = *m_impl;
    got = 0;
    if (!d.ssl) {
        for (;;) {
            const ssize_t n = ::recv(d.fd, buffer, capacity, MSG_DONTWAIT);
            if (n > 0) {
                got = static_cast<std::size_t>(n);
                return ReadResult::Data;
            }
            if (n == 0)
                return ReadResult::Closed;
            if (errno == EINTR)
                continue;
            // After Shutdown an empty socket counts as closed, so a reader's loop ends instead of
            // polling on.
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                return d.shut ? ReadResult::Closed : ReadResult::WouldBlock;
            error = std::strerror(errno);
            return ReadResult::Failed;
        }
    }
    std::lock_guard<std::mutex> lock(d.sslMutex);
    ERR_clear_error();
    errno = 0;
    const int n = SSL_read(d.ssl, buffer, static_cast<int>(std::min<std::size_t>(capacity, INT_MAX)));
    const int savedErrno = errno;
    if (n > 0) {
        got = static_cast<std::size_t>(n);
        return ReadResult::Data;
    }
    const int e = SSL_get_error(d.ssl, n);
    if (e == SSL_ERROR_WANT_READ || e == SSL_ERROR_WANT_WRITE)
        return d.shut ? ReadResult::Closed : ReadResult::WouldBlock;
    // The first case is the peer's close_notify. The second is a bare end of the stream, told from
    // a real error by errno still being the 0 set before the call.
    if (e == SSL_ERROR_ZERO_RETURN || (e == SSL_ERROR_SYSCALL && savedErrno == 0))
        return ReadResult::Closed;
    error = d.failure(e, savedErrno);
    return ReadResult::Failed;
}

// Sends all bytes or fails. A failure may come after part of them went out, and the caller is not
// told how many, so the peer may be left with half a message.
bool Ocp1Stream::Write(const std::vector<OcaUint8>& bytes, std::chrono::milliseconds timeout, std::string& error)
{
    Impl& d = *m_impl;
    std::lock_guard<std::mutex> writer(d.writeMutex);
    // Taken after the lock, so time spent behind another writer does not count.
    const auto deadline = Clock::now() + timeout;
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        if (d.shut) {
            error = "the stream was closed";
            return false;
        }
        short waitEvents = POLLOUT;
        if (!d.ssl) {
            const ssize_t n = ::send(d.fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n > 0) {
                sent += static_cast<std::size_t>(n);
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
                error = n == 0 ? "nothing could be sent" : std::strerror(errno);
                return false;
            }
        } else {
            std::unique_lock<std::mutex> lock(d.sslMutex);
            ERR_clear_error();
            errno = 0;
            // A retry must offer the same bytes and length as the attempt that could not finish.
            // sent has not moved and writeMutex keeps other writers out, so the chunk comes out
            // the same.
            const std::size_t chunk = std::min<std::size_t>(bytes.size() - sent, INT_MAX);
            const int n = SSL_write(d.ssl, bytes.data() + sent, static_cast<int>(chunk));
            const int savedErrno = errno;
            if (n > 0) {
                sent += static_cast<std::size_t>(n);
                continue;
            }
            const int e = SSL_get_error(d.ssl, n);
            if (e != SSL_ERROR_WANT_WRITE && e != SSL_ERROR_WANT_READ) {
                error = d.failure(e, savedErrno);
                return false;
            }
            waitEvents = e == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT;
        }
        // Waiting without the TLS lock, so the reader goes on meanwhile.
        if (!waitFor(d.fd, waitEvents, deadline)) {
            error = "the peer took no data for " + std::to_string(timeout.count()) + " ms";
            return false;
        }
    }
    return true;
}

// May run while other threads read, write or wait: shutting the socket down wakes their poll, and
// they then find shut set. The descriptor stays open until the destructor, so its number cannot be
// reused under them.
void Ocp1Stream::Shutdown()
{
    Impl& d = *m_impl;
    if (d.shut.exchange(true))
        return;
    if (d.ssl) {
        // A close_notify if the socket takes it now; the peer sees the end of the stream anyway.
        std::lock_guard<std::mutex> lock(d.sslMutex);
        // SSL_shutdown is an error while a handshake is still going on.
        if (d.handshakeDone) {
            ERR_clear_error();
            SSL_shutdown(d.ssl);
            ERR_clear_error();
        }
    }
    ::shutdown(d.fd, SHUT_RDWR);
}
