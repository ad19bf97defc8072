#pragma once
// A project the product saved as the user saves it, one of its files then written anew by the test.

#include "WindowStack.h"

#include <quibelserver-common/HostInterface.h>

#include <QUrl>

#include <fstream>
#include <functional>
#include <string>

namespace integration::window {

// The window's title for a project saved as file.
inline std::string titleOf(const fs::path& file)
{
    return file.stem().string() + " - Helvanor VESK";
}

// Saved as the user does it, so the project is named after its file; false when the file or
// the title does not come.
inline bool saveAs(WindowStack& s, const fs::path& file)
{
    const QString url = QUrl::fromLocalFile(QString::fromStdString(file.string())).toString();
    return s.ask("saveProjectAs", Q_ARG(QString, url), Q_ARG(bool, false), Q_ARG(bool, false))
           && until([&] { return fs::exists(file) && s.window->title().toStdString() == titleOf(file); });
}

// Ctrl+S as the user presses it; true when it wrote file and the title lost its mark without a
// dialog asking for a name.
inline bool savedByCtrlS(WindowStack& s, const fs::path& file)
{
    const QByteArray before = bytesOf(file);
    pressInWindow(s, Qt::Key_S, Qt::ControlModifier);
    const bool saved = until([&] {
        return shownFileDialog(QStringLiteral("Save project as")) != nullptr
               || (s.window->title().toStdString() == titleOf(file) && bytesOf(file) != before && takesCommands(s));
    });
    if (QFileDialog* dialog = shownFileDialog(QStringLiteral("Save project as"))) {
        ADD_FAILURE() << "Ctrl+S asked for a name";
        pressInDialog(dialog, Qt::Key_Escape);
        return false;
    }
    return saved;
}

// The saved project's first file called name, written anew with what text() gives; false when
// the saved project has no such file.
inline bool rewriteSavedFile(const fs::path& project, const std::string& name, const std::function<std::string()>& text)
{
    const quibel::server::HostInterface host;
    const fs::path folder = host.createTemporaryDirectory();
    host.unzip(project.string(), folder.string());
    fs::path file;
    for (fs::recursive_directory_iterator it(folder), end; it != end && file.empty(); ++it)
        if (it->path().filename() == name)
            file = it->path();
    if (!file.empty()) {
        std::ofstream(file.string(), std::ios::binary | std::ios::trunc) << text();
        fs::remove(project);
        host.zip(folder.string(), project.string());
    }
    host.remove(folder.string());
    return !file.empty();
}

} // namespace integration::window
