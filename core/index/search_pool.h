#pragma once

// The threads the name search runs its passes on. A pass is a number of jobs that take their work
// from shared counters, so running fewer jobs than asked does the same work, only more slowly:
// a runner may run any number of them from one up. Each job gets a matcher that is its own for
// the whole job; the runner returns when every job it started has finished.

#include "core/index/matcher.h"

#include <cstddef>
#include <functional>

namespace vumo::core::index {

using SearchJob = std::function<void(size_t job, Matcher& matcher)>;

class SearchJobRunner {
public:
    virtual ~SearchJobRunner() = default;
    virtual void run(size_t jobs, SearchJob const& job) = 0;
};

// Runs a single job on the calling thread, with a matcher of its own. Any number of threads may
// share one.
class CallingThreadRunner final : public SearchJobRunner {
public:
    void run(size_t jobs, SearchJob const& job) override;
};

// The process-wide search pool: one thread per logical processor (four when the system reports
// none), named "index-scan-0" and on, made on first use and kept until the process ends. When its
// threads cannot be started the failure is logged once and every pass runs on the calling thread.
SearchJobRunner& search_pool();

} // namespace vumo::core::index
