#pragma once
// What every action handler of the product shares: the context it is made with, the
// application state, get-or-create of client entities, the guards and the screen switch; and
// the base of the screen handlers with their enter, leave and reset hooks.

#include <pelko-client/pelko-client_export.h>

#include <pelko-client/app/Actions.h>
#include <pelko-client/app/ApiActions.h>
#include <pelko-client/entity/ApplicationState.h>

#include <quibelclient-action/ActionDispatcher.h>
#include <quibelclient-model/EntityContext.h>

#include <QSharedPointer>

#include <functional>

namespace quibel::client {
class HuxClient;
}

namespace pelko::client {

class Api;
class SupervisionAmplifierDetail;
class SupervisionAmplifierChannelDetail;

// None of the four is owned by a handler.
struct HandlerContext {
    quibel::client::EntityContext* entityContext = nullptr;
    quibel::client::HuxClient* huxClient = nullptr;
    quibel::client::ActionDispatcher* actionDispatcher = nullptr;
    Api* api = nullptr;
};

class PELKO_CLIENT_EXPORT BaseActionHandler {
public:
    explicit BaseActionHandler(HandlerContext context);
    virtual ~BaseActionHandler();
    BaseActionHandler(const BaseActionHandler&) = delete;
    BaseActionHandler& operator=(const BaseActionHandler&) = delete;

    virtual void resolveSelectedAmplifier(const pelko::server::fbs::AmplifierQBean& amplifier);
    virtual void resetSelection();
    virtual void refreshActiveScreen();
    // Enter hook of the target while the old screen is still active, then the change, then
    // the old screen's leave hook; the active screen again (not forced) re-enters it only.
    virtual void switchToScreen(Screen::Type target, bool force);

    // Get-or-create: by uuid (attached without alias), by alias, by predicate, one per context
    // (under the class's alias). Never null; an entity of another class is replaced.
    template <typename T>
    QSharedPointer<T> getOrCreate(const QUuid& id) const
    {
        if (auto found = entities()->template getById<T>(id))
            return found;
        auto created = T::create(id);
        entities()->attach(created);
        return created;
    }
    template <typename T>
    QSharedPointer<T> getOrCreateByAlias(const QString& alias) const
    {
        if (auto found = entities()->template getByAlias<T>(alias))
            return found;
        auto created = T::create();
        entities()->attach(created, alias);
        return created;
    }
    template <typename T>
    QSharedPointer<T> getOrCreateWhere(const std::function<bool(T*)>& predicate) const
    {
        if (auto found = entities()->template findFirst<T>(predicate))
            return found;
        auto created = T::create(QUuid::createUuid());
        entities()->attach(created);
        return created;
    }
    template <typename T>
    QSharedPointer<T> getOrCreateOne() const
    {
        return getOrCreateByAlias<T>(T::ALIAS);
    }

    AmplifierRackSlot* rackSlotByIndex(int index) const;
    AmplifierRackSlot* rackSlotByAmplifierId(const QUuid& id) const;
    AmplifierRackSlot* rackSlotByChannelId(const QUuid& id) const;
    SupervisionAmplifierDetail* amplifierDetailByErrorFlagsId(const QUuid& id) const;
    SupervisionAmplifierChannelDetail* channelDetailByErrorFlagsId(const QUuid& id) const;
    SupervisionAmplifierChannelDetail* channelDetailByVuId(const QUuid& id) const;

protected:
    quibel::client::EntityContext* entities() const { return context.entityContext; }
    void dispatch(const quibel::client::Action& action) const { context.actionDispatcher->dispatch(action); }
    // A server application, a loaded project, interaction not blocked: the user's actions.
    bool standardGuards() const;
    // The same but for the block: what the server reports is taken in also while a save holds
    // the user back, so a change made meanwhile by another client or an amplifier shows.
    bool eventGuards() const;

    QSharedPointer<ApplicationState> applicationState;
    Api* api;
    HandlerContext context;
};

// The base of every screen handler over its screen state S.
template <typename S>
class PELKO_CLIENT_EXPORT ScreenBaseActionHandler : public BaseActionHandler,
                                public quibel::client::ActionHandler<BeforeSwitchToScreenAction>,
                                public quibel::client::ActionHandler<AfterSwitchToScreenAction>,
                                public quibel::client::ActionHandler<ResetProjectSpaceAction> {
public:
    ScreenBaseActionHandler(Screen::Type screen, HandlerContext context)
        : BaseActionHandler(context)
        , screenState(getOrCreateOne<S>())
        , screen(screen)
    {
    }

    void handle(const BeforeSwitchToScreenAction& action) override
    {
        if (action.screenNew != screen)
            return;
        if (action.screenOld == action.screenNew)
            doLeaveScreen();
        doEnterScreen();
    }
    void handle(const AfterSwitchToScreenAction& action) override
    {
        if (action.screenOld == screen && action.screenNew != screen)
            doLeaveScreen();
    }
    void handle(const ResetProjectSpaceAction&) override { doResetProjectSpace(); }

    QSharedPointer<S> state() const { return screenState; }

protected:
    virtual void doEnterScreen() {}
    virtual void doLeaveScreen() {}
    virtual void doResetProjectSpace() {}

    // The standard guards and this screen active.
    bool screenGuards() const { return standardGuards() && applicationState->activeScreen() == screen; }
    // The event guards and this screen active.
    bool screenEventGuards() const { return eventGuards() && applicationState->activeScreen() == screen; }

    QSharedPointer<S> screenState;
    Screen::Type screen;
};

} // namespace pelko::client
