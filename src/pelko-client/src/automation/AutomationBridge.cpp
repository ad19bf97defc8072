/*
 * Answers requests about the running user interface over a local Unix socket, one JSON object per
 * line in each direction. startFromEnvironment opens the socket if a path is set, accept admits
 * peers of the same user, readClient cuts the incoming bytes into lines, and answer passes each
 * request on by its command. A find goes through select, which narrows the objects step by step,
 * and toJson, which turns property values into JSON. Socket notifiers drive it all, so requests
 * are handled in the event loop, between other events.
 */
#include "AutomationBridge.h"
#include "SceneWalk.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QColor>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>
#include <QSocketNotifier>
#include <QUrl>
#include <QWidget>

#include <functional>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace pelko::client::automation {

namespace {

// A request line longer than this is not a request.
constexpr int kMaxLine = 64 * 1024;

QString keyOf(const QObject* object, const char* name)
{
    // An object without the property gives an empty key. Since select skips empty selector values,
    // such an object cannot match by accident.
    const QVariant key = object->property(name);
    return key.isValid() ? key.toString() : QString();
}

QList<QQuickWindow*> quickWindows()
{
    QList<QQuickWindow*> out;
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (auto* quick = qobject_cast<QQuickWindow*>(window))
            out.append(quick);
    }
    return out;
}

// The shown top-level widgets (Qt's own file dialog, say) of a QApplication.
QList<QWidget*> widgetWindows()
{
    QList<QWidget*> out;
    // An application without widget support has no widgets to list.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return out;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isWindow() && widget->isVisible())
            out.append(widget);
    }
    return out;
}

QQuickItem* itemOf(QObject* object)
{
    if (auto* item = qobject_cast<QQuickItem*>(object))
        return item;
    // A popup: its own item is the parent of its content.
    const QVariant content = object->property("contentItem");
    // The content item of a plain QQuickWindow has no parent item, so it is returned itself.
    if (auto* item = content.isValid() ? content.value<QQuickItem*>() : nullptr)
        return item->parentItem() ? item->parentItem() : item;
    return nullptr;
}

bool isShown(QObject* object)
{
    // An item's isVisible already takes its parents into account, but not whether the window is
    // shown, so the window is asked as well.
    if (auto* item = qobject_cast<QQuickItem*>(object))
        return item->isVisible() && item->window() && item->window()->isVisible();
    if (auto* window = qobject_cast<QWindow*>(object))
        return window->isVisible();
    if (auto* widget = qobject_cast<QWidget*>(object))
        return widget->isVisible();
    // An object that knows no visibility counts as shown; otherwise non-visual objects would be
    // dropped from every search that leaves hidden ones out.
    const QVariant visible = object->property("visible");
    return !visible.isValid() || visible.toBool();
}

QList<QObject*> below(const QList<QObject*>& roots, const std::function<bool(QObject*)>& match, bool withRoots)
{
    QList<QObject*> out;
    QSet<QObject*> seen;
    for (QObject* root : roots) {
        walkScene(root, seen, [&](QObject* o) {
            // With withRoots false a root is passed over in its own walk, so a step looks below
            // the last match. The contains test lists an object once even if it lies below two
            // roots.
            if ((withRoots || o != root) && match(o) && !out.contains(o))
                out.append(o);
        });
    }
    return out;
}

QJsonValue toJson(const QVariant& value);

