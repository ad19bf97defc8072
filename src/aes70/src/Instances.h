#pragma once
// The library's singletons: made on first use, freed on request, under a lock of their own type.

#include <memory>
#include <mutex>

namespace aes70::detail {

// Slot and lock are never destroyed: at process exit the statics go in the reverse order of
// their making, and a slot first used by the network worker would otherwise free its instance
// while that worker still runs in it, before the owner that stops the worker is destroyed.
template <typename T>
std::unique_ptr<T>& instanceSlot()
{
    static auto* instance = new std::unique_ptr<T>();
    return *instance;
}

template <typename T>
std::mutex& instanceMutex()
{
    static auto* m = new std::mutex();
    return *m;
}

template <typename T, typename Make>
T& instanceOf(Make make)
{
    std::lock_guard<std::mutex> lock(instanceMutex<T>());
    auto& s = instanceSlot<T>();
    if (!s)
        s.reset(make());
    return *s;
}

// The instance is destroyed after the lock is released, so its destructor may take it again.
template <typename T>
void freeInstanceOf()
{
    std::unique_ptr<T> doomed;
    std::lock_guard<std::mutex> lock(instanceMutex<T>());
    doomed = std::move(instanceSlot<T>());
}

} // namespace aes70::detail
