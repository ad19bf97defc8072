#include <pelko-client/app/ProjectSaveDialog.h>

#include <pelko-client/app/GuideOpener.h>

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QQmlEngine>

#include <utility>

namespace pelko::client {

namespace {

// Qt's widget dialog, whose accept asks before a file of the name as saved, suffix included,
// is replaced: Qt's own question is about the name as typed.
class SuffixedSaveDialog : public QFileDialog {
public:
    explicit SuffixedSaveDialog(QString suffix)
        : m_suffix(std::move(suffix))
    {
    }

    void accept() override
    {
        const QStringList chosen = selectedFiles();
        if (chosen.size() != 1 || chosen.first().isEmpty() || QFileInfo(chosen.first()).isDir()) {
            QFileDialog::accept();
            return;
        }
        const QString file = ProjectSaveDialog::withSuffix(chosen.first(), m_suffix);
        if (file == chosen.first()) {
            QFileDialog::accept();
            return;
        }
        const QFileInfo target(file);
        if (target.isDir())
            return;
        if (target.exists()
            && QMessageBox::warning(this, windowTitle(),
                                    QFileDialog::tr("%1 already exists.\nDo you want to replace it?").arg(target.fileName()),
                                    QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
                   != QMessageBox::Yes)
            return;
        // As QFileDialog::accept tells of its choice, with the name as saved.
        emit fileSelected(file);
        emit filesSelected({file});
        emit urlSelected(QUrl::fromLocalFile(file));
        emit urlsSelected({QUrl::fromLocalFile(file)});
        QDialog::accept();
    }

private:
    QString m_suffix;
};

} // namespace

ProjectSaveDialog::ProjectSaveDialog(QObject* parent)
    : QObject(parent)
{
}

ProjectSaveDialog::~ProjectSaveDialog()
{
    dropDialog();
}

QString ProjectSaveDialog::withSuffix(const QString& path, const QString& suffix)
{
    const QString end = QLatin1Char('.') + suffix;
    return suffix.isEmpty() || path.endsWith(end) ? path : path + end;
}

void ProjectSaveDialog::setTitle(const QString& title)
{
    if (title == m_title)
        return;
    m_title = title;
    emit titleChanged();
}

void ProjectSaveDialog::setFolder(const QUrl& folder)
{
    if (folder == m_folder)
        return;
    m_folder = folder;
    if (m_dialog)
        m_dialog->setDirectoryUrl(folder);
    emit folderChanged();
}

void ProjectSaveDialog::setNameFilters(const QStringList& filters)
{
    if (filters == m_nameFilters)
        return;
    m_nameFilters = filters;
    emit nameFiltersChanged();
}

void ProjectSaveDialog::setDefaultSuffix(const QString& suffix)
{
    if (suffix == m_defaultSuffix)
        return;
    m_defaultSuffix = suffix;
    emit defaultSuffixChanged();
}

void ProjectSaveDialog::setVisible(bool visible)
{
    if (visible == m_visible)
        return;
    m_visible = visible;
    if (visible)
        show();
    else
        dropDialog();
    emit visibleChanged();
}

void ProjectSaveDialog::reject()
{
    setVisible(false);
    emit rejected();
}

// A fresh dialog each time: one kept from before would offer the last show's name, and Return
// would then replace that show.
void ProjectSaveDialog::show()
{
    dropDialog();
    // Without widgets (a QML test host) there is no window, only the state.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    auto* dialog = new SuffixedSaveDialog(m_defaultSuffix);
    m_dialog = dialog;
    // The suffix rule lives in this dialog's accept, which a platform dialog would not run.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setWindowTitle(m_title);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilters(m_nameFilters);
    dialog->setWindowModality(Qt::ApplicationModal);
    if (m_folder.isValid())
        dialog->setDirectoryUrl(m_folder);
    connect(dialog, &QFileDialog::fileSelected, this, [this](const QString& file) {
        m_fileUrl = QUrl::fromLocalFile(file);
        emit fileUrlChanged();
    });
    connect(dialog, &QDialog::finished, this, [this](int result) {
        if (result != QDialog::Accepted) {
            if (m_visible)
                reject();
            return;
        }
        emit accepted();
        setVisible(false);
    });
    dialog->show();
}

void ProjectSaveDialog::dropDialog()
{
    if (QFileDialog* dialog = m_dialog) {
        m_dialog = nullptr;
        dialog->disconnect(this);
        dialog->close();
        dialog->deleteLater();
    }
}

void registerDialogTypes()
{
    qmlRegisterType<ProjectSaveDialog>("Pelko.Dialogs", 1, 0, "ProjectSaveDialog");
    qmlRegisterType<GuideOpener>("Pelko.Dialogs", 1, 0, "GuideOpener");
}

} // namespace pelko::client
