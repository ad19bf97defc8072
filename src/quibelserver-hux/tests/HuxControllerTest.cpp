#include <quibelserver-hux/IHuxController.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace quibel::server;
using quibel::common::HuxMethod;
using quibel::common::HuxStatus;

namespace {

// Records which handler a request reached.
class RecordingController : public IHuxController {
public:
    RecordingController()
        : IHuxController("recording")
    {
        addCustomMethod(HuxMethod::PUT, "/projectSave", [this](auto, auto) { calls.push_back("custom save"); });
        addCustomMethod(HuxMethod::PUT, "/projectSave", [this](auto, auto) { calls.push_back("second save"); });
    }

    std::vector<std::string> calls;

    bool afterDispatch(std::weak_ptr<IHuxReplier> replier, std::shared_ptr<HuxRequest> request) override
    {
        calls.push_back("after");
        return IHuxController::afterDispatch(replier, request);
    }
    void show(std::weak_ptr<IHuxReplier>, std::shared_ptr<HuxRequest>) override { calls.push_back("show"); }
    void index(std::weak_ptr<IHuxReplier>, std::shared_ptr<HuxRequest>) override { calls.push_back("index"); }
    void create(std::weak_ptr<IHuxReplier>, std::shared_ptr<HuxRequest>) override { calls.push_back("create"); }
    void update(std::weak_ptr<IHuxReplier>, std::shared_ptr<HuxRequest>) override { calls.push_back("update"); }
    void destroy(std::weak_ptr<IHuxReplier>, std::shared_ptr<HuxRequest>) override { calls.push_back("destroy"); }
    void subscribe(std::weak_ptr<IHuxReplier>, std::shared_ptr<HuxRequest>) override { calls.push_back("subscribe"); }
    void unsubscribe(std::weak_ptr<IHuxReplier>, std::shared_ptr<HuxRequest>) override { calls.push_back("unsubscribe"); }
};

std::shared_ptr<HuxRequest> request(int method, const std::string& target)
{
    auto r = std::make_shared<HuxRequest>();
    r->method = static_cast<std::uint8_t>(method);
    r->target = target;
    return r;
}

} // namespace

TEST(IHuxController, RoutesByMethodAndExactCustomTarget)
{
    struct Case {
        int method;
        const char* target;
        const char* handler;
        bool handled;
    };
    const Case cases[] = {
        {1, "", "index", true},
        {1, "7f0c", "show", true},
        {2, "", "update", true},
        {3, "", "create", true},
        {4, "x", "destroy", true},
        {5, "", "subscribe", true},
        {6, "", "unsubscribe", true},
        {2, "/projectSave", "custom save", true},
        {2, "/projectSave/", "update", true},
        {2, "/projectsave", "update", true},
        {3, "/projectSave", "create", true},
        {7, "", "after", false},
        {0, "/projectSave", "after", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.method) + " " + c.target);
        RecordingController controller;
        EXPECT_EQ(controller.handleRequest({}, request(c.method, c.target)), c.handled);
        EXPECT_EQ(controller.calls, std::vector<std::string>{c.handler});
    }
}

TEST(IHuxController, DefaultHandlersAnswerNotImplemented)
{
    // Overrides show only: everything else keeps the default.
    struct ShowOnly : IHuxController {
        ShowOnly()
            : IHuxController("showOnly")
        {
        }
        void show(std::weak_ptr<IHuxReplier>, std::shared_ptr<HuxRequest>) override {}
    } controller;
    EXPECT_EQ(controller.resourceName(), "showOnly");
    EXPECT_TRUE(controller.handleRequest({}, request(1, "id")));
    for (int method : {1, 2, 3, 4, 5, 6}) {
        SCOPED_TRACE(method);
        try {
            controller.handleRequest({}, request(method, ""));
            ADD_FAILURE() << "no exception";
        } catch (const HuxNetworkException& e) {
            EXPECT_EQ(e.status(), HuxStatus::NOT_IMPLEMENTED);
            EXPECT_STREQ(e.what(), "");
        }
    }
}

TEST(IHuxController, CopyKeepsNameAndCustomMethods)
{
    RecordingController original;
    IHuxController copy(original);
    EXPECT_EQ(copy.resourceName(), "recording");
    EXPECT_TRUE(copy.handleRequest({}, request(2, "/projectSave")));
    EXPECT_EQ(original.calls, std::vector<std::string>{"custom save"});
}
