/*
 * Plays an OCP.1 device from one thread: a poll loop accepts controllers, steps their handshakes,
 * parses what they send and runs the commands against a table of objects, then answers, notifies
 * subscribers and serves the timers. Macro-generated property rows drive the objects, so most gets
 * and sets need no code of their own. Values are kept as marshalled bytes and copied straight into
 * replies and notifications. One non-recursive mutex guards objects, clients and records; the
 * Locked functions, handleCommand and execute expect it to be held. The loop gives it up around
 * poll, which is when other threads get their turn.
 */
#include <aes70-simulator/Ocp1DeviceSimulator.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace aes70::sim {

namespace {
using Clock = std::chrono::steady_clock;

// Bounds for a controller that stalls: a handshake, and a write into a full socket.
constexpr std::chrono::seconds kHandshakeTime{5};
// sendLocked waits this long at most, and it does so with the mutex held, so the value also bounds
// how long one stalled write holds up the other clients and the callers of the public methods.
constexpr std::chrono::milliseconds kWriteTimeout{5000};
// Static blocks, made by no factory, have the type 1.
constexpr OcaONo kStaticBlockType = 1;

// Says how limits are kept and sent: Plain has none, MinMax has two of the property's own type,
// and DBrMinMax has two plain floats beside a value that is an OcaDBr.
enum class Shape { Plain, MinMax, DBrMinMax };

// One property of one class, with its C++ type hidden behind function pointers, so that code
// handling raw bytes can check, initialise and compare a value without knowing the type.
struct PropertyEntry {
    const char* className;
    const OcaClassID* classId;
    OcaPropertyID id;
    OcaMethodID get;
    // A method index of 0 marks a property without a setter; execute tests for it before
    // comparing.
    OcaMethodID set;
    Shape shape;
    // Reads one value from the reader and leaves any bytes after it unread, so callers check
    // Remaining() themselves to refuse trailing data.
    bool (*wellFormed)(IOcaReader&);
    std::vector<OcaUint8> (*initial)();
    // Gives the value as a double for range checks, or false when the type has no numeric order to
    // check, such as bool or an enum.
    bool (*number)(const std::vector<OcaUint8>&, double&);
    // className is the class that declares the property, not the class of the object that inherits
    // it.
    std::vector<OcaUint8> (*limit)(bool max, const char* className);
};

template <typename T>
bool wellFormed(IOcaReader& r)
{
    T v{};
    return ocp1::unmarshal(r, v);
}

template <typename T>
std::vector<OcaUint8> initial()
{
    // Value-initialising an enum gives 0, so these two types name their starting state instead of
    // relying on T{}.
    if constexpr (std::is_same_v<T, OcaMuteState>)
        return ocp1::encode(OcaMuteState::Unmuted);
    else if constexpr (std::is_same_v<T, OcaPolarityState>)
        return ocp1::encode(OcaPolarityState::NonInverted);
    else
        return ocp1::encode(T{});
}

template <typename T>
bool number(const std::vector<OcaUint8>& bytes, double& out)
{
    Ocp1Reader r(bytes);
    T v{};
    if (!ocp1::unmarshal(r, v))
        return false;
    // Only the Value part of a DBr takes part in range checks; its reference does not.
    if constexpr (std::is_same_v<T, OcaDBr>) {
        out = v.Value;
        return true;
    } else if constexpr (std::is_arithmetic_v<T> && !std::is_same_v<T, bool>) {
        out = static_cast<double>(v);
        return true;
    } else {
        return false;
    }
}

template <typename T>
std::vector<OcaUint8> limit(bool max, const char* className)
{
    // A DBr limit is encoded as a float, not as a DBr, which is why execute and setRawValue treat
    // Shape::DBrMinMax separately. Properties declared by Gain get -144 to 20, other floating ones
    // -1000 to 1000.
    if constexpr (std::is_same_v<T, OcaDBr> || std::is_floating_point_v<T>) {
        const bool gain = std::strcmp(className, "Gain") == 0;
        const float v = max ? (gain ? 20.0f : 1000.0f) : (gain ? -144.0f : -1000.0f);
        return ocp1::encode(v);
    } else if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool>) {
        return ocp1::encode(max ? std::numeric_limits<T>::max() : std::numeric_limits<T>::min());
    } else {
        return {};
    }
}

// Expands one row of the property list. The level is shared by the property id and both method
// ids, and the type picks the four template instances that stand in for it at run time.
#define AES70_SIM_ENTRY(Class, Property, Type, ShapeName, level, propertyIndex, getIndex, setIndex)           \
    PropertyEntry{#Class,                                                                                    \
                 &OcaClassIDs::Class,                                                                       \
                 OcaPropertyID(level, propertyIndex),                                                       \
                 OcaMethodID(level, getIndex),                                                              \
                 OcaMethodID(level, setIndex),                                                              \
                 Shape::ShapeName,                                                                          \
                 &wellFormed<Type>,                                                                         \
                 &initial<Type>,                                                                            \
                 &number<Type>,                                                                             \
                 &limit<Type>},

const std::vector<PropertyEntry>& propertyEntries()
{
    // Each Property keeps a pointer into this vector, so it must stay unchanged once built; a
    // function-local static is built on first use and then left alone.
    static const std::vector<PropertyEntry> entries = {AES70_PROPERTIES(AES70_SIM_ENTRY)};
    return entries;
}
#undef AES70_SIM_ENTRY

