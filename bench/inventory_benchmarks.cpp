/*
 * Measures how long a loot plugin takes to apply generated replies of three sizes, and prints the
 * cost per entry. The constructor makes one fixture per size and registers two benchmarks that
 * share it through a raw pointer, so the object must outlive the runs. Prepare builds a plugin and
 * both reply texts, the timed bodies go through Apply, and Release drops them again. PrintTable
 * needs no fixture: it rebuilds the same names from the same sizes and reads best times and
 * counters from the results.
 */
#include "bench/inventory_benchmarks.h"

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "bench/internal/hosted_loot_plugin.h"
#include "bench/internal/timed_benchmark.h"
#include "binding/codecs/json_reader.h"
#include "binding/codecs/json_writer.h"
#include "binding/converters/composite_converters.h"
#include "binding/value/binding_pool.h"
#include "loot/loot_plugin.h"
#include "loot/loot_service_types.h"

namespace Ostrel::Bench {

using Client::Loot::VARN::PlayerLootDefinitionsDTO;

namespace {

// Unoptimised builds (the test legs run every benchmark once) use a hundredth of the entries.
#ifdef NDEBUG
constexpr int kScale = 1;
#else
// Gives sizes of 10, 100 and 1000.
constexpr int kScale = 100;
#endif
// Keep these ascending: PrintTable takes the first and last as the smallest and largest, and names
// them by index.
constexpr int kSizes[] = {1000 / kScale, 10000 / kScale, 100000 / kScale};
// The bytes the whole process heap has in use. The plugin's native state lives in standard
// containers, which reach the memory layer's counters only where the plugin library replaces
// the global operators; the benchmark does not, so that the peers' allocations stay plain.
int64_t RetainedHeap() {
    // glibc counts blocks it maps directly in hblkhd and the rest in uordblks; without the sum, a
    // large table that got its own mapping would be missed.
    const struct mallinfo2 info = mallinfo2();
    return static_cast<int64_t>(info.uordblks + info.hblkhd);
}

}  // namespace

// One plugin with its quiet host, and the reply texts of one N.
struct InventoryFixture {
    // Must be set before Prepare, which generates this many entries.
    int entries = 0;
    std::optional<HostedLootPlugin> hosted;
    std::string first;    // the first reply
    std::string refresh;  // the same with 1% of the counts changed

    // Replaces the plugin and its host, so nothing applied earlier carries over. The reply texts
    // are plain strings and stay usable.
    void StartPlugin() {
        hosted.reset();
        hosted.emplace();
    }
    void Prepare() {
        StartPlugin();
        BindingRegistry* registry = hosted->Plugin().GetApiRouter();
        // The flag selects the variant: false gives the first reply, true the one with changed
        // counts.
        first = ToJson(ConvertToValue(registry, MakeDefinitionsReply(entries, false)).value,
                       registry, nullptr);
        refresh = ToJson(ConvertToValue(registry, MakeDefinitionsReply(entries, true)).value,
                         registry, nullptr);
    }
    void Release() {
        hosted.reset();
        first.clear();
        refresh.clear();
    }

    // What the service-proxy reply goes through: the text read, converted to the reply record,
    // then applied.
    bool Apply(const std::string& text) {
        BindingResult value = ParseJson(text);
        PlayerLootDefinitionsDTO reply;
        Client::Loot::LootPlugin& plugin = hosted->Plugin();
        // The short circuit keeps a failed parse from being converted, and the plugin applies a
        // reply only after both steps succeed. The parsed value and the record are locals, so they
        // are gone when a caller measures the heap afterwards.
        if (!value.IsOk() ||
            !AssignFromValue(plugin.GetApiRouter(), reply, value.value, "reply").IsOk()) {
            return false;
        }
        plugin.ApplyPlayerLootDefinitions(reply);
        return true;
    }
};

namespace {

// The heap and the publications are read around each timed apply, with the clock stopped.
void FirstApply(benchmark::State& state, InventoryFixture& f) {
    int64_t heap = 0;
    uint64_t events = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // A new plugin for each iteration; otherwise the second one would time a refresh of
        // entries already there.
        f.StartPlugin();
        // Read after the plugin starts, so that the difference holds what the apply left behind
        // and not the plugin itself.
        const int64_t before = RetainedHeap();
        const uint64_t published = f.hosted->Host().published;
        state.ResumeTiming();
        if (!f.Apply(f.first)) {
            state.SkipWithError("the reply did not convert");
            return;
        }
        state.PauseTiming();
        // Overwritten each time, so the counters describe the last iteration, not a sum or a mean.
        heap = RetainedHeap() - before;
        events = f.hosted->Host().published - published;
        state.ResumeTiming();
    }
    state.counters["heap/entry"] = static_cast<double>(heap) / static_cast<double>(f.entries);
    state.counters["events"] = static_cast<double>(events);
    // Checks the last iteration's plugin. Entries that were dropped or merged would make the cost
    // per entry look too low.
    if (f.hosted->Plugin().playerLoot.size() != static_cast<size_t>(f.entries)) {
        state.SkipWithError("not every entry was taken");
    }
}

// Alternates between the two replies, so that every refresh changes 1% of the entries.
void Refresh(benchmark::State& state, InventoryFixture& f) {
    // Fills the plugin outside the timed loop, so that the first timed apply is already a refresh.
    if (!f.Apply(f.first)) {
        state.SkipWithError("the reply did not convert");
        return;
    }
    bool changed = false;
    int64_t heap = 0;
    uint64_t events = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Becomes true first, so the order is refresh, first, refresh and so on; each text differs
        // from the one the plugin holds.
        changed = !changed;
        const int64_t before = RetainedHeap();
        const uint64_t published = f.hosted->Host().published;
        state.ResumeTiming();
        (void)f.Apply(changed ? f.refresh : f.first);
        state.PauseTiming();
        // Signed, as a refresh can release more than it allocates.
        heap = RetainedHeap() - before;
        events = f.hosted->Host().published - published;
        state.ResumeTiming();
    }
    state.counters["heap/entry"] = static_cast<double>(heap) / static_cast<double>(f.entries);
    state.counters["events"] = static_cast<double>(events);
}

