#pragma once
// Where vesk's own files are, found from the folder of the executable. A build tree has all of
// them beside vesk in bin/ and the quick start guide in bin/'s parent; an installed vesk is in
// <prefix>/bin with its libraries, QML modules and helper programs in <prefix>/lib/vesk and its
// documents in <prefix>/share/doc/vesk.

#include <pelko-client/pelko-client_export.h>

#include <QString>

namespace pelko::client {

struct ProgramFolders {
    QString libraries;
    QString documents;
};

PELKO_CLIENT_EXPORT ProgramFolders programFolders(const QString& executableFolder);
// Of the running program.
PELKO_CLIENT_EXPORT ProgramFolders programFolders();

} // namespace pelko::client
