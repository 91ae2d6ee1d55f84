/*
 * Turns the program's arguments into a filled plot_options, a request for help or the version, or
 * one sentence saying what is wrong. The words go through getopt_long one at a time, and each
 * value is checked by a helper that writes into a shared option_scan and returns a problem text,
 * empty when all is well. The first problem ends the scan. Rules that join several arguments, such
 * as --x with --lambda, are checked after the scan, so options may come in any order. The
 * functions at the end pick wavelengths, output names and formats from plain text and keep no
 * state.
 */
#include "curvista/command_line.h"

#include <getopt.h>

#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <utility>

namespace curvista {
namespace {

// Compared as text with the second of exactly two names. A pattern file that is itself called 1
// can still be given second as ./1.
constexpr std::string_view plot_list_marker = "1";
// Both limits are inclusive and apply after inches or points have been turned into whole pixels.
constexpr int min_size = 100;
constexpr int max_size = 5000;

// The Kα1 and Kα2 lines that --lambda names, in angstrom. Values from International Tables for
// Crystallography Vol. C (2004), Table 4.2.2.1, after G. Hölzer et al., Phys. Rev. A 56, 4554
// (1997) for Cr, Fe, Co and Cu, and R. D. Deslattes et al., Rev. Mod. Phys. 75, 35 (2003) for
// Mo and Ag.
struct named_line {
  // Matched exactly, letter case included: "cuka1" is no name here, is then tried as a number and
  // is refused.
  std::string_view name;
  double wavelength;
};
// The names are also written out by hand in the --lambda message of check_axis_options and in
// usage_text, so a line added here has to be added there too.
constexpr std::array<named_line, 7> named_lines = {{
    {"CuKa1", 1.5405929},
    {"CuKa2", 1.5444274},
    {"CoKa1", 1.7889900},
    {"MoKa1", 0.7093171},
    {"AgKa1", 0.5594218},
    {"CrKa1", 2.2897260},
    {"FeKa1", 1.9360410},
}};

// The options stay at their defaults, so a caller must look at `what` before it uses them.
parsed_command_line bad_usage(std::string problem) {
  return {command::bad_usage, {}, std::move(problem)};
}

// What getopt_long returns for each argument. Codes for options without a letter start at 256,
// above every character value, so they cannot collide with 'o', 'h', or the ':' and '?' that
// report errors. Code 1 marks an argument that is not an option.
enum option_code : int {
  non_option = 1,
  png_code = 256,
  version_code,
  no_ticks_code,
  range_code,
  y_code,
  x_code,
  lambda_code,
  title_code,
  diff_code,
  size_code,
  // The picture's layout.
  key_code,
  font_code,
  linewidth_code,
  hkl_code,
};

// The third field is null in each row, which makes getopt_long return the fourth. --output and
// --help share the codes of -o and -h, so one case handles both spellings. The row of zeros must
// stay last, as getopt_long looks for it to find the end.
const std::array<option, 17> long_options = {{
    {"png", required_argument, nullptr, png_code},
    {"output", required_argument, nullptr, 'o'},
    {"no-ticks", no_argument, nullptr, no_ticks_code},
    {"range", required_argument, nullptr, range_code},
    {"y", required_argument, nullptr, y_code},
    {"x", required_argument, nullptr, x_code},
    {"lambda", required_argument, nullptr, lambda_code},
    {"title", required_argument, nullptr, title_code},
    {"diff", no_argument, nullptr, diff_code},
    {"size", required_argument, nullptr, size_code},
    {"key", required_argument, nullptr, key_code},
    {"font", required_argument, nullptr, font_code},
    {"linewidth", required_argument, nullptr, linewidth_code},
    {"hkl", required_argument, nullptr, hkl_code},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, version_code},
    {nullptr, 0, nullptr, 0},
}};

// "-" first: every argument is taken in order, a non-option one as code 1, whatever
// POSIXLY_CORRECT says; ":" next: a missing value is told apart from an unknown option.
constexpr const char* short_options = "-:ho:";

// The code 'o' is answered before the table is searched, so a missing value is reported for "-o"
// even when the user wrote --output.
std::string option_name(int code) {
  if (code == 'o') return "-o";
  for (const option& o : long_options) {
    if (o.name != nullptr && o.val == code) return std::string("--") + o.name;
  }
  return "an option";
}

// All that one scan gathers. The take_ functions fill it in as arguments arrive; take_inputs and
// check_axis_options then complete `options` from the names and the wavelength text.
struct option_scan {
  std::vector<std::string> positionals;
  plot_options options;
  // Kept as text during the scan, because whether a wavelength is allowed at all depends on --x,
  // which may come later.
  std::optional<std::string> wavelength_text;
  bool png_given = false;
  // The scan goes on while this is empty, so it holds the first problem met.
  std::string problem;
  // Noted rather than acted on at once: a bad option after --help is still reported.
  bool wants_help = false;
  bool wants_version = false;
};

// The whole text must be one finite number. from_chars takes no leading blank or plus sign and
// ignores the locale; "1.5x" fails because it stops at the x, and "1e999" because it is out of
// range. It does accept "inf" and "nan", which the isfinite test turns away.
std::optional<double> parse_finite(std::string_view text) {
  double value = 0.0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc{} || stop != end || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

// Returns the problem or an empty string, as the other take_ functions do. --png fixes the format
// whatever the name, so "--png a.svg" writes a PNG called a.svg, while -o takes the format from
// the extension.
std::string take_output(const char* value, bool is_png_option, option_scan& scan) {
  const std::string name = is_png_option ? "--png" : "-o";
  // Two outputs are refused even when one comes from -o and the other from --png; other options
  // given twice simply keep the later value.
  if (scan.options.output_path) return "the output is named twice (-o or --png)";
  // Reached by "--png=" or by an empty argument, which getopt_long hands over as a value like any
  // other.
  if (*value == '\0') return name + " needs a file name";
  if (is_png_option) {
    scan.options.format = output_format::png;
  } else {
    const auto format = format_of_name(value);
    if (!format) return "-o needs a name ending in .png, .svg or .pdf";
    scan.options.format = *format;
  }
  scan.options.output_path = value;
  return {};
}

// The cut is at the first colon, so "10:20:30" leaves "20:30" as the upper limit, which
// parse_finite refuses. Equal limits such as "5:5" are refused as well, so a stored range has a
// width above 0.
std::string take_range(std::string_view value, option_scan& scan) {
  const std::size_t colon = value.find(':');
  const std::string problem = "--range needs LO:HI, two numbers with LO below HI";
  if (colon == std::string_view::npos) return problem;
  const auto low = parse_finite(value.substr(0, colon));
  const auto high = parse_finite(value.substr(colon + 1));
  if (!low || !high || !(*low < *high)) return problem;
  scan.options.range = axis_limits{*low, *high};
  return {};
}

// The words must match exactly, and a refused word leaves the scale as it was.
std::string take_y_scale(std::string_view value, option_scan& scan) {
  if (value == "linear")
    scan.options.y = y_scale::linear;
  else if (value == "sqrt")
    scan.options.y = y_scale::sqrt;
  else if (value == "log")
    scan.options.y = y_scale::log;
  else
    return "--y needs linear, sqrt or log";
  return {};
}

// Says nothing yet about a missing wavelength, since --lambda may still follow; check_axis_options
// settles that.
std::string take_x_quantity(std::string_view value, option_scan& scan) {
  if (value == "2theta")
    scan.options.x = x_quantity::two_theta;
  else if (value == "d")
    scan.options.x = x_quantity::d;
  else if (value == "q")
    scan.options.x = x_quantity::q;
  else
    return "--x needs 2theta, d or q";
  return {};
}

// ---- the picture's layout: --size, --key, --font, --linewidth, --hkl ----

constexpr double pixels_per_inch = 100.0;  // a PDF page is width / 100 by height / 100 inches
// One point is 100 / 72 pixels, so "252pt" becomes 350 pixels.
constexpr double points_per_inch = 72.0;
// This limit and the font and label limits below are repeated as digits in the messages of their
// take_ functions; change both together.
constexpr double max_line_width = 10.0;
constexpr double min_font_size = 4.0;
constexpr double max_font_size = 72.0;
constexpr std::size_t max_hkl_labels = 1000;

// One side of --size in pixels: a number of pixels, or of inches ("3.5in") or points ("252pt"),
// rounded to whole pixels.
std::optional<int> parse_size_side(std::string_view text) {
  double per_unit = 1.0;
  if (text.ends_with("in")) {
    per_unit = pixels_per_inch;
    text.remove_suffix(2);
  } else if (text.ends_with("pt")) {
    per_unit = pixels_per_inch / points_per_inch;
    text.remove_suffix(2);
  }
  // What is left after the unit must be a bare number: "in" alone leaves nothing and "3.5 in"
  // leaves a trailing blank, and both are refused.
  const auto value = parse_finite(text);
  if (!value || !(*value > 0.0)) return std::nullopt;
  // Rounded before the limits are tested, so "99.5" counts as 100 and passes. The test is made on
  // the double, so a huge number is turned away before the cast to int could overflow.
  const double pixels = std::round(*value * per_unit);
  if (pixels < min_size || pixels > max_size) return std::nullopt;
  return static_cast<int>(pixels);
}

// "252x180pt" is cut at the x, the width borrows the unit to become "252pt", and the result is 350
// by 250 pixels. Both sides are parsed before either is stored, so a refused size changes nothing.
std::string take_size(std::string_view value, option_scan& scan) {
  const std::size_t by = value.find('x');
  const std::string problem = "--size needs WxH, each in pixels from " + std::to_string(min_size) +
                              " to " + std::to_string(max_size) +
                              ", or in inches or points (3.5inx2.5in, 252x180pt)";
  if (by == std::string_view::npos) return problem;
  std::string_view width_text = value.substr(0, by);
  std::string_view height_text = value.substr(by + 1);
  // A unit written once, after the height, holds for both: "252x180pt".
  std::string unit;
  if (height_text.ends_with("in") || height_text.ends_with("pt")) {
    unit = std::string(height_text.substr(height_text.size() - 2));
  }
  std::string width_with_unit(width_text);
  // A unit passes from height to width and not the other way: "3.5inx250" means 350 by 250 pixels.
  // A width with its own unit keeps it, so inches and points can be mixed.
  if (!unit.empty() && !width_text.ends_with("in") && !width_text.ends_with("pt")) {
    width_with_unit += unit;
  }
  const auto width = parse_size_side(width_with_unit);
  const auto height = parse_size_side(height_text);
  if (!width || !height) return problem;
  scan.options.width = *width;
  scan.options.height = *height;
  return {};
}

std::string take_key(std::string_view value, option_scan& scan) {
  if (value == "outside")
    scan.options.key = key_place::outside;
  else if (value == "inside")
    scan.options.key = key_place::inside;
  else if (value == "below")
    scan.options.key = key_place::below;
  else if (value == "off")
    scan.options.key = key_place::off;
  else
    return "--key needs outside, inside, below or off";
  return {};
}

// FAMILY, FAMILY,SIZE or ,SIZE. The family reaches gnuplot inside a quoted string; a comma or a
// control character in it would change what the terminal reads, so both are refused.
std::string take_font(std::string_view value, option_scan& scan) {
  const std::string problem = "--font needs FAMILY[,SIZE], a font name and a size in points from 4 "
                              "to 72";
  const std::size_t comma = value.find(',');
  // Without a comma, substr with npos takes the whole value as the family.
  const std::string_view family = value.substr(0, comma);
  for (const char c : family) {
    // The cast matters where char is signed: bytes of a UTF-8 name from 0x80 up would be negative
    // and be mistaken for control characters.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return problem;
  }
  if (comma != std::string_view::npos) {
    // Everything after the first comma must be the size, so "Sans," and "Sans,12,5" are refused.
    const auto size = parse_finite(value.substr(comma + 1));
    if (!size || *size < min_font_size || *size > max_font_size) return problem;
    scan.options.font_size = *size;
  }
  // An empty family is allowed beside a size: ",12" changes the size and leaves the terminal's own
  // font.
  if (family.empty() && comma == std::string_view::npos) return problem;
  scan.options.font_family = std::string(family);
  return {};
}

// A factor of 0 is refused and exactly 10 is accepted.
std::string take_line_width(std::string_view value, option_scan& scan) {
  const auto width = parse_finite(value);
  if (!width || !(*width > 0.0) || *width > max_line_width) {
    return "--linewidth needs a factor above 0, at most 10";
  }
  scan.options.line_width = *width;
  return {};
}

// Read as an unsigned whole number rather than through parse_finite, so "-1", "2.5" and "1e2" are
// refused. 0 is accepted and means no labels.
std::string take_hkl(std::string_view value, option_scan& scan) {
  std::size_t count = 0;
  const char* end = value.data() + value.size();
  const auto [stop, error] = std::from_chars(value.data(), end, count);
  if (value.empty() || error != std::errc{} || stop != end || count > max_hkl_labels) {
    return "--hkl needs a whole number of reflections from 0 to 1000";
  }
  scan.options.hkl_labels = count;
  return {};
}

// The option getopt_long could not take, as the user wrote it, with a hint for a file name
// that begins with "-".
std::string unknown_option(const std::vector<char*>& argv, int next_index, int short_option) {
  // `next_index` is one past the word at fault.
  const std::string word = argv[static_cast<std::size_t>(next_index - 1)];
  const std::string hint = " (write -- before a file name that begins with -)";
  // getopt_long leaves 0 for an unknown long option. "--help=yes" leaves 'h' instead, so the
  // leading "--" is tested too. What remains is a letter inside a cluster: in "-h.xy" the h is
  // taken as -h and the message names "-." in that word.
  if (short_option == 0 || word.starts_with("--") ||
      word == std::string("-") + static_cast<char>(short_option)) {
    return "unknown option " + word + hint;
  }
  return "unknown option -" + std::string(1, static_cast<char>(short_option)) + " in " + word +
         hint;
}

// The problem with the option `code` and its value, or nothing.
std::string take_option(int code, const char* value, option_scan& scan) {
  // `value` is null for options that take none, and those cases do not touch it.
  switch (code) {
    case non_option:
      scan.positionals.emplace_back(value);
      return {};
    case png_code:
    case 'o':
      return take_output(value, code == png_code, scan);
    case no_ticks_code:
      scan.options.ticks = false;
      return {};
    case range_code:
      return take_range(value, scan);
    case y_code:
      return take_y_scale(value, scan);
    case x_code:
      return take_x_quantity(value, scan);
    case lambda_code:
      scan.wavelength_text = value;
      return {};
    case title_code:
      scan.options.title = value;
      return {};
    case diff_code:
      scan.options.difference = true;
      return {};
    case size_code:
      return take_size(value, scan);
    case key_code:
      return take_key(value, scan);
    case font_code:
      return take_font(value, scan);
    case linewidth_code:
      return take_line_width(value, scan);
    case hkl_code:
      return take_hkl(value, scan);
    case 'h':
      scan.wants_help = true;
      return {};
    case version_code:
      scan.wants_version = true;
      return {};
    default:
      return "unknown option";
  }
}

// getopt_long keeps its place in globals; they are set afresh for every scan, and the scan is
// over before anything else runs.
option_scan scan_arguments(std::span<const std::string_view> args) {
  std::vector<std::string> words{"curvista"};
  for (const std::string_view arg : args) words.emplace_back(arg);
  std::vector<char*> argv;
  // The pointers are taken once all words are in place; a later insertion could move the strings
  // and leave the pointers dangling.
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(words.size());

  option_scan scan;
  optind = 0;  // 0, not 1: glibc starts afresh
  opterr = 0;  // the messages are ours
  while (scan.problem.empty()) {
    const int index_before = optind;
    const int code = ::getopt_long(argc, argv.data(), short_options, long_options.data(), nullptr);
    if (code == -1) break;
    if (code == ':') {
      const bool takes_name = optopt == png_code || optopt == 'o';
      // For a missing value `optopt` holds the option's code from the table, which is how --png
      // and --range can be told apart here.
      scan.problem = option_name(optopt) + (takes_name ? " needs a file name" : " needs a value");
    } else if (code == '?') {
      scan.problem =
          unknown_option(argv, optind > index_before ? optind : index_before + 1, optopt);
    } else {
      scan.problem = take_option(code, optarg, scan);
    }
  }
  if (scan.problem.empty()) {
    // After "--" getopt_long stops and leaves `optind` at the first word it did not read. The rest
    // are names, even those that begin with "-". Without "--" nothing is left to add.
    for (int at = optind; at < argc; ++at)
      scan.positionals.emplace_back(argv[static_cast<std::size_t>(at)]);
  }
  return scan;
}

// The problem with the axis options, once all are read, or nothing.
std::string check_axis_options(option_scan& scan) {
  const bool needs_wavelength = scan.options.x != x_quantity::two_theta;
  // The two tests together keep --lambda and an x axis in d or q as a pair: neither is accepted
  // alone.
  if (needs_wavelength && !scan.wavelength_text) return "--x d and --x q need --lambda";
  if (!needs_wavelength && scan.wavelength_text) return "--lambda is used with --x d or --x q only";
  if (!scan.wavelength_text) return {};
  // From here on x is d or q and a wavelength was given; it is stored once it has proved to be
  // above 0.
  const auto wavelength = parse_wavelength(*scan.wavelength_text);
  if (!wavelength) {
    return "--lambda needs a wavelength in angstrom above 0, or CuKa1, CuKa2, CoKa1, MoKa1, "
           "AgKa1, CrKa1 or FeKa1";
  }
  scan.options.wavelength = *wavelength;
  return {};
}

// The problem with the names given, once all are read, or nothing.
std::string take_inputs(option_scan& scan) {
  // Works on the scan's own list, so the marker removed below is gone from what is moved into the
  // options.
  std::vector<std::string>& names = scan.positionals;
  if (names.empty()) return "no file given";
  for (const std::string& name : names) {
    if (name.empty()) return "an empty file name";
  }
  // Two names are needed for this: "a.xy b.xy 1" is three pattern files, the last of them called
  // 1.
  scan.options.is_plot_list = names.size() == 2 && names[1] == plot_list_marker;
  if (scan.options.is_plot_list) names.pop_back();
  if (scan.options.difference && (scan.options.is_plot_list || names.size() != 2)) {
    return "--diff needs exactly two pattern files";
  }
  scan.options.inputs = std::move(names);
  return {};
}

}  // namespace

// The order decides which problem the user sees. A bad option beats --help, --help needs no file
// name, and a missing file is reported before a missing --lambda.
parsed_command_line parse_command_line(std::span<const std::string_view> args) {
  option_scan scan = scan_arguments(args);
  if (!scan.problem.empty()) return bad_usage(std::move(scan.problem));
  if (scan.wants_help) return {command::show_help, {}, {}};
  if (scan.wants_version) return {command::show_version, {}, {}};
  if (std::string problem = take_inputs(scan); !problem.empty()) return bad_usage(problem);
  if (std::string problem = check_axis_options(scan); !problem.empty()) return bad_usage(problem);
  return {command::plot, std::move(scan.options), {}};
}

// The defaults, limits and line names here are plain text: they must be kept in step with
// plot_options, the limits above and named_lines.
std::string usage_text() {
  return "usage: curvista [OPTION]... [--] FILE...\n"
         "       curvista [OPTION]... [--] LIST 1\n"
         "       curvista --help | --version\n"
         "Draws powder diffraction pattern files written by tamrix on one set of axes, or, with\n"
         "1 after it, every file named in the plot list LIST. With a display and no -o it opens\n"
         "a window; otherwise it writes a picture (by default a PNG beside the first file) and\n"
         "prints its path. Put -- before a file name that begins with -.\n"
         "  -o, --output FILE  write FILE, a .png, .svg or .pdf picture\n"
         "  --png FILE         write the PNG picture FILE\n"
         "  --size WxH         picture size in pixels (default 1000x600; a PDF: W/100 by H/100 "
         "in),\n"
         "                     or in inches or points: 3.5inx2.5in, 252x180pt\n"
         "  --title TEXT       title of the picture (default: the first file's name)\n"
         "  --range LO:HI      x axis from LO to HI, in its unit (default: the data's range)\n"
         "  --x 2theta|d|q     x axis: 2theta in degrees, d in angstrom or Q in 1/angstrom\n"
         "  --lambda L         wavelength for --x d or q: angstrom, or CuKa1, CuKa2, CoKa1,\n"
         "                     MoKa1, AgKa1, CrKa1, FeKa1\n"
         "  --y linear|sqrt|log  intensity scale (log shows values <= 0 at the bottom)\n"
         "  --no-ticks         no marks at the reflections of the files' headers\n"
         "  --diff             the first file minus the second in a strip under the plot\n"
         "  --key outside|inside|below|off  where the key stands (default outside)\n"
         "  --font FAMILY[,SIZE]  font and size in points (default: sized to the picture)\n"
         "  --linewidth W      every line W times as wide\n"
         "  --hkl N            label the marks of the N strongest reflections\n";
}

// Names are tried before numbers, and 0 or a negative number is refused.
std::optional<double> parse_wavelength(std::string_view text) {
  for (const named_line& line : named_lines) {
    if (line.name == text) return line.wavelength;
  }
  const auto value = parse_finite(text);
  if (!value || !(*value > 0.0)) return std::nullopt;
  return value;
}

// A plot list keeps its extension, so the pictures of "tamrix.buf" and "tamrix.xy" do not land on
// one name.
std::string default_png_path(std::string_view input, bool is_plot_list) {
  const std::string appended = std::string(input) + ".png";
  if (is_plot_list) return appended;
  std::filesystem::path path{std::string(input)};
  path.replace_extension(".png");
  // "picture.png" comes back unchanged from the replacement, so the appended form
  // "picture.png.png" is used and the input is not overwritten.
  if (path.native() == input) return appended;
  return path.native();
}

std::optional<output_format> format_of_name(std::string_view path) {
  // Only the last dot counts, and not when a slash follows it: in "out.d/picture" the dot belongs
  // to the directory and there is no format.
  const std::size_t dot = path.rfind('.');
  if (dot == std::string_view::npos || path.find('/', dot) != std::string_view::npos) {
    return std::nullopt;
  }
  std::string extension(path.substr(dot + 1));
  // tolower is undefined for negative values, hence the cast for bytes above 0x7f.
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (extension == "png") return output_format::png;
  if (extension == "svg") return output_format::svg;
  if (extension == "pdf") return output_format::pdf;
  return std::nullopt;
}

// A variable set to an empty string counts as unset.
bool has_display(const char* display, const char* wayland_display) {
  const auto is_set = [](const char* value) { return value != nullptr && *value != '\0'; };
  return is_set(display) || is_set(wayland_display);
}

}  // namespace curvista
