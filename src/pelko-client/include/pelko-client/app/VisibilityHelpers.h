#pragma once
// What the screen handlers decide from what the server has confirmed so far: whether a found
// device is still offered beside the rack, whether an operate tile and the operate screens
// show, and the tiles' order once all of them are there.

#include <pelko-client/pelko-client_export.h>

namespace quibel::client {
class EntityContext;
}

namespace pelko::client {

class OperateScreenGroup;
class OperateScreenState;
class OperatePeqScreenState;

// Each discovery entry is visible exactly when no rack slot has its serial number (exact
// comparison, so an empty serial matches an empty one). Run after amplifier and discovered
// device events.
PELKO_CLIENT_EXPORT void updateDiscoveredDeviceVisibility(quibel::client::EntityContext& context);

// The tile shows once its fader and meter ids are confirmed and it has channels; the screen's
// content shows when some tile shows and every expected tile is listed.
PELKO_CLIENT_EXPORT void updateGroupVisibility(OperateScreenState& state, OperateScreenGroup& group);

// Sorts the tiles by index once every expected tile is listed; a row whose tile is gone goes
// last.
PELKO_CLIENT_EXPORT void sortGroupsWhenComplete(OperateScreenState& state);

// Turns the detail screen's content on once the group, its fader and the selected equaliser
// or delay are confirmed (the meter is not waited for); never turns it off.
PELKO_CLIENT_EXPORT void updateShowContent(OperatePeqScreenState& state);

} // namespace pelko::client
