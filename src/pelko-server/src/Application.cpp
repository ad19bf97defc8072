/*
 * Ties the product to the framework's application by adding one module to the root module; its
 * queries hold no state here and forward to the root or the device service singleton.
 */
#include <pelko-server/Application.h>

#include "module/PelkoModule.h"

#include <quibeldevices-vanto/VantoService.h>

#include <quibelserver-module/RootModule.h>

namespace pelko::server {

Application::Application(int& argc, char** argv)
    : quibel::server::Application(argc, argv, std::make_tuple(1, 0, 1))
{
}

Application::~Application() = default;

std::shared_ptr<quibel::common::SingletonRegistry> Application::getGlobals()
{
    return getRoot()->globals();
}

bool Application::networkWorkerOutlastedItsStop()
{
    return quibel::devices::vanto::VantoService::getInstance().workerOutlastedItsStop();
}

void Application::doLoadModules()
{
    // No pointer is kept here, so the module's lifetime rests with the root.
    getRoot()->addStatemachine(std::make_shared<PelkoModule>());
}

} // namespace pelko::server