// The objects the selector names, in scene order; the error names the step that found none.
QList<QObject*> select(const QJsonObject& request, QString& error)
{
    // An empty title is contained in every title, so a request without "window" starts from all
    // windows, hidden ones included for the Quick windows.
    const QString title = request.value(QStringLiteral("window")).toString();
    QList<QObject*> current;
    for (QQuickWindow* window : quickWindows()) {
        if (window->title().contains(title))
            current.append(window);
    }
    for (QWidget* widget : widgetWindows()) {
        if (widget->windowTitle().contains(title))
            current.append(widget);
    }
    const bool hidden = request.value(QStringLiteral("hidden")).toBool(false);
    // The windows themselves may match the first step, the items found by a step only the next.
    bool withRoots = true;
    // Each step keeps what matches below the matches of the step before.
    const auto step = [&](const QString& what, const std::function<bool(QObject*)>& match) {
        // Visibility is tested on candidates for a match; "hidden" in the request turns that test
        // off.
        current = below(current, [&](QObject* o) { return (hidden || isShown(o)) && match(o); }, withRoots);
        withRoots = false;
        // Once a step finds nothing, the later ones have nothing to search either. Keeping the
        // first text names the step that really failed.
        if (current.isEmpty() && error.isEmpty())
            error = QStringLiteral("none for ") + what;
    };
    bool any = false;
    // An object the screens see by name, "theme" say: it starts the walk instead of the windows.
    const QString context = request.value(QStringLiteral("context")).toString();
    if (!context.isEmpty()) {
        any = true;
        QList<QObject*> named;
        for (QObject* window : current) {
            // Null for a window that was not made by QML, which then contributes no object.
            QQmlContext* qml = QQmlEngine::contextForObject(window);
            QObject* object = qml ? qml->contextProperty(context).value<QObject*>() : nullptr;
            if (object && !named.contains(object))
                named.append(object);
        }
        current = named;
        withRoots = true;
        if (current.isEmpty())
            error = QStringLiteral("no context object ") + context;
    }
    const QString screen = request.value(QStringLiteral("screen")).toString();
    if (!screen.isEmpty()) {
        any = true;
        step(QStringLiteral("screen ") + screen, [&](QObject* o) { return keyOf(o, "test_screen") == screen; });
    }
    // "a/b" finds a first and then b at whatever depth below it. Doubled or trailing slashes are
    // skipped, so "a//b/" means the same.
    for (const QString& key : request.value(QStringLiteral("path")).toString().split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        any = true;
        step(QStringLiteral("key ") + key, [&](QObject* o) { return keyOf(o, "test_key") == key; });
    }
    const QString name = request.value(QStringLiteral("objectName")).toString();
    if (!name.isEmpty()) {
        any = true;
        step(QStringLiteral("objectName ") + name, [&](QObject* o) { return o->objectName() == name; });
    }
    // A QML type by its name: "TextField" matches TextField_QMLTYPE_12.
    const QString type = request.value(QStringLiteral("type")).toString();
    if (!type.isEmpty()) {
        any = true;
        step(QStringLiteral("type ") + type, [&](QObject* o) {
            const QString cls = QString::fromLatin1(o->metaObject()->className());
            // The underscore keeps "TextField" from matching a class such as
            // TextFieldBox_QMLTYPE_3.
            return cls == type || cls.startsWith(type + QStringLiteral("_QML"));
        });
    }
    const QString label = request.value(QStringLiteral("label")).toString();
    if (!label.isEmpty()) {
        any = true;
        step(QStringLiteral("label ") + label, [&](QObject* o) {
            const QVariant text = o->property("text");
            // The text must match in full, and a "text" property of another type is not taken for
            // a label.
            return text.type() == QVariant::String && text.toString() == label;
        });
    }
    // Items whose properties hold these values: {"test_channel_a_button_index": "1"}.
    const QJsonObject with = request.value(QStringLiteral("with")).toObject();
    if (!with.isEmpty()) {
        any = true;
        step(QStringLiteral("with ") + QString::fromUtf8(QJsonDocument(with).toJson(QJsonDocument::Compact)),
             [&](QObject* o) {
                 for (auto it = with.begin(); it != with.end(); ++it) {
                     const QVariant value = o->property(it.key().toUtf8().constData());
                     // Compared as JSON, so the type counts: a property holding the number 1 does
                     // not equal the string "1". A colour is matched by its text form, such as
                     // "#ff0000".
                     if (!value.isValid() || toJson(value) != it.value())
                         return false;
                 }
                 return true;
             });
    }
    // Naming just a window or "hidden" is not a selection; without this check all windows would be
    // returned as matches.
    if (!any) {
        error = QStringLiteral("empty selector");
        current.clear();
    }
    return current;
}

