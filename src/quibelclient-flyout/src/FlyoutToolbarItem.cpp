/*
 * Writes an item's values through the shared assign, which stores before it signals, so a slot
 * reads the new value. Writing an equal value is silent, and no setter alters another field.
 */
#include <quibelclient-flyout/FlyoutToolbarItem.h>

#include "Assign.h"

namespace quibel::client {

using flyout::assign;

FlyoutToolbarItem::FlyoutToolbarItem(QObject* parent)
    : QObject(parent)
{
}

FlyoutToolbarItem::~FlyoutToolbarItem() = default;

void FlyoutToolbarItem::setKey(const QString& key) { assign(this, m_key, key, &FlyoutToolbarItem::keyChanged); }
void FlyoutToolbarItem::setLabel(const QString& label) { assign(this, m_label, label, &FlyoutToolbarItem::labelChanged); }
void FlyoutToolbarItem::setIconKey(const QString& iconKey) { assign(this, m_iconKey, iconKey, &FlyoutToolbarItem::iconKeyChanged); }
void FlyoutToolbarItem::setWindowHint(bool windowHint) { assign(this, m_windowHint, windowHint, &FlyoutToolbarItem::windowHintChanged); }

} // namespace quibel::client
