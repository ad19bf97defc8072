#pragma once
// What every product entity answers to the framework's virtual operations, and the touched mark
// of the batched entities, whose owners publish a burst of changes as one.

#include <pelko-server/pelko-server_export.h>

#include <pelko-server/entity/ChangeWitness.h>

#include <quibelserver-database/Entity.h>

namespace pelko::server {

class PELKO_SERVER_EXPORT PelkoEntity : public quibel::server::Entity {
public:
    using Entity::Entity;
    ~PelkoEntity() override;

    // Values are reached through the typed accessors only, never by field name.
    bool hasProperty(const char* field) const override;
    boost::optional<quibel::server::PropertyValue> getProperty(const char* field) const override;
    bool setProperty(const char* field, const quibel::server::PropertyValue& value) override;
    boost::optional<boost::signals2::connection> onPropertyChanged(const char* field,
                                                                   const PropertyChangedSlot& slot) override;
    // Every product entity is published to the clients.
    bool isInterfaceFlagSet() const override;

protected:
    // Before any value or relation changes.
    void changing()
    {
        if (ChangeWitness* witness = ChangeWitness::current())
            witness->changing(*this);
    }
    void propertyChanged(const char* field, bool fromDevice) { anyFieldChanged(this, field, fromDevice); }
    void relationChanged(const char* change) { anyFieldChanged(this, change, false); }
};

class PELKO_SERVER_EXPORT BatchedEntity : public PelkoEntity {
public:
    using PelkoEntity::PelkoEntity;
    ~BatchedEntity() override;

    // When touched: clears the mark, then raises the any-field signal once without a field name.
    void notifyChanged(bool fromDevice);
    bool isChanged() const;

protected:
    void touch() { m_touched = true; }
    // Hides the base's: a relation change of a batched entity only touches it.
    void relationChanged(const char*) { touch(); }

private:
    bool m_touched = false;
};

} // namespace pelko::server
