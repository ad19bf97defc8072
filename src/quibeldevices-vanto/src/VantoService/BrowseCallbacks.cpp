/*
 * Applies browse replies to the shared service state: a removal deletes the record by its full
 * service name, and an arrival adds a newly built one.
 */
#include "VantoService/BrowseCallbacks.h"

#include <quibeldevices-vanto/VantoService.h>

namespace quibel::devices::vanto {

BaseBrowseCallback::BaseBrowseCallback(VantoServiceState& state, VantoOcp1Network& network,
                                       IOcp1ServiceBrowser* browser, bool secure)
    : m_state(state), m_network(network), m_browser(browser), m_secure(secure)
{
}

void BaseBrowseCallback::Reply(void*, bool added, const Ocp1ServiceBrowseResult& result)
{
    if (!added) {
        VantoService::removeService(m_state, result.fullServiceName);
        return;
    }
    // The three empty strings are the device name, serial number and role; a result with port 0
    // yields a record that starts inactive.
    VantoService::addService(m_state, std::make_shared<OcaServiceInformation>(
        m_network.GetObjectNumber(), m_browser, result.serviceName, result.fullServiceName, result.hostName,
        result.hostIpAddress, std::string(), std::string(), std::string(), result.port, m_secure));
}

} // namespace quibel::devices::vanto
