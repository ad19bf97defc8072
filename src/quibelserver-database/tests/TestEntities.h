#pragma once

// Small entity classes for the database tests.

#include <quibelserver-database/Entity.h>

#include <boost/uuid/string_generator.hpp>

#include <functional>
#include <string>

namespace testentities {

inline boost::uuids::uuid uuidOf(const std::string& text)
{
    return boost::uuids::string_generator()(text);
}

// Overrides nothing but the class name.
class Plain : public quibel::server::Entity {
public:
    using Entity::Entity;
    const char* className() const override { return "testentities::Plain"; }
};

// An intermediate base class, to show that its listeners are not called for derived entities.
class Device : public quibel::server::Entity {
public:
    using Entity::Entity;
};

class Amplifier : public Device {
public:
    using Device::Device;
    const char* className() const override { return "testentities::Amplifier"; }
};

class Processor : public Device {
public:
    using Device::Device;
    const char* className() const override { return "testentities::Processor"; }
};

// One string field with its own change signal, emitted as derived classes are meant to.
class Named : public quibel::server::Entity {
public:
    using Entity::Entity;
    const char* className() const override { return "testentities::Named"; }

    void setName(const std::string& name, bool fromDevice)
    {
        name_ = name;
        nameChanged_(quibel::server::PropertyValue(name), fromDevice);
        anyFieldChanged(this, "name", fromDevice);
    }

    // Counts destruction, so tests see when the last owner lets go.
    std::function<void()> onDestroyed;
    ~Named() override
    {
        if (onDestroyed)
            onDestroyed();
    }

private:
    std::string name_;
    boost::signals2::signal<void(quibel::server::PropertyValue, bool)> nameChanged_;
};

} // namespace testentities
