#include "progress.h"

#include <algorithm>

namespace tamrix_list {

namespace {

constexpr auto quiet_time = std::chrono::seconds(1);  // a shorter listing shows no line
constexpr auto update_time = std::chrono::milliseconds(200);

}  // namespace

progress_line::progress_line(std::ostream& err, bool shown)
    : err_(err), shown_(shown), start_(clock::now()), last_(start_) {}

progress_line::~progress_line() { erase(); }

void progress_line::show(std::string_view stage) { write(std::string(stage)); }

void progress_line::report_search(double fraction_done) {
  if (!shown_) return;
  // Percentages change more often than the line is rewritten: no text is made for them.
  const clock::time_point now = clock::now();
  if (now - start_ < quiet_time || (on_screen_ && now - last_ < update_time)) return;
  write("searching the reflections " + std::to_string(static_cast<int>(fraction_done * 100.0)) +
        " %");
}

void progress_line::write(const std::string& text) {
  if (!shown_ || text == last_text_) return;
  const clock::time_point now = clock::now();
  if (now - start_ < quiet_time) return;
  // A shorter line is padded with blanks over the end of the longer one before it.
  std::string line = "tamrix-list: " + text;
  const std::size_t width = std::max(line.size(), width_on_screen_);
  line.append(width - line.size(), ' ');
  err_ << '\r' << line << std::flush;
  width_on_screen_ = width;
  last_ = now;
  last_text_ = text;
  on_screen_ = true;
}

void progress_line::erase() {
  if (!on_screen_) return;
  err_ << '\r' << std::string(width_on_screen_, ' ') << '\r' << std::flush;
  on_screen_ = false;
  width_on_screen_ = 0;
  last_text_.clear();
}

}  // namespace tamrix_list
