#pragma once
// The relations the product itself makes between its entities, which a project file must keep to
// and a save keeps to: every id names an entity of the class its relation takes, a list names an
// entity once, a block is never among its own ancestors and a group link is one level deep (a
// group's block and its members' blocks), an amplifier has its model's channels and
// a channel one amplifier, the rack holds at most its slots' amplifiers. From a file, what nothing
// of the project reaches (the rack, the groups, the presets, the scene, the settings) is left out.

#include <pelko-server/pelko-server_export.h>

#include <pelko-server/service/PelkoService.h>

#include <quibelserver-model/ProjectRules.h>

#include <cstddef>

namespace pelko::server {

class PELKO_SERVER_EXPORT ProjectRulesService : public PelkoService, public quibel::server::ProjectRules {
public:
    // Every amplifier of the line has two output channels.
    static constexpr std::size_t kChannelsPerAmplifier = 2;

    using PelkoService::PelkoService;
    ~ProjectRulesService() override;

    void check(quibel::server::ProjectEntities& project) const override;
};

} // namespace pelko::server
