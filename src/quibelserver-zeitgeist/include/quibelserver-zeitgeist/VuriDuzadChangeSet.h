#pragma once

// The commands of one undoable unit, in the order they were run.

#include <quibelserver-zeitgeist/VuriDuzadCommand.h>

#include <boost/uuid/uuid.hpp>

#include <memory>
#include <vector>

namespace quibel {
namespace server {

class QUIBELSERVER_ZEITGEIST_EXPORT VuriDuzadChangeSet {
public:
    // A random id, no commands.
    VuriDuzadChangeSet();

    void set_id(const boost::uuids::uuid id);
    void add(const std::shared_ptr<VuriDuzadCommand>& command);
    // Newest first.
    void undo();
    // Oldest first.
    void redo();
    void clear();
    bool empty() const;

private:
    boost::uuids::uuid id_;
    std::vector<std::shared_ptr<VuriDuzadCommand>> commands_;
};

} // namespace server
} // namespace quibel
