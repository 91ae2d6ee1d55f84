#include "output/progress_line.h"

#include <sys/ioctl.h>

#include <array>
#include <cmath>
#include <cstdio>

#include "base/system_io.h"

namespace tamrix {

namespace {

using std::chrono::duration_cast;
using std::chrono::seconds;

constexpr auto first_draw_after = std::chrono::seconds(1);
constexpr auto redraw_after = std::chrono::milliseconds(100);

// "0:07", "12:34", "1:02:03".
std::string clock_time(std::int64_t total_seconds) {
  std::array<char, 32> text{};
  const std::int64_t hours = total_seconds / 3600;
  const std::int64_t minutes = total_seconds / 60 % 60;
  const std::int64_t secs = total_seconds % 60;
  if (hours > 0) {
    std::snprintf(text.data(), text.size(), "%lld:%02lld:%02lld", static_cast<long long>(hours),
                  static_cast<long long>(minutes), static_cast<long long>(secs));
  } else {
    std::snprintf(text.data(), text.size(), "%lld:%02lld", static_cast<long long>(minutes),
                  static_cast<long long>(secs));
  }
  return text.data();
}

// The columns of the terminal, or 0 when it does not say.
std::size_t terminal_columns(int fd) {
  winsize size{};
  if (::ioctl(fd, TIOCGWINSZ, &size) != 0) return 0;
  return size.ws_col;
}

// The line on the terminal: each drawing returns to the start of the line and clears what a
// longer earlier drawing left. A line cut to the terminal's width never wraps, so the return
// always reaches its start.
class progress_line {
 public:
  progress_line(int fd, std::int64_t total)
      : fd_(fd), total_(total), width_(terminal_columns(fd)) {}
  progress_line(const progress_line&) = delete;
  progress_line& operator=(const progress_line&) = delete;
  ~progress_line() {
    if (drawn_) static_cast<void>(write_all(fd_, "\r\033[K"));
  }

  void draw(std::int64_t done, progress_clock::duration elapsed) {
    std::string text = progress_text(done, total_, elapsed);
    if (width_ > 1 && text.size() > width_ - 1) text.resize(width_ - 1);
    static_cast<void>(write_all(fd_, "\r" + text + "\033[K"));
    drawn_ = true;
  }

 private:
  int fd_;
  std::int64_t total_;
  std::size_t width_;
  bool drawn_ = false;
};

}  // namespace

std::string progress_text(std::int64_t done, std::int64_t total, progress_clock::duration elapsed) {
  const std::int64_t elapsed_seconds = duration_cast<seconds>(elapsed).count();
  std::string left = "?";
  if (done > 0) {
    // The points still to do, at the pace of those done; counted in milliseconds so that a
    // fast start does not round to nothing.
    const double pace =
        static_cast<double>(duration_cast<std::chrono::milliseconds>(elapsed).count()) /
        static_cast<double>(done);
    const double left_ms = pace * static_cast<double>(total - done);
    left = clock_time(static_cast<std::int64_t>(std::ceil(left_ms / 1000.0)));
  }
  const std::int64_t percent = total > 0 ? done * 100 / total : 100;
  return "tamrix: " + std::to_string(percent) + "% " + std::to_string(done) + " of " +
         std::to_string(total) + " points, " + clock_time(elapsed_seconds) + " elapsed, " + left +
         " left";
}

void workers_end::one_started() {
  const std::lock_guard lock(mutex_);
  ++running_;
}

void workers_end::one_ended() {
  {
    const std::lock_guard lock(mutex_);
    --running_;
  }
  ended_.notify_all();
}

bool workers_end::wait_until(progress_clock::time_point until) {
  std::unique_lock lock(mutex_);
  return ended_.wait_until(lock, until, [this] { return running_ == 0; });
}

void show_progress(int fd, const std::atomic<std::int64_t>& done, std::int64_t total,
                   progress_clock::time_point start, workers_end& end) {
  progress_line line(fd, total);
  progress_clock::time_point next = start + first_draw_after;
  while (!end.wait_until(next)) {
    const progress_clock::time_point now = progress_clock::now();
    line.draw(done.load(std::memory_order_relaxed), now - start);
    next = now + redraw_after;
  }
}

}  // namespace tamrix
