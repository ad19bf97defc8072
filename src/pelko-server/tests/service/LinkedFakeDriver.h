/*
 * Keeps signals and last set values in two tables, both keyed by a name and two indexes. A setter
 * goes through store, which logs the call, compares the value with the mirror and, if it changed,
 * calls the slots connected under the same key. raise calls those slots directly and leaves log
 * and mirror alone, as a change on the device's side would. One mutex guards the tables and the
 * log, and it is released before slots run, so a slot may call a setter. Values are stored without
 * their type, so each name must be used with one value type throughout.
 */
#pragma once
// The tests' driver with the live-binding side: signals the test raises from a thread of the
// driver's own, and setters that record their call, keep a mirror and, like the real driver,
// echo a changed value through the signal of the same name at once.

#include "../driver/FakeDriver.h"

#include <pelko-server/service/DriverLink.h>

#include <any>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

namespace pelko::server::test {

class LinkedFakeDriver : public FakeDriver, public IDriverLink {
public:
    using FakeDriver::FakeDriver;

    // Raises the signal `name` for (a, b) on the calling thread; unused indexes are 0.
    template <typename V>
    void raise(const std::string& name, unsigned int a, unsigned int b, const V& value)
    {
        // V is deduced from the argument and must be exactly the type the slots were connected
        // with: for a float signal pass 1.5f, since 1.5 would make it double. With no slot
        // connected, nothing is called.
        signal<V>(name, a, b)(value);
    }
    void raiseState(quibel::devices::common::State state, const std::string& text, float progress)
    {
        m_state(state, text, progress);
    }

    // What the bindings last set through `name` for (a, b).
    template <typename V>
    V last(const std::string& name, unsigned int a = 0, unsigned int b = 0)
    {
        std::lock_guard<std::mutex> lock(m_linkMutex);
        // Throws when the key was never set, or when V is not the type the setter stored.
        return std::any_cast<V>(m_mirror.at(Key{name, a, b}));
    }
    std::vector<std::string> sets()
    {
        std::lock_guard<std::mutex> lock(m_linkMutex);
        return m_sets;
    }
    void clearSets()
    {
        std::lock_guard<std::mutex> lock(m_linkMutex);
        // Empties the log alone. The mirror stays, so setting the same value again is logged but
        // not echoed.
        m_sets.clear();
    }
    // Number of slots connected to `name` for (a, b).
    std::size_t connected(const std::string& name, unsigned int a = 0, unsigned int b = 0)
    {
        std::lock_guard<std::mutex> lock(m_linkMutex);
        const auto it = m_signals.find(Key{name, a, b});
        // A key nobody has used gives 0 and is not added to the table.
        return it == m_signals.end() ? 0 : it->second.count();
    }

