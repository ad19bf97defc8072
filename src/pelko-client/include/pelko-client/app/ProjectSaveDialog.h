#pragma once
// The Save As dialog of the app bar: Qt's own file dialog, made afresh at every opening so its
// name field starts empty, with the project suffix added to the chosen name before the dialog
// asks whether an existing file is to be replaced.

#include <pelko-client/pelko-client_export.h>

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>

class QFileDialog;

namespace pelko::client {

class PELKO_CLIENT_EXPORT ProjectSaveDialog : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY titleChanged)
    Q_PROPERTY(QUrl folder READ folder WRITE setFolder NOTIFY folderChanged)
    Q_PROPERTY(QStringList nameFilters READ nameFilters WRITE setNameFilters NOTIFY nameFiltersChanged)
    Q_PROPERTY(QString defaultSuffix READ defaultSuffix WRITE setDefaultSuffix NOTIFY defaultSuffixChanged)
    Q_PROPERTY(bool selectExisting READ selectExisting CONSTANT)
    Q_PROPERTY(bool visible READ isVisible WRITE setVisible NOTIFY visibleChanged)
    Q_PROPERTY(QUrl fileUrl READ fileUrl NOTIFY fileUrlChanged)

public:
    explicit ProjectSaveDialog(QObject* parent = nullptr);
    ~ProjectSaveDialog() override;

    QString title() const { return m_title; }
    void setTitle(const QString& title);
    QUrl folder() const { return m_folder; }
    void setFolder(const QUrl& folder);
    QStringList nameFilters() const { return m_nameFilters; }
    void setNameFilters(const QStringList& filters);
    QString defaultSuffix() const { return m_defaultSuffix; }
    void setDefaultSuffix(const QString& suffix);
    bool selectExisting() const { return false; }
    bool isVisible() const { return m_visible; }
    void setVisible(bool visible);
    QUrl fileUrl() const { return m_fileUrl; }

    // The name as it is saved: with the suffix unless it already ends in it.
    static QString withSuffix(const QString& path, const QString& suffix);

    // Hides the dialog and tells so, as a cancel in it does.
    Q_INVOKABLE void reject();

signals:
    void titleChanged();
    void folderChanged();
    void nameFiltersChanged();
    void defaultSuffixChanged();
    void visibleChanged();
    void fileUrlChanged();
    void accepted();
    void rejected();

private:
    void show();
    void dropDialog();

    QString m_title;
    QUrl m_folder;
    QStringList m_nameFilters;
    QString m_defaultSuffix;
    bool m_visible = false;
    QUrl m_fileUrl;
    QPointer<QFileDialog> m_dialog;
};

// Registers ProjectSaveDialog and GuideOpener as Pelko.Dialogs 1.0.
PELKO_CLIENT_EXPORT void registerDialogTypes();

} // namespace pelko::client
