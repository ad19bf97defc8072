#pragma once
// The Hux controller of "pelko::server::Workflow": one PUT path per multi-entity edit. A path's
// table is checked on the Hux server thread, then one job on the entity worker reads its fields,
// checks that every id names an entity of the kind the edit needs (else 404 or 400), runs the edit
// of the workflow service and, on the answering paths, answers 200; a refused table is always
// answered. Every other request on the resource is answered 501.

#include <pelko-server/pelko-server_export.h>

#include <quibelserver-stack/IHuxFbController.h>

#include <flatbuffers/flatbuffers.h>

#include <initializer_list>
#include <memory>
#include <string>

namespace pelko::server {

class PELKO_SERVER_EXPORT WorkflowController
    : public quibel::server::IHuxFbController<flatbuffers::String, flatbuffers::String, flatbuffers::String,
                                              flatbuffers::String, flatbuffers::String, flatbuffers::String,
                                              flatbuffers::String> {
public:
    static constexpr const char* RESOURCE_NAME = "pelko::server::Workflow";

    explicit WorkflowController(const std::string& resourceName);
    // The paths' handlers are bound to this controller.
    WorkflowController(const WorkflowController&) = delete;
    WorkflowController& operator=(const WorkflowController&) = delete;
    ~WorkflowController() override;

    // What an id field must name for the edit to go ahead: an entity that fits (null fits: none).
    struct IdNeed {
        int field;
        bool (*fits)(const quibel::server::Entity&);
    };

private:
    // texts: the id and text fields the table must hold, else 400. A scalar field left out is
    // its default, as FlatBuffers writes it. slotField: a field whose 32-bit value must name a
    // rack slot, else 400; -1 for none.
    template <typename Table, typename Call>
    void addPath(const char* path, std::initializer_list<int> texts, std::initializer_list<IdNeed> ids,
                 bool answers, Call call, int slotField = -1);
    void addResetPath(const char* path);
    void addPreviewPath(const char* path, const char* progressPath);

    // Which preview is being read and how far: set by the worker, answered on the Hux thread.
    struct PreviewProgress;
    std::shared_ptr<PreviewProgress> m_previewProgress;
};

} // namespace pelko::server
