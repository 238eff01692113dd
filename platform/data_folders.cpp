#include "platform/data_folders.h"

#include "platform/environment.h"

namespace vumo {

namespace {

constexpr std::string_view folder_name = "Vumo";

} // namespace

std::string join_path(std::string_view base, std::string_view name)
{
    std::string out(base);
    if (!out.empty() && !out.ends_with('\\') && !out.ends_with('/'))
        out += '\\';
    out += name;
    return out;
}

DataFolders::DataFolders(std::function<std::string()> executable_path)
    : m_executable_path(std::move(executable_path))
{
}

std::optional<std::string> DataFolders::portable_data_dir()
{
    return m_portable.get_or_init([this] { return portable_data_dir_for(m_executable_path()); });
}

std::optional<std::string> DataFolders::local_data_dir()
{
    if (auto portable = portable_data_dir())
        return portable;
    auto const base = environment_variable("LOCALAPPDATA");
    if (!base)
        return std::nullopt;
    return join_path(*base, folder_name);
}

std::optional<std::string> DataFolders::roaming_data_file(std::string_view name)
{
    if (auto const portable = portable_data_dir())
        return join_path(*portable, name);
    auto const base = environment_variable("APPDATA");
    if (!base)
        return std::nullopt;
    return join_path(join_path(*base, folder_name), name);
}

std::optional<std::string> DataFolders::local_file(std::string_view name)
{
    auto const local = local_data_dir();
    if (!local)
        return std::nullopt;
    return join_path(*local, name);
}

std::optional<std::string> DataFolders::thumbs_dir() { return local_file("thumbs"); }
std::optional<std::string> DataFolders::updates_dir() { return local_file("updates"); }
std::optional<std::string> DataFolders::menu_icons_path() { return local_file("menu-icons.bin"); }

DataFolders& data_folders()
{
    static DataFolders s_folders(executable_path);
    return s_folders;
}

std::optional<std::string> portable_data_dir() { return data_folders().portable_data_dir(); }
std::optional<std::string> local_data_dir() { return data_folders().local_data_dir(); }
std::optional<std::string> roaming_data_file(std::string_view name) { return data_folders().roaming_data_file(name); }
std::optional<std::string> thumbs_dir() { return data_folders().thumbs_dir(); }
std::optional<std::string> updates_dir() { return data_folders().updates_dir(); }
std::optional<std::string> menu_icons_path() { return data_folders().menu_icons_path(); }

} // namespace vumo
