#pragma once
// A QML list property over plain objects, as a client entity model exposes its bands.

#include <QList>
#include <QObject>
#include <QQmlListProperty>

namespace quibel::client::test {

class ObjectList : public QObject {
    Q_OBJECT
    Q_PROPERTY(QQmlListProperty<QObject> bands READ bands)
public:
    QQmlListProperty<QObject> bands() { return QQmlListProperty<QObject>(this, &list); }
    QList<QObject*> list;
};

} // namespace quibel::client::test
