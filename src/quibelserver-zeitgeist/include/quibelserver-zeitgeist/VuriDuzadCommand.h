#pragma once

// One undoable change: redo applies it (also the first time), undo reverts it.

#include <quibelserver-zeitgeist/quibelserver-zeitgeist_export.h>

namespace quibel {
namespace server {

class QUIBELSERVER_ZEITGEIST_EXPORT VuriDuzadCommand {
public:
    VuriDuzadCommand() = default;
    VuriDuzadCommand(const VuriDuzadCommand&) = default;
    VuriDuzadCommand& operator=(const VuriDuzadCommand&) = default;
    virtual ~VuriDuzadCommand();

    virtual void undo() = 0;
    virtual void redo() = 0;
};

} // namespace server
} // namespace quibel
