#pragma once
// Project files before 1.0.1 may hold crossovers without a delay block: each such crossover gets
// a new delay block, and every crossover is rewritten in the present crossover format.

#include <pelko-server/pelko-server_export.h>

#include <quibelserver-common/Migration.h>

#include <memory>

namespace pelko::server {

class PELKO_SERVER_EXPORT Migration20170613_AddXOverDelay : public quibel::server::Migration {
public:
    Migration20170613_AddXOverDelay();
    ~Migration20170613_AddXOverDelay() override;

protected:
    // Lets no error out: on any failure it logs a warning and leaves the file as it was.
    void doUp(std::shared_ptr<quibel::server::FileContainer> container) override;
};

} // namespace pelko::server