std::string Name(const char* family, int entries) {
    return std::string(family) + "/" + std::to_string(entries);
}

}  // namespace

InventoryBenchmarks::InventoryBenchmarks() {
    for (int entries : kSizes) {
        auto fixture = std::make_unique<InventoryFixture>();
        fixture->entries = entries;
        InventoryFixture* f = fixture.get();
        const BenchmarkFixture prepared{[f] { f->Prepare(); }, [f] { f->Release(); }};
        RegisterTimed(Name("InventoryApply", entries), prepared,
                      [f](benchmark::State& s) { FirstApply(s, *f); });
        RegisterTimed(Name("InventoryRefresh1%", entries), prepared,
                      [f](benchmark::State& s) { Refresh(s, *f); });
        // Moving the pointer leaves the fixture where it is, so the f held by the lambdas stays
        // valid.
        fixtures_.push_back(std::move(fixture));
    }
}

// Defined here because destroying the unique_ptrs needs the complete InventoryFixture.
InventoryBenchmarks::~InventoryBenchmarks() = default;

void InventoryBenchmarks::PrintTable(const RunResults& results) {
    struct Row {
        double apply = -1, applyHeap = 0, applyEvents = 0;
        double refresh = -1, refreshHeap = 0, refreshEvents = 0;
    };
    // Returns seconds per entry, or -1 when there is no usable time, in which case heap and events
    // keep their values. A best time of 0.05 s for 100000 entries gives 5e-7, shown as 0.500 us.
    // The heap counter is already per entry, while events is per run.
    auto perEntry = [&](const std::string& name, int entries, double& heap, double& events) {
        auto found = results.find(name);
        if (found == results.end() || !found->second.error.empty() || found->second.Best() < 0) {
            return -1.0;
        }
        const auto& counters = found->second.counters;
        // A counter that was not recorded shows as 0 rather than failing in at().
        heap = counters.count("heap/entry") != 0 ? counters.at("heap/entry") : 0;
        events = counters.count("events") != 0 ? counters.at("events") : 0;
        return found->second.Best() / entries;
    };
    std::vector<Row> rows;
    bool any = false;
    for (int entries : kSizes) {
        Row row;
        row.apply =
            perEntry(Name("InventoryApply", entries), entries, row.applyHeap, row.applyEvents);
        row.refresh = perEntry(Name("InventoryRefresh1%", entries), entries, row.refreshHeap,
                               row.refreshEvents);
        any = any || row.apply > 0 || row.refresh > 0;
        rows.push_back(row);
    }
    if (!any) {
        return;
    }
    std::printf(
        "\nInventory scale: a reply of N entries and their definitions applied to a fresh plugin, "
        "and a refresh changing 1%% of them; per entry (events: host publications per run):\n");
    std::printf("%-8s %14s %12s %9s %14s %12s %9s\n", "N", "apply us/entry", "heap B/entry",
                "events", "refresh us/ent", "heap B/entry", "events");
    auto cells = [](double seconds, double heap, double events) {
        // The dashes match the widths of the format below, 14, 12 and 9, so the columns stay
        // aligned.
        char text[64] = "             -            -         -";
        if (seconds > 0) {
            std::snprintf(text, sizeof text, "%14.3f %12.0f %9.0f", seconds * 1e6, heap, events);
        }
        return std::string(text);
    };
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        std::printf("%-8d %s %s\n", kSizes[i],
                    cells(row.apply, row.applyHeap, row.applyEvents).c_str(),
                    cells(row.refresh, row.refreshHeap, row.refreshEvents).c_str());
    }
    const Row& small = rows.front();
    const Row& large = rows.back();
    // A result of 1 means that the total time grows in step with N. From 0.4 to 0.6 us per entry
    // gives "1.50 ok"; from 0.4 to 1.0 gives "2.50 MISS". A missing time on either side gives a
    // dash.
    auto growth = [](double from, double to) {
        char cell[32] = "-";
        if (from > 0 && to > 0) {
            std::snprintf(cell, sizeof cell, "%.2f %s", to / from, to / from <= 2 ? "ok" : "MISS");
        }
        return std::string(cell);
    };
    std::printf("per-entry time at N=%d over N=%d (target <=2): apply %s, refresh %s\n", kSizes[2],
                kSizes[0], growth(small.apply, large.apply).c_str(),
                growth(small.refresh, large.refresh).c_str());
}

}  // namespace Ostrel::Bench
