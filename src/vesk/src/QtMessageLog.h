#pragma once
// Qt's messages in the launcher's log: the handler the launcher installs for Qt.

#include <QtGlobal>

class QMessageLogContext;
class QString;

namespace vesk {

// One record of the Qt message's severity; a fatal one is on disk when this returns, since Qt
// aborts right after it.
void logQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& message);

// Called in place of Qt's abort when Qt gives up its start for want of a platform after its X11
// plugin could not connect to the display: a display that fails is no crash. It must not return.
void setDisplayRefusedHandler(void (*handler)());

} // namespace vesk
