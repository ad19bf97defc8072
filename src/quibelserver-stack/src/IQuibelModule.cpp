#include <quibelserver-stack/IQuibelModule.h>

namespace quibel::server {

IQuibelModule::IQuibelModule() = default;
IQuibelModule::~IQuibelModule() = default;

std::future<bool> IQuibelModule::doEnterCreate()
{
    registerControllers();
    registerServices();
    registerSerializers();
    return getAsyncBool(true);
}

std::future<bool> IQuibelModule::doLeaveUncreate()
{
    deregisterSerializers();
    deregisterServices();
    deregisterControllers();
    return getAsyncBool(true);
}

void IQuibelModule::registerSerializers() {}
void IQuibelModule::deregisterSerializers() {}
void IQuibelModule::registerControllers() {}
void IQuibelModule::deregisterControllers() {}
void IQuibelModule::registerServices() {}
void IQuibelModule::deregisterServices() {}

} // namespace quibel::server
