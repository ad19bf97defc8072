#pragma once
// Told of what is about to change, before it changes: a product entity, a driver the services
// are about to use, make or drop, a stored speaker-setting file, a speaker setting written into
// an amplifier. An undoable edit installs one on its thread while it runs, to keep what it
// touches as it was; with none installed nothing is told.

#include <pelko-server/pelko-server_export.h>

#include <boost/uuid/uuid.hpp>

#include <functional>
#include <memory>
#include <string>

namespace quibel::server {
class Entity;
}

namespace pelko::server {

class IAmplifierDriver;

class PELKO_SERVER_EXPORT ChangeWitness {
public:
    ChangeWitness() = default;
    ChangeWitness(const ChangeWitness&) = delete;
    ChangeWitness& operator=(const ChangeWitness&) = delete;
    virtual ~ChangeWitness();

    virtual void changing(quibel::server::Entity& entity) = 0;
    // The driver of that id, null when there is none yet.
    virtual void usingDriver(const boost::uuids::uuid& id, const std::shared_ptr<IAmplifierDriver>& driver) = 0;
    virtual void changingSpeakerFile(const std::string& groupId) = 0;
    // Runs the write of a speaker setting into output channel 0..1 of the amplifier behind the
    // driver.
    virtual void writingSpeakerSetting(const std::shared_ptr<IAmplifierDriver>& driver, unsigned int channel,
                                       const std::function<void()>& write) = 0;

    static ChangeWitness* current() { return s_current; }

    // The witness of this thread for the scope's life; the one before comes back after it.
    class Scope {
    public:
        explicit Scope(ChangeWitness* witness)
            : m_previous(s_current)
        {
            s_current = witness;
        }
        ~Scope() { s_current = m_previous; }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        ChangeWitness* m_previous;
    };

private:
    static thread_local ChangeWitness* s_current;
};

// The write, told to the witness when there is one.
inline void writeSpeakerSetting(const std::shared_ptr<IAmplifierDriver>& driver, unsigned int channel,
                                const std::function<void()>& write)
{
    if (ChangeWitness* witness = ChangeWitness::current())
        witness->writingSpeakerSetting(driver, channel, write);
    else
        write();
}

} // namespace pelko::server
