#pragma once
// Base of every module below the root: asks its root for the lock, the registry, the version
// and the online mode; every hook succeeds at once unless a derived module overrides it.

#include <quibelserver-module/Module.h>

namespace quibel::server {

class QUIBELSERVER_MODULE_EXPORT ChildModule : public Module {
public:
    ChildModule();
    ~ChildModule() override;

    // moduleId stays pure: every concrete module supplies its own fixed uuid.

    // Without a parent: an empty lock holder.
    Lock getLock() override;
    // Under the tree lock; without a parent: an empty pointer. Never call it from a thread
    // that completes a hook's future (see Module).
    std::shared_ptr<common::SingletonRegistry> globals() override;
    // Without a parent: true.
    bool isGoingOnlineModeReading() override;
    // Without a parent: (0, 0, 0).
    Version version() override;
};

} // namespace quibel::server
