/*
 * Holds the table of performance targets as plain data, one row per path, for PrintTargetTable to
 * set against a run. Benchmark names are the keys into the results, so a name that matches no
 * benchmark shows as "not measured" instead of failing.
 */
#include "bench/targets.h"

namespace Ostrel::Bench {

// Times are in seconds and instruction figures are plain counts: 5e-3 is 5 ms, 78e6 is 78M. The
// before texts are only printed, not compared.
std::vector<TargetRow> Targets() {
    // Braces fill ours, per, theirs, theirsPer and target in that order. A name alone leaves the
    // target at 0 and prints "report"; {} leaves ours null and prints "-". The per may differ
    // within a row: InventoryApply/1000 is divided by 1e3 for time but by 1 for instructions,
    // hence "whole".
    return {
        {"craft, 1,000 held (HostCall/, DirectCall/post-craft)",
         "34 ms; 530M",
         {"HostCall/post-craft", 1, nullptr, 1, 5e-3},
         {"DirectCall/post-craft", 1, nullptr, 1, 78e6}},
        {"craft, 10,000 held (the same, post-craft-10000)",
         "-",
         {"HostCall/post-craft-10000"},
         {"DirectCall/post-craft-10000"}},
        {"first reply applied, per entry, 1,000 (InventoryApply/)",
         "55 us; 457M whole",
         {"InventoryApply/1000", 1e3, nullptr, 1, 10e-6},
         {"InventoryApply/1000", 1, nullptr, 1, 80e6}},
        {"first reply applied, per entry, 100,000",
         "88 us",
         {"InventoryApply/100000", 1e5, nullptr, 1, 20e-6},
         {}},
        {"  the same over the figure at 1,000",
         "1.60x",
         {"InventoryApply/100000", 1e5, "InventoryApply/1000", 1e3, 2},
         {}},
        {"one player-loot Update, both names (Event/)",
         "17.8 us; 173.5k",
         {"Event/publish-player-loot", 1, nullptr, 1, 3e-6},
         {"Event/publish-player-loot", 1, nullptr, 1, 30e3}},
        {"GET of one entry, descriptor / direct",
         "46x; 38x",
         {"HostCall/get-player-loot", 1, "DirectCall/get-player-loot", 1, 10},
         {"HostCall/get-player-loot", 1, "DirectCall/get-player-loot", 1, 10}},
        {"ParseJson / RapidJsonParseFull, canada",
         "1.18x; 1.16x",
         {"ParseJson/canada", 1, "RapidJsonParseFull/canada", 1, 1.3},
         {"ParseJson/canada", 1, "RapidJsonParseFull/canada", 1, 1.3}},
        {"ParseJson / RapidJsonParseFull, citm",
         "1.76x; 1.60x",
         {"ParseJson/citm_catalog", 1, "RapidJsonParseFull/citm_catalog", 1, 1.3},
         {"ParseJson/citm_catalog", 1, "RapidJsonParseFull/citm_catalog", 1, 1.3}},
        {"ParseJson / RapidJsonParseFull, twitter",
         "2.16x; 1.72x",
         {"ParseJson/twitter", 1, "RapidJsonParseFull/twitter", 1, 1.3},
         {"ParseJson/twitter", 1, "RapidJsonParseFull/twitter", 1, 1.3}},
        {"ToJson compact / nlohmann dump, canada",
         "0.51x",
         {"ToJsonCompact/canada", 1, "NlohmannDump/canada", 1, 0.45},
         {}},
    };
}

}  // namespace Ostrel::Bench
