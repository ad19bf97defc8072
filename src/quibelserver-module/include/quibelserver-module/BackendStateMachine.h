#pragma once
// A small event-driven machine over going online and offline per module id. It stands beside
// the module tree and is not driven by it.

#include <quibelserver-module/quibelserver-module_export.h>

#include <boost/uuid/uuid.hpp>

#include <memory>
#include <vector>

namespace quibel::server::Backend {

struct go_online {
    bool flag = false;
    std::vector<boost::uuids::uuid> moduleIds;
};

struct go_offline {
    std::vector<boost::uuids::uuid> moduleIds;
};

struct flag_online {
    bool flag = false;
    boost::uuids::uuid moduleId{};
};

struct state_changed {
    boost::uuids::uuid moduleId{};
};

// The boost::msm machine; its definition stays in the library.
class StateMachine;

QUIBELSERVER_MODULE_EXPORT std::shared_ptr<StateMachine> createStateMachine();

// The state the machine is in, 0 to 4; a new machine is in 1.
QUIBELSERVER_MODULE_EXPORT int currentState(const StateMachine& machine);

// Events sent while another one is processed are queued and run in order; no result is reported.
QUIBELSERVER_MODULE_EXPORT void sendGoOnline(StateMachine& machine,
                                             const std::vector<boost::uuids::uuid>& moduleIds);
QUIBELSERVER_MODULE_EXPORT void sendGoOffline(StateMachine& machine,
                                              const std::vector<boost::uuids::uuid>& moduleIds);
QUIBELSERVER_MODULE_EXPORT void sendFlagOnline(StateMachine& machine,
                                               const boost::uuids::uuid& moduleId, bool flag);
// flag_online carrying the negation of flag.
QUIBELSERVER_MODULE_EXPORT void sendFlagOffline(StateMachine& machine,
                                                const boost::uuids::uuid& moduleId, bool flag);
QUIBELSERVER_MODULE_EXPORT void sendStateChanged(StateMachine& machine,
                                                 const boost::uuids::uuid& moduleId);

} // namespace quibel::server::Backend
