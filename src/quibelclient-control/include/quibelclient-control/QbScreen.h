#pragma once
// Base item of a screen: a focus scope that lets presses on its bare parts through.

#include <quibelclient-control/quibelclient-control_export.h>

#include <QQuickItem>

namespace quibel::client {

class QUIBELCLIENT_CONTROL_EXPORT QbScreen : public QQuickItem {
    Q_OBJECT
public:
    explicit QbScreen(QQuickItem* parent = nullptr);
};

} // namespace quibel::client
