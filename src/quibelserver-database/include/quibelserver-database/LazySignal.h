#pragma once

// A signals2 signal that exists only once something connects to it. Entities carry a signal per
// field and most are never listened to, while a signal's construction allocates (its impl, slot
// list, mutex, combiner) and its destruction frees them again. Made on the entity worker only,
// like the entities that hold it.

#include <boost/signals2/connection.hpp>
#include <boost/signals2/signal.hpp>

#include <memory>
#include <utility>

namespace quibel {
namespace server {

template <typename Signature>
class LazySignal {
public:
    using Signal = boost::signals2::signal<Signature>;

    LazySignal() = default;
    LazySignal(const LazySignal&) = delete;
    LazySignal& operator=(const LazySignal&) = delete;

    template <typename Slot>
    boost::signals2::connection connect(Slot&& slot)
    {
        if (!signal_)
            signal_ = std::make_unique<Signal>();
        return signal_->connect(std::forward<Slot>(slot));
    }

    template <typename... Args>
    void operator()(Args&&... args)
    {
        if (signal_)
            (*signal_)(std::forward<Args>(args)...);
    }

    std::size_t num_slots() const { return signal_ ? signal_->num_slots() : 0; }
    bool empty() const { return !signal_ || signal_->empty(); }

private:
    std::unique_ptr<Signal> signal_;
};

} // namespace server
} // namespace quibel
