#include "curvista/difference.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>

#include "curvista/curve_reducer.h"
#include "curvista/gnuplot_script.h"
#include "curvista/line_reader.h"

namespace curvista {
namespace {

std::string degrees(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.5f", value);
  return text;
}

// The data points of one file, in order, one at a time; a file that cannot be read, or whose
// 2theta goes back, sets `error`.
class point_stream {
 public:
  explicit point_stream(const std::string& name)
      : name_(name), fd_(::open(name.c_str(), O_RDONLY | O_CLOEXEC)), reader_(fd_) {
    if (fd_ < 0) error_ = "cannot read " + printable_text(name) + ": " + std::strerror(errno);
  }
  point_stream(const point_stream&) = delete;
  point_stream& operator=(const point_stream&) = delete;
  ~point_stream() {
    if (fd_ >= 0) ::close(fd_);
  }

  // The next point, or nothing at the end or on an error.
  std::optional<data_point> next() {
    if (!error_.empty()) return std::nullopt;
    std::string_view line;
    for (line_status status = reader_.next(line); status != line_status::end;
         status = reader_.next(line)) {
      if (status != line_status::line) {
        error_ = "cannot read " + printable_text(name_) + " for --diff";
        return std::nullopt;
      }
      const parsed_line parsed = parse_line(line);
      if (parsed.kind != line_kind::point) continue;
      if (last_ && parsed.point.two_theta < last_->two_theta) {
        error_ = "--diff: " + printable_text(name_) + " does not run in increasing 2theta (line " +
                 std::to_string(reader_.line_number()) + ")";
        return std::nullopt;
      }
      last_ = parsed.point;
      return parsed.point;
    }
    return std::nullopt;
  }
  const std::string& error() const { return error_; }

 private:
  std::string name_;
  int fd_;
  line_reader reader_;
  std::optional<data_point> last_;
  std::string error_;
};

std::string outside(const std::string& first, double two_theta, const std::string& second,
                    bool is_below, double end) {
  return "--diff: " + printable_text(first) + " has a point at 2theta " + degrees(two_theta) +
         ", outside the range of " + printable_text(second) + ", which " +
         (is_below ? "begins at " : "ends at ") + degrees(end);
}

}  // namespace

difference_curve compute_difference(const input_file& first, const input_file& second,
                                    const axis_view& view) {
  difference_curve result;
  point_stream a(first.name);
  point_stream b(second.name);
  std::optional<data_point> below = b.next();
  std::optional<data_point> above = below ? b.next() : std::nullopt;
  if (!below) {
    result.error =
        b.error().empty() ? printable_text(second.name) + " holds no data line" : b.error();
    return result;
  }
  const double low = below->two_theta;
  curve_reducer reducer;
  axis_window window(view);
  for (std::optional<data_point> point = a.next(); point; point = a.next()) {
    while (above && above->two_theta < point->two_theta) {
      below = above;
      above = b.next();
    }
    if (!b.error().empty()) {
      result.error = b.error();
      return result;
    }
    double other = below->intensity;
    if (point->two_theta < low || (!above && point->two_theta > below->two_theta)) {
      const bool is_below = point->two_theta < low;
      result.error = outside(first.name, point->two_theta, second.name, is_below,
                             is_below ? low : below->two_theta);
      return result;
    }
    if (above && above->two_theta > below->two_theta) {
      const double t =
          (point->two_theta - below->two_theta) / (above->two_theta - below->two_theta);
      other = below->intensity + t * (above->intensity - below->intensity);
    }
    window.add({point->two_theta, point->intensity - other}, reducer);
  }
  if (!a.error().empty()) {
    result.error = a.error();
    return result;
  }
  result.points = reducer.points();
  return result;
}

}  // namespace curvista
