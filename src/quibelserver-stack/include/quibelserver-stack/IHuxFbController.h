#pragma once
// Base of every controller whose requests carry FlatBuffers payloads: seven typed handlers that
// get the verified root table of the payload, 501 for every method a controller leaves out, and
// the generic show and index of entity controllers. Header only; the user links flatbuffers,
// quibelserver-model and quibelcommon-log.

#include <quibelserver-stack/IQuibelController.h>
#include <quibelserver-stack/SubscriptionService.h>

#include <quibelserver-common/Uuid.h>
#include <quibelserver-database/Database.h>
#include <quibelserver-database/EntitySerializer.h>
#include <quibelserver-hux/HuxMessage.h>
#include <quibelserver-model/EntityContext.h>
#include <quibelserver-model/ServiceResolver.h>

#include <quibelcommon-common/HuxTypes.h>
#include <quibelcommon-log/Log.h>
#include <quibelcommon-log/RepeatLimiter.h>

#include <flatbuffers/flatbuffers.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace quibel::server {

namespace fbcontroller {

// Limits of every payload verification.
constexpr flatbuffers::uoffset_t MaxDepth = 64;
constexpr flatbuffers::uoffset_t MaxTables = 1000000;
// First buffer of an index response.
constexpr std::size_t IndexBufferSize = 1024;
// Field 0 of the index list table.
constexpr flatbuffers::voffset_t IdsField = 4;

// The root of a finished buffer without file identifier, or null when the buffer is too short
// or does not verify as a T: a handler never reads a table that was not checked.
template <typename T>
const T* verifiedRoot(const HuxBytes& payload)
{
    if (payload.size() < sizeof(flatbuffers::uoffset_t) || payload.size() >= FLATBUFFERS_MAX_BUFFER_SIZE)
        return nullptr;
    flatbuffers::Verifier verifier(payload.data(), payload.size(), MaxDepth, MaxTables);
    if constexpr (std::is_same_v<T, flatbuffers::String>) {
        const auto offset = verifier.VerifyOffset(0);
        if (!offset || !verifier.VerifyString(reinterpret_cast<const flatbuffers::String*>(payload.data() + offset)))
            return nullptr;
    } else if (!verifier.VerifyBuffer<T>(nullptr)) {
        return nullptr;
    }
    return flatbuffers::GetRoot<T>(payload.data());
}

// The table's vtable covers the field (vtable offset 4 + 2 * index) and its entry is set.
template <typename T>
bool hasField(const T* table, flatbuffers::voffset_t field)
{
    return table && reinterpret_cast<const flatbuffers::Table*>(table)->CheckField(field);
}

// One limiter for the log lines of refused requests of every FlatBuffers controller, so that a
// flood of them adds a few lines a second whatever the controllers.
QUIBELSERVER_STACK_EXPORT common::log::RepeatLimiter& refusalLogLimiter();

} // namespace fbcontroller

template <typename TShow, typename TIndex, typename TUpdate, typename TCreate, typename TDestroy, typename TSubscribe,
          typename TUnsubscribe>
class IHuxFbController : public IQuibelController {
public:
    using Replier = std::weak_ptr<IHuxReplier>;
    using Request = std::shared_ptr<HuxRequest>;

    explicit IHuxFbController(const std::string& resourceName)
        : IQuibelController(resourceName)
    {
    }
    IHuxFbController(const IHuxFbController&) = default;
    IHuxFbController& operator=(const IHuxFbController&) = default;
    ~IHuxFbController() override = default;

    // Handlers' exceptions pass through: the Hux server answers them.
    void show(Replier replier, Request request) override
    {
        doShow(replier, request, rootOf<TShow>(request));
    }
    void index(Replier replier, Request request) override
    {
        doIndex(replier, request, rootOf<TIndex>(request));
    }
    void create(Replier replier, Request request) override
    {
        doCreate(replier, request, rootOf<TCreate>(request));
    }
    void update(Replier replier, Request request) override
    {
        doUpdate(replier, request, rootOf<TUpdate>(request));
    }
    void destroy(Replier replier, Request request) override
    {
        doDestroy(replier, request, rootOf<TDestroy>(request));
    }
    void subscribe(Replier replier, Request request) override
    {
        doSubscribe(replier, request, rootOf<TSubscribe>(request));
    }
    void unsubscribe(Replier replier, Request request) override
    {
        doUnsubscribe(replier, request, rootOf<TUnsubscribe>(request));
    }

    virtual void doShow(Replier, Request, const TShow*) { notImplemented(); }
    virtual void doIndex(Replier, Request, const TIndex*) { notImplemented(); }
    virtual void doUpdate(Replier, Request, const TUpdate*) { notImplemented(); }
    virtual void doCreate(Replier, Request, const TCreate*) { notImplemented(); }
    virtual void doDestroy(Replier, Request, const TDestroy*) { notImplemented(); }
    virtual void doSubscribe(Replier, Request, const TSubscribe*) { notImplemented(); }
    virtual void doUnsubscribe(Replier, Request, const TUnsubscribe*) { notImplemented(); }

