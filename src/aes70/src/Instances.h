#pragma once
// The library's singletons: made on first use, freed on request, under a lock of their own type.

#include <memory>
#include <mutex>

namespace aes70::detail {

template <typename T>
std::unique_ptr<T>& instanceSlot()
{
    static std::unique_ptr<T> instance;
    return instance;
}

template <typename T>
std::mutex& instanceMutex()
{
    static std::mutex m;
    return m;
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
