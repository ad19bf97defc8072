/*
 * Fixes the seven payload types of IHuxFbController in one alias, leaving just the update payload
 * open, and derives a controller per entity from it. Show and index handlers receive a FlatBuffers
 * string as root, while update handlers receive the entity's own table. Neither class declares
 * data members, so nothing is carried from one request to the next in these classes themselves.
 */
#pragma once
// Hux controllers of the two framework entities: show, index and update.

#include <quibelserver-application/quibelserver-application_export.h>

#include <quibelserver-application/ApplicationFramework_generated.h>

#include <quibelserver-stack/IHuxFbController.h>

#include <string>

namespace quibel::server {

// TUpdate takes the third of the seven places: with fbs::Notification there, doUpdate gets a const
// fbs::Notification* while doShow and doIndex keep flatbuffers::String.
template <typename TUpdate>
using EntityFbController = IHuxFbController<flatbuffers::String, flatbuffers::String, TUpdate, flatbuffers::String,
                                            flatbuffers::String, flatbuffers::String, flatbuffers::String>;

class QUIBELSERVER_APPLICATION_EXPORT ApplicationStateController : public EntityFbController<fbs::ApplicationState> {
public:
    explicit ApplicationStateController(const std::string& resourceName);
    ApplicationStateController(const ApplicationStateController&) = default;
    ApplicationStateController& operator=(const ApplicationStateController&) = default;
    ~ApplicationStateController() override;

    void doShow(Replier replier, Request request, const flatbuffers::String* root) override;
    void doIndex(Replier replier, Request request, const flatbuffers::String* root) override;
    // Only the project name may be changed by a client.
    void doUpdate(Replier replier, Request request, const fbs::ApplicationState* root) override;
};

class QUIBELSERVER_APPLICATION_EXPORT NotificationController : public EntityFbController<fbs::Notification> {
public:
    explicit NotificationController(const std::string& resourceName);
    NotificationController(const NotificationController&) = default;
    NotificationController& operator=(const NotificationController&) = default;
    ~NotificationController() override;

    void doShow(Replier replier, Request request, const flatbuffers::String* root) override;
    void doIndex(Replier replier, Request request, const flatbuffers::String* root) override;
    // The root type must match the table given to EntityFbController above; with another one,
    // override makes the compiler reject the declaration.
    void doUpdate(Replier replier, Request request, const fbs::Notification* root) override;
};

} // namespace quibel::server