    // One entity of class T (or derived) by the uuid in the target, answered with its wire
    // table; every peer then gets a changed event of it.
    template <typename T>
    void defaultShow(Replier replier, Request request)
    {
        postFor(request, [replier, request](EntityContext& context) {
            boost::uuids::uuid id;
            try {
                id = UuidFromS(request->target);
            } catch (...) {
                QB_LOG_LIMITED(fbcontroller::refusalLogLimiter(), "bad show id", WARNING)
                    << "Bad show request with bad id";
                replyStatus(replier, request, common::HuxStatus::BAD_REQUEST);
                return;
            }
            const auto& database = context.db();
            T* entity = database->template get<T>(id);
            const auto serializer =
                entity ? database->template serializer<EntityFlatbufferSerializer>(entity) : nullptr;
            if (!entity || !serializer) {
                replyStatus(replier, request, common::HuxStatus::NOT_FOUND);
                return;
            }
            auto response = request->respond();
            serializer->setOutputData(&response->payload);
            serializer->serialize(entity);
            serializer->setOutputData(nullptr);
            if (const auto live = replier.lock())
                live->reply(response);
            if (const auto subscriptions = context.services()->template get<SubscriptionService>())
                subscriptions->fireChanged(entity);
        });
    }

    // The ids of every entity of class T in database order; every peer then gets a changed
    // event of each.
    template <typename T>
    void defaultIndex(Replier replier, Request request)
    {
        postFor(request, [replier, request](EntityContext& context) {
            const auto& database = context.db();
            const std::vector<T*> entities = database->template all<T>();
            if (!database->template serializer<EntityFlatbufferSerializer>(std::string(T::CLASS_NAME))) {
                replyStatus(replier, request, common::HuxStatus::NOT_FOUND);
                return;
            }
            flatbuffers::FlatBufferBuilder builder(fbcontroller::IndexBufferSize);
            std::vector<flatbuffers::Offset<flatbuffers::String>> ids;
            ids.reserve(entities.size());
            for (const T* entity : entities)
                ids.push_back(builder.CreateString(entity->strId()));
            const auto idVector = builder.CreateVector(ids);
            const auto start = builder.StartTable();
            builder.AddOffset(fbcontroller::IdsField, idVector);
            builder.Finish(flatbuffers::Offset<flatbuffers::Table>(builder.EndTable(start)));

            auto response = request->respond();
            response->payload.assign(builder.GetBufferPointer(), builder.GetBufferPointer() + builder.GetSize());
            if (const auto live = replier.lock())
                live->reply(response);
            if (const auto subscriptions = context.services()->template get<SubscriptionService>())
                subscriptions->fireChanged(std::vector<Entity*>(entities.begin(), entities.end()));
        });
    }

protected:
    // Steps every entity update checks on the dispatching thread: the payload verifies as a
    // TUpdate, field 0 (the id) is present and is uuid text, and no read-only field is present.
    // Null when a check fails; the caller answers 400 then.
    static const TUpdate* checkedUpdate(const Request& request,
                                        std::initializer_list<flatbuffers::voffset_t> readOnlyFields,
                                        boost::uuids::uuid& id)
    {
        const TUpdate* root = fbcontroller::verifiedRoot<TUpdate>(request->payload);
        if (!root || !fbcontroller::hasField(root, 4))
            return nullptr;
        for (const auto field : readOnlyFields) {
            if (fbcontroller::hasField(root, field))
                return nullptr;
        }
        try {
            id = UuidFromS(idOf(root));
        } catch (...) {
            return nullptr;
        }
        return root;
    }

    // The job of one request on the entity worker, left unrun when the request's peer has gone
    // by the time the job's turn comes; with a job and group id, keyed as the worker keys them.
    void postFor(const Request& request, const QueuedAccessor<EntityContext>::Job& job) const
    {
        workerOf().post(unlessPeerGone(request, job));
    }
    void postFor(const Request& request, const boost::uuids::uuid& jobId, const boost::uuids::uuid& groupId,
                 const QueuedAccessor<EntityContext>::Job& job) const
    {
        workerOf().post(jobId, groupId, unlessPeerGone(request, job));
    }

    // The entity worker of the injected context; a controller without one cannot serve.
    QueuedAccessor<EntityContext>& workerOf() const
    {
        const auto context = entityContext();
        if (!context)
            throw HuxNetworkException(common::HuxStatus::INTERNAL_SERVER_ERROR, "No entity context");
        return *context;
    }

private:
    static QueuedAccessor<EntityContext>::Job unlessPeerGone(const Request& request,
                                                            const QueuedAccessor<EntityContext>::Job& job)
    {
        return [request, job](EntityContext& context) {
            if (request->isPeerGone()) {
                QB_LOG_LIMITED(fbcontroller::refusalLogLimiter(), "peer gone", INFO)
                    << "Dropped a request on " << request->resource << ": its peer has gone";
                return;
            }
            job(context);
        };
    }

    template <typename T>
    static const T* rootOf(const Request& request)
    {
        return request ? fbcontroller::verifiedRoot<T>(request->payload) : nullptr;
    }

    static std::string idOf(const TUpdate* root)
    {
        const auto* table = reinterpret_cast<const flatbuffers::Table*>(root);
        const auto* text = table->GetPointer<const flatbuffers::String*>(4);
        return text ? text->str() : std::string();
    }

    [[noreturn]] static void notImplemented() { throw HuxNetworkException(common::HuxStatus::NOT_IMPLEMENTED); }
};

} // namespace quibel::server
