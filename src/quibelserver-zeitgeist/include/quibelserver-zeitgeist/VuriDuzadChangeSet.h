#pragma once

// The commands of one undoable unit, in the order they were run, with the label the menus show.

#include <quibelserver-zeitgeist/VuriDuzadCommand.h>

#include <boost/uuid/uuid.hpp>

#include <memory>
#include <string>
#include <vector>

namespace quibel {
namespace server {

class QUIBELSERVER_ZEITGEIST_EXPORT VuriDuzadChangeSet {
public:
    // A random id, no commands.
    VuriDuzadChangeSet();

    void set_id(const boost::uuids::uuid id);
    const boost::uuids::uuid& id() const { return id_; }
    void set_label(std::string label) { label_ = std::move(label); }
    const std::string& label() const { return label_; }
    void add(const std::shared_ptr<VuriDuzadCommand>& command);
    // Newest first.
    void undo();
    // Oldest first.
    void redo();
    void clear();
    bool empty() const;
    const std::vector<std::shared_ptr<VuriDuzadCommand>>& commands() const { return commands_; }

private:
    boost::uuids::uuid id_;
    std::string label_;
    std::vector<std::shared_ptr<VuriDuzadCommand>> commands_;
};

} // namespace server
} // namespace quibel