    std::string device = "Helvanor TA-110";

// The name becomes the key as text, so raise and connected must be given exactly this spelling.
// The override makes the build fail if a list entry matches no function of the interface.
#define PELKO_FAKE_SIGNAL(Name, Shape, V)                                                          \
    boost::signals2::connection on##Name##ValueChanged(QUIBEL_PELKO_ARGS_##Shape const ValueSlot<V>& slot) override \
    {                                                                                              \
        return connect<V>(#Name, keyOf(PELKO_LINK_NAMES_##Shape 0u, 0u), slot);                    \
    }
#define PELKO_FAKE_SETTER(Name, Shape, V)                                                          \
    bool set##Name(QUIBEL_PELKO_ARGS_##Shape V value) override                                     \
    {                                                                                              \
        return store<V>(#Name, keyOf(PELKO_LINK_NAMES_##Shape 0u, 0u), arity(#Shape), value);      \
    }
    PELKO_LINK_SIGNALS(PELKO_FAKE_SIGNAL)
    PELKO_LINK_SETTERS(PELKO_FAKE_SETTER)
#undef PELKO_FAKE_SETTER
#undef PELKO_FAKE_SIGNAL

    boost::signals2::connection onDeviceStateChanged(const StateSlot& slot) override { return m_state.connect(slot); }
    std::string getDevice() override { return device; }

private:
    using Key = std::tuple<std::string, unsigned int, unsigned int>;
    using Index = std::pair<unsigned int, unsigned int>;

    // The first two of the shape's indexes padded with zeros.
    template <typename... Rest>
    static Index keyOf(unsigned int a, unsigned int b, Rest...)
    {
        // For one index 3 the macros call keyOf(3, 0, 0), which gives {3, 0}; without an index the
        // two zeros themselves are the key.
        return {a, b};
    }
    // Decides how many indexes the logged call shows; a shape other than DEV and CH counts as two.
    static int arity(const std::string& shape) { return shape == "DEV" ? 0 : shape == "CH" ? 1 : 2; }

    // Holds one typed signal behind the common slot count.
    struct AnySignal {
        std::shared_ptr<void> signal;
        std::function<std::size_t()> count;
    };

    template <typename V>
    boost::signals2::signal<void(V)>& signal(const std::string& name, unsigned int a, unsigned int b)
    {
        std::lock_guard<std::mutex> lock(m_linkMutex);
        AnySignal& entry = m_signals[Key{name, a, b}];
        if (!entry.signal) {
            auto made = std::make_shared<boost::signals2::signal<void(V)>>();
            // The plain pointer stays valid because the same entry holds the signal. Capturing the
            // shared pointer is not needed.
            entry.count = [raw = made.get()] { return raw->num_slots(); };
            entry.signal = made;
        }
        // The reference outlives the lock: entries are never erased, and the signal lives on the
        // heap.
        return *std::static_pointer_cast<boost::signals2::signal<void(V)>>(entry.signal);
    }

    template <typename V>
    boost::signals2::connection connect(const std::string& name, Index index, const ValueSlot<V>& slot)
    {
        return signal<V>(name, index.first, index.second).connect(slot);
    }

    template <typename V>
    static bool same(const V& left, const V& right)
    {
        // Plain structs are compared byte for byte, so they need no == of their own.
        if constexpr (std::is_class_v<V> && !std::is_same_v<V, std::string> && std::is_trivially_copyable_v<V>)
            return std::memcmp(&left, &right, sizeof(V)) == 0;
        else
            return left == right;
    }

    template <typename V>
    static std::string text(const V& value)
    {
        // Small integer types are written as numbers, so an unsigned char 5 reads "5" and not a
        // control character. Structs appear as "{}"; use last to check their contents.
        std::ostringstream out;
        if constexpr (std::is_same_v<V, std::string>)
            out << value;
        else if constexpr (std::is_enum_v<V> || std::is_same_v<V, unsigned char> || std::is_same_v<V, bool>)
            out << int(value);
        else if constexpr (std::is_arithmetic_v<V>)
            out << value;
        else
            out << "{}";
        return out.str();
    }

    template <typename V>
    bool store(const std::string& name, Index index, int arity, const V& value)
    {
        {
            std::lock_guard<std::mutex> lock(m_linkMutex);
            std::string call = "set" + name;
            if (arity > 0)
                call += " " + std::to_string(index.first);
            if (arity > 1)
                call += " " + std::to_string(index.second);
            // Logged before the comparison, so repeated values appear too. A CH setter X called
            // for 2 with true gives "setX 2 1", a DEV one "setX 1".
            m_sets.push_back(call + " " + text(value));
            const Key key{name, index.first, index.second};
            const auto it = m_mirror.find(key);
            // The first value for a key finds no mirror and always counts as changed.
            if (it != m_mirror.end() && same(std::any_cast<V>(it->second), value))
                return false;
            m_mirror[key] = value;
            // The mirror the read-back reads.
            if constexpr (std::is_same_v<V, std::string>)
                if (name == "Revision")
                    version = value;
        }
        // The echo a changed mirror raises on the setter's thread.
        bool echoes = false;
        {
            // Looked up first because signal would add an entry for a key nobody connected.
            std::lock_guard<std::mutex> lock(m_linkMutex);
            echoes = m_signals.count(Key{name, index.first, index.second}) != 0;
        }
        // The mirror already holds the value, so a slot that sets it again gets false and the echo
        // ends there. The mutex must be free here, since signal locks it and it is not recursive.
        if (echoes)
            signal<V>(name, index.first, index.second)(value);
        return true;
    }

    // Guards the two maps and m_sets; m_state is used without it and relies on the signal's own
    // locking.
    std::mutex m_linkMutex;
    std::map<Key, AnySignal> m_signals;
    std::map<Key, std::any> m_mirror;
    std::vector<std::string> m_sets;
    quibel::devices::tbx::TBXDevice::StateSignal m_state;
};

} // namespace pelko::server::test
