#pragma once
// An amplifier channel built and removed with all of its processing blocks, the forwarders of
// the error flags, and the project's one rack with its standby summary.

#include <pelko-server/pelko-server_export.h>

#include <pelko-server/entity/Entities.h>
#include <pelko-server/service/PelkoService.h>

#include <boost/signals2/connection.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace pelko::server {

class PELKO_SERVER_EXPORT AmplifierChannelService : public PelkoService {
public:
    using PelkoService::PelkoService;
    ~AmplifierChannelService() override;

    // The channel with its flags and every block; label, index and amplifier are the caller's.
    AmplifierChannel* create();
    // Every block the channel holds, its flags, then the channel.
    void destroy(AmplifierChannel* channel);

    void setLabel(AmplifierChannel* channel, const std::string& label);
    void setSpeakerSettingsName(AmplifierChannel* channel, const std::string& name);
    void setInputRouting(AmplifierChannel* channel, const std::string& routing);
    void setLoadLimitLow(AmplifierChannel* channel, double limit);
    void setLoadLimitHigh(AmplifierChannel* channel, double limit);
    void setSpeakerSettingEdited(AmplifierChannel* channel, bool edited);
};

// One forwarder per flag of the entity, expanded from its field table: setClip(flags, value,
// fromDevice) and so on.
#define PELKO_FLAG_FORWARDER(C, Name, field, FIELD, Type, uuidText) void set##Name(C* flags, bool value, bool fromDevice);
#define PELKO_NO_RELATION(C, Name, name, Target)

class PELKO_SERVER_EXPORT AmplifierChannelErrorFlagsService : public PelkoService {
public:
    using PelkoService::PelkoService;
    ~AmplifierChannelErrorFlagsService() override;

    PELKO_FIELDS(AmplifierChannelErrorFlags, AmplifierChannelErrorFlags, PELKO_FLAG_FORWARDER, PELKO_NO_RELATION,
                 PELKO_NO_RELATION)

    // The amplifier's channel flag word: bits 31 down to 23 are clip, openFlag, shortFlag,
    // inputpilot, limitpeak, limitpower, limitspeaker, limitvoltage and limitamp, set in that order.
    void setWord(AmplifierChannelErrorFlags* flags, std::uint32_t word, bool fromDevice);
};

class PELKO_SERVER_EXPORT AmplifierErrorFlagsService : public PelkoService {
public:
    using PelkoService::PelkoService;
    ~AmplifierErrorFlagsService() override;

    PELKO_FIELDS(AmplifierErrorFlags, AmplifierErrorFlags, PELKO_FLAG_FORWARDER, PELKO_NO_RELATION, PELKO_NO_RELATION)
};

#undef PELKO_NO_RELATION
#undef PELKO_FLAG_FORWARDER

// Watches one named property on every entity of class T: a change of it on any of them, and
// every addition of such an entity, calls the callback on the thread that made the change.
template <typename T>
class PropertyWatcher {
public:
    PropertyWatcher(std::string field, const std::shared_ptr<quibel::server::Database>& database,
                    std::function<void()> callback)
        : m_field(std::move(field))
        , m_database(database)
        , m_callback(std::move(callback))
    {
        // Only the added one is connected: the others are already, and reconnecting all of them
        // for each addition would make loading a show quadratic in its size.
        m_added = database->onAdd<T>([this](T* entity) {
            pruneDead();
            watch(entity);
            m_callback();
        });
        for (T* entity : m_database->template all<T>())
            watch(entity);
    }
    PropertyWatcher(const PropertyWatcher&) = delete;
    PropertyWatcher& operator=(const PropertyWatcher&) = delete;
    ~PropertyWatcher()
    {
        m_added.disconnect();
        disconnectAll();
    }

private:
    void watch(T* entity)
    {
        m_connections.push_back(entity->onAnyFieldChanged([this](quibel::server::Entity*, const char* field, bool) {
            if (field && m_field == field)
                m_callback();
        }));
    }

    // The connections of entities that are gone (a project unloaded, an entity deleted or
    // replaced), dropped whenever their number has doubled: amortised, once per entity.
    void pruneDead()
    {
        if (m_connections.size() < 2 * m_pruned + 16)
            return;
        m_connections.erase(std::remove_if(m_connections.begin(), m_connections.end(),
                                           [](const boost::signals2::connection& c) { return !c.connected(); }),
                            m_connections.end());
        m_pruned = m_connections.size();
    }

    // Connections of entities deleted meanwhile are already dead; disconnecting them is harmless.
    void disconnectAll()
    {
        for (auto& connection : m_connections)
            connection.disconnect();
        m_connections.clear();
    }

    std::string m_field;
    std::shared_ptr<quibel::server::Database> m_database;
    std::function<void()> m_callback;
    boost::signals2::connection m_added;
    std::vector<boost::signals2::connection> m_connections;
    std::size_t m_pruned = 0;
};

// Owns the project's one rack. Standby requests for the whole rack and removing an amplifier go
// through the amplifier service, which then runs updateStandby and updateStandbyVisible.
class PELKO_SERVER_EXPORT AmplifierRackService : public PelkoService {
public:
    AmplifierRackService(const std::shared_ptr<quibel::server::Database>& database,
                         const std::shared_ptr<quibel::server::VuriDuzad>& zeitgeist,
                         quibel::server::QueuedAccessor<quibel::server::EntityContext>* const& loop,
                         quibel::server::ServiceResolver* services);
    ~AmplifierRackService() override;

    // The rack's fixed id, the same in every project.
    static const boost::uuids::uuid RACK_ID;

    // A project holds exactly one rack once it is loaded.
    void loaded() override;

    AmplifierRack* getOrCreateRack();
    void setState(AmplifierRack* rack, const std::string& state);
    void setSpeakerSettingChanged(bool changed);
    void addAmplifier(AmplifierRack* rack, Amplifier* amplifier);
    // Every amplifier to the requested standby; a value from the device changes nothing.
    void setStandby(AmplifierRack* rack, bool standby, bool fromDevice);
    // The amplifier with its driver, channels and blocks, through the amplifier service.
    void removeAmplifier(AmplifierRack* rack, Amplifier* amplifier);
    // The first amplifier's standby (uuid order) and whether all agree.
    void updateStandby();
    // Some amplifier supports standby.
    void updateStandbyVisible();

private:
    PropertyWatcher<Amplifier> m_standbyWatcher;
};

} // namespace pelko::server
