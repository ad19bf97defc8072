#pragma once
// The product server application: the server frame at the product's version.

#include <pelko-server/pelko-server_export.h>

#include <quibelserver-application/Application.h>

namespace pelko::server {

class PELKO_SERVER_EXPORT Application : public quibel::server::Application {
public:
    Application(int& argc, char** argv);
    ~Application() override;
};

} // namespace pelko::server
