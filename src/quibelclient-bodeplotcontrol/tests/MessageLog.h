/*
 * Swaps in its own Qt message handler on construction and puts the previous one back on
 * destruction; meanwhile messages are stored, not passed on.
 */
#pragma once
// Collects what the items write to Qt's message channel while it lives.

#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace quibel::client::test {

class MessageLog {
public:
    MessageLog() : previous_(qInstallMessageHandler(&MessageLog::handle)) { current() = this; }
    ~MessageLog()
    {
        qInstallMessageHandler(previous_);
        current() = nullptr;
    }
    const QStringList& lines() const { return lines_; }
    // Counts the lines that contain the text, not only exact matches.
    int count(const QString& text) const { return lines_.filter(text).size(); }
    void clear() { lines_.clear(); }

private:
    // Qt takes a plain function pointer, which cannot carry an object, so the handler finds the
    // living log here.
    static MessageLog*& current()
    {
        static MessageLog* log = nullptr;
        return log;
    }
    static void handle(QtMsgType, const QMessageLogContext&, const QString& message)
    {
        if (current())
            current()->lines_ << message;
    }

    QtMessageHandler previous_;
    QStringList lines_;
};

} // namespace quibel::client::test
