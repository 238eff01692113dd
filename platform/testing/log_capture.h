#pragma once

// Captures the log records of one test; the logger is removed again when the capture goes away.

#include "platform/log.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace vumo::test {

struct CapturedRecord {
    log::Level level;
    std::string target;
    std::string message;
};

class LogCapture {
public:
    explicit LogCapture(std::string_view filter = "trace")
        : m_sink(std::make_shared<Sink>())
    {
        log::set_logger(log::Filter::parse(filter), m_sink);
    }
    ~LogCapture() { log::set_logger({}, nullptr); }
    LogCapture(LogCapture const&) = delete;
    LogCapture& operator=(LogCapture const&) = delete;

    std::vector<CapturedRecord> records() const
    {
        std::lock_guard lock(m_sink->mutex);
        return m_sink->records;
    }
    // The records whose message begins with `start`.
    std::vector<CapturedRecord> starting_with(std::string_view start) const
    {
        auto all = records();
        std::erase_if(all, [&](CapturedRecord const& r) { return !r.message.starts_with(start); });
        return all;
    }

private:
    struct Sink final : log::Sink {
        void write(log::Record const& r) override
        {
            std::lock_guard lock(mutex);
            records.push_back({ r.level, std::string(r.target), std::string(r.message) });
        }
        mutable std::mutex mutex;
        std::vector<CapturedRecord> records;
    };
    std::shared_ptr<Sink> m_sink;
};

} // namespace vumo::test
