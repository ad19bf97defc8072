#pragma once
// An item that carries a text and takes hover events (not a QML type of its own).

#include <quibelclient-control/quibelclient-control_export.h>

#include <QQuickItem>

namespace quibel::client {

class QUIBELCLIENT_CONTROL_EXPORT QbButton : public QQuickItem {
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
public:
    explicit QbButton(QQuickItem* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);

signals:
    void textChanged();

private:
    QString m_text;
};

} // namespace quibel::client
