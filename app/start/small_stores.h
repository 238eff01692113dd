#pragma once

// The small stores the application keeps beside its settings: remembered folder views, the search
// history, saved workspaces and the shelf. Each is a global of the application that knows its
// file (none in a benchmark run or without a roaming data folder: an empty store that saves
// nothing). Their records and their files' formats come with the stores' own features; until
// then a store holds nothing and never writes its file, so that a file written by another
// version is left as it is.

#include "gui/app/app.h"

#include <optional>
#include <string>

namespace vumo::app {

struct FolderViewStore {
    std::optional<std::string> file;
};
struct SearchHistory {
    std::optional<std::string> file;
};
struct WorkspaceStore {
    std::optional<std::string> file;
};
struct ShelfStore {
    std::optional<std::string> file;
};

// Each creates its store, installs it as the global of its type (replacing one before it) and
// returns the entity, which the caller may drop: the global keeps it.
gui::Entity<FolderViewStore> load_folder_views(std::optional<std::string> file, gui::App& app);
gui::Entity<SearchHistory> load_search_history(std::optional<std::string> file, gui::App& app);
gui::Entity<WorkspaceStore> load_workspaces(std::optional<std::string> file, gui::App& app);
gui::Entity<ShelfStore> load_shelf(std::optional<std::string> file, gui::App& app);

// The installed store of a type (the app global holds its entity).
template<class T> struct SmallStoreGlobal {
    gui::Entity<T> store;
};
template<class T> gui::Entity<T> small_store(gui::App& app) { return app.global<SmallStoreGlobal<T>>().store; }
// The installed store, or a new one without a file, installed first, when none is.
template<class T> gui::Entity<T> ensure_small_store(gui::App& app)
{
    if (!app.has_global<SmallStoreGlobal<T>>())
        app.set_global(SmallStoreGlobal<T> { app.make<T>([](gui::Context<T>&) { return T {}; }) });
    return small_store<T>(app);
}

// The four stores, in their order, each on its file in the roaming data folder ("folder_views.json",
// "search_history.json", "workspaces.json", "shelf.json"), or all without a file.
void load_small_stores(gui::App& app, bool without_files);

} // namespace vumo::app
