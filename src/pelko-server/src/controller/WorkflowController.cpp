/*
 * Turns PUT requests that carry FlatBuffers tables into calls on the workflow service, and answers
 * them. The constructor registers the paths; for most of them addPath builds a handler that works
 * in two stages. On arrival it checks what the payload alone can tell: its form, required fields,
 * slot range and text lengths. The rest is posted as a task with an EntityContext, where the ids
 * are looked up in the database right before the service is called. The go-online preview has its
 * own pair of handlers, which share one progress record under a mutex. Handlers hold the replier
 * weakly, so a reply is dropped once the replier is gone.
 */
#include <pelko-server/controller/WorkflowController.h>

#include <pelko-server/workflow/WorkflowService.h>
#include <pelko-server/entity/Entities.h>
#include <pelko-server/entity/InputBounds.h>
#include <pelko-server/fbs/Pelko_generated.h>
#include <pelko-server/service/AmplifierService.h>

#include <quibelserver-common/Uuid.h>
#include <quibelserver-model/EntityContext.h>
#include <quibelserver-model/ServiceResolver.h>

#include <quibelcommon-common/TextBounds.h>
#include <quibelcommon-common/Utf8.h>
#include <quibelcommon-log/Log.h>

#include <cstdint>
#include <cstring>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace pelko::server {
namespace {

using quibel::server::EntityContext;
using quibel::server::replyStatus;
using Replier = std::weak_ptr<quibel::server::IHuxReplier>;
using Request = std::shared_ptr<quibel::server::HuxRequest>;
using Status = quibel::common::HuxStatus;

// A FlatBuffers vtable starts with two 16-bit sizes, its own and the table's, so the entry of
// field 0 lies at byte 4, that of field 1 at 6 and that of field 2 at 8.
flatbuffers::voffset_t slotOf(int field)
{
    return static_cast<flatbuffers::voffset_t>(4 + 2 * field);
}

template <typename T>
bool isA(const quibel::server::Entity& entity)
{
    // The pointer form of the cast gives null instead of throwing, and a class derived from T fits
    // as well.
    return dynamic_cast<const T*>(&entity) != nullptr;
}

// An id field that must name an entity of class T.
template <typename T>
WorkflowController::IdNeed names(int field)
{
    // The pointer to the instantiated test carries the type, so needs for different classes can
    // stand in one plain vector.
    return {field, &isA<T>};
}

// The id that a create gives its new entity: it must name nothing yet.
WorkflowController::IdNeed unused(int field)
{
    // The null test is the mark by which refusalOf tells this need from one that names an entity.
    return {field, nullptr};
}

// An id field whose text is no uuid: the request is refused, as for a missing field.
struct NotAUuid {};

// The fields of a checked request table by field number; absent fields read as their defaults,
// false, 0 or "".
class Fields {
public:
    // Keeps the bare pointer, so the payload must outlive this object; in the posted task the
    // captured request holds it.
    explicit Fields(const flatbuffers::Table* table)
        : m_table(table)
    {
    }
    boost::uuids::uuid id(int field) const
    {
        // Whatever the parser throws becomes NotAUuid, so that addPath can answer 400 for a
        // malformed id and keep 500 for failures of the service.
        try {
            return quibel::server::UuidFromS(text(field));
        } catch (const std::exception&) {
            throw NotAUuid{};
        }
    }
    // FlatBuffers stores a bool as one byte; any non-zero value counts as true.
    bool flag(int field) const { return m_table->GetField<std::uint8_t>(slotOf(field), 0) != 0; }
    // An absent number cannot be told from a sent 0 here. A rack request without its slot field is
    // therefore checked and run as slot 0.
    std::uint32_t number(int field) const { return m_table->GetField<std::uint32_t>(slotOf(field), 0); }
    // Signed, unlike number, so a negative value reaches the service as it was sent.
    std::int32_t offset(int field) const { return m_table->GetField<std::int32_t>(slotOf(field), 0); }
    // Up to the first zero byte, as the string's characters are handed on.
    std::string text(int field) const
    {
        // The pointer is null when the field is absent, which a plain c_str call would not
        // survive.
        const auto* string = m_table->GetPointer<const flatbuffers::String*>(slotOf(field));
        return string ? quibel::common::utf8::valid(string->c_str()) : std::string();
    }

private:
    const flatbuffers::Table* m_table;
};

// What addPath needs to turn down a request: the field number goes to the log, the status to the
// client.
struct Refusal {
    int field;
    Status status;
};

// The first id field that names no entity (404), an entity of another kind, or, for the id a
// create gives its new entity, one that is already there (400).
std::optional<Refusal> refusalOf(quibel::server::Database& db, const std::vector<WorkflowController::IdNeed>& needs,
                                 const Fields& fields)
{
    // The needs are tried in the order they were registered, and the first that fails decides. For
    // /createControlGroupFromConfigGroup an unknown config group in field 0 gives 404, even if the
    // new id in field 1 is taken as well.
    for (const WorkflowController::IdNeed& need : needs) {
        // The lookup asks for the base class, so the kind can be judged separately below and a
        // wrong kind gets 400 instead of 404. A malformed id leaves this function as NotAUuid.
        const quibel::server::Entity* entity = db.get<quibel::server::Entity>(fields.id(need.field));
        if (!need.fits) {
            // An entity of whatever class blocks the new id, not just one of the class about to be
            // created.
            if (entity)
                return Refusal{need.field, Status::BAD_REQUEST};
        } else if (!entity) {
            return Refusal{need.field, Status::NOT_FOUND};
        } else if (!need.fits(*entity)) {
            return Refusal{need.field, Status::BAD_REQUEST};
        }
    }
    // An empty result means that every need is met and the call may go ahead.
    return std::nullopt;
}

// The texts that a workflow keeps or opens, by path and field, and how long each may be. The
// other text fields are ids, which no text past a uuid's length passes.
struct TextBound {
    // Must match the path given to addPath character for character; a path without an entry here
    // has no length limit from this table.
    const char* path;
    int field;
    // Counted in bytes, not characters, and inclusive: a text of exactly this size passes.
    std::size_t bytes;
};
// A new path that hands a free text to the service needs its entry here, as addPath takes no text
// limit of its own.
const TextBound TextBounds[] = {
    {"/createControlGroup", 1, maxTextBytes(ControlGroup::FIELD_LABEL)},
    {"/storeSystemPreset", 1, maxTextBytes(SystemPreset::FIELD_DESCRIPTION)},
    {"/setConfigGroupSpeakerSetting", 1, quibel::common::kMaxPathBytes},
    {"/updateAmplifierFirmware", 1, quibel::common::kMaxPathBytes},
};

// Runs before the request is posted, so an overlong text is turned down without being copied. An
// absent text passes; whether it is required is settled by the list of required fields.
bool textsWithinBounds(const char* path, const flatbuffers::Table* table)
{
    for (const TextBound& bound : TextBounds) {
        // Compared by content, since equal string literals need not share one address. The loop
        // goes on after a match, so a path may have several bounded fields.
        if (std::strcmp(bound.path, path) != 0)
            continue;
        const auto* text = table->GetPointer<const flatbuffers::String*>(slotOf(bound.field));
        // The stored length counts, including bytes after a zero byte that Fields::text would cut
        // off.
        if (text && text->size() > bound.bytes)
            return false;
    }
    return true;
}

// The replier can be gone by the time the posted task has finished; then nothing is sent.
void answerOk(const Replier& replier, const Request& request)
{
    if (const auto live = replier.lock())
        live->reply(request->respond());
}

} // namespace

