/*
 * Ties browse replies to the service state, network and browser they belong to. The base class
 * does the work, while the two derived classes only fix the secure flag that is copied into each
 * record added.
 */
#pragma once
// DNS-SD replies about OCP.1 services become entries of the service's device table.

#include <aes70/OcaDeviceModel.h>
#include <aes70/OcaHostInterfaces.h>

namespace quibel::devices::vanto {

struct VantoServiceState;

class BaseBrowseCallback : public IOcp1ServiceBrowser::IOcp1ServiceBrowseReply {
public:
    BaseBrowseCallback(VantoServiceState& state, VantoOcp1Network& network, IOcp1ServiceBrowser* browser, bool secure);
    void Reply(void* unused, bool added, const Ocp1ServiceBrowseResult& result) override;

private:
    // State and network are held by reference and the browser by plain pointer, so all three must
    // outlive the callback; it deletes none of them.
    VantoServiceState& m_state;
    VantoOcp1Network& m_network;
    IOcp1ServiceBrowser* m_browser;
    const bool m_secure;
};

class InsecureBrowseCallback : public BaseBrowseCallback {
public:
    InsecureBrowseCallback(VantoServiceState& state, VantoOcp1Network& network, IOcp1ServiceBrowser* browser)
        : BaseBrowseCallback(state, network, browser, false)
    {
    }
};

class SecureBrowseCallback : public BaseBrowseCallback {
public:
    SecureBrowseCallback(VantoServiceState& state, VantoOcp1Network& network, IOcp1ServiceBrowser* browser)
        : BaseBrowseCallback(state, network, browser, true)
    {
    }
};

} // namespace quibel::devices::vanto
