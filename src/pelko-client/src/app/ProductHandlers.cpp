/*
 * Builds the application's action handlers, one for the application itself and one for each screen
 * listed, all from the same context.
 */
#include <pelko-client/app/ProductHandlers.h>

#include <pelko-client/app/GroupHandlers.h>
#include <pelko-client/app/Handlers.h>

namespace pelko::client {

std::vector<QSharedPointer<quibel::client::ActionHandlerBase>> makeProductHandlers(const HandlerContext& context)
{
    // Each call creates a new set, held by shared pointers. The braced list is evaluated in order,
    // so the application handler is constructed first.
    return {
        QSharedPointer<ApplicationActionHandler>::create(context),
        QSharedPointer<RackScreenActionHandler>::create(context),
        QSharedPointer<AmplifierScreenActionHandler>::create(context),
        QSharedPointer<ConfigGroupScreenActionHandler>::create(context),
        QSharedPointer<ConfigGroupPeqScreenActionHandler>::create(context),
        QSharedPointer<ControlGroupScreenActionHandler>::create(context),
        QSharedPointer<OperateScreenActionHandler>::create(context),
        QSharedPointer<OperatePeqScreenActionHandler>::create(context),
        QSharedPointer<SupervisionScreenActionHandler>::create(context),
    };
}

} // namespace pelko::client
