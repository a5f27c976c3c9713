// HvLogOnce: a kind of log line that names each subject (a file, a model)
// once per run. Later lines about a subject already named are only counted;
// WriteSummaries writes, for every kind that skipped some since the last
// summary, one line with the count ("<what>: 1234 more of 56 names not logged
// again"), so a mission load's log keeps what matters.
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_set>

class HvLogOnce {
public:
    // `what` names the kind in the summary line (a static text).
    explicit HvLogOnce(const char* what);
    ~HvLogOnce();
    HvLogOnce(const HvLogOnce&) = delete;
    HvLogOnce& operator=(const HvLogOnce&) = delete;

    // True the first time a subject is seen (its line is to be written);
    // false, and counted, after that. Subjects are compared without regard
    // to case. Past kMaxSubjects names, new ones are counted, not logged.
    bool First(const char* subject);
    int64_t GetSkipped() const { return skipped_; }

    // One line per kind with skipped lines since the last summary.
    static void WriteSummaries();

    static constexpr size_t kMaxSubjects = 4096;

private:
    const char* what_;
    std::unordered_set<std::string> seen_;
    int64_t skipped_ = 0;
    HvLogOnce* next_ = nullptr;
};