struct ClassEntry {
    const char* name;
    const OcaClassID* id;
};
// The variadic part swallows the further columns of the class list, which this table does not
// need.
#define AES70_SIM_CLASS(Class, ...) ClassEntry{#Class, &OcaClassIDs::Class},
const std::vector<ClassEntry>& classTable()
{
    static const std::vector<ClassEntry> table = {AES70_CLASSES(AES70_SIM_CLASS)};
    return table;
}
#undef AES70_SIM_CLASS

// Class ids are paths, so a prefix means "is this class or derives from it": {1, 2} is a prefix of
// {1, 2, 5} and of itself, but {1, 2, 5} is not one of {1, 2}. The size test comes first because
// std::equal would otherwise run past the end of the shorter id.
bool isPrefix(const OcaClassID& prefix, const OcaClassID& id)
{
    const auto& p = prefix.GetFields();
    const auto& f = id.GetFields();
    return p.size() <= f.size() && std::equal(p.begin(), p.end(), f.begin());
}

bool equalsIgnoringCase(const std::string& a, const std::string& b)
{
    // The sizes are compared first since this form of std::equal assumes b is at least as long as
    // a.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return std::tolower(x) == std::tolower(y); });
}

// Points r at the parameters and compares the declared count alone. Whether the bytes really hold
// that many values shows only when the caller unmarshals them and finds Remaining() at 0.
bool readExactly(const Ocp1Parameters& p, OcaUint8 count, Ocp1Reader& r)
{
    r = Ocp1Reader(p.bytes);
    return p.count == count;
}
} // namespace

// A property of one object. The three byte vectors hold marshalled values as they go on the wire;
// min and max stay empty for Shape::Plain.
struct Ocp1DeviceSimulator::Property {
    const PropertyEntry* entry;
    std::vector<OcaUint8> value;
    std::vector<OcaUint8> min;
    std::vector<OcaUint8> max;
};

// An object is its class id plus the property rows that match it. The owner is fixed at creation
// and is what membersLocked searches by, as blocks keep no member list.
struct Ocp1DeviceSimulator::Object {
    OcaONo ono = 0;
    OcaONo owner = 0; // the block that holds it; 0 for managers and the root block
    std::string className;
    OcaClassID classId;
    std::vector<Property> properties;

    // Returns null when the class lacks the property. The pointer goes into the properties vector,
    // which does not grow after addObjectLocked has filled it.
    Property* find(const OcaPropertyID& id)
    {
        for (auto& p : properties)
            if (p.entry->id == id)
                return &p;
        return nullptr;
    }
};

// Belongs to the client that asked for it and goes with that client. Without a property it matches
// a change of any property of the emitter.
struct Ocp1DeviceSimulator::Subscription {
    OcaEvent event;
    OcaMethod subscriber;
    OcaBlob context;
    std::optional<OcaPropertyID> property; // a property-change subscription watches one property
};

// One controller connection. Closing resets just the stream; the entry itself stays in m_clients
// until loop() removes it, because callers up the stack may still hold a reference or be
// iterating.
struct Ocp1DeviceSimulator::Client {
    std::unique_ptr<Ocp1Stream> stream; // null once closed
    bool handshaking = false;
    // Meaningful only while handshaking is set; plain sessions leave it untouched.
    Clock::time_point handshakeDeadline;
    Ocp1PduParser parser;
    std::vector<Subscription> subscriptions;
    // Seconds, as the controller's last KeepAlive gave them. While it is 0 the client gets no
    // keep-alives and is not checked for silence.
    OcaUint16 heartbeat = 0;
    Clock::time_point nextKeepAlive;
    // Moves with any bytes read, not just keep-alives, so a controller busy with commands does not
    // count as silent.
    Clock::time_point lastReceived;

    bool open() const { return stream != nullptr; }
    int fd() const { return stream ? stream->Fd() : -1; }
};

Ocp1DeviceSimulator::Ocp1DeviceSimulator(std::uint16_t port) : m_port(port)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    addObjectLocked("DeviceManager", OCA_DEVICE_MANAGER_ONO, "DeviceManager", 0);
    addObjectLocked("FirmwareManager", OCA_FIRMWARE_MANAGER_ONO, "FirmwareManager", 0);
    addObjectLocked("SubscriptionManager", OCA_SUBSCRIPTION_MANAGER_ONO, "SubscriptionManager", 0);
    addObjectLocked("Block", OCA_ROOT_BLOCK_ONO, "Root", 0);
    // The results of find() below are used unchecked: the property list must keep a row for each
    // of these ids that applies to DeviceManager, or the constructor dereferences null.
    auto* dm = m_objects[OCA_DEVICE_MANAGER_ONO].get();
    dm->find(OcaMethods::DeviceManagerDeviceNameProperty)->value = ocp1::encode(OcaString("OCP.1 simulator"));
    dm->find(OcaMethods::DeviceManagerSerialNumberProperty)->value = ocp1::encode(OcaString("SIM-0001"));
    dm->find(OcaMethods::DeviceManagerOcaVersionProperty)->value = ocp1::encode(OcaUint16(3));
    dm->find(OcaMethods::DeviceManagerEnabledProperty)->value = ocp1::encode(true);
    dm->find(OcaMethods::DeviceManagerStateProperty)->value = ocp1::encode(OcaDeviceState(1)); // operational
    OcaModelDescription description;
    description.Manufacturer = "Helvanor";
    description.Name = "OCP.1 device simulator";
    description.Version = "1.0";
    dm->find(OcaMethods::DeviceManagerModelDescriptionProperty)->value = ocp1::encode(description);
}

