#pragma once
// The projects opened or saved last, newest first, kept in the per-user settings
// ("recentProjects/files"), each by its canonical absolute path: one file is one entry, whatever
// name (relative, through a link or "..") it was opened by.

#include <pelko-client/pelko-client_export.h>

#include <QString>
#include <QStringList>

namespace pelko::client {

class PELKO_CLIENT_EXPORT RecentProjects {
public:
    static constexpr int Size = 8;
    static const char* const SETTINGS_KEY;

    // Read from the settings.
    RecentProjects();

    const QStringList& paths() const { return m_paths; }
    // Moves path to the front (an empty path changes nothing) and stores the list.
    void add(const QString& path);
    void remove(const QString& path);
    // What the file menu shows of each path: the project's name, with the folders that tell it
    // apart where two projects have one name ("stage (a)"), marked when the file is missing.
    QStringList labels() const;

    // Absolute, clean and with its links resolved; a missing file's absolute clean path.
    static QString canonical(const QString& path);

private:
    void store() const;

    QStringList m_paths;
};

} // namespace pelko::client
