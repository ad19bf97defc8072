#pragma once

// One upgrade step of project data, labelled with the schema version it produces.

#include <quibelserver-common/FileContainer.h>

#include <memory>

namespace quibel {
namespace server {

class QUIBELSERVER_COMMON_EXPORT Migration {
public:
    explicit Migration(Version version);
    Migration(const Migration&) = default;
    virtual ~Migration();

    Version version() const;
    void up(std::shared_ptr<FileContainer> container);

protected:
    virtual void doUp(std::shared_ptr<FileContainer> container) = 0;

private:
    Version version_;
};

} // namespace server
} // namespace quibel
