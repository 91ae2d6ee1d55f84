/*
 * Turns the program's arguments into one list_options, stopping with a message at the first that
 * does not fit. parse_command_line tries each argument as a flag, then as an option with a value,
 * whose setter from one table checks or stores it, then as the CIF path. Checks that span several
 * options wait until all arguments are read, because options may come in any order. The number
 * helpers return no value for text they cannot read, and their callers turn that into a bad_usage
 * stop.
 */
#include "command_line.h"

#include <charconv>
#include <cmath>
#include <functional>
#include <map>
#include <string_view>

#include "list_stop.h"

namespace tamrix_list {

namespace {

[[noreturn]] void bad_value(std::string_view option, std::string_view value,
                            std::string_view expected) {
  stop_listing(exit_status::bad_usage, std::string(option) + ": \"" + std::string(value) +
                                           "\" is not " + std::string(expected));
}

std::optional<double> number_from(std::string_view text) {
  double value = 0.0;
  // from_chars ignores the locale and takes no leading blank or plus sign; comparing end refuses
  // trailing text such as "5x", and isfinite refuses "inf" and "nan".
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
    return std::nullopt;
  return value;
}

// Numbers separated by `separator`, exactly `count` of them.
std::optional<std::vector<double>> numbers_from(std::string_view text, char separator,
                                                std::size_t count) {
  std::vector<double> values;
  while (true) {
    const std::size_t cut = text.find(separator);
    const std::optional<double> value = number_from(text.substr(0, cut));
    // An empty piece is not a number, so "1,,2" and a separator at the end are refused.
    if (!value) return std::nullopt;
    values.push_back(*value);
    if (cut == std::string_view::npos) break;
    text.remove_prefix(cut + 1);
  }
  if (values.size() != count) return std::nullopt;
  return values;
}

double number_in(std::string_view option, std::string_view value, double low, double high,
                 std::string_view expected) {
  const std::optional<double> number = number_from(value);
  if (!number || *number < low || *number > high) bad_value(option, value, expected);
  return *number;
}

void set_range(list_options& options, std::string_view value) {
  const auto range = numbers_from(value, ':', 2);
  // number_from has already refused NaN, so these comparisons settle every case. MAX stays below
  // 180 because tan(theta) and 1 / cos(theta) in the peak widths grow without bound there.
  if (!range || (*range)[0] < 0.0 || (*range)[0] >= (*range)[1] || (*range)[1] >= 180.0)
    bad_value("--range", value, "MIN:MAX with 0 <= MIN < MAX < 180 (degrees 2theta)");
  options.tth_min = (*range)[0];
  options.tth_max = (*range)[1];
}

void set_uvw(list_options& options, std::string_view value) {
  const auto uvw = numbers_from(value, ',', 3);
  if (!uvw) bad_value("--uvw", value, "three numbers U,V,W (degrees squared)");
  options.widths.u = (*uvw)[0];
  options.widths.v = (*uvw)[1];
  options.widths.w = (*uvw)[2];
}

void set_xy(list_options& options, std::string_view value) {
  const auto xy = numbers_from(value, ',', 2);
  if (!xy) bad_value("--xy", value, "two numbers X,Y (degrees)");
  // Marks the widths as Voigt, which parse_command_line later checks against --eta.
  options.widths.voigt = true;
  options.widths.x = (*xy)[0];
  options.widths.y = (*xy)[1];
}

using value_setter = std::function<void(list_options&, std::string_view)>;

// Built at the first call and kept; std::less<> lets a string_view be looked up without making a
// string. A setter gets the raw text of the value, so any check on it belongs in the setter.
const std::map<std::string, value_setter, std::less<>>& options_with_values() {
  static const std::map<std::string, value_setter, std::less<>> setters = {
      {"-o", [](list_options& o, std::string_view v) { o.output_path = std::string(v); }},
      {"--output", [](list_options& o, std::string_view v) { o.output_path = std::string(v); }},
      {"--lambda", [](list_options& o, std::string_view v) { o.radiation_text = std::string(v); }},
      {"--range", set_range},
      {"--block", [](list_options& o, std::string_view v) { o.block = std::string(v); }},
      {"--step",
       [](list_options& o, std::string_view v) {
         o.step = number_in("--step", v, 1e-6, 180.0, "a step from 1e-6 to 180 degrees");
       }},
      {"--uvw", set_uvw},
      {"--eta",
       [](list_options& o, std::string_view v) {
         o.widths.eta = number_in("--eta", v, 0.0, 1.0, "a number from 0 to 1");
       }},
      {"--xy", set_xy},
      {"--max-reflections",
       [](list_options& o, std::string_view v) {
         // The count is read as a double, so "1e6" is accepted as well as 1000000.
         o.max_reflections = number_in("--max-reflections", v, 1.0, 1e12,
                                       "a count of reflections from 1 to 1e12");
       }},
      {"--monochromator",
       [](list_options& o, std::string_view v) {
         // The upper bound keeps the angle short of 180, and 0 passes check_neutron_options as if
         // the option were absent.
         o.monochromator_tth =
             number_in("--monochromator", v, 0.0, 179.999, "a 2theta from 0 to 180 degrees");
       }},
      {"--scale",
       [](list_options& o, std::string_view v) {
         o.scale = number_in("--scale", v, 1e-30, 1e30, "a positive number");
       }},
  };
  return setters;
}

bool is_flag(list_options& options, std::string_view arg) {
  // The assignment is also the result: it sets the field and returns true. --no-anomalous stores
  // false, so it needs its own return.
  if (arg == "--all") return options.all = true;
  if (arg == "--legacy") return options.legacy = true;
  if (arg == "--no-anomalous") {
    options.anomalous = false;
    return true;
  }
  if (arg == "--neutron") return options.neutron = true;
  if (arg == "--help" || arg == "-h") return options.help = true;
  if (arg == "--version") return options.version = true;
  return false;
}

// Neutrons come from a reactor or a spallation source at a wavelength of their own, and a
// monochromator does not polarise them.
void check_neutron_options(const list_options& options) {
  if (!options.neutron) return;
  // An empty name marks a wavelength given as a number. This reads the parsed radiation, so it
  // must run after radiation_from; with the default line CuKa1, --neutron without --lambda stops
  // here too.
  if (!options.radiation.front().name.empty())
    stop_listing(exit_status::bad_usage,
                 "--neutron needs --lambda with the wavelength in angstroms, not an X-ray line");
  if (options.monochromator_tth != 0.0)
    stop_listing(exit_status::bad_usage,
                 "--monochromator (the polarisation of X-rays) does not apply with --neutron");
}

}  // namespace

list_options parse_command_line(std::span<const std::string> args) {
  list_options options;
  // Kept apart from the options because eta has a default, so its value cannot tell whether --eta
  // was given.
  bool eta_given = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string_view arg = args[i];
    if (is_flag(options, arg)) continue;
    std::string_view name = arg;
    std::optional<std::string_view> value;
    // Splits at the first '=', so "--output=a=b" stores "a=b". Short options are not split: "-o=x"
    // is refused as unknown.
    if (arg.starts_with("--") && arg.find('=') != std::string_view::npos) {
      name = arg.substr(0, arg.find('='));
      value = arg.substr(arg.find('=') + 1);
    }
    const auto setter = options_with_values().find(name);
    if (setter != options_with_values().end()) {
      if (!value) {
        if (i + 1 == args.size())
          stop_listing(exit_status::bad_usage, std::string(name) + " needs a value");
        // The next argument is taken whatever it looks like, so that "--uvw -0.1,0,0.2" works;
        // "--output --all" therefore names a file "--all".
        value = args[++i];
      }
      // Runs at once, in the order given, so the last use of a repeated option overwrites the
      // earlier values.
      setter->second(options, *value);
      eta_given = eta_given || name == "--eta";
    } else if (arg.starts_with("-") && arg != "-") {
      stop_listing(exit_status::bad_usage, "unknown option \"" + std::string(arg) + "\"");
    } else if (options.cif_path.empty()) {
      // A lone "-" is not taken as an option and lands here as a path.
      options.cif_path = std::string(arg);
    } else {
      stop_listing(exit_status::bad_usage, "one CIF file only (\"" + options.cif_path +
                                               "\", then \"" + std::string(arg) + "\")");
    }
  }
  // Help and version need neither a file nor consistent options, but a bad argument anywhere in
  // the list has already stopped the loop.
  if (options.help || options.version) return options;
  if (options.cif_path.empty()) stop_listing(exit_status::bad_usage, "no CIF file named");
  if (eta_given && options.widths.voigt)
    stop_listing(exit_status::bad_usage,
                 "--eta (pseudo-Voigt widths) and --xy (Voigt widths) exclude each other");
  // Parsed once after the loop, so a --lambda that a later one replaces is not checked, and in
  // time for check_neutron_options.
  options.radiation = radiation_from(options.radiation_text);
  check_neutron_options(options);
  return options;
}