QJsonValue toJson(const QVariant& value)
{
    // Inserting an undefined value into a JSON object leaves the key out, so a find answer for an
    // unknown property has "defined" false and no "value".
    if (!value.isValid())
        return QJsonValue(QJsonValue::Undefined);
    // An object is described by three fields and not followed further, so references between
    // objects cannot lead to endless output.
    if (value.canConvert<QObject*>() && value.userType() != QMetaType::QString) {
        QObject* object = value.value<QObject*>();
        if (!object)
            return QJsonValue(QJsonValue::Null);
        return QJsonObject{{QStringLiteral("objectName"), object->objectName()},
                           {QStringLiteral("test_key"), keyOf(object, "test_key")},
                           {QStringLiteral("class"), QString::fromLatin1(object->metaObject()->className())}};
    }
    switch (value.userType()) {
    case QMetaType::QColor: {
        const QColor color = value.value<QColor>();
        // An opaque colour gives #rrggbb, one with transparency #aarrggbb.
        return color.name(color.alpha() == 255 ? QColor::HexRgb : QColor::HexArgb);
    }
    case QMetaType::QUrl:
        return value.toUrl().toString();
    case QMetaType::QRectF:
    case QMetaType::QRect: {
        const QRectF r = value.toRectF();
        return QJsonArray{r.x(), r.y(), r.width(), r.height()};
    }
    case QMetaType::QPointF:
    case QMetaType::QPoint: {
        const QPointF p = value.toPointF();
        return QJsonArray{p.x(), p.y()};
    }
    default:
        break;
    }
    // Qt gives null for types it cannot express in JSON. Those are sent as text, while a value
    // that is null itself stays null.
    const QJsonValue json = QJsonValue::fromVariant(value);
    if (!json.isNull() || value.isNull())
        return json;
    return value.toString();
}

QJsonObject rectOf(QObject* object)
{
    QJsonObject out;
    if (auto* widget = qobject_cast<QWidget*>(object)) {
        const QPoint global = widget->mapToGlobal(QPoint(0, 0));
        // "rect" is relative to the window and "global" to the screen, for widgets and items
        // alike.
        const QPoint local = widget->mapTo(widget->window(), QPoint(0, 0));
        out.insert(QStringLiteral("rect"), QJsonArray{local.x(), local.y(), widget->width(), widget->height()});
        out.insert(QStringLiteral("global"), QJsonArray{global.x(), global.y(), widget->width(), widget->height()});
        out.insert(QStringLiteral("window"), widget->window()->windowTitle());
        return out;
    }
    QQuickItem* item = itemOf(object);
    // Something without a place in the scene gives an empty object, and findAnswer then adds no
    // position.
    if (!item)
        return out;
    // This is the bounding rectangle after all transformations, so a scaled or rotated item
    // reports the area it covers and not its own width and height.
    const QRectF r = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    out.insert(QStringLiteral("rect"), QJsonArray{r.x(), r.y(), r.width(), r.height()});
    if (QQuickWindow* window = item->window()) {
        // The corner is rounded to whole pixels for this call, whereas "rect" keeps its fractions.
        const QPoint global = window->mapToGlobal(r.topLeft().toPoint());
        out.insert(QStringLiteral("global"), QJsonArray{global.x(), global.y(), r.width(), r.height()});
        out.insert(QStringLiteral("window"), window->title());
    }
    return out;
}

QJsonObject windowsAnswer()
{
    QJsonArray list;
    for (QQuickWindow* window : quickWindows()) {
        // Hidden windows are listed too, told apart by "visible". Widget windows are not part of
        // this answer, though select does search them.
        const QRect g = window->geometry();
        list.append(QJsonObject{{QStringLiteral("title"), window->title()},
                                {QStringLiteral("visible"), window->isVisible()},
                                {QStringLiteral("active"), window->isActive()},
                                {QStringLiteral("rect"), QJsonArray{g.x(), g.y(), g.width(), g.height()}}});
    }
    return QJsonObject{{QStringLiteral("ok"), true}, {QStringLiteral("windows"), list}};
}

QJsonObject failure(const QString& text)
{
    return QJsonObject{{QStringLiteral("ok"), false}, {QStringLiteral("error"), text}};
}

