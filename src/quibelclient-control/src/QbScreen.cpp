#include <quibelclient-control/QbScreen.h>

namespace quibel::client {

QbScreen::QbScreen(QQuickItem* parent)
    : QQuickItem(parent)
{
    setFlag(ItemIsFocusScope, true);
    setAcceptedMouseButtons(Qt::NoButton);
}

} // namespace quibel::client