// The defaults are typed into this text, so changing one in list_options means changing it here;
// the line names come from known_line_names and follow by themselves.
std::string usage_text() {
  return "usage: tamrix-list CIF [-o LIST] [--lambda L] [--range MIN:MAX] [--step S]\n"
         "                       [--uvw U,V,W] [--eta ETA | --xy X,Y] [--monochromator 2THETA]\n"
         "                       [--scale S] [--all] [--legacy] [--max-reflections N]\n"
         "                       [--no-anomalous | --neutron] [--block NAME]\n"
         "Writes the reflection list that tamrix simulates from the crystal structure in CIF.\n"
         "  -o, --output LIST    the list file (default: standard output)\n"
         "  --lambda L           wavelength in angstroms, or a line: " +
         known_line_names() +
         "\n"
         "                       (CuKa and the like: Ka1 and Ka2 at half its intensity;\n"
         "                       default CuKa1)\n"
         "  --range MIN:MAX      2theta range in degrees (default 5:150)\n"
         "  --step S             2theta step of the pattern (default 0.01)\n"
         "  --uvw U,V,W          FWHM^2 = U tan^2(theta) + V tan(theta) + W, degrees^2\n"
         "                       (default 0.004,-0.002,0.003)\n"
         "  --eta ETA            Lorentzian fraction of the pseudo-Voigt peaks (default 0.5)\n"
         "  --xy X,Y             Voigt peaks: Gaussian FWHM from U,V,W, Lorentzian FWHM\n"
         "                       X tan(theta) + Y / cos(theta) (profile kind 7)\n"
         "  --monochromator 2THETA  polarisation by a monochromator at this 2theta (default none)\n"
         "  --scale S            intensity of the strongest reflection (default 1000)\n"
         "  --legacy             the list older tamrix versions read: the 50 strongest\n"
         "                       reflections, no REFLECTIONS or WAVELENGTH line, no labels\n"
         "  --all                with --legacy: every reflection, not only the 50 strongest\n"
         "  --max-reflections N  stop when more than N reflections (default 2000000) lie\n"
         "                       in the sphere d >= lambda / (2 sin(theta_max))\n"
         "  --no-anomalous       X-ray form factors without f' and f'' (anomalous dispersion)\n"
         "  --neutron            neutrons: bound coherent scattering lengths, no polarisation\n"
         "                       (--lambda in angstroms required)\n"
         "  --block NAME         the CIF data block to read (default: the first with atoms)\n"
         "See tamrix-list(1).\n";
}

}  // namespace tamrix_list