Ocp1DeviceSimulator::~Ocp1DeviceSimulator() { stop(); }

std::vector<std::string> Ocp1DeviceSimulator::classNames()
{
    std::vector<std::string> names;
    for (const auto& c : classTable())
        names.emplace_back(c.name);
    return names;
}

bool Ocp1DeviceSimulator::addObject(const std::string& className, OcaONo ono, const std::string& role, OcaONo owner)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return addObjectLocked(className, ono, role, owner);
}

// Fails for object number 0, a number already taken, an unknown class, or an owner that is not an
// existing block. Number 0 is refused because an owner of 0 means that no block holds the object.
bool Ocp1DeviceSimulator::addObjectLocked(const std::string& className, OcaONo ono, const std::string& role,
                                          OcaONo owner)
{
    if (ono == 0 || m_objects.count(ono))
        return false;
    const ClassEntry* entry = nullptr;
    for (const auto& c : classTable())
        if (equalsIgnoringCase(c.name, className))
            entry = &c;
    if (!entry)
        return false;
    // Managers stand beside the blocks; every other object is held by an existing block.
    const bool manager = isPrefix(OcaClassIDs::Manager, *entry->id);
    // A requested owner is ignored here. Elsewhere the owner must already exist when the object is
    // added, so an object cannot hold itself or one of its holders; the recursion in membersLocked
    // relies on that to end.
    if (manager || ono == OCA_ROOT_BLOCK_ONO) {
        owner = 0;
    } else {
        auto block = m_objects.find(owner);
        if (block == m_objects.end() || !isPrefix(OcaClassIDs::Block, block->second->classId))
            return false;
    }
    auto object = std::make_unique<Object>();
    object->ono = ono;
    object->owner = owner;
    object->className = entry->name;
    object->classId = *entry->id;
    // A class has the properties of every class whose id is a prefix of its own.
    for (const auto& row : propertyEntries()) {
        if (!isPrefix(*row.classId, object->classId))
            continue;
        // Rows are static, so keeping their address is enough; the value starts as the type's own
        // initial bytes.
        Property p{&row, row.initial(), {}, {}};
        if (row.shape != Shape::Plain) {
            p.min = row.limit(false, row.className);
            p.max = row.limit(true, row.className);
        }
        object->properties.push_back(std::move(p));
    }
    // Without a given role the name is built from the class name as the table spells it and the
    // number, for example Gain4097 for a Gain with object number 4097.
    if (auto* r = object->find(OcaMethods::RootRoleProperty))
        r->value = ocp1::encode(OcaString(role.empty() ? entry->name + std::to_string(ono) : role));
    m_objects[ono] = std::move(object);
    return true;
}

// Returns false with no socket left open when binding or listening fails, so that it can be called
// again, for example with the port freed in the meantime.
bool Ocp1DeviceSimulator::start()
{
    m_listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listenFd < 0)
        return false;
    int one = 1;
    ::setsockopt(m_listenFd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(m_port);
    if (::bind(m_listenFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(m_listenFd, 8) != 0) {
        ::close(m_listenFd);
        m_listenFd = -1;
        return false;
    }
    socklen_t len = sizeof addr;
    ::getsockname(m_listenFd, reinterpret_cast<sockaddr*>(&addr), &len);
    // With port 0 this is the port the system picked. It replaces the requested one, so port()
    // tells it to clients and a start after a stop asks for the same port again.
    m_port = ntohs(addr.sin_port);
    m_wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    m_stop = false;
    // Comes last because the loop uses both descriptors and m_stop from its first pass on.
    m_thread = std::thread([this] { loop(); });
    return true;
}

// Does nothing unless a thread was started, so the destructor may call it after an explicit stop.
// Objects, recorded commands and counters outlive it.
void Ocp1DeviceSimulator::stop()
{
    if (!m_thread.joinable())
        return;
    // Set before the wake-up is written; otherwise the loop could wake, see no stop and go back to
    // polling.
    m_stop = true;
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(m_wakeFd, &one, sizeof one);
    // Joined before the mutex is taken, since the loop may need that mutex to reach its next stop
    // check. The descriptors are closed after the join, when nothing polls them any more.
    m_thread.join();
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto& c : m_clients)
        closeClientLocked(*c);
    m_clients.clear();
    ::close(m_listenFd);
    ::close(m_wakeFd);
    m_listenFd = m_wakeFd = -1;
}

void Ocp1DeviceSimulator::setPreSharedKey(const std::string& identity, const std::vector<OcaUint8>& key)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pskIdentity = identity;
    m_psk = key;
}

// May be called twice for a client: the null stream makes the second call do nothing. It leaves
// m_clients alone, so it can be used while that vector is being walked.
void Ocp1DeviceSimulator::closeClientLocked(Client& client)
{
    if (client.stream) {
        client.stream->Shutdown();
        client.stream.reset();
    }
}

// Sends nothing to a closed or handshaking client. A failed or timed-out write closes the client,
// so callers that go on using it afterwards check open() again.
void Ocp1DeviceSimulator::sendLocked(Client& client, const std::vector<OcaUint8>& pdu)
{
    std::string error;
    if (client.open() && !client.handshaking && !client.stream->Write(pdu, kWriteTimeout, error))
        closeClientLocked(client);
}

