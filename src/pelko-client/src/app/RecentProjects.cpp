#include <pelko-client/app/RecentProjects.h>

#include <pelko-client/app/AppConstants.h>
#include <pelko-client/app/Handlers.h>

#include <QFileInfo>
#include <QSettings>

namespace pelko::client {

const char* const RecentProjects::SETTINGS_KEY = "recentProjects/files";

RecentProjects::RecentProjects()
{
    const QSettings settings;
    for (const QString& path : settings.value(QLatin1String(SETTINGS_KEY)).toStringList()) {
        if (!path.isEmpty() && !m_paths.contains(path) && m_paths.size() < Size)
            m_paths.append(path);
    }
}

void RecentProjects::add(const QString& path)
{
    if (path.isEmpty())
        return;
    m_paths.removeAll(path);
    m_paths.prepend(path);
    while (m_paths.size() > Size)
        m_paths.removeLast();
    store();
}

void RecentProjects::remove(const QString& path)
{
    if (m_paths.removeAll(path) > 0)
        store();
}

QStringList RecentProjects::labels() const
{
    QStringList list;
    for (const QString& path : m_paths) {
        QString label = ApplicationActionHandler::projectNameOfPath(path);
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
