#pragma once
// Creates the theme object from a component and publishes it as the root-context "theme".

#include <quibelclient-control/quibelclient-control_export.h>

#include <QPointer>
#include <QQmlComponent>
#include <QQuickItem>

namespace quibel::client {

class QUIBELCLIENT_CONTROL_EXPORT ThemeSelector : public QQuickItem {
    Q_OBJECT
    Q_PROPERTY(QQmlComponent* themeComponent READ themeComponent WRITE setThemeComponent)
public:
    explicit ThemeSelector(QQuickItem* parent = nullptr);

    QQmlComponent* themeComponent() const { return m_themeComponent; }
    // A ready component publishes a new theme object; any other is only stored.
    void setThemeComponent(QQmlComponent* component);

private:
    QPointer<QQmlComponent> m_themeComponent;
};

} // namespace quibel::client
