/*
 * Splits the interface in two: callers use the public non-virtual functions, which forward to
 * protected virtual ones that an implementation supplies. HuxServer keeps the mounted controllers
 * by resource name, and its receiving thread passes decoded requests to dispatch and control
 * messages to control.
 */
#pragma once
// Where modules mount their controllers and where the receiving loop hands requests over.

#include <quibelserver-hux/HuxMessage.h>
#include <quibelserver-hux/quibelserver-hux_export.h>

#include <quibelcommon-common/Singleton.h>

#include <memory>

namespace quibel::server {

class IHuxController;

class QUIBELSERVER_HUX_EXPORT IHuxDispatcher : public common::ISingleton {
public:
    IHuxDispatcher() = default;
    IHuxDispatcher(const IHuxDispatcher&) = default;
    IHuxDispatcher& operator=(const IHuxDispatcher&) = default;
    ~IHuxDispatcher() override;

    void mount(std::shared_ptr<IHuxController> controller) { doMount(std::move(controller)); }
    void unmount(std::shared_ptr<IHuxController> controller) { doUnmount(std::move(controller)); }
    // In HuxServer a handler's exception passes through this call, and the receiving thread
    // catches it to send the error response.
    void dispatch(const std::shared_ptr<HuxRequest>& request) { doDispatch(request); }
    void control(const std::shared_ptr<HuxControlMessage>& message) { doControl(message); }

protected:
    virtual void doMount(std::shared_ptr<IHuxController> controller) = 0;
    virtual void doUnmount(std::shared_ptr<IHuxController> controller) = 0;
    virtual void doDispatch(const std::shared_ptr<HuxRequest>& request) = 0;
    virtual void doControl(const std::shared_ptr<HuxControlMessage>& message) = 0;
};

} // namespace quibel::server
