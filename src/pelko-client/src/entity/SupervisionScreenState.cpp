/*
 * Supplies a constant alias beside the id that the Entity base keeps; reset is empty because no
 * member is handled here.
 */
#include <pelko-client/entity/SupervisionScreenState.h>

namespace pelko::client {

const QString SupervisionScreenState::ALIAS = QStringLiteral("SupervisionScreenState");

SupervisionScreenState::SupervisionScreenState(const QUuid& id, QObject* parent)
    : Entity(id, parent)
{
}

SupervisionScreenState::~SupervisionScreenState() = default;

void SupervisionScreenState::reset() {}

} // namespace pelko::client
