#include "host/transcript.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Ostrel::Host {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

std::vector<uint64_t> Sequences(const std::vector<Crossing>& entries) {
    std::vector<uint64_t> sequences;
    for (const Crossing& entry : entries) {
        sequences.push_back(entry.sequence);
    }
    return sequences;
}

// A long run keeps the latest entries only, while numbers and counts go on over all of them.
TEST(TranscriptTest, KeepingTheLatestEntriesStillNumbersAndCountsThemAll) {
    Transcript transcript;
    const uint64_t first = transcript.Add(CrossingKind::FrontEndCall, 1, 0, 0, "GET /a");
    transcript.Add(CrossingKind::Log, 1, 0, 0, "OKAY", "one");
    transcript.KeepLatest(3);
    EXPECT_EQ(transcript.Size(), 2u);
    transcript.Add(CrossingKind::Log, 1, 0, 0, "OKAY", "two");
    transcript.Add(CrossingKind::Log, 1, 0, 0, "OKAY", "three");
    const uint64_t last = transcript.Add(CrossingKind::FrontEndResponse, 1, 0, 0, "GET /a");

    EXPECT_EQ(last, 5u);
    EXPECT_EQ(transcript.Mark(), 5u);
    EXPECT_EQ(transcript.Size(), 3u);
    EXPECT_THAT(Sequences(transcript.Entries()), ElementsAre(3, 4, 5));
    EXPECT_THAT(Sequences(transcript.Since(1)), ElementsAre(3, 4, 5));
    EXPECT_THAT(Sequences(transcript.Since(4)), ElementsAre(5));
    EXPECT_THAT(transcript.Since(5), IsEmpty());
    EXPECT_EQ(transcript.Count(CrossingKind::Log), 3u);
    EXPECT_EQ(transcript.Count(CrossingKind::FrontEndCall), 1u);
    EXPECT_THAT(transcript.Texts(CrossingKind::Log), ElementsAre("OKAY two", "OKAY three"));

    // An entry no longer kept cannot be completed; a kept one can.
    transcript.Complete(first, "late");
    transcript.Complete(last, "200");
    EXPECT_THAT(transcript.Texts(CrossingKind::FrontEndResponse), ElementsAre("GET /a -> 200"));
    EXPECT_FALSE(transcript.Contains(CrossingKind::FrontEndCall, "GET /a"));
}

}  // namespace
}  // namespace Ostrel::Host
