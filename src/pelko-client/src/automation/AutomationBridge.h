#pragma once
// Test builds only: a local socket through which an outside test driver finds the items of the
// running client, reads their properties and geometry and grabs its windows. It never sends
// input; the driver moves the real pointer and keyboard itself.
//
// One JSON object per line in, one per line out. Every request carries "cmd":
//   {"cmd":"windows"}
//   {"cmd":"find", <selector>}            found, visible, count, rect (window), global (screen);
//                                         rows (the top rows' texts) for a widget list or tree
//   {"cmd":"read", <selector>, "property":"a.b"}   value (a QObject in between is followed)
//   {"cmd":"grab", ["window":title], ["file":png], ["points":[[x,y],...]]}   size, colours
// A selector narrows step by step from the windows ("window": a part of the title; Qt Quick
// windows, and the widget windows of a QApplication such as Qt's own file dialog) to what
// lies below: "context" (an object the QML context names, "theme"), "screen" (test_screen),
// "path" (test_key chain "a/b/c"), "objectName", "type" (QML type name), "label" (text),
// "with" ({property: value, ...}); "index" picks among the matches in scene order, and
// "hidden":true lets invisible items count.
// An "id" member of a request is echoed in its answer.

#include <QJsonObject>
#include <QObject>
#include <QString>

class QSocketNotifier;

namespace pelko::client::automation {

class AutomationBridge : public QObject {
    Q_OBJECT
public:
    // Listens on path (mode 0600, the user's own peers only); nullptr when that fails.
    static AutomationBridge* listen(const QString& path, QObject* parent);
    ~AutomationBridge() override;

    // The answer to one request line; public for the bridge's own tests.
    static QJsonObject answer(const QByteArray& line);

private:
    AutomationBridge(int listenFd, const QString& path, QObject* parent);
    void accept();
    void readClient(int fd);
    void dropClient(int fd);

    struct Client;
    int m_listenFd;
    QString m_path;
    QSocketNotifier* m_listenNotifier;
    QList<Client*> m_clients;
};

// Starts the bridge when VESK_AUTOMATION_SOCKET names a path; otherwise does nothing.
void startFromEnvironment(QObject* parent);

} // namespace pelko::client::automation
