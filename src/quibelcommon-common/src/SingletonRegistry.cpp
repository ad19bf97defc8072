#include <quibelcommon-common/Singleton.h>

#include <utility>
#include <vector>

namespace quibel {
namespace common {

ISingleton::~ISingleton() = default;

SingletonRegistry::SingletonRegistry() = default;

SingletonRegistry::~SingletonRegistry()
{
    // Objects released here may look at the registry from their destructors: drop them outside the map.
    std::map<std::type_index, std::shared_ptr<ISingleton>> entries;
    {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        entries.swap(entries_);
    }
    entries.clear();
}

void SingletonRegistry::add(std::type_index type, std::shared_ptr<ISingleton> object)
{
    std::shared_ptr<ISingleton> previous; // destroyed after the lock is gone
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    previous = std::exchange(entries_[type], std::move(object));
}

void SingletonRegistry::release(const std::shared_ptr<ISingleton>& object)
{
    std::vector<std::shared_ptr<ISingleton>> removed; // destroyed after the lock is gone
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (it->second == object) {
            removed.push_back(std::move(it->second));
            it = entries_.erase(it);
        } else {
            ++it;
        }
    }
}

std::uint64_t SingletonRegistry::size() const
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return entries_.size();
}

} // namespace common
} // namespace quibel