// Table serves just to verify the payload; after that the fields are read by number. The list
// texts holds the fields that must be present, of whatever use, and ids the entities they must
// name. A negative slotField means the path has no rack slot.
template <typename Table, typename Call>
void WorkflowController::addPath(const char* path, std::initializer_list<int> texts,
                                 std::initializer_list<IdNeed> ids, bool answers, Call call, int slotField)
{
    // The lists are copied because the array behind an initializer_list ends with the registering
    // call, while the handler runs later.
    const std::vector<int> textFields(texts);
    const std::vector<IdNeed> needs(ids);
    // The path is captured as a bare pointer and used again for logs and text bounds, so it must
    // live as long as the handler; the constructor passes string literals.
    addCustomMethod(
        quibel::common::HuxMethod::PUT, path,
        [this, path, textFields, needs, answers, call, slotField](Replier replier, Request request) {
            // Must come before any field is read: the reads by field number below follow the
            // offsets in the payload without checking them.
            const Table* root = quibel::server::fbcontroller::verifiedRoot<Table>(request->payload);
            if (!root) {
                replyStatus(replier, request, Status::BAD_REQUEST);
                return;
            }
            // Presence is tested, not content: an empty string passes here, and an id is parsed
            // later, in the task.
            for (const int field : textFields) {
                if (!quibel::server::fbcontroller::hasField(root, slotOf(field))) {
                    QB_LOG_LIMITED(quibel::server::fbcontroller::refusalLogLimiter(), path, WARNING)
                        << "Refused workflow request " << path << ": field " << field << " is missing";
                    replyStatus(replier, request, Status::BAD_REQUEST);
                    return;
                }
            }
            // Generated table classes inherit flatbuffers::Table privately, so a static_cast would
            // not compile; they add no data, so the address is the same.
            const auto* table = reinterpret_cast<const flatbuffers::Table*>(root);
            // Both checks need nothing from the database, so a bad slot or an overlong text never
            // takes up the worker.
            if ((slotField >= 0 && !WorkflowService::isRackSlot(Fields(table).number(slotField))) ||
                !textsWithinBounds(path, table)) {
                replyStatus(replier, request, Status::BAD_REQUEST);
                return;
            }
            // Every path answers a refusal; only the answering paths answer success.
            postFor(request, [replier, request, path, needs, answers, call](EntityContext& context) {
                // Looked up in the task for each request, so the controller holds no pointer to
                // the service between requests.
                const auto service = context.services()->get<WorkflowService>();
                if (!service) {
                    QB_LOG_ERROR << "No workflow service for " << path;
                    replyStatus(replier, request, Status::NOT_FOUND);
                    return;
                }
                try {
                    // The root is taken again from the payload, which the captured request keeps
                    // alive; it is the same payload that was verified before posting.
                    const Fields fields(flatbuffers::GetRoot<flatbuffers::Table>(request->payload.data()));
                    // Checked in the same task as the call, not on arrival, as tasks run in
                    // between may have created or deleted the entities named.
                    if (const auto refusal = refusalOf(*context.db(), needs, fields)) {
                        QB_LOG_LIMITED(quibel::server::fbcontroller::refusalLogLimiter(), path, WARNING)
                            << "Refused workflow request " << path << ": field " << refusal->field
                            << (refusal->status == Status::NOT_FOUND ? " names no entity"
                                                                      : " names an entity of the wrong kind");
                        replyStatus(replier, request, refusal->status);
                        return;
                    }
                    // Reached once every id names what the path needs, so the service gets ids
                    // that were checked a moment ago.
                    call(*service, fields);
                } catch (const NotAUuid&) {
                    // NotAUuid does not derive from std::exception, so the next handler would let
                    // it out of the task and the client would get no answer.
                    QB_LOG_LIMITED(quibel::server::fbcontroller::refusalLogLimiter(), path, WARNING)
                        << "Refused workflow request " << path << ": an id is no uuid";
                    replyStatus(replier, request, Status::BAD_REQUEST);
                    return;
                } catch (const std::exception& e) {
                    // A throw from the service ends here with a 500, so it does not reach the
                    // worker.
                    QB_LOG_ERROR << "Workflow request " << path << " failed: " << e.what();
                    replyStatus(replier, request, Status::INTERNAL_SERVER_ERROR);
                    return;
                }
                // Each refusal above has returned after its own reply, so a request is not
                // answered twice.
                if (answers)
                    answerOk(replier, request);
            });
        });
}