QJsonObject findAnswer(const QJsonObject& request)
{
    QString error;
    const QList<QObject*> all = select(request, error);
    const int index = request.value(QStringLiteral("index")).toInt(0);
    // "ok" says that the request was understood, "found" whether something matched; a search
    // without a match still has "ok" true.
    QJsonObject out{{QStringLiteral("ok"), true}, {QStringLiteral("count"), all.size()}};
    // The index counts from 0. With 2 matches, index 2 gives "no match 2"; if a step had failed,
    // its text is used instead.
    if (index < 0 || index >= all.size()) {
        out.insert(QStringLiteral("found"), false);
        out.insert(QStringLiteral("error"), error.isEmpty() ? QStringLiteral("no match %1").arg(index) : error);
        return out;
    }
    QObject* object = all.at(index);
    out.insert(QStringLiteral("found"), true);
    out.insert(QStringLiteral("visible"), isShown(object));
    out.insert(QStringLiteral("class"), QString::fromLatin1(object->metaObject()->className()));
    const QJsonObject rect = rectOf(object);
    for (auto it = rect.begin(); it != rect.end(); ++it)
        out.insert(it.key(), it.value());
    // What a list or tree shows: the texts of its top rows.
    if (auto* view = qobject_cast<QAbstractItemView*>(object); view && view->model()) {
        QJsonArray rows;
        // Only the rows directly under the view's root are read, by the display text of their
        // first column; nested rows are left out.
        const QModelIndex root = view->rootIndex();
        for (int row = 0; row < view->model()->rowCount(root); ++row)
            rows.append(view->model()->index(row, 0, root).data().toString());
        out.insert(QStringLiteral("rows"), rows);
    }
    if (request.contains(QStringLiteral("property"))) {
        // The walk starts at the match itself. For "parent.width" the first round replaces it by
        // the parent object and the second reads the width from that.
        QVariant value = QVariant::fromValue(object);
        const QString property = request.value(QStringLiteral("property")).toString();
        for (const QString& part : property.split(QLatin1Char('.'))) {
            QObject* holder = value.value<QObject*>();
            // A part before this one gave something that is not an object, or null. Clearing the
            // value makes the answer say "defined" false next to the error.
            if (!holder) {
                out.insert(QStringLiteral("error"), QStringLiteral("no object before ") + part);
                value = QVariant();
                break;
            }
            value = holder->property(part.toUtf8().constData());
        }
        out.insert(QStringLiteral("defined"), value.isValid());
        out.insert(QStringLiteral("value"), toJson(value));
    }
    return out;
}

QQuickWindow* windowNamed(const QString& title)
{
    QQuickWindow* best = nullptr;
    for (QQuickWindow* window : quickWindows()) {
        if (!window->isVisible())
            continue;
        if (!title.isEmpty() && window->title().contains(title))
            return window;
        // Without a title the largest shown window: the main window, not the splash.
        if (title.isEmpty() && (!best || window->width() * window->height() > best->width() * best->height()))
            best = window;
    }
    return best;
}

QJsonObject grabAnswer(const QJsonObject& request)
{
    const QString title = request.value(QStringLiteral("window")).toString();
    QQuickWindow* window = windowNamed(title);
    QWidget* widget = nullptr;
    for (QWidget* w : widgetWindows()) {
        // Widgets are considered only if no Quick window was found and a title was given; among
        // several matches the last one is taken.
        if (!window && !title.isEmpty() && w->windowTitle().contains(title))
            widget = w;
    }
    if (!window && !widget)
        return failure(QStringLiteral("no shown window"));
    const QImage image = window ? window->grabWindow() : widget->grab().toImage();
    if (image.isNull())
        return failure(QStringLiteral("the grab is empty"));
    QJsonObject out{{QStringLiteral("ok"), true},
                    {QStringLiteral("width"), image.width()},
                    {QStringLiteral("height"), image.height()}};
    const QString file = request.value(QStringLiteral("file")).toString();
    // The image is written before the points are read, so a file that cannot be written fails the
    // whole request.
    if (!file.isEmpty() && !image.save(file, "PNG"))
        return failure(QStringLiteral("cannot write ") + file);
    QJsonArray colours;
    const qreal ratio = image.devicePixelRatio();
    for (const QJsonValue& point : request.value(QStringLiteral("points")).toArray()) {
        // Points are given in window coordinates but the image is in device pixels: at a ratio of
        // 2 the point (10, 20) reads pixel (20, 40).
        const QPoint p(qRound(point.toArray().at(0).toDouble() * ratio), qRound(point.toArray().at(1).toDouble() * ratio));
        // A point outside the image gives null instead of being left out, so the colours stay in
        // step with the points.
        colours.append(image.rect().contains(p) ? QColor(image.pixel(p)).name() : QJsonValue(QJsonValue::Null));
    }
    out.insert(QStringLiteral("colours"), colours);
    return out;
}

