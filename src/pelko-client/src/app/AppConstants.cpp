#include <pelko-client/app/AppConstants.h>

#include <pelko-client/entity/AmplifierRackSlot.h>

namespace pelko::client {

// Literal data: building these at load time allocates nothing.
#define PELKO_APP_STRING_DEFINITION(name, value) const QString AppConstants::name = QStringLiteral(value);
#define PELKO_APP_NO_DEFINITION(name, value)
PELKO_APP_CONSTANTS(PELKO_APP_STRING_DEFINITION, PELKO_APP_NO_DEFINITION, PELKO_APP_NO_DEFINITION)

namespace {
QList<QUuid> rackSlotIds()
{
    // The slot entities own the ids; a function-local table, so load order cannot bite.
    const auto& ids = AmplifierRackSlot::fixedIds();
    return QList<QUuid>(ids.begin(), ids.end());
}
} // namespace

const QList<QUuid> AppConstants::RACK_SLOT_IDS = rackSlotIds();

AppConstants::AppConstants(QObject* parent)
    : QObject(parent)
{
}

AppConstants::~AppConstants() = default;

} // namespace pelko::client
