#pragma once
// Modules for the tests: every hook and notification writes "<module>:<hook>" to a shared
// journal; a hook can be told to report false, to throw, or to hand back a broken future.

#include <quibelserver-module/ChildModule.h>
#include <quibelserver-common/Uuid.h>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace quibel::server::test {

struct Journal {
    std::vector<std::string> entries;
    void add(const std::string& entry) { entries.push_back(entry); }
    long indexOf(const std::string& entry) const
    {
        for (std::size_t i = 0; i < entries.size(); ++i)
            if (entries[i] == entry)
                return static_cast<long>(i);
        return -1;
    }
};

enum class Outcome {
    True,
    False,
    ThrowWhenCalled,
    FutureHoldsException,
    FutureWithoutState,
};

class RecordingModule : public ChildModule {
public:
    RecordingModule(std::string name, std::shared_ptr<Journal> journal,
                    boost::uuids::uuid id = random_uuid())
        : m_name(std::move(name)), m_journal(std::move(journal)), m_id(id)
    {
    }

    const boost::uuids::uuid& moduleId() const override { return m_id; }

    void callbackLeaveState() override { record("callbackLeaveState"); }
    void callbackEnterState() override { record("callbackEnterState"); }
    void callbackDoState() override { record("callbackDoState"); }

#define RECORDING_MODULE_HOOKS(value, name, stem)                                                  \
    std::future<bool> doEnter##stem() override { return hook("doEnter" #stem); }                   \
    void do##stem() override { record("do" #stem); }                                               \
    std::future<bool> doLeave##stem() override { return hook("doLeave" #stem); }
    QUIBEL_MODULE_STATES(RECORDING_MODULE_HOOKS)
#undef RECORDING_MODULE_HOOKS

    // What a hook reports; True unless set.
    std::map<std::string, Outcome> outcomes;
    // Futures are completed when waited for; with this set, the wait shows in the journal.
    bool journalWaits = false;
    // Runs inside every hook and notification, after it is journalled.
    std::function<void(RecordingModule&, const std::string&)> onCall;

    using Module::getAsyncBool;
    using Module::root;

protected:
    void record(const std::string& what)
    {
        m_journal->add(m_name + ":" + what);
        if (onCall)
            onCall(*this, what);
    }

    std::future<bool> hook(const std::string& what)
    {
        record(what);
        const auto found = outcomes.find(what);
        const Outcome outcome = found == outcomes.end() ? Outcome::True : found->second;
        switch (outcome) {
        case Outcome::ThrowWhenCalled:
            throw std::runtime_error(m_name + " " + what + " failed");
        case Outcome::FutureWithoutState:
            return {};
        default:
            break;
        }
        auto journal = m_journal;
        const std::string entry = journalWaits ? m_name + ":wait " + what : std::string();
        return std::async(std::launch::deferred, [journal, entry, outcome, what] {
            if (!entry.empty())
                journal->add(entry);
            if (outcome == Outcome::FutureHoldsException)
                throw std::runtime_error(what + " future failed");
            return outcome == Outcome::True;
        });
    }

private:
    std::string m_name;
    std::shared_ptr<Journal> m_journal;
    boost::uuids::uuid m_id;
};

// The top of a test tree: a recording module that owns a tree lock of its own.
class LockingModule : public RecordingModule {
public:
    using RecordingModule::RecordingModule;
    Lock getLock() override { return std::make_unique<std::lock_guard<std::recursive_mutex>>(m_mutex); }

private:
    std::recursive_mutex m_mutex;
};

} // namespace quibel::server::test