namespace {

// An item's text on one line of the answer, between its separators.
std::string oneLine(std::string text)
{
    // The cast matters where char is signed: the UTF-8 bytes of é, C3 A9, would be negative, count
    // as below 0x20 and be blanked. The newline and 0x1F that separate items in the answer are
    // blanked here too, so an item cannot be split.
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = ' ';
    return text;
}

// The answer of the preview: each amplifier's id, its state and its differing items, by name and
// with their values.
std::vector<std::uint8_t> previewPayload(const std::vector<AmplifierService::OnlinePreview>& rows)
{
    // These numbers go out in the answer, so changing them changes the format that clients read.
    enum : std::uint8_t { NotPresent = 0, Same = 1, Differs = 2 };
    flatbuffers::FlatBufferBuilder builder;
    std::vector<flatbuffers::Offset<flatbuffers::String>> ids;
    std::vector<std::uint8_t> states;
    std::string differences;
    std::string details;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& row = rows[i];
        // FlatBuffers cannot nest objects under construction, so the strings are made before the
        // table that refers to them.
        ids.push_back(builder.CreateString(quibel::server::UuidToS(row.amplifier)));
        // Absence comes first: an amplifier that is not present gets 0 whatever its differences
        // hold.
        states.push_back(!row.preview.present ? NotPresent : row.preview.differences.empty() ? Same : Differs);
        // The newline precedes each row but the first, and a row without differences leaves its
        // line empty, so line i belongs to ids[i]. For an absent, an equal and a differing
        // amplifier the states are 0, 1, 2 and the text is two newlines followed by the items of
        // the third.
        if (i > 0) {
            differences += '\n';
            details += '\n';
        }
        for (std::size_t k = 0; k < row.preview.differences.size(); ++k) {
            const auto& item = row.preview.differences[k];
            differences += (k > 0 ? ", " : "") + oneLine(item.item);
            // Values may hold commas, so here the separator is 0x1F, which oneLine has removed
            // from each item.
            details += (k > 0 ? "\x1F" : "") + oneLine(item.text());
        }
    }
    // Passing C strings loses nothing: a zero byte inside an item has already become a space.
    builder.Finish(
        fbs::CreateWorkflowGoOnlinePreviewDirect(builder, &ids, &states, differences.c_str(), details.c_str()));
    // Copied out because the finished bytes belong to the builder, which ends with this function.
    return {builder.GetBufferPointer(), builder.GetBufferPointer() + builder.GetSize()};
}

} // namespace

