#pragma once
// Running the event loop in tests: real timers, generous bounds, no timing assertions beyond
// "not before".

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

// Runs the event loop until the predicate holds (a generous bound, never a timing assertion).
template <typename Predicate>
bool waitFor(Predicate predicate, int timeoutMs = 10000)
{
    QElapsedTimer clock;
    clock.start();
    while (!predicate()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

// Runs the event loop for at least the given time, so that whatever was due has come.
inline void spinFor(int ms)
{
    QElapsedTimer clock;
    clock.start();
    waitFor([&] { return clock.elapsed() >= ms; }, ms + 10000);
    QCoreApplication::processEvents();
}
