/*
 * Finds the program's two folders from where the executable lies: for /usr/bin it takes
 * /usr/lib/vesk and /usr/share/doc/vesk if the former is a folder, otherwise the executable's own
 * folder and its parent.
 */
#include <pelko-client/app/ProgramFolders.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace pelko::client {

ProgramFolders programFolders(const QString& executableFolder)
{
    const QDir executable(executableFolder);
    const QString prefix = QDir::cleanPath(executable.absoluteFilePath(QStringLiteral("..")));
    const QString installed = prefix + QStringLiteral("/lib/vesk");
    if (QFileInfo(installed).isDir())
        return {installed, prefix + QStringLiteral("/share/doc/vesk")};
    return {executable.absolutePath(), prefix};
}

ProgramFolders programFolders()
{
    return programFolders(QCoreApplication::applicationDirPath());
}

} // namespace pelko::client
