#pragma once
// One button of the flyout toolbar: what it shows and the key its click reports.

#include <quibelclient-flyout/quibelclient-flyout_export.h>

#include <QObject>
#include <QString>

namespace quibel::client {

class QUIBELCLIENT_FLYOUT_EXPORT FlyoutToolbarItem : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString key READ key WRITE setKey NOTIFY keyChanged)
    Q_PROPERTY(QString label READ label WRITE setLabel NOTIFY labelChanged)
    Q_PROPERTY(QString iconKey READ iconKey WRITE setIconKey NOTIFY iconKeyChanged)
    Q_PROPERTY(bool windowHint READ windowHint WRITE setWindowHint NOTIFY windowHintChanged)
public:
    explicit FlyoutToolbarItem(QObject* parent = nullptr);
    ~FlyoutToolbarItem() override;

    QString key() const { return m_key; }
    void setKey(const QString& key);
    QString label() const { return m_label; }
    void setLabel(const QString& label);
    QString iconKey() const { return m_iconKey; }
    void setIconKey(const QString& iconKey);
    bool windowHint() const { return m_windowHint; }
    void setWindowHint(bool windowHint);

Q_SIGNALS:
    void keyChanged();
    void labelChanged();
    void iconKeyChanged();
    void windowHintChanged();

private:
    QString m_key;
    QString m_label;
    QString m_iconKey;
    // Most items run an action; only those that open a window show the arrow.
    bool m_windowHint = false;
};

} // namespace quibel::client
