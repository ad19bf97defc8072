#pragma once
// Every handler of the product, in dispatch order.

#include <pelko-client/app/HandlerFrame.h>

#include <QSharedPointer>

#include <vector>

namespace pelko::client {

// Application, rack and amplifier first; the configuration-group, control-group and operate
// handlers join before supervision.
PELKO_CLIENT_EXPORT std::vector<QSharedPointer<quibel::client::ActionHandlerBase>>
makeProductHandlers(const HandlerContext& context);

} // namespace pelko::client
