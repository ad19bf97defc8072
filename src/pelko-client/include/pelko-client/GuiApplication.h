#pragma once
// The product client: the client frame with the product's hooks, screens and actions.

#include <pelko-client/pelko-client_export.h>

#include <QString>

#include <memory>

namespace pelko::client {

class GuiApplicationImpl;

class PELKO_CLIENT_EXPORT GuiApplication {
public:
    // Creates the Qt GUI application, the client factories and the QML engine.
    GuiApplication(int& argc, char** argv);
    ~GuiApplication();
    GuiApplication(const GuiApplication&) = delete;
    GuiApplication& operator=(const GuiApplication&) = delete;

    void showSplashScreen();
    // Stored; the client connects to it once its Hux client exists.
    void setHuxEndpoint(const QString& endpoint);
    int exec();
    // Ends the event loop with the code 0.
    void exit();

private:
    std::unique_ptr<GuiApplicationImpl> m_impl;
};

} // namespace pelko::client
