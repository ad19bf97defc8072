/*
 * An Entity for an amplifier type, whose reset covers a single value, the model.
 */
#include <pelko-client/entity/AmplifierType.h>

namespace pelko::client {

AmplifierType::AmplifierType(const QUuid& id, QObject* parent)
    : Entity(id, parent)
{
}

AmplifierType::~AmplifierType() = default;

void AmplifierType::reset()
{
    resetMembers(m_model);
}

} // namespace pelko::client