void Ocp1DeviceSimulator::loop()
{
    // Shared by all clients, which works because this thread alone reads and the parser is fed
    // before the next read.
    std::vector<OcaUint8> buffer(1u << 16);
    while (!m_stop) {
        // Slots 0 and 1 are the listener and the wake-up; the clients follow from index 2, and the
        // handling after poll counts on this order.
        std::vector<pollfd> fds{{m_listenFd, POLLIN, 0}, {m_wakeFd, POLLIN, 0}};
        // Stays -1, an endless wait, when no client has a deadline; sockets and the wake-up
        // descriptor then end the poll.
        int timeoutMs = -1;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_clients.erase(std::remove_if(m_clients.begin(), m_clients.end(), [](const auto& c) { return !c->open(); }),
                            m_clients.end());
            const auto now = Clock::now();
            // Lowers the poll timeout to the nearest deadline. The cast cuts off fractions, so 1
            // ms is added: 2.4 ms left becomes 3, where 2 would wake the loop too early and make
            // it spin. A deadline 5 ms past gives -4, raised to 0, since a negative timeout would
            // wait for ever.
            auto wakeAt = [&](Clock::time_point at) {
                const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(at - now).count() + 1;
                const int wait = static_cast<int>(std::max<long long>(0, ms));
                timeoutMs = timeoutMs < 0 ? wait : std::min(timeoutMs, wait);
            };
            for (auto& c : m_clients) {
                // A handshake may need the socket to be writable, so it names its own events; an
                // established session waits for input.
                fds.push_back({c->fd(), c->handshaking ? c->stream->HandshakeEvents() : short(POLLIN), 0});
                if (c->handshaking) {
                    wakeAt(c->handshakeDeadline);
                } else if (c->heartbeat && !m_silent) {
                    wakeAt(c->nextKeepAlive);
                    wakeAt(c->lastReceived + 3 * std::chrono::seconds(c->heartbeat));
                }
            }
            m_changed.notify_all();
        }
        const int rc = ::poll(fds.data(), fds.size(), timeoutMs);
        if (m_stop)
            break;
        if (rc < 0 && errno != EINTR)
            break;
        std::lock_guard<std::mutex> lock(m_mutex);
        if (fds[1].revents & POLLIN) {
            // Reading resets the eventfd counter. Left unread, it would stay readable and each
            // later poll would return at once.
            std::uint64_t counter = 0;
            [[maybe_unused]] const auto got = ::read(m_wakeFd, &counter, sizeof counter);
        }
        // Takes one connection per pass; further ones keep the listener readable, so the next poll
        // returns at once for them.
        if (fds[0].revents & POLLIN)
            acceptLocked();
        for (std::size_t i = 2; i < fds.size(); ++i) {
            if (!fds[i].revents)
                continue;
            // Looked up again by descriptor because a client may have been closed since the list
            // was built, by dropConnections during the poll or by a failed notification to it
            // earlier in this pass. A closed client reports -1 and is not found.
            auto it = std::find_if(m_clients.begin(), m_clients.end(), [&](const auto& c) { return c->fd() == fds[i].fd; });
            if (it != m_clients.end())
                serviceClientLocked(**it, buffer);
        }
        // Runs after the reads, so that bytes which arrived in this pass refresh lastReceived
        // before the silence check looks at it.
        timersLocked();
        m_changed.notify_all();
    }
}

void Ocp1DeviceSimulator::acceptLocked()
{
    const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0)
        return;
    // OCP.1 PDUs are small; without this, Nagle's algorithm could hold one back until earlier data
    // is acknowledged.
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    auto c = std::make_unique<Client>();
    // The key is looked at for each new connection. The stream takes over the descriptor in both
    // cases.
    if (m_psk.empty()) {
        c->stream = Ocp1Stream::Plain(fd);
    } else {
        c->stream = Ocp1Stream::TlsPsk(fd, Ocp1Stream::Role::Device, m_pskIdentity, m_psk);
        c->handshaking = true;
        c->handshakeDeadline = Clock::now() + kHandshakeTime;
    }
    c->lastReceived = Clock::now();
    m_clients.push_back(std::move(c));
}

void Ocp1DeviceSimulator::serviceClientLocked(Client& c, std::vector<OcaUint8>& buffer)
{
    if (c.handshaking) {
        std::string error;
        switch (c.stream->ContinueHandshake(error)) {
        case Ocp1Stream::HandshakeResult::Pending:
            return;
        case Ocp1Stream::HandshakeResult::Failed:
            ++m_handshakeFailures;
            closeClientLocked(c);
            return;
        case Ocp1Stream::HandshakeResult::Done:
            c.handshaking = false;
            // The silence check starts counting at the end of the handshake rather than at accept.
            c.lastReceived = Clock::now();
            break; // the controller's first PDUs may have come with the handshake
        }
    }
    readClientLocked(c, buffer);
}

