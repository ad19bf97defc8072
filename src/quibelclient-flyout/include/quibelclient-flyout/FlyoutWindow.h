/*
 * Holds the state of one flyout as independent values and draws or loads nothing itself. QML and
 * C++ write through the same setters, each of which stores a differing value and then emits that
 * value's signal; readers answer by calling the getter again. No setter touches another member, so
 * the order of writes is free: a new source leaves the old windowParams in place.
 */
#pragma once
// A flyout window: a titled panel beside an anchor point whose content is loaded from
// a QML source, with parameters handed to that content.

#include <quibelclient-flyout/quibelclient-flyout_export.h>

#include <QObject>
#include <QUrl>
#include <QVariant>

namespace quibel::client {

class QUIBELCLIENT_FLYOUT_EXPORT FlyoutWindow : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariant windowId READ windowId WRITE setWindowId NOTIFY windowIdChanged)
    Q_PROPERTY(qreal x READ x WRITE setX NOTIFY xChanged)
    Q_PROPERTY(qreal y READ y WRITE setY NOTIFY yChanged)
    Q_PROPERTY(bool visible READ visible WRITE setVisible NOTIFY visibleChanged)
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY titleChanged)
    Q_PROPERTY(QUrl source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(QVariant windowParams READ windowParams WRITE setWindowParams NOTIFY windowParamsChanged)
public:
    explicit FlyoutWindow(QObject* parent = nullptr);
    ~FlyoutWindow() override;

    QVariant windowId() const { return m_windowId; }
    void setWindowId(const QVariant& windowId);
    qreal x() const { return m_x; }
    void setX(qreal x);
    qreal y() const { return m_y; }
    void setY(qreal y);
    bool visible() const { return m_visible; }
    void setVisible(bool visible);
    QString title() const { return m_title; }
    void setTitle(const QString& title);
    QUrl source() const { return m_source; }
    void setSource(const QUrl& source);
    // Returned as a copy: changing a map taken from here alters nothing in the window until it is
    // written back as a whole.
    QVariant windowParams() const { return m_windowParams; }
    void setWindowParams(const QVariant& windowParams);

Q_SIGNALS:
    void windowIdChanged();
    void xChanged();
    void yChanged();
    void visibleChanged();
    void titleChanged();
    void sourceChanged();
    void windowParamsChanged();

private:
    QVariant m_windowId;
    qreal m_x = 0;
    qreal m_y = 0;
    // A new flyout counts as visible, so setVisible(true) on it is silent.
    bool m_visible = true;
    QString m_title;
    QUrl m_source;
    QVariant m_windowParams;
};

} // namespace quibel::client
