#pragma once
// Turns the server's entity events into actions: which resources and event types the client
// follows, and the handler function that builds, fills and dispatches the action.

#include <pelko-client/pelko-client_export.h>

#include <quibelclient-action/ActionDispatcher.h>
#include <quibelclient-hux/HuxReceiver.h>

namespace pelko::client {

// X(ResourceConstant, Kind): added and changed events become Kind##AddedOrChangedAction,
// removed ones Kind##RemovedAction; registered in this order.
#define PELKO_EVENT_RESOURCES(X)                                                               \
    X(RESOURCE_APPLICATION, ServerApplicationState)                                            \
    X(RESOURCE_DISCOVEREDDEVICE, DiscoveredDevice)                                             \
    X(RESOURCE_AMPLIFIERTYPE, AmplifierType)                                                   \
    X(RESOURCE_AMPLIFIERRACK, AmplifierRack)                                                   \
    X(RESOURCE_AMPLIFIER, Amplifier)                                                           \
    X(RESOURCE_AMPLIFIERERRORFLAGS, AmplifierErrorFlags)                                       \
    X(RESOURCE_AMPLIFIERCHANNEL, AmplifierChannel)                                             \
    X(RESOURCE_AMPLIFIERCHANNELERRORFLAGS, AmplifierChannelErrorFlags)                         \
    X(RESOURCE_CONFIGGROUP, ConfigGroup)                                                       \
    X(RESOURCE_CONTROLGROUP, ControlGroup)                                                     \
    X(RESOURCE_RELATIVEFADER, RelativeFader)                                                   \
    X(RESOURCE_PEQFILTERBANK, PEQFilterBank)                                                   \
    X(RESOURCE_PEQFILTERPOINT, PEQFilterPoint)                                                 \
    X(RESOURCE_GEQFILTERBANK, GEQFilterBank)                                                   \
    X(RESOURCE_GEQFILTERPOINT, GEQFilterPoint)                                                 \
    X(RESOURCE_FIRMWAREUPDATE, FirmwareUpdate)                                                 \
    X(RESOURCE_DELAY, Delay)                                                                   \
    X(RESOURCE_XOVERFILTER, XOverFilter)                                                       \
    X(RESOURCE_PEAKLIMITER, PeakLimiter)                                                       \
    X(RESOURCE_SCENE, Scene)                                                                   \
    X(RESOURCE_SYSTEMPRESET, SystemPreset)                                                     \
    X(RESOURCE_SYSTEMSETTING, SystemSetting)                                                   \
    X(RESOURCE_FAULTJOURNALENTRY, FaultJournalEntry)

// Registers the handler functions of every followed resource on the receiver (notifications:
// added events only; the meters last). The dispatcher is not owned and outlives the receiver.
PELKO_CLIENT_EXPORT void registerServerEventHandlers(quibel::client::HuxReceiver& receiver,
                                                     quibel::client::ActionDispatcher* dispatcher);

// What one registered function does with an event; the fuzz target calls it directly.
template <typename A>
void dispatchEventAction(quibel::client::ActionDispatcher* dispatcher, QSharedPointer<quibel::client::HuxEvent> event);

} // namespace pelko::client