// Reads until the stream has nothing more, and after each read takes out the PDUs that are
// complete. A PDU split over two reads waits in the client's parser. Closure, a read failure and
// malformed data all close the client.
void Ocp1DeviceSimulator::readClientLocked(Client& c, std::vector<OcaUint8>& buffer)
{
    while (c.open()) {
        std::size_t got = 0;
        std::string error;
        const auto result = c.stream->Read(buffer.data(), buffer.size(), got, error);
        if (result == Ocp1Stream::ReadResult::WouldBlock)
            return;
        if (result != Ocp1Stream::ReadResult::Data) {
            closeClientLocked(c);
            return;
        }
        c.lastReceived = Clock::now();
        c.parser.Feed(buffer.data(), got);
        Ocp1Pdu pdu;
        for (;;) {
            const auto parsed = c.parser.Next(pdu);
            if (parsed == Ocp1PduParser::Result::NeedMore)
                break;
            if (parsed == Ocp1PduParser::Result::Error) {
                closeClientLocked(c); // a device drops a controller that sends garbage
                return;
            }
            // Recorded before it is acted on, so receivedPdus() also shows PDU types the branches
            // below ignore, and those a silent device leaves unanswered.
            m_pdus.push_back(c.parser.lastPdu());
            if (pdu.type == Ocp1MessageType::KeepAlive && pdu.keepAlive) {
                ++m_keepAlives;
                // Going from 0 to a heartbeat makes the first keep-alive due at once. Later
                // KeepAlives change the interval but not the time already set, or a controller
                // sending them often would keep pushing it back.
                if (!c.heartbeat && pdu.keepAlive->heartbeatSeconds)
                    c.nextKeepAlive = Clock::now();
                c.heartbeat = pdu.keepAlive->heartbeatSeconds;
            } else if (pdu.type == Ocp1MessageType::Command || pdu.type == Ocp1MessageType::CommandResponseRequired) {
                for (const auto& cmd : pdu.commands)
                    handleCommand(c, cmd, pdu.type == Ocp1MessageType::CommandResponseRequired);
            }
        }
    }
}

// With a heartbeat of 2 accepted at 10 s, a keep-alive goes out at about 10 s and 12 s, and the
// client is dropped once more than 6 s pass without input. The handshake deadline holds even while
// the device is silent.
void Ocp1DeviceSimulator::timersLocked()
{
    const auto now = Clock::now();
    for (auto& c : m_clients) {
        if (!c->open())
            continue;
        if (c->handshaking) {
            if (now >= c->handshakeDeadline) {
                ++m_handshakeFailures;
                closeClientLocked(*c);
            }
            continue;
        }
        // A silent device also stops dropping quiet controllers; loop() leaves their deadlines out
        // under the same condition.
        if (!c->heartbeat || m_silent)
            continue;
        // A controller that sent nothing for three heartbeats is gone.
        if (now - c->lastReceived > 3 * std::chrono::seconds(c->heartbeat)) {
            ++m_silentDropped;
            closeClientLocked(*c);
            continue;
        }
        if (now >= c->nextKeepAlive) {
            sendLocked(*c, EncodeKeepAlivePdu(c->heartbeat));
            // Counted from now, not from the missed due time, so a late pass delays the rhythm
            // instead of sending several keep-alives in a row.
            c->nextKeepAlive = now + std::chrono::seconds(c->heartbeat);
        }
    }
}

// A silent device records the command but does not run it, so the objects keep their values. A
// command that wants no response is still run; just its result is discarded.
void Ocp1DeviceSimulator::handleCommand(Client& client, const Ocp1Command& command, bool respond)
{
    m_commands.push_back(command);
    if (m_silent)
        return;
    Ocp1Response response = execute(client, command);
    // Checked again because execute may have notified this same client and closed it on a failed
    // write.
    if (respond && client.open())
        sendLocked(client, EncodeResponsePdu({response}));
}

