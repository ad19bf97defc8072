#pragma once
// The driver container's upgrade steps, added to the registry the server runs over every
// driver container before the driver loads it.

#include <quibeldevices-pelko/quibeldevices-pelko_export.h>

#include <quibelserver-common/Migration.h>
#include <quibelserver-common/Migrations.h>

#include <memory>

namespace quibel::devices::pelko {

// Marks format 1.0.0 of the driver container as known; the files stay as they are.
class QUIBELDEVICES_PELKO_EXPORT DummyMigration : public ::quibel::server::Migration {
public:
    DummyMigration();
    ~DummyMigration() override;

protected:
    void doUp(std::shared_ptr<::quibel::server::FileContainer> container) override;
};

QUIBELDEVICES_PELKO_EXPORT void registerMigrations(::quibel::server::Migrations& migrations);

} // namespace quibel::devices::pelko
