/*
 * Adds only a constant alias to the Entity base, so reset has no member to put back.
 */
#include <pelko-client/entity/RackScreenState.h>

namespace pelko::client {

const QString RackScreenState::ALIAS = QStringLiteral("RackScreenState");

RackScreenState::RackScreenState(const QUuid& id, QObject* parent)
    : Entity(id, parent)
{
}

RackScreenState::~RackScreenState() = default;

void RackScreenState::reset() {}

} // namespace pelko::client