// Written by the preview task and read by the progress handler on another thread, so every access
// takes the mutex. Both handlers share its ownership.
struct WorkflowController::PreviewProgress {
    std::mutex mutex;
    // Nil while no preview is reporting; the progress answer then carries no id.
    boost::uuids::uuid request{};
    std::size_t read = 0;
    std::size_t total = 0;
};

// Reads every amplifier before going online and changes nothing: on the worker, which so keeps
// the project as it is while the amplifiers are read. How far it has come is answered on the Hux
// server's thread at once, the worker being busy meanwhile.
void WorkflowController::addPreviewPath(const char* path, const char* progressPath)
{
    m_previewProgress = std::make_shared<PreviewProgress>();
    // A copy of the pointer for the handlers to capture, so the progress handler does without the
    // controller itself.
    const auto progress = m_previewProgress;
    addCustomMethod(quibel::common::HuxMethod::PUT, path, [this, progress, path](Replier replier, Request request) {
        postFor(request, [replier, request, path, progress](EntityContext& context) {
            const auto service = context.services()->get<AmplifierService>();
            if (!service) {
                QB_LOG_ERROR << "No amplifier service for " << path;
                replyStatus(replier, request, Status::NOT_FOUND);
                return;
            }
            // Sets the id and both counts under one lock, so the progress handler cannot pair one
            // request's id with another's counts. It captures locals by reference and is valid
            // just during the previewGoOnline call.
            const auto tell = [&](std::size_t read, std::size_t total) {
                std::lock_guard<std::mutex> lock(progress->mutex);
                progress->request = request->uuid;
                progress->read = read;
                progress->total = total;
            };
            auto response = request->respond();
            // Blocks until the preview is made, with tell reporting from inside; the mutex is not
            // held across it, so progress can be asked for meanwhile.
            response->payload = previewPayload(service->previewGoOnline(tell));
            {
                // Back to the idle state before the reply goes out, so a client that has its
                // answer no longer sees this preview as running.
                std::lock_guard<std::mutex> lock(progress->mutex);
                progress->request = {};
                progress->read = progress->total = 0;
            }
            if (const auto live = replier.lock())
                live->reply(response);
        });
    });
    // Not posted: a task would wait behind the very preview it asks about.
    addCustomMethod(quibel::common::HuxMethod::PUT, progressPath, [progress](Replier replier, Request request) {
        flatbuffers::FlatBufferBuilder builder;
        {
            std::lock_guard<std::mutex> lock(progress->mutex);
            // A null offset leaves the id out of the table. The string has to be made before the
            // table is started.
            const auto id = progress->request.is_nil()
                ? flatbuffers::Offset<flatbuffers::String>()
                : builder.CreateString(quibel::server::UuidToS(progress->request));
            builder.Finish(fbs::CreateWorkflowGoOnlineProgress(builder, id, std::uint32_t(progress->read),
                                                               std::uint32_t(progress->total)));
        }
        auto response = request->respond();
        response->payload.assign(builder.GetBufferPointer(), builder.GetBufferPointer() + builder.GetSize());
        if (const auto live = replier.lock())
            live->reply(response);
    });
}

