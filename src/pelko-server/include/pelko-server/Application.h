#pragma once
// The product server application: the server frame at the product's version, with the
// product's module below the framework's own.

#include <pelko-server/pelko-server_export.h>

#include <quibelserver-application/Application.h>

#include <memory>

namespace quibel::common {
class SingletonRegistry;
}

namespace pelko::server {

class PELKO_SERVER_EXPORT Application : public quibel::server::Application {
public:
    Application(int& argc, char** argv);
    ~Application() override;

    // The root module's registry of global singletons.
    std::shared_ptr<quibel::common::SingletonRegistry> getGlobals();

    // A network worker that outlasted its stop at teardown and still runs: it uses the
    // libraries' process-wide objects, so the process must end without destroying them.
    static bool networkWorkerOutlastedItsStop();

protected:
    // Adds the product module; only while the root is OFF (throws otherwise).
    void doLoadModules() override;
};

} // namespace pelko::server
