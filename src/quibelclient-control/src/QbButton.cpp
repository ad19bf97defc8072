#include <quibelclient-control/QbButton.h>

namespace quibel::client {

QbButton::QbButton(QQuickItem* parent)
    : QQuickItem(parent)
{
    setAcceptHoverEvents(true);
}

void QbButton::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    emit textChanged();
}

} // namespace quibel::client
