#pragma once

// The project life-cycle hooks that the entity context and every service take part in.

#include <quibelserver-model/quibelserver-model_export.h>

#include <quibelserver-common/FileContainer.h>
#include <quibelserver-common/ProjectFiles.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

namespace quibel {
namespace server {

class QUIBELSERVER_MODEL_EXPORT ProjectModule {
public:
    virtual void initialize();
    // Before a project file is loaded, while the open project is still there: reads and judges
    // this module's part of the unpacked file, keeping what the next load of that container takes.
    // Throws the reason the file is refused, in words for the user; nothing of the open project
    // changes.
    virtual void stage(const std::shared_ptr<FileContainer>& container);
    // Before any module stages the container: starts reading what takes nothing of the other
    // modules (on a thread of its own, or on the worker beside the threads started before), so
    // the reading goes on beside theirs; stage and load take it from there, dropStaged forgets it
    // too. A refusal found here waits for the stage, so the order of reasons stays the stages'.
    virtual void readAhead(const std::shared_ptr<FileContainer>& container);
    // Forgets what stage kept: the staged file was refused.
    virtual void dropStaged();
    // Before a project file is unpacked: throws the reason, in words for the user, when the entry
    // of that name (relative to the module's folder) declares more bytes than what this module
    // keeps there can hold.
    virtual void judgeEntry(const std::string& name, std::uint64_t declaredSize);
    // Whether this module reads the entry of that name (relative to the module's folder): an
    // entry no module reads is left out of the unpacked file, so no save carries it on.
    virtual bool reads(const std::string& name) const;
    // False when loading failed.
    virtual bool load(const std::shared_ptr<FileContainer>& container);
    virtual void loaded();
    virtual void resolveReferences();
    virtual void save(const std::shared_ptr<FileContainer>& container);
    // What save writes, put into files instead: a recovery copy takes the project so without
    // writing to its working directory. Whatever saves files says them here too, or throws.
    virtual void saveInMemory(ProjectFiles& files);
    virtual void unload();
    virtual void uninitialize();

    // Why the last load returned false, in words a user understands; empty when none was given.
    const std::string& loadRefusal() const { return loadRefusal_; }

protected:
    ProjectModule() = default;
    ProjectModule(const ProjectModule&) = default;
    ProjectModule& operator=(const ProjectModule&) = default;
    // Not virtual: owners hold services and the context by their own classes, never by this one.
    ~ProjectModule() = default;

    void setLoadRefusal(std::string reason) { loadRefusal_ = std::move(reason); }

private:
    std::string loadRefusal_;
};

} // namespace server
} // namespace quibel
