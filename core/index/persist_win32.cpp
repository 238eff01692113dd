#include "core/index/persist.h"
#include "platform/handle.h"
#include "platform/utf.h"

#include <windows.h>

#include <filesystem>
#include <system_error>

namespace vumo::core::index {

namespace {

class FileViewMap final : public IndexMap {
public:
    FileViewMap(void const* view, size_t size)
        : m_view(view)
        , m_size(size)
    {
    }
    ~FileViewMap() override { UnmapViewOfFile(m_view); }
    std::span<uint8_t const> bytes() const override { return { static_cast<uint8_t const*>(m_view), m_size }; }

private:
    void const* m_view;
    size_t m_size;
};

} // namespace

Result<std::shared_ptr<IndexMap const>> map_whole_file(std::string const& path)
{
    UniqueFile file(
        CreateFileW(to_wide_nul(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
        return Error::from_win32(GetLastError(), "CreateFileW");
    LARGE_INTEGER size {};
    if (!GetFileSizeEx(file.get(), &size))
        return Error::from_win32(GetLastError(), "GetFileSizeEx");
    if (size.QuadPart < 0 || static_cast<uint64_t>(size.QuadPart) > SIZE_MAX)
        return Error::from_kind(ErrorKind::InvalidInput, "memory map length overflows the signed size type");
    // An empty file cannot be mapped; it is simply too short to be an index.
    if (size.QuadPart == 0)
        return std::shared_ptr<IndexMap const>(std::make_shared<BufferIndexMap>(std::vector<uint8_t>()));
    UniqueKernelHandle mapping(CreateFileMappingW(file.get(), nullptr, PAGE_READONLY, 0, 0, nullptr));
    if (!mapping)
        return Error::from_win32(GetLastError(), "CreateFileMappingW");
    void const* view = MapViewOfFile(mapping.get(), FILE_MAP_READ, 0, 0, 0);
    if (!view)
        return Error::from_win32(GetLastError(), "MapViewOfFile");
    return std::shared_ptr<IndexMap const>(std::make_shared<FileViewMap>(view, static_cast<size_t>(size.QuadPart)));
}

Result<GlobalIndex> map_index_file(std::string const& path)
{
    auto map = VUMO_TRY(map_whole_file(path));
    return index_from_map(std::move(map));
}

Result<void> write_index_file_at(GlobalIndex const& index, std::string const& path)
{
    std::filesystem::path const target(to_wide_nul(path).c_str());
    if (target.has_parent_path()) {
        std::error_code error;
        std::filesystem::create_directories(target.parent_path(), error);
        if (error)
            return Error::from_kind(ErrorKind::Other, "create the index folder: " + error.message());
    }
    std::string const temporary = with_extension(path, "tmp");
    {
        UniqueFile file(CreateFileW(to_wide_nul(temporary).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
            CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file)
            return Error::from_win32(GetLastError(), "CreateFileW");
        VUMO_TRY(write_index_file(index, [&](std::span<uint8_t const> bytes) -> Result<void> {
            while (!bytes.empty()) {
                DWORD const chunk = static_cast<DWORD>(std::min<size_t>(bytes.size(), 1u << 30));
                DWORD written = 0;
                if (!WriteFile(file.get(), bytes.data(), chunk, &written, nullptr))
                    return Error::from_win32(GetLastError(), "WriteFile");
                bytes = bytes.subspan(written);
            }
            return {};
        }));
    }
    if (!MoveFileExW(to_wide_nul(temporary).c_str(), to_wide_nul(path).c_str(), MOVEFILE_REPLACE_EXISTING))
        return Error::from_win32(GetLastError(), "MoveFileExW");
    return {};
}

} // namespace vumo::core::index
