#include "app/start/small_stores.h"

#include "platform/data_folders.h"

namespace vumo::app {

namespace {

template<class T> gui::Entity<T> install_store(std::optional<std::string> file, gui::App& app)
{
    auto store = app.make<T>([&](gui::Context<T>&) { return T { .file = std::move(file) }; });
    app.set_global(SmallStoreGlobal<T> { store });
    return store;
}

std::optional<std::string> store_file(char const* name, bool without_files)
{
    return without_files ? std::nullopt : roaming_data_file(name);
}

} // namespace

gui::Entity<FolderViewStore> load_folder_views(std::optional<std::string> file, gui::App& app)
{
    return install_store<FolderViewStore>(std::move(file), app);
}

gui::Entity<SearchHistory> load_search_history(std::optional<std::string> file, gui::App& app)
{
    return install_store<SearchHistory>(std::move(file), app);
}

gui::Entity<WorkspaceStore> load_workspaces(std::optional<std::string> file, gui::App& app)
{
    return install_store<WorkspaceStore>(std::move(file), app);
}

gui::Entity<ShelfStore> load_shelf(std::optional<std::string> file, gui::App& app)
{
    return install_store<ShelfStore>(std::move(file), app);
}

void load_small_stores(gui::App& app, bool without_files)
{
    (void)load_folder_views(store_file("folder_views.json", without_files), app);
    (void)load_search_history(store_file("search_history.json", without_files), app);
    (void)load_workspaces(store_file("workspaces.json", without_files), app);
    (void)load_shelf(store_file("shelf.json", without_files), app);
}

} // namespace vumo::app
