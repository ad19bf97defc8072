#pragma once
// vesk --simulated-amplifier: amplifiers simulated on pseudo terminals of a folder of vesk's own,
// named to the serial discovery through its setting; they end with vesk, also when vesk dies,
// and the folders that killed runs left are removed at the next start.

#include <quibelserver-common/PathLock.h>

#include <string>
#include <sys/types.h>
#include <vector>

namespace vesk {

// Takes every --simulated-amplifier[=OPTIONS] out of argv, so the first argument left is still
// the project file: one amplifier each, with the simulator's options split as a shell would
// (quotes group words). False, with the reason in error, for options that do not split.
bool takeSimulatedAmplifiers(int& argc, char** argv, std::vector<std::vector<std::string>>& amplifiers,
                             std::string& error);

// Removes the simulator folders of this user's below folder that no running vesk holds.
void removeSimulatorLeftovers(const std::string& folder);

class SimulatedAmplifiers {
public:
    SimulatedAmplifiers() = default;
    ~SimulatedAmplifiers();
    SimulatedAmplifiers(const SimulatedAmplifiers&) = delete;
    SimulatedAmplifiers& operator=(const SimulatedAmplifiers&) = delete;

    // Starts program once for each amplifier in a fresh folder below parent and says where; the
    // links of their pseudo terminals, ':'-separated, once all are there. Empty, with the reason
    // on stderr, if one did not start.
    std::string start(const std::string& program, const std::string& parent,
                                   const std::vector<std::vector<std::string>>& amplifiers);

private:
    void stop();

    quibel::server::PathLock m_lock;
    std::string m_folder;
    std::vector<pid_t> m_pids;
};

} // namespace vesk
