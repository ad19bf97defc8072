#include <pelko-client/app/ProjectSaveDialog.h>

#include <pelko-client/app/GuideOpener.h>

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QQmlEngine>

#include <utility>

namespace pelko::client {

namespace {

// Qt's widget dialog, whose accept runs the replace question on the name as it is saved.
class SuffixedSaveDialog : public QFileDialog {
public:
    explicit SuffixedSaveDialog(QString suffix)
        : m_suffix(std::move(suffix))
    {
    }

    // The name field is what the dialog checks and returns (selectFile leaves a focused field
    // as it is), so the suffix goes there.
    void accept() override
    {
        auto* field = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        const QStringList chosen = selectedFiles();
        if (field && !field->text().isEmpty() && chosen.size() == 1 && !QFileInfo(chosen.first()).isDir())
            field->setText(ProjectSaveDialog::withSuffix(field->text(), m_suffix));
        QFileDialog::accept();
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