// Tries the object, then a status forced by setMethodStatus, then the property rows, then the
// methods coded by hand; what none of them takes is BadMethod. Notifications go out from in here,
// so a controller subscribed to what it sets sees the notification before the response.
Ocp1Response Ocp1DeviceSimulator::execute(Client& client, const Ocp1Command& command)
{
    Ocp1Response response;
    response.handle = command.handle;
    auto status = [&](OcaStatus s) {
        response.status = s;
        return response;
    };
    auto it = m_objects.find(command.targetONo);
    if (it == m_objects.end())
        return status(OcaStatus::BadONo);
    Object& object = *it->second;
    const auto& m = command.methodId;
    // Comes before anything that acts, so a method with a forced status changes nothing.
    if (auto o = m_methodStatus.find({object.ono, {m.DefLevel, m.MethodIndex}}); o != m_methodStatus.end())
        return status(o->second);

    // The comma fold marshals the values from left to right, and the count is the number of
    // arguments; a whole list passed as one argument counts as 1.
    auto reply = [&](auto&&... values) {
        response.parameters.count = static_cast<OcaUint8>(sizeof...(values));
        Ocp1Writer w(response.parameters.bytes);
        (ocp1::marshal(w, values), ...);
        return response;
    };
    // For bytes that are already marshalled; the count must be given because it cannot be told
    // from them.
    auto replyRaw = [&](OcaUint8 count, std::vector<OcaUint8> bytes) {
        response.parameters.count = count;
        response.parameters.bytes = std::move(bytes);
        return response;
    };

    for (auto& p : object.properties) {
        if (m == p.entry->get) {
            if (p.entry->shape == Shape::Plain)
                return replyRaw(1, p.value);
            // A property with limits answers with three parameters in the order value, min, max;
            // for a float that is 12 bytes with a count of 3.
            std::vector<OcaUint8> bytes = p.value;
            bytes.insert(bytes.end(), p.min.begin(), p.min.end());
            bytes.insert(bytes.end(), p.max.begin(), p.max.end());
            return replyRaw(3, std::move(bytes));
        }
        if (p.entry->set.MethodIndex != 0 && m == p.entry->set) {
            // An empty placeholder; readExactly replaces it with a reader over the parameters.
            Ocp1Reader r(nullptr, 0);
            // Trailing bytes are refused as well, because the parameter bytes are stored below
            // unchanged and must be exactly one value.
            if (!readExactly(command.parameters, 1, r) || !p.entry->wellFormed(r) || r.Remaining() != 0)
                return status(OcaStatus::BadFormat);
            if (p.entry->shape != Shape::Plain) {
                double v = 0, lo = 0, hi = 0;
                const bool isNumber = p.entry->number(command.parameters.bytes, v);
                Ocp1Reader minReader(p.min);
                float fmin = 0, fmax = 0;
                // The limits of a DBr are 4-byte floats, so they are read directly; the row's
                // number() would try to unmarshal a whole DBr from them.
                if (p.entry->shape == Shape::DBrMinMax) {
                    Ocp1Reader maxReader(p.max);
                    minReader.ReadFloat32(fmin);
                    maxReader.ReadFloat32(fmax);
                    lo = fmin;
                    hi = fmax;
                } else {
                    p.entry->number(p.min, lo);
                    p.entry->number(p.max, hi);
                }
                // Both limits are themselves allowed: with the Gain defaults 20.0 is accepted and
                // 20.5 is out of range.
                if (isNumber && (v < lo || v > hi))
                    return status(OcaStatus::ParameterOutOfRange);
            }
            // Setting the value a property already has answers OK, but sends no notification and
            // does not run the device logic.
            if (p.value != command.parameters.bytes) {
                p.value = command.parameters.bytes;
                notifyLocked(object.ono, p.entry->id, p.value);
                // Runs with the mutex held, so the logic must not call the simulator's public
                // methods that lock it. It writes through the returned pointer, which goes around
                // the format and range checks and sends no notification.
                if (m_onSet)
                    m_onSet(object.ono, p.entry->id, [this](OcaONo ono, const OcaPropertyID& id) {
                        const auto found = m_objects.find(ono);
                        auto* property = found == m_objects.end() ? nullptr : found->second->find(id);
                        return property ? &property->value : nullptr;
                    });
            }
            return response;
        }
    }

    Ocp1Reader r(nullptr, 0);
    if (m == OcaMethods::RootGetClassIdentification) {
        OcaClassIdentification id;
        id.ClassID = object.classId;
        return reply(id);
    }
    if (m == OcaMethods::RootGetLockable)
        return reply(false);
    if (object.className == "SignalGenerator" && (m == OcaMethods::SignalGeneratorStart || m == OcaMethods::SignalGeneratorStop)) {
        auto* generating = object.find(OcaMethods::SignalGeneratorGeneratingProperty);
        const auto bytes = ocp1::encode(m == OcaMethods::SignalGeneratorStart);
        // Starting a running generator or stopping a stopped one answers OK without a
        // notification.
        if (generating->value != bytes) {
            generating->value = bytes;
            notifyLocked(object.ono, generating->entry->id, bytes);
        }
        return response;
    }
    if (object.className == "DeviceManager") {
        if (m == OcaMethods::DeviceManagerSetResetKey) {
            // The key and address are unmarshalled to check the format and are then discarded.
            OcaBlobFixedLen<16> key;
            OcaNetworkAddress address;
            if (!readExactly(command.parameters, 2, r) || !key.Unmarshal(r) || !address.Unmarshal(r) || r.Remaining())
                return status(OcaStatus::BadFormat);
            return response;
        }
        if (m == OcaMethods::DeviceManagerClearResetCause) {
            auto* cause = object.find(OcaMethods::DeviceManagerResetCauseProperty);
            cause->value = ocp1::encode(OcaResetCause::PowerOn);
            return response;
        }
    }
    if (object.className == "SubscriptionManager") {
        Subscription s;
        if (m == OcaMethods::SubscriptionManagerAddSubscription) {
            // The delivery mode and destination are read just to check the format; notifications
            // go to the session that subscribed.
            OcaNotificationDeliveryMode mode{};
            OcaNetworkAddress destination;
            if (!readExactly(command.parameters, 5, r) || !s.event.Unmarshal(r) || !s.subscriber.Unmarshal(r) ||
                !s.context.Unmarshal(r) || !ocp1::unmarshal(r, mode) || !destination.Unmarshal(r) || r.Remaining())
                return status(OcaStatus::BadFormat);
            // An emitter must exist, but its event is not checked; notifyLocked passes over
            // subscriptions to other events.
            if (!m_objects.count(s.event.EmitterONo))
                return status(OcaStatus::BadONo);
            client.subscriptions.push_back(std::move(s));
            return response;
        }
        if (m == OcaMethods::SubscriptionManagerAddPropertyChangeSubscription) {
            OcaONo emitter = 0;
            OcaPropertyID property;
            OcaNotificationDeliveryMode mode{};
            OcaNetworkAddress destination;
            if (!readExactly(command.parameters, 6, r) || !ocp1::unmarshal(r, emitter) || !property.Unmarshal(r) ||
                !s.subscriber.Unmarshal(r) || !s.context.Unmarshal(r) || !ocp1::unmarshal(r, mode) ||
                !destination.Unmarshal(r) || r.Remaining())
                return status(OcaStatus::BadFormat);
            if (!m_objects.count(emitter))
                return status(OcaStatus::BadONo);
            // Stored in the same form as a general subscription, so notifyLocked handles both
            // kinds and the property merely narrows the match.
            s.event = OcaEvent(emitter, OcaEventID(OCA_PROPERTY_CHANGED_EVENT_LEVEL, OCA_PROPERTY_CHANGED_EVENT_INDEX));
            s.property = property;
            client.subscriptions.push_back(std::move(s));
            return response;
        }
        if (m == OcaMethods::SubscriptionManagerRemoveSubscription) {
            if (!readExactly(command.parameters, 2, r) || !s.event.Unmarshal(r) || !s.subscriber.Unmarshal(r) ||
                r.Remaining())
                return status(OcaStatus::BadFormat);
            auto& subs = client.subscriptions;
            // Skips entries made for a single property, which have their own removal method.
            // Duplicates go together, and a removal that finds nothing still answers OK.
            subs.erase(std::remove_if(subs.begin(), subs.end(),
                                      [&](const Subscription& x) {
                                          return !x.property && x.event == s.event && x.subscriber == s.subscriber;
                                      }),
                       subs.end());
            return response;
        }
        if (m == OcaMethods::SubscriptionManagerRemovePropertyChangeSubscription) {
            OcaONo emitter = 0;
            OcaPropertyID property;
            if (!readExactly(command.parameters, 3, r) || !ocp1::unmarshal(r, emitter) || !property.Unmarshal(r) ||
                !s.subscriber.Unmarshal(r) || r.Remaining())
                return status(OcaStatus::BadFormat);
            auto& subs = client.subscriptions;
            // The counterpart for single properties; a general subscription to the same emitter
            // stays in place.
            subs.erase(std::remove_if(subs.begin(), subs.end(),
                                      [&](const Subscription& x) {
                                          return x.property && *x.property == property &&
                                                 x.event.EmitterONo == emitter && x.subscriber == s.subscriber;
                                      }),
                       subs.end());
            return response;
        }
        if (m == OcaMethods::SubscriptionManagerGetMaximumSubscriberContextLength)
            return reply(OcaUint16(64));
    }
    // What every worker and agent tells about its place: the block that holds it, and (workers)
    // its signal ports, of which the simulated objects have none.
    const bool worker = isPrefix(OcaClassIDs::Worker, object.classId);
    const bool agent = isPrefix(OcaClassIDs::Agent, object.classId);
    if ((worker && m == OcaMethods::WorkerGetOwner) || (agent && m == OcaMethods::AgentGetOwner))
        return reply(object.owner);
    if (worker && m == OcaMethods::WorkerGetPorts)
        return reply(OcaUint16(0));
    if (isPrefix(OcaClassIDs::Block, object.classId)) {
        if (m == OcaMethods::BlockGetType)
            return reply(kStaticBlockType);
        if (m == OcaMethods::BlockGetMembers || m == OcaMethods::BlockGetMembersRecursive) {
            // Members are collected apart because the count goes in front of them and is known
            // only after the walk.
            std::vector<OcaUint8> bytes;
            OcaUint16 count = 0;
            membersLocked(object.ono, m == OcaMethods::BlockGetMembersRecursive, bytes, count);
            std::vector<OcaUint8> list = ocp1::encode(count);
            list.insert(list.end(), bytes.begin(), bytes.end());
            // The count and its items together form one list, hence a single parameter.
            return replyRaw(1, std::move(list));
        }
    }
    if (object.className == "DeviceManager" && m == OcaMethods::DeviceManagerGetManagers) {
        std::vector<OcaManagerDescriptor> managers;
        // The map is ordered by object number, so managers are listed in ascending order.
        for (const auto& [ono, o] : m_objects) {
            if (!isPrefix(OcaClassIDs::Manager, o->classId))
                continue;
            OcaManagerDescriptor d;
            d.ONo = ono;
            d.Name = o->className;
            d.ClassID = o->classId;
            d.ClassVersion = OcaClassIdentification().ClassVersion;
            managers.push_back(std::move(d));
        }
        return reply(managers);
    }
    return status(OcaStatus::BadMethod);
}

