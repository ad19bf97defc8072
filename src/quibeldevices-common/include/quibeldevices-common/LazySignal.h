#pragma once
// A signals2 signal made at its first connect. A driver holds some thousand value and device
// objects, each with its signals, and most are never listened to: a signal's construction
// allocates its impl, slot list and mutex, and its destruction frees them again. The driver's
// threads emit while the server's connect, so the signal is published through an atomic.

#include <boost/signals2/connection.hpp>
#include <boost/signals2/signal.hpp>

#include <atomic>
#include <cstddef>
#include <memory>
#include <utility>

namespace quibel::devices::common {

template <typename Signature>
class LazySignal {
public:
    using Signal = boost::signals2::signal<Signature>;
    using slot_type = typename Signal::slot_type;

    LazySignal() = default;
    LazySignal(const LazySignal&) = delete;
    LazySignal& operator=(const LazySignal&) = delete;
    ~LazySignal() { delete m_signal.load(std::memory_order_acquire); }

    template <typename Slot>
    boost::signals2::connection connect(Slot&& slot)
    {
        return made().connect(std::forward<Slot>(slot));
    }

    // Nothing to do while nobody has connected.
    template <typename... Args>
    void operator()(Args&&... args) const
    {
        if (Signal* signal = m_signal.load(std::memory_order_acquire))
            (*signal)(std::forward<Args>(args)...);
    }

    std::size_t num_slots() const
    {
        const Signal* signal = m_signal.load(std::memory_order_acquire);
        return signal ? signal->num_slots() : 0;
    }
    bool empty() const { return num_slots() == 0; }

    void disconnect_all_slots()
    {
        if (Signal* signal = m_signal.load(std::memory_order_acquire))
            signal->disconnect_all_slots();
    }

private:
    Signal& made()
    {
        Signal* signal = m_signal.load(std::memory_order_acquire);
        if (signal)
            return *signal;
        // Two first connects at once: one signal wins, the other is dropped unused.
        auto fresh = std::make_unique<Signal>();
        if (m_signal.compare_exchange_strong(signal, fresh.get(), std::memory_order_acq_rel, std::memory_order_acquire))
            return *fresh.release();
        return *signal;
    }

    std::atomic<Signal*> m_signal{nullptr};
};

} // namespace quibel::devices::common
