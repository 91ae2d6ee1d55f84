#pragma once
// The progress of a long listing on a terminal: after a second, a line on standard error that
// says what the listing is doing (and how much of the search is done), rewritten in place, and
// erased before anything else is written, so that nothing of it stays among the messages.

#include <chrono>
#include <ostream>
#include <string>
#include <string_view>

namespace tamrix_list {

class progress_line {
 public:
  // Shows nothing unless `shown` (standard error is a terminal).
  progress_line(std::ostream& err, bool shown);
  ~progress_line();  // erases the line, if one is shown
  progress_line(const progress_line&) = delete;
  progress_line& operator=(const progress_line&) = delete;

  // The listing now does `stage` ("writing the list").
  void show(std::string_view stage);
  // `fraction_done` from 0 to 1 of the search of the reflections.
  void report_search(double fraction_done);
  void erase();

 private:
  using clock = std::chrono::steady_clock;
  void write(const std::string& text);

  std::ostream& err_;
  bool shown_;
  bool on_screen_ = false;
  clock::time_point start_;
  clock::time_point last_;
  std::string last_text_;
  std::size_t width_on_screen_ = 0;  // characters of the line shown
};

}  // namespace tamrix_list
