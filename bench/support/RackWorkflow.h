#pragma once
// A show made as the user makes it, for the benchmarks that drive the product server through a
// client of their own (the application tests' peer, which keeps what it reads).

#include "TestPeer.h"

#include <pelko-server/controller/WorkflowController.h>
#include <pelko-server/entity/Entities.h>
#include <pelko-server/fbs/Pelko_generated.h>

#include <flatbuffers/flatbuffers.h>

#include <cstdint>
#include <stdexcept>
#include <string>

namespace vesk::bench {

inline std::string finished(flatbuffers::FlatBufferBuilder& builder)
{
    return std::string(reinterpret_cast<const char*>(builder.GetBufferPointer()), builder.GetSize());
}

// As the rack screen does it: an amplifier of the first type offered, into the slot.
inline void addAmplifierToRack(apptest::Peer& peer, int slot)
{
    constexpr int GET = 1;
    constexpr int PUT = 2;
    const auto types = peer.respond(GET, pelko::server::AmplifierType::CLASS_NAME, "");
    const auto ids = apptest::listedIds(types.payload);
    if (types.status != 200 || ids.empty())
        throw std::runtime_error("no amplifier types");
    flatbuffers::FlatBufferBuilder b;
    b.Finish(pelko::server::fbs::CreateWorkflowCreateAmplifierTypeInRackDirect(b, static_cast<std::uint32_t>(slot),
                                                                               ids.front().c_str()));
    if (peer.respond(PUT, pelko::server::WorkflowController::RESOURCE_NAME, "/createAmplifierTypeInRack", finished(b))
            .status != 200)
        throw std::runtime_error("the amplifier could not be added");
}

} // namespace vesk::bench
