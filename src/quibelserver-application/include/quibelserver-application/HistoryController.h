#pragma once
// The resource "history": PUT "/undo" and "/redo" take the newest unit back or apply it again
// (404 when there is none, 403 when it cannot be replayed now, 500 when it failed), PUT "/labels"
// only reads; every answer carries the History table of what undo and redo would do next.

#include <quibelserver-application/quibelserver-application_export.h>

#include <quibelserver-application/ApplicationController.h>

#include <string>

namespace quibel::server {

class QUIBELSERVER_APPLICATION_EXPORT HistoryController : public CommandFbController {
public:
    static const char* const RESOURCE_NAME;

    explicit HistoryController(const std::string& resourceName);
    HistoryController(const HistoryController&) = delete;
    HistoryController& operator=(const HistoryController&) = delete;
    ~HistoryController() override;

private:
    enum class Step { None, Undo, Redo };
    void answer(Replier replier, Request request, Step step);
};

} // namespace quibel::server
