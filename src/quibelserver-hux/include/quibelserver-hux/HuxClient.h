#pragma once
// A small Hux client for server-side code: one DEALER socket on its own thread that sends
// requests, matches their responses by request id and emits the server's events.

#include <quibelserver-hux/HuxMessage.h>
#include <quibelserver-hux/quibelserver-hux_export.h>

#include <boost/signals2/connection.hpp>
#include <boost/signals2/signal.hpp>

#include <functional>
#include <future>
#include <memory>
#include <string>

namespace quibel::server {

class QUIBELSERVER_HUX_EXPORT HuxClient {
public:
    using ResponseHandler = std::function<void(std::shared_ptr<HuxResponse>)>;
    using EventSignal = boost::signals2::signal<void(std::shared_ptr<HuxEvent>)>;

    HuxClient();
    virtual ~HuxClient();
    HuxClient(const HuxClient&) = delete;
    HuxClient& operator=(const HuxClient&) = delete;

    // Returns once the sockets are set up; a set-up failure is rethrown here (zmq::error_t).
    void start(const std::string& endpoint);
    // Waits for the client thread to end, except on the client thread itself (from a handler).
    void stop();

    // Handlers and event receivers run on the client thread. A request with the nil uuid
    // wants no response: its handler is neither stored nor called.
    void request(std::shared_ptr<HuxRequest> request, const ResponseHandler& handler);
    void request(std::shared_ptr<HuxRequest> request);
    boost::signals2::connection onEvent(const EventSignal::slot_type& slot);

private:
    struct State;
    static void run(std::shared_ptr<State> state, std::promise<void> ready);

    std::shared_ptr<State> m_state;
};

} // namespace quibel::server
