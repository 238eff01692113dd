// Fills the list benchmark's fixture folder (100,000 entries) and times it: four workers, as the
// benchmark mode does. With a folder argument that folder is filled and kept; without one a
// temporary folder is used and removed afterwards.
//
//     tools/wine-exec build build/bench/bench_list_fixture.exe [FOLDER]

#include "app/bench/fixture_entries.h"
#include "platform/data_folders.h"

#include <fmt/core.h>

#include <chrono>
#include <optional>
#include <string>

int main(int argc, char** argv)
{
    std::optional<std::string> given;
    if (argc > 1)
        given = argv[1];
    auto const start = std::chrono::steady_clock::now();
    auto folder = vumo::app::prepare_list_fixture(given);
    auto const elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!folder) {
        fmt::print("error: {}\n", folder.error().to_string());
        return 1;
    }
    fmt::print("filled {} with {} entries in {:.2f} s\n", *folder, vumo::app::fixture_entry_count, elapsed);
    if (!given)
        vumo::remove_folder_trees({ *folder });
    return 0;
}
