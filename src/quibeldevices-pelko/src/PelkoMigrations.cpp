#include <quibeldevices-pelko/PelkoMigrations.h>

namespace quibel::devices::pelko {

DummyMigration::DummyMigration()
    : Migration(::quibel::server::Version{1, 0, 0})
{
}

DummyMigration::~DummyMigration() = default;

// Format 1.0.0 is the first one: nothing older to convert.
void DummyMigration::doUp(std::shared_ptr<::quibel::server::FileContainer> /*container*/) {}

void registerMigrations(::quibel::server::Migrations& migrations)
{
    migrations.add(std::make_shared<DummyMigration>());
}

} // namespace quibel::devices::pelko
