#pragma once
// Server end of the Hux protocol: a ROUTER socket on its own thread that hands requests to the
// controller mounted under their resource and sends what other threads queue as replies and events.

#include <quibelserver-hux/HuxMessage.h>
#include <quibelserver-hux/IHuxController.h>
#include <quibelserver-hux/IHuxDispatcher.h>
#include <quibelserver-hux/IHuxReplier.h>
#include <quibelserver-hux/quibelserver-hux_export.h>

#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace quibel::server {

// Must be owned by a std::shared_ptr: controllers get it as a weak replier.
class QUIBELSERVER_HUX_EXPORT HuxServer : public IHuxReplier,
                                          public IHuxDispatcher,
                                          public std::enable_shared_from_this<HuxServer> {
public:
    // Requests of one peer being served at once (read and not yet done with); more are answered
    // 503. Far above what a client has in progress: updates of the same fields replace each other
    // while they wait, and everything else is a handful at a time.
    static constexpr std::size_t kMaxInFlightPerPeer = 256;

    // Throws zmq::error_t when the wake-up socket cannot be made.
    HuxServer();
    ~HuxServer() override;
    HuxServer(const HuxServer&) = delete;
    HuxServer& operator=(const HuxServer&) = delete;

    // Returns once the sockets are bound; a set-up failure is rethrown here (zmq::error_t).
    // Right after stop(false) it first waits for the old server thread to end.
    void start();
    // Queues the quit command; with wait, also waits for the server thread to end (unless
    // called on the server thread itself, which cannot wait for its own end).
    void stop(bool wait);
    bool isStopped() const;
    // "tcp://localhost:PORT"; valid once start() has returned.
    const std::string& getEndpoint() const;
    // How many clients get the events: those that asked something and are still connected.
    std::size_t peerCount() const;

protected:
    void doReply(std::shared_ptr<HuxResponse> response) override;
    void doPublish(std::shared_ptr<HuxEvent> event) override;
    // One lock and one wake-up for all of them.
    void doPublishAll(std::vector<std::shared_ptr<HuxEvent>> events) override;
    // On the server thread the step runs on a thread of its own meanwhile; requests wait.
    void doSendWhile(const std::function<void()>& step) override;
    void doMount(std::shared_ptr<IHuxController> controller) override;
    void doUnmount(std::shared_ptr<IHuxController> controller) override;
    void doDispatch(const std::shared_ptr<HuxRequest>& request) override;
    void doControl(const std::shared_ptr<HuxControlMessage>& message) override;

private:
    // Everything the server thread touches, shared with it so the thread can outlive the
    // server object when the last owner lets go of it on the server thread itself.
    struct State;
    static void run(std::shared_ptr<State> state, std::weak_ptr<HuxServer> self, std::promise<void> ready);

    std::shared_ptr<State> m_state;
    std::mutex m_controllersMutex;
    std::map<std::string, std::shared_ptr<IHuxController>> m_controllers;
};

} // namespace quibel::server
