#include "app/start/app_startup.h"
#include "app/start/frame_log.h"
#include "app/start/start_threads.h"
#include "platform/handle.h"
#include "platform/once.h"
#include "platform/utf.h"

#include <windows.h>

namespace vumo::app {

namespace {

OnceCell<Sender<std::string>>& frame_records()
{
    static auto* const sender = new OnceCell<Sender<std::string>>();
    return *sender;
}

void write_line(HANDLE file, std::string line)
{
    line.push_back('\n');
    DWORD written = 0;
    (void)WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

} // namespace

bool start_frame_log(std::string const& path)
{
    if (frame_records().get())
        return false;
    auto [sender, receiver] = channel<std::string>();
    auto started = try_spawn_start_thread(std::string(start_thread_name(StartThread::FrameLog)),
        [path, rx = std::move(receiver)](std::stop_token) mutable { run_frame_log_writer(path, std::move(rx)); });
    return started && frame_records().set(std::move(sender));
}

Sender<std::string> const* frame_log_sender() { return frame_records().get(); }

void run_frame_log_writer(std::string const& path, Receiver<std::string> records)
{
    UniqueFile const file(
        CreateFileW(to_wide_nul(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
            nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
        return;
    // Each line goes out as it comes, so a reader of the file sees every frame drawn so far.
    write_line(file.get(), frame_log_header);
    while (auto record = records.recv())
        write_line(file.get(), std::move(*record));
}

} // namespace vumo::app