void setCloseOnExec(int fd)
{
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
}

// The socket is bound inside a fresh private folder, given its mode, and only then moved to its
// name, so nobody can connect while it is still open to all.
int bindPrivate(const QString& path, QString& error)
{
    const QByteArray target = QFile::encodeName(path);
    // The temporary folder lies beside the target and so normally on the same file system, which
    // the rename below depends on.
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    QByteArray temporary = folder + "/.vesk-automation-XXXXXX";
    sockaddr_un address{};
    // The name needs room for its closing zero, hence >= and not >. The 2 added to the temporary
    // name stand for the "/s" appended later.
    if (target.size() >= static_cast<int>(sizeof address.sun_path)
        || temporary.size() + 2 >= static_cast<int>(sizeof address.sun_path)) {
        error = QStringLiteral("socket path too long");
        return -1;
    }
    struct stat existing {};
    // lstat looks at the entry itself, so a symbolic link is not followed: it is no socket and
    // stays in place.
    if (::lstat(target.constData(), &existing) == 0) {
        // A socket left by an earlier run of ours may go; anything else stays.
        if (!S_ISSOCK(existing.st_mode) || existing.st_uid != ::geteuid()) {
            error = QStringLiteral("something else is at ") + path;
            return -1;
        }
        ::unlink(target.constData());
    }
    // Replaces the X characters in place and creates the folder with access for the owner alone.
    if (!::mkdtemp(temporary.data())) {
        error = QString::fromLocal8Bit(std::strerror(errno));
        return -1;
    }
    const QByteArray inside = temporary + "/s";
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    bool ok = fd >= 0;
    if (ok) {
        address.sun_family = AF_UNIX;
        // One byte more than the size, to copy the closing zero too.
        std::memcpy(address.sun_path, inside.constData(), static_cast<size_t>(inside.size()) + 1);
        // The order matters: the mode is set before listen and rename make the socket reachable
        // under its real name. The chain stops at the first failure, which leaves that call's
        // errno for the message.
        ok = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
            && ::chmod(inside.constData(), S_IRUSR | S_IWUSR) == 0 && ::listen(fd, 4) == 0
            && ::rename(inside.constData(), target.constData()) == 0;
    }
    // Read before the cleanup below, whose calls may change errno.
    if (!ok)
        error = QString::fromLocal8Bit(std::strerror(errno));
    ::unlink(inside.constData());
    ::rmdir(temporary.constData());
    if (!ok && fd >= 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

// One connected peer. The descriptor also serves as its key in readClient and dropClient, and the
// buffer holds what has arrived since the last complete line.
struct AutomationBridge::Client {
    int fd = -1;
    QSocketNotifier* notifier = nullptr;
    QByteArray buffer;
};

AutomationBridge* AutomationBridge::listen(const QString& path, QObject* parent)
{
    QString error;
    const int fd = bindPrivate(path, error);
    // Failure is reported in the log and by a null result; the application goes on without the
    // bridge.
    if (fd < 0) {
        qWarning("automation bridge: cannot listen on %s: %s", qPrintable(path), qPrintable(error));
        return nullptr;
    }
    qInfo("automation bridge: listening on %s", qPrintable(path));
    // From here on the bridge owns the descriptor and the socket file, and its destructor closes
    // the one and removes the other.
    return new AutomationBridge(fd, path, parent);
}

AutomationBridge::AutomationBridge(int listenFd, const QString& path, QObject* parent)
    : QObject(parent)
    , m_listenFd(listenFd)
    , m_path(path)
    , m_listenNotifier(new QSocketNotifier(listenFd, QSocketNotifier::Read, this))
{
    connect(m_listenNotifier, &QSocketNotifier::activated, this, &AutomationBridge::accept);
}

AutomationBridge::~AutomationBridge()
{
    // dropClient takes the entry out of the list, which is what ends this loop.
    while (!m_clients.isEmpty())
        dropClient(m_clients.first()->fd);
    ::close(m_listenFd);
    ::unlink(QFile::encodeName(m_path).constData());
}

void AutomationBridge::accept()
{
    const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    // Covers the case that the peer has gone again before it was accepted: the listening socket
    // does not block, so this returns to the event loop.
    if (fd < 0)
        return;
    ucred peer{};
    socklen_t size = sizeof peer;
    // The kernel supplies the peer's user id, so this does not rest on anything the peer sends. If
    // the id cannot be read, the peer is refused as well.
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != ::geteuid()) {
        qWarning("automation bridge: refused a peer of another user");
        ::close(fd);
        return;
    }
    setCloseOnExec(fd);
    auto* client = new Client;
    client->fd = fd;
    client->notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    // The descriptor is captured and not the client, which may be deleted by then; readClient
    // looks it up and returns if it is gone.
    connect(client->notifier, &QSocketNotifier::activated, this, [this, fd] { readClient(fd); });
    m_clients.append(client);
}

void AutomationBridge::readClient(int fd)
{
    Client* client = nullptr;
    for (Client* c : m_clients) {
        if (c->fd == fd)
            client = c;
    }
    if (!client)
        return;
    char chunk[4096];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        // Zero means end of stream. The peer is dropped at once with whatever is buffered, so it
        // has to keep its side open until it has its answers.
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
            dropClient(fd);
            return;
        }
        // Nothing more for now, or an interrupted call; if bytes are left, the notifier fires
        // again.
        if (n < 0)
            break;
        client->buffer.append(chunk, static_cast<int>(n));
    }
    int end;
    // One read may bring several requests, which are answered in their order. An incomplete last
    // line stays in the buffer for the next call.
    while ((end = client->buffer.indexOf('\n')) >= 0) {
        const QByteArray line = client->buffer.left(end);
        client->buffer.remove(0, end + 1);
        const QByteArray reply = QJsonDocument(answer(line)).toJson(QJsonDocument::Compact) + '\n';
        // The driver waits for each answer, so a blocking write of a few kilobytes is fine.
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        qint64 written = 0;
        // A write may take just part of the reply, so the rest is sent from where it stopped.
        while (written < reply.size()) {
            const ssize_t w = ::write(fd, reply.constData() + written, static_cast<size_t>(reply.size() - written));
            if (w <= 0) {
                // This deletes the client, so the loop must not go on to its buffer.
                dropClient(fd);
                return;
            }
            written += w;
        }
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    }
    // The complete lines are gone by now, so what is measured is an unfinished line. This bounds
    // the memory that a peer which never ends its line can take up.
    if (client->buffer.size() > kMaxLine) {
        qWarning("automation bridge: request line too long, peer dropped");
        dropClient(fd);
    }
}

