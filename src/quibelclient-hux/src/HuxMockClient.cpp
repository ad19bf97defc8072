/*
 * Records requests instead of sending them: both send() overloads append to m_requests and ignore
 * any payload, and response handlers are dropped, so a request registered here gets no answer.
 */
#include <quibelclient-hux/HuxMockClient.h>

namespace quibel::client {

HuxMockClient::HuxMockClient(ActionDispatcher* dispatcher, QObject* parent)
    : HuxClient(dispatcher, parent)
{
}

HuxMockClient::~HuxMockClient()
{
    m_requests.clear();
}

void HuxMockClient::addIncomingResponseHandler(const QUuid&, std::chrono::milliseconds, ResponseHandler) {}

void HuxMockClient::send(QSharedPointer<HuxRequest> request, QSharedPointer<HuxPayload>) const
{
    m_requests.append(std::move(request));
}

void HuxMockClient::send(QSharedPointer<HuxRequest> request) const
{
    m_requests.append(std::move(request));
}

} // namespace quibel::client
