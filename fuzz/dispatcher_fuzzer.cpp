// Requests as a broken front end or a hostile peer could make them, sent the way the host sends
// them: through the exported descriptors of a few routes of the loot shapes. The input is split
// at zero bytes into the function's number, the method, the URL with its query, one header's
// name and value, the content type and the body. No request may crash, abort or leak; the
// fuzzer's memory limit bounds what one may take.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "abi/host_boundary.h"
#include "api/api_router.h"
#include "api/call_result.h"
#include "api/response_encoding.h"
#include "api/route_registration.h"
#include "tests/api/loot_shapes.h"

namespace {

using Ostrel::Testing::Loot;
using Ostrel::Testing::LootMap;
using Ostrel::Testing::LootUpdate;

struct Routes {
    Routes() {
        Ostrel::Testing::RegisterShapes(router);
        Ostrel::Api api{&router, &tags};
        api.AddRoute<Ostrel::HttpMethod::Get>(
               "/kiv-loot/v1/player-loot/{lootId}",
               [](const std::string& lootId, int32_t count) {
                   return Ostrel::TypedCallResult<Loot>(Loot{lootId, count});
               })
            .PathArgument("lootId", "")
            .QueryArgument("count", "");
        api.AddRoute<Ostrel::HttpMethod::Post>(
               "/kiv-loot/v1/player-loot",
               [](const LootUpdate& update, const std::vector<std::string>& names) {
                   LootMap map;
                   for (const Loot& loot : update.added) {
                       map.playerLoot[loot.lootId] = loot;
                   }
                   for (const std::string& name : names) {
                       map.playerLoot.erase(name);
                   }
                   return Ostrel::TypedCallResult<LootMap>(map);
               })
            .BodyArgument("update", "")
            .QueryArgument("names", "");
        api.AddRoute<Ostrel::HttpMethod::Post>(
               "/kiv-loot/v1/recipes/{recipeName}/craft",
               [](const std::string& recipeName, const std::vector<std::string>& playerLootList,
                  int32_t repeat) {
                   LootUpdate update;
                   update.removed = playerLootList;
                   update.added.push_back({recipeName, repeat});
                   return Ostrel::TypedCallResult<LootUpdate>(update);
               })
            .PathArgument("recipeName", "")
            .BodyArgument("playerLootList", "")
            .QueryArgument("repeat", "");
        router.ExportApi(description);
    }

    Ostrel::ApiRouter router;
    std::vector<std::string> tags{"loot"};
    Ostrel::ApiDescription description{};
};

// The parts of one input, each up to the next zero byte; missing parts are empty.
std::vector<std::string> Split(const uint8_t* data, size_t size, size_t count) {
    std::vector<std::string> parts(count);
    size_t part = 0;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0 && part + 1 < count) {
            ++part;
        } else {
            parts[part] += static_cast<char>(data[i]);
        }
    }
    return parts;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Routes routes;
    const std::vector<std::string> parts = Split(data, size, 7);
    const Ostrel::ApiDescription& description = routes.description;
    if (description.functionCount == 0) {
        return 0;
    }
    const auto pick = static_cast<unsigned char>(parts[0].empty() ? 0 : parts[0][0]);
    const Ostrel::HostFunctionDescriptor& function =
        description.functions[pick % description.functionCount];
    Ostrel::HostHeaderEntry header{parts[3].c_str(), parts[4].c_str()};
    Ostrel::HostRequest request{};
    request.method = parts[1].empty() ? 0 : static_cast<unsigned char>(parts[1][0]) % 10;
    request.url = parts[2].c_str();
    request.headers = parts[3].empty() ? nullptr : &header;
    request.headerCount = parts[3].empty() ? 0 : 1;
    request.contentType = parts[5].empty() ? nullptr : parts[5].c_str();
    request.body = parts[6].empty() ? nullptr : reinterpret_cast<const uint8_t*>(parts[6].data());
    request.bodyLength = static_cast<uint32_t>(parts[6].size());
    request.context = function.entry.context;
    Ostrel::HostResponse response{};
    function.callback(&response, &request);
    if (response.cleanup != nullptr) {
        response.cleanup(&response);
    }
    return 0;
}
