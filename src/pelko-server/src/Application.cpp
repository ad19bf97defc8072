#include <pelko-server/Application.h>

namespace pelko::server {

Application::Application(int& argc, char** argv)
    : quibel::server::Application(argc, argv, std::make_tuple(1, 0, 1))
{
}

Application::~Application() = default;

} // namespace pelko::server
