#include "input/background_points.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/run_stop.h"
#include "base/system_io.h"
#include "base/unique_fd.h"
#include "records/fixed_text.h"
#include "text/line_reader.h"
#include "text/value_reader.h"

namespace tamrix {

namespace {

bool is_comment(std::string_view line) {
  return !line.empty() && (line.front() == '!' || line.front() == '#');
}

// The reading ends at the first point line beyond the last one kept: the point lines from
// there to the end of the file are counted (blank lines and comments carry nothing), so that
// the warning can say what is lost. A line that cannot be read ends the count.
void warn_of_unread_points(line_reader& file, std::string_view path, warnings& notices) {
  const std::int64_t first = file.line_number();
  std::int64_t unread = 1;
  std::string raw;
  for (;;) {
    const read_result result = file.read_line(raw);
    if (result != read_result::line && result != read_result::too_long) break;
    const std::string line = without_leading_blanks(raw);
    if (!is_blank(line) && !is_comment(line)) ++unread;
    if (result == read_result::too_long) break;
  }
  notices.add(path, first,
              "the reading ends after " + std::to_string(max_background_points) +
                  " points: " + std::to_string(unread) +
                  (unread == 1 ? " point line from this one on is not read"
                               : " point lines from this one on are not read"));
}

// Reads the points of an open file. Leading blanks go before the comment test; letters are
// read as they stand.
void read_points(line_reader& file, std::string_view path, background_point_table& points,
                 warnings& notices) {
  file.skip_byte_order_mark();
  std::string raw;
  std::int32_t n = 0;
  for (;;) {
    const read_result result = file.read_line(raw);
    if (result == read_result::error) stop_on_file_error("read", path, file.error_number());
    if (result == read_result::end_of_input) break;
    if (result == read_result::too_long)
      refuse_long_line({path, file.line_number(), trimmed(raw), 0});
    const std::string line = without_leading_blanks(raw);
    if (is_comment(line)) continue;
    if (n == max_background_points) {
      warn_of_unread_points(file, path, notices);
      break;
    }
    if (file.cut_dropped_text()) {
      notices.add(path, file.line_number(), cut_line_warning);
    }
    const auto leading = static_cast<int>(
        raw.find_first_not_of(' ') == std::string::npos ? 0 : raw.find_first_not_of(' '));
    const read_place place{path, file.line_number(), trimmed(raw), leading};
    const auto k = static_cast<std::size_t>(n++);
    const std::array<value_item, 2> items = {&points.back_tth[k], &points.back_value[k]};
    points.n_back_points = n;
    read_values(line, place, items);
  }
  points.n_back_points = n;
}

}  // namespace

void lecture_fichier_background(std::string_view path, background_point_table& points,
                                warnings& notices) {
  const std::string name(path);
  const unique_fd fd(::open(name.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) stop_on_file_error("read", path, errno);
  line_reader file(fd.get());
  read_points(file, path, points, notices);
}

}  // namespace tamrix
