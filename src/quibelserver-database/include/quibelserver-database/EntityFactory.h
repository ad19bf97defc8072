#pragma once

// Kept for derived factories; entities are made by their serializers and services instead.

#include <quibelserver-database/quibelserver-database_export.h>

namespace quibel {
namespace server {

class QUIBELSERVER_DATABASE_EXPORT EntityFactory {
public:
    EntityFactory() = default;
    EntityFactory(const EntityFactory&) = default;
    EntityFactory& operator=(const EntityFactory&) = default;
    virtual ~EntityFactory();
};

} // namespace server
} // namespace quibel