// Appends to items and count, so nested calls share one result. Members come depth first: if a
// block holds block 5 and object 6, and 5 holds 7, the recursive form gives 5, 7, 6 with a count
// of 3 and the plain one gives 5, 6 with a count of 2. Each call scans the whole object map.
void Ocp1DeviceSimulator::membersLocked(OcaONo block, bool recursive, std::vector<OcaUint8>& items,
                                        OcaUint16& count) const
{
    // A block lists what it holds; the recursive form adds each member's block and descends.
    Ocp1Writer w(items);
    for (const auto& [ono, o] : m_objects) {
        if (o->owner != block)
            continue;
        OcaObjectIdentification id;
        id.ONo = ono;
        id.ClassIdentification.ClassID = o->classId;
        if (recursive) {
            OcaBlockMember member;
            member.MemberObjectIdentification = id;
            // The block directly around the member, not the one the controller asked about; this
            // lets the controller rebuild the tree from the flat list.
            member.ContainerObjectNumber = block;
            ocp1::marshal(w, member);
        } else {
            ocp1::marshal(w, id);
        }
        ++count;
        if (recursive && isPrefix(OcaClassIDs::Block, o->classId))
            membersLocked(ono, true, items, count);
    }
}

// Sends a change to each matching subscription of each ready client, the one that caused it
// included. The caller has already stored the new value.
void Ocp1DeviceSimulator::notifyLocked(OcaONo ono, const OcaPropertyID& property, const std::vector<OcaUint8>& value)
{
    const OcaEventID propertyChanged(OCA_PROPERTY_CHANGED_EVENT_LEVEL, OCA_PROPERTY_CHANGED_EVENT_INDEX);
    // Property id, value and change type in this order; a float value makes 4 + 4 + 1 = 9 bytes.
    std::vector<OcaUint8> parameters = ocp1::encode(property);
    parameters.insert(parameters.end(), value.begin(), value.end());
    parameters.push_back(static_cast<OcaUint8>(OcaPropertyChangeType::CurrentChanged));
    for (auto& c : m_clients) {
        if (!c->open() || c->handshaking || m_silent)
            continue;
        // Gathered before sending. If one write fails the client is closed, and sendLocked then
        // ignores the rest.
        std::vector<Ocp1Notification> out;
        for (const auto& s : c->subscriptions) {
            if (s.event.EmitterONo != ono || s.event.EventID != propertyChanged || (s.property && *s.property != property))
                continue;
            out.push_back({s.subscriber.ONo, s.subscriber.MethodID, s.context, OcaEvent(ono, propertyChanged), parameters});
        }
        // One notification per PDU, as most devices send them.
        for (const auto& n : out)
            sendLocked(*c, EncodeNotificationPdu({n}));
    }
}

