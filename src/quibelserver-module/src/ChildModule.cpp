#include <quibelserver-module/ChildModule.h>

#include <quibelcommon-common/Singleton.h>

namespace quibel::server {

ChildModule::ChildModule() = default;
ChildModule::~ChildModule() = default;

// Each query goes to the root; a module without a parent never asks itself.

Module::Lock ChildModule::getLock()
{
    Module* top = root();
    if (top == this)
        return {};
    return top->getLock();
}

std::shared_ptr<common::SingletonRegistry> ChildModule::globals()
{
    const auto lock = getLock();
    Module* top = root();
    if (top == this)
        return {};
    return top->globals();
}

bool ChildModule::isGoingOnlineModeReading()
{
    Module* top = root();
    return top == this ? true : top->isGoingOnlineModeReading();
}

Module::Version ChildModule::version()
{
    Module* top = root();
    return top == this ? Version{0, 0, 0} : top->version();
}

} // namespace quibel::server
