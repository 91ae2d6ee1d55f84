/*
 * Turns measured curves into the points a plot shows and writes such points to a text file.
 * points_as_drawn converts, clips and transforms one curve's points; export_curves picks the
 * format from the path's ending and hands the open file to one of two writers. Neither writer
 * converts x, so the caller must pass points already in the unit named by x.
 */
#include "curvista/data_export.h"

#include <array>
#include <charconv>

#include "base/run_stop.h"
#include "curvista/gnuplot_script.h"
#include "curvista/picture.h"
#include "files/output_file.h"

namespace curvista {
namespace {

std::string shortest(double value) {
  // The shortest form that reads back to the same double needs at most 24 characters, so 32
  // suffice. to_chars adds no terminator, hence the explicit end pointer.
  std::array<char, 32> text{};
  const auto result = std::to_chars(text.data(), text.data() + text.size(), value);
  return std::string(text.data(), result.ptr);
}

std::string x_name(x_quantity x) {
  switch (x) {
    case x_quantity::two_theta:
      return "2theta";
    case x_quantity::d:
      return "d";
    case x_quantity::q:
      return "q";
  }
  return {};
}

bool ends_with_csv(const std::string& path) {
  if (path.size() < 4) return false;
  std::string extension = path.substr(path.size() - 4);
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension == ".csv";
}

std::string csv_field(const std::string& text) {
  std::string field = "\"";
  // Embedded quotes are doubled, so a"b becomes "a""b".
  for (const char c : printable_text(text)) {
    field += c;
    if (c == '"') field += '"';
  }
  return field + "\"";
}

void write_csv(tamrix::output_file& out, const std::vector<exported_curve>& curves, x_quantity x) {
  // One curve with errors gives every row the fourth column, keeping the column count constant.
  bool errors = false;
  for (const exported_curve& curve : curves) errors = errors || curve.has_errors;
  out.write_record("file," + x_name(x) + ",intensity" + (errors ? ",error" : ""));
  for (const exported_curve& curve : curves) {
    const std::string name = csv_field(curve.name);
    for (const data_point& p : curve.points) {
      out.write_record(name + "," + shortest(p.two_theta) + "," + shortest(p.intensity) +
                       (errors ? "," + shortest(p.error) : ""));
    }
  }
}

void write_xye(tamrix::output_file& out, const std::vector<exported_curve>& curves, x_quantity x) {
  for (std::size_t index = 0; index < curves.size(); ++index) {
    // A blank line separates consecutive curves.
    if (index > 0) out.write_record("");
    out.write_record("# " + printable_text(curves[index].name) + " (" + x_name(x) +
                     ", intensity, error)");
    for (const data_point& p : curves[index].points) {
      out.write_record(shortest(p.two_theta) + " " + shortest(p.intensity) + " " +
                       shortest(p.error));
    }
  }
}

}  // namespace

std::vector<data_point> points_as_drawn(const std::vector<data_point>& read,
                                        const axis_view& view, const curve_transform& transform) {
  std::vector<data_point> drawn;
  for (const data_point& p : read) {
    const std::optional<double> x = axis_x(p.two_theta, view.x, view.wavelength);
    if (!x) continue;
    // Limits are inclusive and compared after conversion, so they are in the axis unit, not
    // necessarily degrees.
    if (view.range && (*x < view.range->low || *x > view.range->high)) continue;
    drawn.push_back({*x, p.intensity, p.error});
  }
  // Runs after clipping, so the transform sees only the points in range.
  apply_transform(transform, drawn);
  return drawn;
}

std::string export_curves(const std::string& path, const std::vector<exported_curve>& curves,
                          x_quantity x) {
  try {
    tamrix::output_file out;
    out.open(path);
    if (ends_with_csv(path))
      write_csv(out, curves, x);
    else
      write_xye(out, curves, x);
    out.close();
  } catch (const tamrix::run_stop& stop) {
    // Keeps only the text after the last quote, colon and space: "a.csv": disk full yields disk
    // full, as the path is already named.
    const std::size_t at = stop.diagnostic.rfind("\": ");
    return "cannot write the export " + printable_text(path) + ": " +
           (at == std::string::npos ? stop.diagnostic : stop.diagnostic.substr(at + 3));
  }
  // An empty string means success.
  return {};
}

}  // namespace curvista
