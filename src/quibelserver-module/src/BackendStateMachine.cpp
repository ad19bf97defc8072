/*
 * Models going online and offline as a boost::msm machine of five numbered states, fed with events
 * by the free functions. A go_online or go_offline moves it into an in-between state, and a
 * flag_online leaves that state once a guard finds no module pending: to State1 when no module is
 * online, to State2 otherwise. The guards judge the machine's own containers, not the content of
 * the event. createStateMachine comes first, as it also starts the machine.
 */
#include <quibelserver-module/BackendStateMachine.h>

#include <quibelcommon-log/Log.h>

#include <boost/msm/back/state_machine.hpp>
#include <boost/msm/front/state_machine_def.hpp>
#include <boost/mpl/vector.hpp>

#include <algorithm>
#include <exception>
#include <map>
#include <set>

namespace quibel::server::Backend {

namespace msm = boost::msm;
namespace mpl = boost::mpl;

using ModuleId = boost::uuids::uuid;

struct BackendStatemachine_ : msm::front::state_machine_def<BackendStatemachine_> {
    // Numbered by first appearance as a source in the table below.
    struct State0 : msm::front::state<> {};
    struct State1 : msm::front::state<> {};
    struct State2 : msm::front::state<> {};
    struct State3 : msm::front::state<> {};
    struct State4 : msm::front::state<> {};
    using initial_state = State1;

    bool allModulesSettled(const state_changed&)
    {
        // all_of is true for an empty map, so the guard passes when no module has a status entry.
        return std::all_of(m_status.begin(), m_status.end(),
                           [](const auto& entry) { return entry.second == 2; });
    }
    bool settledAllOffline(const flag_online&)
    {
        return m_pending.empty() && m_online.empty();
    }
    // Excludes settledAllOffline, so at most one of the two flag_online rows of a state can fire;
    // while m_pending holds an id neither does, and the state stays.
    bool settledSomeOnline(const flag_online&)
    {
        return m_pending.empty() && !m_online.empty();
    }

    using M = BackendStatemachine_;
    // clang-format off
    struct transition_table : mpl::vector<
        //    From     Event          To      Guard
        g_row<State0, state_changed, State1, &M::allModulesSettled>,
        _row <State1, go_online,     State3>,
        _row <State2, go_online,     State3>,
        _row <State2, go_offline,    State4>,
        g_row<State3, flag_online,   State1, &M::settledAllOffline>,
        g_row<State3, flag_online,   State2, &M::settledSomeOnline>,
        g_row<State4, flag_online,   State1, &M::settledAllOffline>,
        g_row<State4, flag_online,   State2, &M::settledSomeOnline>
    > {};
    // clang-format on

    // Events without a transition in the current state are ignored.
    template <class FSM, class Event>
    void no_transition(const Event&, FSM&, int)
    {
    }

    template <class FSM, class Event>
    void exception_caught(const Event&, FSM&, std::exception& error)
    {
        // The library hands over a std::exception thrown during a transition; it ends here in the
        // log and does not reach the caller of the send function.
        QB_LOG_ERROR << "transition failed: " << error.what();
    }

    // Nothing fills these yet; the guards read them.
    std::set<ModuleId> m_pending;
    std::set<ModuleId> m_online;
    std::set<ModuleId> m_goingOnline;
    std::set<ModuleId> m_goingOffline;
    std::map<ModuleId, int> m_status;
    std::map<ModuleId, bool> m_reading;
    std::map<ModuleId, bool> m_flags;
};

// A class of its own, not an alias: the header forward-declares it with class, which an alias
// could not complete.
class StateMachine : public msm::back::state_machine<BackendStatemachine_> {};

std::shared_ptr<StateMachine> createStateMachine()
{
    auto machine = std::make_shared<StateMachine>();
    // Construction alone does not enter the initial state; start() does.
    machine->start();
    return machine;
}

int currentState(const StateMachine& machine)
{
    // The library keeps one state id per region; a single initial state means one region, hence
    // index 0.
    return machine.current_state()[0];
}

void sendGoOnline(StateMachine& machine, const std::vector<ModuleId>& moduleIds)
{
    machine.process_event(go_online{false, moduleIds});
}

void sendGoOffline(StateMachine& machine, const std::vector<ModuleId>& moduleIds)
{
    machine.process_event(go_offline{moduleIds});
}

void sendFlagOnline(StateMachine& machine, const ModuleId& moduleId, bool flag)
{
    machine.process_event(flag_online{flag, moduleId});
}

void sendFlagOffline(StateMachine& machine, const ModuleId& moduleId, bool flag)
{
    // A flag of true goes out as flag_online{false}, handled by the same rows as an event from
    // sendFlagOnline.
    machine.process_event(flag_online{!flag, moduleId});
}

void sendStateChanged(StateMachine& machine, const ModuleId& moduleId)
{
    machine.process_event(state_changed{moduleId});
}

} // namespace quibel::server::Backend
