#pragma once
// A child module that plugs its controllers, services and serializers in while it is created
// and takes them out again while it is uncreated.

#include <quibelserver-stack/quibelserver-stack_export.h>

#include <quibelserver-module/ChildModule.h>

#include <future>

namespace quibel::server {

class QUIBELSERVER_STACK_EXPORT IQuibelModule : public ChildModule {
public:
    IQuibelModule();
    ~IQuibelModule() override;

    // Controllers first, then services, then serializers; an exception from one of them leaves
    // the hook and the later ones are not called.
    std::future<bool> doEnterCreate() override;
    // The reverse order: serializers, services, controllers.
    std::future<bool> doLeaveUncreate() override;

private:
    virtual void registerSerializers();
    virtual void deregisterSerializers();
    virtual void registerControllers();
    virtual void deregisterControllers();
    virtual void registerServices();
    virtual void deregisterServices();
};

} // namespace quibel::server
