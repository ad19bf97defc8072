/*
 * Keeps the list of recently used project files, newest first, and saves it in the settings after
 * each change. Paths are brought to one canonical form before they are compared, so that a file
 * reached by two routes is listed once. The labels follow the order of the paths, one for each.
 */
#include <pelko-client/app/RecentProjects.h>

#include <pelko-client/app/AppConstants.h>
#include <pelko-client/app/Handlers.h>

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSettings>

namespace pelko::client {

const char* const RecentProjects::SETTINGS_KEY = "recentProjects/files";

namespace {

// The last depth folders above the file, "shows/a" for /home/u/shows/a/stage.vesk and depth 2;
// the whole folder when it has fewer.
QString folderTail(const QString& path, int depth)
{
    const QStringList folders = QFileInfo(path).absolutePath().split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (depth >= folders.size())
        return QFileInfo(path).absolutePath();
    return folders.mid(folders.size() - depth).join(QLatin1Char('/'));
}

} // namespace

RecentProjects::RecentProjects()
{
    const QSettings settings;
    for (const QString& stored : settings.value(QLatin1String(SETTINGS_KEY)).toStringList()) {
        // A relative name kept by an earlier version is left as it was: its folder is not known.
        const QString path = QDir::isAbsolutePath(stored) ? canonical(stored) : stored;
        // Two stored names can turn out to be one file once made canonical; the first, more recent
        // one stays.
        if (!path.isEmpty() && !m_paths.contains(path) && m_paths.size() < Size)
            m_paths.append(path);
    }
}

QString RecentProjects::canonical(const QString& path)
{
    if (path.isEmpty())
        return path;
    const QFileInfo info(path);
    const QString real = info.canonicalFilePath();
    // A file that does not exist has no canonical path, so its cleaned absolute path serves
    // instead.
    return real.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : real;
}

void RecentProjects::add(const QString& path)
{
    if (path.isEmpty())
        return;
    const QString file = canonical(path);
    // Removing the file first moves a known one to the front instead of listing it twice.
    m_paths.removeAll(file);
    m_paths.prepend(file);
    while (m_paths.size() > Size)
        m_paths.removeLast();
    store();
}

void RecentProjects::remove(const QString& path)
{
    // Tried as given too, since a relative name kept from the settings does not equal its
    // canonical form.
    const int removed = m_paths.removeAll(path) + m_paths.removeAll(canonical(path));
    if (removed > 0)
        store();
}

QStringList RecentProjects::labels() const
{
    QStringList names;
    QHash<QString, int> uses;
    for (const QString& path : m_paths) {
        names.append(ApplicationActionHandler::projectNameOfPath(path));
        ++uses[names.last()];
    }
    QStringList list;
    for (int i = 0; i < m_paths.size(); ++i) {
        const QString& path = m_paths.at(i);
        QString label = names.at(i);
        // Two files of one name: each is told by as many of its folders as tell it apart.
        if (uses.value(names.at(i)) > 1) {
            QString tail;
            // For stage.vesk in /home/u/s/a and in /home/u/t/a, depth 1 gives "a" for both, and
            // depth 2 gives "s/a" and "t/a". The loop ends at the latest when the tail is the
            // whole folder.
            for (int depth = 1;; ++depth) {
                tail = folderTail(path, depth);
                bool shared = false;
                for (int j = 0; j < m_paths.size() && !shared; ++j)
                    shared = j != i && names.at(j) == names.at(i) && folderTail(m_paths.at(j), depth) == tail;
                if (!shared || tail == QFileInfo(path).absolutePath())
                    break;
            }
            label += QStringLiteral(" (") + tail + QLatin1Char(')');
        }
        if (!QFileInfo(path).isFile())
            label += QLatin1Char(' ') + AppConstants::TEXT_APPBAR_FILE_RECENT_MISSING;
        list.append(label);
    }
    return list;
}

void RecentProjects::store() const
{
    QSettings settings;
    settings.setValue(QLatin1String(SETTINGS_KEY), m_paths);
}

} // namespace pelko::client
