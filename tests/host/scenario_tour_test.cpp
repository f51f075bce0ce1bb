#include "host/scenario_tour.h"

#include <gtest/gtest.h>

#include "tests/host/temp_text_file.h"

namespace Ostrel::Host {
namespace {

// A tour file in the test's own temporary directory.
class TourText : public TempTextFile {
public:
    explicit TourText(const std::string& text) : TempTextFile(text, "_tour.json") {}
};

TEST(ScenarioTourTest, ResolvesTheScenariosBesideTheTour) {
    TourText file(R"({"name":"all","tour":["a.json","sub/b.json"]})");
    MaybeType<Failure, std::optional<Tour>> tour = ReadTour(file.Path());
    ASSERT_TRUE(tour.HasValue());
    ASSERT_TRUE(tour.Value().has_value());
    EXPECT_EQ(tour.Value()->name, "all");
    const std::string directory = file.Path().substr(0, file.Path().find_last_of("/\\"));
    EXPECT_EQ(tour.Value()->scenarios,
              (std::vector<std::string>{directory + "/a.json", directory + "/sub/b.json"}));
}

TEST(ScenarioTourTest, ATourWithoutANameIsNamedByItsFile) {
    TourText file(R"({"tour":["a.json"]})");
    MaybeType<Failure, std::optional<Tour>> tour = ReadTour(file.Path());
    ASSERT_TRUE(tour.HasValue());
    ASSERT_TRUE(tour.Value().has_value());
    EXPECT_EQ(tour.Value()->name, file.Path());
}

TEST(ScenarioTourTest, AScenarioIsNoTour) {
    TourText file(R"({"name":"one","steps":[]})");
    MaybeType<Failure, std::optional<Tour>> tour = ReadTour(file.Path());
    ASSERT_TRUE(tour.HasValue());
    EXPECT_FALSE(tour.Value().has_value());
}

TEST(ScenarioTourTest, RefusesABadTour) {
    for (const char* text :
         {R"({"tour":[]})", R"({"tour":"a.json"})", R"({"tour":["a",7]})", R"({"tour":[""]})",
          "not json", R"({"name":5,"tour":["a.json"]})", R"({"tour":["a.json"],"steps":[]})"}) {
        // The path depends only on the test's name, so each round reuses it after the destructor
        // has removed the previous file.
        TourText file(text);
        EXPECT_TRUE(ReadTour(file.Path()).IsFailure()) << text;
    }
    EXPECT_TRUE(ReadTour(testing::TempDir() + "no_such_tour.json").IsFailure());
}

}  // namespace
}  // namespace Ostrel::Host
