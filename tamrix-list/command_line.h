#pragma once
// The options of a tamrix-list run, read from its command line.

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "radiation.h"

namespace tamrix_list {

// Peak widths in degrees 2theta. FWHM^2 = u tan^2(theta) + v tan(theta) + w gives the width
// (profile kind 5, with eta) or the Gaussian width (profile kind 7, beside the Lorentzian
// width x tan(theta) + y / cos(theta)).
struct width_model {
  double u = 0.004;
  double v = -0.002;
  double w = 0.003;
  double eta = 0.5;
  bool voigt = false;  // --xy given: profile kind 7
  double x = 0.0;
  double y = 0.0;
};

// A listing whose sphere d >= d_min holds more reflections than this stops before anything is
// computed (--max-reflections raises it).
inline constexpr double default_max_reflections = 2e6;

struct list_options {
  std::string cif_path;
  std::string output_path;  // empty: standard output
  std::vector<emission_line> radiation;
  std::string radiation_text = "CuKa1";
  double tth_min = 5.0;  // degrees
  double tth_max = 150.0;
  double step = 0.01;
  width_model widths;
  double monochromator_tth = 0.0;  // degrees; 0 for an unpolarised incident beam
  double scale = 1000.0;           // intensity of the strongest reflection
  bool all = false;
  bool legacy = false;  // the list of older readers: 50 lines, no keyword of the extended list
  double max_reflections = default_max_reflections;
  bool anomalous = true;  // f' and f'' of the X-ray form factors (--no-anomalous: none)
  bool neutron = false;   // neutrons: scattering lengths, no polarisation
  std::string block;      // the CIF data block to read (empty: the first holding atoms)
  bool help = false;
  bool version = false;
};

// Reads the arguments that follow the program name; stops with bad_usage on any problem.
list_options parse_command_line(std::span<const std::string> args);

std::string usage_text();

}  // namespace tamrix_list
