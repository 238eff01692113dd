#include "fileops/holders.h"

#include "platform/log.h"

#include <algorithm>

namespace vumo::fileops {

namespace {

bool has_pid(std::vector<Holder> const& holders, uint32_t pid)
{
    return std::any_of(holders.begin(), holders.end(), [&](Holder const& h) { return h.pid == pid; });
}

} // namespace

void find_holders(std::vector<ItemFailure>& failures, HolderSources const& sources,
    std::function<FilesToAsk(std::string_view)> const& files)
{
    int examined = 0;
    for (auto& failure : failures) {
        if (examined == 3)
            break;
        if (failure.reason != FailureReason::InUse && failure.reason != FailureReason::AccessDenied)
            continue;
        ++examined;
        failure.holders.clear();
        auto fail = [&](int32_t hr) {
            VUMO_LOG_INFO("vumo_fileops::inuse", "in-use lookup for {} failed: {}", failure.path, hresult_text(hr));
        };
        if (int32_t const hr = sources.unavailable()) {
            fail(hr);
            continue;
        }
        auto const asked = files(failure.path);
        if (asked.error != 0) {
            fail(asked.error);
            continue;
        }
        std::vector<uint32_t> kernel_ids;
        for (auto const& file : asked.files) {
            auto ids = sources.kernel_process_ids(file);
            kernel_ids.insert(kernel_ids.end(), ids.begin(), ids.end());
        }
        auto const listed = sources.restart_manager_list(asked.files, kernel_ids);
        if (listed.error != 0) {
            fail(listed.error);
            continue;
        }
        std::vector<Holder> holders;
        for (auto const& process : listed.processes) {
            if (has_pid(holders, process.pid))
                continue;
            std::string name = process.app_name;
            if (name.empty())
                name = process.service_name;
            if (name.empty())
                name = sources.image_name(process.pid).value_or("");
            holders.push_back({ std::move(name), process.pid });
        }
        for (uint32_t const pid : kernel_ids) {
            if (has_pid(holders, pid))
                continue;
            if (auto name = sources.image_name(pid))
                holders.push_back({ std::move(*name), pid });
        }
        failure.holders = std::move(holders);
    }
}

void find_holders(std::vector<ItemFailure>& failures)
{
    if (std::none_of(failures.begin(), failures.end(), [](ItemFailure const& f) {
            return f.reason == FailureReason::InUse || f.reason == FailureReason::AccessDenied;
        }))
        return;
    auto const sources = system_holder_sources();
    find_holders(failures, *sources);
}

} // namespace vumo::fileops