void AutomationBridge::dropClient(int fd)
{
    for (int i = 0; i < m_clients.size(); ++i) {
        if (m_clients.at(i)->fd != fd)
            continue;
        Client* client = m_clients.takeAt(i);
        // The notifier goes before its descriptor is closed, so that Qt does not watch a number
        // the system may already have given to another file.
        delete client->notifier;
        ::close(client->fd);
        delete client;
        return;
    }
}

QJsonObject AutomationBridge::answer(const QByteArray& line)
{
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(line, &parseError);
    QJsonObject out;
    // Also reached for valid JSON that is not an object, an array for instance. No id can be
    // returned here, as there is no request to take it from.
    if (!document.isObject()) {
        out = failure(QStringLiteral("not a JSON object: ") + parseError.errorString());
        return out;
    }
    const QJsonObject request = document.object();
    const QString command = request.value(QStringLiteral("cmd")).toString();
    if (command == QLatin1String("windows"))
        out = windowsAnswer();
    else if (command == QLatin1String("find") || command == QLatin1String("read"))
        out = findAnswer(request);
    else if (command == QLatin1String("grab"))
        out = grabAnswer(request);
    else
        out = failure(QStringLiteral("unknown command ") + command);
    // Returned unchanged, whatever its type and also with a failure, so the peer can match answers
    // to requests.
    if (request.contains(QStringLiteral("id")))
        out.insert(QStringLiteral("id"), request.value(QStringLiteral("id")));
    return out;
}

void startFromEnvironment(QObject* parent)
{
    const QString path = qEnvironmentVariable("VESK_AUTOMATION_SOCKET");
    // An unset and an empty variable both mean no bridge. The result is not kept, because the
    // parent owns the new object.
    if (!path.isEmpty())
        AutomationBridge::listen(path, parent);
}

} // namespace pelko::client::automation
