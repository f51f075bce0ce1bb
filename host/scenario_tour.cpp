/*
 * Tells a tour file from a scenario file and turns a tour's entries into paths beside the tour
 * file, refusing the whole tour at the first bad entry.
 */
#include "host/scenario_tour.h"

#include "host/internal/object_reader.h"
#include "host/world_file.h"

namespace Ostrel::Host {

MaybeType<Failure, std::optional<Tour>> ReadTour(const std::string& path) {
    MaybeType<Failure, BindingProperty> file = ReadJsonFile(path);
    if (file.IsFailure()) {
        return std::move(file).GetFailure();
    }
    const BindingProperty& document = file.Value();
    if (!document.HasMember("tour")) {
        // A scenario file is a success holding nothing, so callers must test the optional as well
        // as the failure.
        return std::optional<Tour>();
    }
    const BindingProperty& list = document.FindMember("tour");
    if (!list.IsCollection() || list.Size() == 0) {
        return Failure(path + ": \"tour\" must be a non-empty list of scenario files");
    }
    Internal::ObjectReader reader(document, path);
    (void)reader.Get("tour");
    Tour tour;
    // A tour without a name is named by its file in the verdicts' heading.
    tour.name = reader.String("name", path);
    std::string error = reader.Error();
    if (!error.empty()) {
        return Failure(error);
    }
    const std::string directory = DirectoryOf(path);
    for (size_t i = 0; i < list.Size(); ++i) {
        const BindingProperty& scenario = list.GetElement(i);
        if (!scenario.IsString() || scenario.GetString().empty()) {
            // Entries count from 0 here: a bad second entry is reported as "tour entry 1". Whether
            // the file exists is not checked.
            return Failure(path + ": tour entry " + std::to_string(i) + " is no file name");
        }
        tour.scenarios.push_back(JoinPath(directory, scenario.GetString()));
    }
    return std::optional<Tour>(std::move(tour));
}

}  // namespace Ostrel::Host