// Returns a copy, so value() can unmarshal it after the mutex is released. A Plain property gives
// empty bytes for its limits, not nullopt.
std::optional<std::vector<OcaUint8>> Ocp1DeviceSimulator::rawValue(OcaONo ono, const OcaPropertyID& property,
                                                                   Slot slot) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_objects.find(ono);
    if (it == m_objects.end())
        return std::nullopt;
    auto* p = it->second->find(property);
    if (!p)
        return std::nullopt;
    return slot == Slot::Value ? p->value : slot == Slot::Min ? p->min : p->max;
}

// The device's own side of a set: it checks the format but not the limits, and does not run the
// logic set by onControllerSet.
bool Ocp1DeviceSimulator::setRawValue(OcaONo ono, const OcaPropertyID& property, Slot slot, std::vector<OcaUint8> bytes,
                                      bool notify)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_objects.find(ono);
    if (it == m_objects.end())
        return false;
    auto* p = it->second->find(property);
    if (!p)
        return false;
    Ocp1Reader r(bytes);
    if (!p->entry->wellFormed(r) || r.Remaining() != 0) {
        // Limits of a DBr property are plain floats.
        if (!(slot != Slot::Value && p->entry->shape == Shape::DBrMinMax && bytes.size() == 4))
            return false;
    }
    auto& target = slot == Slot::Value ? p->value : slot == Slot::Min ? p->min : p->max;
    // Worked out before the move, which replaces the old bytes.
    const bool changed = target != bytes;
    target = std::move(bytes);
    if (notify && changed)
        notifyLocked(ono, property, target);
    return true;
}

// The new logic replaces the earlier one; an empty function switches it off.
void Ocp1DeviceSimulator::onControllerSet(std::function<void(OcaONo, const OcaPropertyID&, const ValueOf&)> logic)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_onSet = std::move(logic);
}

void Ocp1DeviceSimulator::setMethodStatus(OcaONo ono, const OcaMethodID& method, OcaStatus status)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto key = std::make_pair(ono, std::make_pair(method.DefLevel, method.MethodIndex));
    // OK erases the entry, so the map holds just the methods with a forced status and execute
    // needs no test for OK.
    if (status == OcaStatus::OK)
        m_methodStatus.erase(key);
    else
        m_methodStatus[key] = status;
}

void Ocp1DeviceSimulator::dropConnections()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto& c : m_clients)
        closeClientLocked(*c);
    // Wakes the loop so that it removes the closed clients and polls a fresh descriptor list.
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(m_wakeFd, &one, sizeof one);
}

void Ocp1DeviceSimulator::setSilent(bool silent)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_silent = silent;
    // While silent, the loop sets no heartbeat deadlines and may be in an endless poll. The
    // wake-up makes it work out the timeout again, so keep-alives resume when silence ends.
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(m_wakeFd, &one, sizeof one);
}

// Counts clients still in their handshake too, and leaves out closed ones the loop has not yet
// removed.
std::size_t Ocp1DeviceSimulator::connectionCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return std::count_if(m_clients.begin(), m_clients.end(), [](const auto& c) { return c->open(); });
}

std::size_t Ocp1DeviceSimulator::subscriptionCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::size_t n = 0;
    for (const auto& c : m_clients)
        if (c->open())
            n += c->subscriptions.size();
    return n;
}

// Returns a copy of what has gathered since construction; stop and start do not clear it.
std::vector<Ocp1Command> Ocp1DeviceSimulator::receivedCommands() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_commands;
}

std::vector<std::vector<OcaUint8>> Ocp1DeviceSimulator::receivedPdus() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_pdus;
}

std::size_t Ocp1DeviceSimulator::keepAlivesReceived() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_keepAlives;
}

std::size_t Ocp1DeviceSimulator::handshakeFailures() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_handshakeFailures;
}

std::size_t Ocp1DeviceSimulator::silentControllersDropped() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_silentDropped;
}

bool Ocp1DeviceSimulator::waitFor(const std::function<bool()>& pred, std::chrono::milliseconds timeout) const
{
    // pred may take the lock itself, so it runs unlocked; the short waits cover a missed wake-up.
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        // Tested before the deadline, so pred runs at least once even with a timeout of 0, and
        // once more after the last wait.
        if (pred())
            return true;
        std::unique_lock<std::mutex> lock(m_mutex);
        if (Clock::now() >= deadline)
            return false;
        m_changed.wait_until(lock, std::min(deadline, Clock::now() + std::chrono::milliseconds(20)));
    }
}

} // namespace aes70::sim