// What a reset restores is not settled: refused, and nothing changes.
void WorkflowController::addResetPath(const char* path)
{
    // Answers at once without looking at the payload, so a malformed request gets the same status
    // as a good one.
    addCustomMethod(quibel::common::HuxMethod::PUT, path, [](Replier replier, Request request) {
        replyStatus(replier, request, Status::NOT_IMPLEMENTED);
    });
}

// Each entry gives the required fields, the entities that ids must name, whether success is
// answered, and the call. Every id field below also stands among the required ones. A field left
// out of that list is optional and reads as its default, such as the flag of /identifyAmp, which
// is then false.
WorkflowController::WorkflowController(const std::string& resourceName)
    : IHuxFbController(resourceName)
{
    using S = WorkflowService;
    using F = const Fields&;
    constexpr bool Answer = true, Silent = false;
    const IdNeed amplifier0 = names<Amplifier>(0), controlGroup0 = names<ControlGroup>(0),
                 configGroup0 = names<ConfigGroup>(0), preset0 = names<SystemPreset>(0);

    addPath<fbs::IdentifyAmplifierInRack>("/identifyAmp", {0}, {amplifier0}, Answer,
                                          [](S& s, F f) { s.identifyAmp(f.id(0), f.flag(1)); });
    addPath<fbs::DeleteAmplifierInRack>("/deleteAmplifierFromRack", {0}, {amplifier0}, Answer,
                                        [](S& s, F f) { s.deleteAmplifierFromRack(f.id(0)); });
    // The trailing 0 makes field 0 the rack slot to be range-checked; the amplifier's id is field
    // 1.
    addPath<fbs::WorkflowRearrangeAmplifierInRack>(
        "/rearrangeAmplifierInRack", {1}, {names<Amplifier>(1)}, Answer,
        [](S& s, F f) { s.rearrangeAmplifierInRack(f.number(0), f.id(1)); }, 0);
    // Field 1 must name a DiscoveredDevice here, while the next path wants an AmplifierType; the
    // wrong one of the two is refused before the service sees it.
    addPath<fbs::WorkflowCreateAmplifierInRack>(
        "/createAmplifierInRack", {1}, {names<DiscoveredDevice>(1)}, Answer,
        [](S& s, F f) { s.createAmplifierInRack(f.number(0), f.id(1)); }, 0);
    addPath<fbs::WorkflowCreateAmplifierTypeInRack>(
        "/createAmplifierTypeInRack", {1}, {names<AmplifierType>(1)}, Answer,
        [](S& s, F f) { s.createAmplifierTypeInRack(f.number(0), f.id(1)); }, 0);
    addPath<fbs::WorkflowCreateConfigGroup>("/createConfigGroup", {0}, {unused(0)}, Answer,
                                            [](S& s, F f) { s.configGroupCreate(f.id(0), ""); });
    addPath<fbs::WorkflowDeleteConfigGroup>("/deleteConfigGroup", {0}, {configGroup0}, Answer,
                                            [](S& s, F f) { s.configGroupDestroy(f.id(0)); });
    addPath<fbs::WorkflowSetConfigGroupSpeakerSetting>(
        "/setConfigGroupSpeakerSetting", {0, 1}, {configGroup0}, Answer,
        [](S& s, F f) { s.configGroupLoadSpeakerSettingByFilename(f.id(0), f.text(1)); });
    addPath<fbs::WorkflowClearConfigGroupSpeakerSetting>(
        "/clearConfigGroupSpeakerSetting", {0}, {configGroup0}, Answer,
        [](S& s, F f) { s.configGroupClearSpeakerSetting(f.id(0)); });
    addPath<fbs::WorkflowSetConfigGroupChannel>(
        "/setConfigGroupChannel", {0, 1}, {configGroup0, names<AmplifierChannel>(1)}, Answer,
        [](S& s, F f) { s.configGroupSelectChannel(f.id(0), f.id(1), f.flag(2)); });
    // The label in field 1 is not required: a request without it reaches the service with an empty
    // text.
    addPath<fbs::WorkflowCreateControlGroup>("/createControlGroup", {0}, {unused(0)}, Answer,
                                             [](S& s, F f) { s.controlGroupCreate(f.id(0), f.text(1)); });
    addPath<fbs::WorkflowResolveControlGroupErrors>("/resolveControlGroupErrors", {0}, {controlGroup0}, Answer,
                                                    [](S& s, F f) { s.controlGroupResolveErrors(f.id(0)); });
    // The two ids are held to opposite rules: field 0 must name an existing config group, field 1
    // must name nothing yet.
    addPath<fbs::WorkflowCreateControlGroupFromConfigGroup>(
        "/createControlGroupFromConfigGroup", {0, 1}, {configGroup0, unused(1)}, Answer,
        [](S& s, F f) { s.controlGroupCreateFromConfigGroup(f.id(0), f.id(1)); });
    addPath<fbs::WorkflowDeleteControlGroup>("/deleteControlGroup", {0}, {controlGroup0}, Answer,
                                             [](S& s, F f) { s.controlGroupDestroy(f.id(0)); });
    addPath<fbs::WorkflowSetControlGroupChannel>(
        "/setControlGroupChannel", {0, 1}, {controlGroup0, names<AmplifierChannel>(1)}, Answer,
        [](S& s, F f) { s.controlGroupSelectChannel(f.id(0), f.id(1), f.flag(2)); });
    addPath<fbs::WorkflowSetControlGroupPEQ>("/setControlGroupPEQ", {0}, {controlGroup0}, Answer,
                                             [](S& s, F f) { s.controlGroupSelectPeq(f.id(0), f.flag(1)); });
    addPath<fbs::WorkflowSetControlGroupGEQ>("/setControlGroupGEQ", {0}, {controlGroup0}, Answer,
                                             [](S& s, F f) { s.controlGroupSelectGeq(f.id(0), f.flag(1)); });
    addPath<fbs::WorkflowSetControlGroupDelay>("/setControlGroupDelay", {0}, {controlGroup0}, Answer,
                                               [](S& s, F f) { s.controlGroupSelectDelay(f.id(0), f.flag(1)); });
    // Silent holds back the success reply alone; a refused or failed request is still answered.
    addPath<fbs::WorkflowSetControlGroupIndex>("/setControlGroupIndex", {0}, {controlGroup0}, Silent,
                                               [](S& s, F f) { s.setControlGroupIndex(f.id(0), f.offset(1)); });
    addPath<fbs::WorkflowUpdateAmplifierFirmware>(
        "/updateAmplifierFirmware", {0, 1}, {amplifier0}, Answer,
        [](S& s, F f) { s.amplifierUpdateFirmware(f.id(0), f.text(1)); });
    addPath<fbs::WorkflowStoreSystemPreset>(
        "/storeSystemPreset", {0, 1}, {preset0}, Answer,
        [](S& s, F f) { s.storeSystemPreset(f.id(0), f.text(1), f.number(2)); });
    addPath<fbs::WorkflowRecallSystemPreset>("/recallSystemPreset", {0}, {preset0}, Answer,
                                             [](S& s, F f) { s.recallSystemPreset(f.id(0)); });
    addPath<fbs::WorkflowClearSystemPreset>("/clearSystemPreset", {0}, {preset0}, Answer,
                                            [](S& s, F f) { s.clearSystemPreset(f.id(0)); });
    // Registered apart from addPath because it takes no fields, uses the amplifier service and
    // answers with a payload.
    addPreviewPath("/previewGoOnline", "/previewGoOnlineProgress");
    addResetPath("/resetGeq");
    addResetPath("/resetPeq");
    addResetPath("/resetXOver");
    addResetPath("/resetPeakLimiter");
    addPath<fbs::WorkflowFlattenGeq>("/flattenGeq", {0}, {names<GEQFilterBank>(0)}, Silent,
                                     [](S& s, F f) { s.flattenGeq(f.id(0)); });
    addPath<fbs::WorkflowFlattenPeq>("/flattenPeq", {0}, {names<PEQFilterBank>(0)}, Silent,
                                     [](S& s, F f) { s.flattenPeq(f.id(0)); });
    addPath<fbs::WorkflowSetDiscoveredDeviceFind>(
        "/identifyDiscoveredDevice", {0}, {names<DiscoveredDevice>(0)}, Silent,
        [](S& s, F f) { s.setDiscoveredDeviceFind(f.id(0), f.flag(1)); });
    addPath<fbs::WorkflowSetAmplifierBridged>("/setAmplifierBridged", {0}, {amplifier0}, Silent,
                                              [](S& s, F f) { s.setAmplifierBridged(f.id(0), f.flag(1)); });
}

WorkflowController::~WorkflowController() = default;

} // namespace pelko::server
