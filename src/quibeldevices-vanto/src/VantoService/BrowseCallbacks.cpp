#include "VantoService/BrowseCallbacks.h"

#include <quibeldevices-vanto/VantoService.h>

namespace quibel::devices::vanto {

BaseBrowseCallback::BaseBrowseCallback(VantoService& service, VantoOcp1Network& network,
                                       IOcp1ServiceBrowser* browser, bool secure)
    : m_service(service), m_network(network), m_browser(browser), m_secure(secure)
{
}

void BaseBrowseCallback::Reply(void*, bool added, const Ocp1ServiceBrowseResult& result)
{
    if (!added) {
        m_service.removeService(result.fullServiceName);
        return;
    }
    m_service.addService(std::make_shared<OcaServiceInformation>(
        m_network.GetObjectNumber(), m_browser, result.serviceName, result.fullServiceName, result.hostName,
        result.hostIpAddress, std::string(), std::string(), std::string(), result.port, m_secure));
}

} // namespace quibel::devices::vanto
