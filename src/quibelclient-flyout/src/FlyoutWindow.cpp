/*
 * Implements a flyout's setters as single calls of assign, which compares with the type's own ==.
 * Repeating the stored value sends no signal, which keeps two-way bindings from echoing, and the
 * member is already updated when a signal goes out.
 */
#include <quibelclient-flyout/FlyoutWindow.h>

#include "Assign.h"

namespace quibel::client {

using flyout::assign;

FlyoutWindow::FlyoutWindow(QObject* parent)
    : QObject(parent)
{
}

FlyoutWindow::~FlyoutWindow() = default;

void FlyoutWindow::setWindowId(const QVariant& windowId) { assign(this, m_windowId, windowId, &FlyoutWindow::windowIdChanged); }
void FlyoutWindow::setX(qreal x) { assign(this, m_x, x, &FlyoutWindow::xChanged); }
void FlyoutWindow::setY(qreal y) { assign(this, m_y, y, &FlyoutWindow::yChanged); }
void FlyoutWindow::setVisible(bool visible) { assign(this, m_visible, visible, &FlyoutWindow::visibleChanged); }
void FlyoutWindow::setTitle(const QString& title) { assign(this, m_title, title, &FlyoutWindow::titleChanged); }
void FlyoutWindow::setSource(const QUrl& source) { assign(this, m_source, source, &FlyoutWindow::sourceChanged); }
void FlyoutWindow::setWindowParams(const QVariant& windowParams)
{
    // A QVariantMap compares by content: writing a separate but equal {channel: 1} sends nothing.
    assign(this, m_windowParams, windowParams, &FlyoutWindow::windowParamsChanged);
}

} // namespace quibel::client
