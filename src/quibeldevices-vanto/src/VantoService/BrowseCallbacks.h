#pragma once
// DNS-SD replies about OCP.1 services become entries of the service's device table.

#include <aes70/OcaDeviceModel.h>
#include <aes70/OcaHostInterfaces.h>

namespace quibel::devices::vanto {

class VantoService;

class BaseBrowseCallback : public IOcp1ServiceBrowser::IOcp1ServiceBrowseReply {
public:
    BaseBrowseCallback(VantoService& service, VantoOcp1Network& network, IOcp1ServiceBrowser* browser, bool secure);
    void Reply(void* unused, bool added, const Ocp1ServiceBrowseResult& result) override;

private:
    VantoService& m_service;
    VantoOcp1Network& m_network;
    IOcp1ServiceBrowser* m_browser;
    const bool m_secure;
};

class InsecureBrowseCallback : public BaseBrowseCallback {
public:
    InsecureBrowseCallback(VantoService& service, VantoOcp1Network& network, IOcp1ServiceBrowser* browser)
        : BaseBrowseCallback(service, network, browser, false)
    {
    }
};

class SecureBrowseCallback : public BaseBrowseCallback {
public:
    SecureBrowseCallback(VantoService& service, VantoOcp1Network& network, IOcp1ServiceBrowser* browser)
        : BaseBrowseCallback(service, network, browser, true)
    {
    }
};

} // namespace quibel::devices::vanto
