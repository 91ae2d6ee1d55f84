#pragma once
// The progress of the grid loop, on a terminal: one line on standard error, drawn once the
// loop has run for a second and redrawn at most ten times a second, by the thread that waits
// for the workers; it is erased when they end, however they end. The workers only add the
// points of each block they finish to one counter, so the loop pays one relaxed atomic
// addition per block for it.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

namespace tamrix {

// The descriptor given for a run whose standard error is no terminal.
inline constexpr int no_progress_line = -1;

using progress_clock = std::chrono::steady_clock;

// "tamrix: 42% 756000000 of 1800000001 points, 0:12 elapsed, 0:17 left"; the time left is
// "?" before any point is done.
[[nodiscard]] std::string progress_text(std::int64_t done, std::int64_t total,
                                        progress_clock::duration elapsed);

// The end of the workers, which the waiting thread sleeps on between redraws.
class workers_end {
 public:
  void one_started();
  void one_ended();
  // Sleeps until every started worker has ended or `until` has come; true when all have ended.
  [[nodiscard]] bool wait_until(progress_clock::time_point until);

 private:
  std::mutex mutex_;
  std::condition_variable ended_;
  int running_ = 0;
};

// Shows `done` of `total` points on the terminal `fd` until every worker has ended, then
// erases the line. Nothing is drawn when they end within a second of `start`.
void show_progress(int fd, const std::atomic<std::int64_t>& done, std::int64_t total,
                   progress_clock::time_point start, workers_end& end);

}  // namespace tamrix
