#include "tests/plugin/test_plugin/test_plugin.h"

#include <chrono>
#include <string>

#include "api/call_result.h"
#include "common/log.h"
#include "plugin/app_module.h"
#include "plugin/plugin_loader.h"

namespace Ostrel::TestPlugin {

struct Item {
    std::string itemId;
    int32_t count = 0;
};

class TestPlugin final : public AppModule {
public:
    void RegisterApi() override {
        router->RegisterType<Item>((typeNamePrefix + "Item").c_str())
            .Field("itemId", &Item::itemId)
            .Field("count", &Item::count)
            .AddTags(typeTags);
        AddRoute<HttpMethod::Get>("/kiv-test/v1/ready",
                                  [this] { return TypedCallResult<bool>(ready_); });
        AddRoute<HttpMethod::Get>("/kiv-test/v1/items/{itemId}", this, &TestPlugin::GetItem)
            .PathArgument("itemId", "");
        AddRoute<HttpMethod::Post>("/kiv-test/v1/echo", this, &TestPlugin::Echo)
            .BodyArgument("text", "");
    }

    bool OnInitialize() override {
        Log(kLogOkay, kLogGroupDbg, "%s: initialising as %s", moduleName.c_str(),
            userAgent.c_str());
        // XTR stays excluded inside the host: this line never reaches it.
        Log(kLogOkay, kLogGroupXtr, "%s: extra detail", moduleName.c_str());
        ScheduleTask(
            "TestPlugin.Ready",
            [this] {
                ready_ = true;
                Log(kLogWarn, kLogGroupDbg, "%s: ready", moduleName.c_str());
            },
            SteadyClock::now() + std::chrono::milliseconds(1500));
        return true;
    }

private:
    TypedCallResult<Item> GetItem(std::string itemId) {
        if (itemId.empty() || itemId == "none") {
            return MakeNotFoundResponse("");
        }
        return Item{itemId, static_cast<int32_t>(itemId.size())};
    }

    TypedCallResult<std::string> Echo(std::string text) { return "echo: " + text; }

    bool ready_ = false;
};

}  // namespace Ostrel::TestPlugin

void load_kiv_test(Ostrel::PluginRegistration* record) {
    Ostrel::LoadPlugin<Ostrel::TestPlugin::TestPlugin>(record, kTestPluginShortName);
}
