#pragma once
// A real entity context with its worker and the processing-block, channel and rack services;
// each test body runs on the entity worker, as every service operation does.

#include <pelko-server/service/ChannelRackServices.h>
#include <pelko-server/service/DelayXOverServices.h>
#include <pelko-server/service/EqualiserServices.h>
#include <pelko-server/service/LimiterFaderServices.h>
#include <pelko-server/service/VuSettingServices.h>

#include <quibelserver-model/EntityContext.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace pelko::server::test {

class ServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        context = std::make_shared<quibel::server::EntityContext>();
        context->start();
        onWorker([this] {
            add<GEQFilterBankService, GEQFilterPointService, PEQFilterBankService, PEQFilterPointService,
                PeakLimiterService, RelativeFaderService, DelayService, XOverFilterService, VuService,
                SystemSettingService, AmplifierChannelService, AmplifierChannelErrorFlagsService,
                AmplifierErrorFlagsService, AmplifierRackService>();
        });
    }

    void TearDown() override
    {
        onWorker([this] {
            context->clear();
            *context->services() = quibel::server::ServiceResolver();
        });
        context->stop();
    }

public:
    // Runs the body on the entity worker and waits for it.
    void onWorker(const std::function<void()>& body)
    {
        context->work([&body](quibel::server::EntityContext&) { body(); });
    }

    template <typename T>
    T& service()
    {
        return *context->services()->get<T>();
    }

    quibel::server::Database& db() { return *context->db(); }

    std::shared_ptr<quibel::server::EntityContext> context;

private:
    template <typename... T>
    void add()
    {
        quibel::server::QueuedAccessor<quibel::server::EntityContext>* loop = context.get();
        const auto resolver = context->services();
        (resolver->add(std::make_shared<T>(context->db(), context->zg(), loop, resolver.get())), ...);
    }
};

// Counts the any-field notifications of one entity.
struct NotificationCount {
    explicit NotificationCount(quibel::server::Entity& entity)
        : connection(entity.onAnyFieldChanged([this](quibel::server::Entity*, const char*, bool) { ++count; }))
    {
    }
    ~NotificationCount() { connection.disconnect(); }
    int count = 0;
    boost::signals2::connection connection;
};

} // namespace pelko::server::test
