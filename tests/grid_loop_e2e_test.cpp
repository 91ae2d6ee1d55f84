// The grid loop splits the grid into chunks whose lines two threads compute and write, file
// by file, at their place in each file. Whatever the split, every data line of every file
// must be the one a plain loop over the grid gives: these runs take grids of one to three
// writes' worth of points, around the sizes where the number of chunks changes (one chunk, then
// pairs of equal chunks, the last one shorter), for a run with 2 files and one with 52, and
// compare each file's data lines with such a loop.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "compute/background.h"
#include "compute/grid.h"
#include "compute/profile.h"
#include "files/write_sizes.h"
#include "support/test_support.h"
#include "text/fixed_format.h"

namespace tamrix::testing {
namespace {

constexpr std::size_t line_length = 36;

std::string reference_line(float tth, float value) {
  return "  " + format_fixed(tth, 15, 5) + "  " + format_fixed(value, 15, 5) + "\r\n";
}

// The file's content after its header lines (those starting with "!").
std::string data_part(const std::string& content) {
  std::size_t start = 0;
  while (start < content.size() && content[start] == '!') start = content.find('\n', start) + 1;
  return content.substr(start);
}

// "" when `got` holds the lines of `want`; otherwise the first line that differs, numbered
// from 1 after the header, with both texts.
std::string first_difference(const std::string& got, const std::string& want) {
  if (got == want) return "";
  const std::size_t lines = std::max(got.size(), want.size()) / line_length + 1;
  for (std::size_t i = 0; i < lines; ++i) {
    const std::string got_line = got.substr(std::min(got.size(), i * line_length), line_length);
    const std::string want_line = want.substr(std::min(want.size(), i * line_length), line_length);
    if (got_line != want_line) {
      return "data line " + std::to_string(i + 1) + ": got [" + got_line + "], expected [" +
             want_line + "]";
    }
  }
  return "the data differ";
}

struct grid_case {
  std::size_t reflections;
  std::int32_t npts;
  friend void PrintTo(const grid_case& c, std::ostream* os) {
    *os << c.reflections << " reflections, " << c.npts << " points";
  }
};

class grid_loop : public ::testing::TestWithParam<grid_case> {};

TEST_P(grid_loop, every_line_is_the_one_a_plain_loop_gives) {
  const grid_case c = GetParam();
  run_settings settings;
  settings.tth_min = 10.0f;
  settings.step = 0.0078125f;  // 2^-7, so MAX below is exact and gives npts points
  settings.tth_max = 10.0f + settings.step * static_cast<float>(c.npts - 1);
  settings.back_type = back_type_polynomial;
  settings.back_coeff = {120.0f, -40.0f, 15.0f, -3.0f, 0.0f, 0.0f};
  ASSERT_EQ(calcul_npts(settings.tth_min, settings.tth_max, settings.step), c.npts);

  char max_text[32];
  std::snprintf(max_text, sizeof max_text, "%.7f", static_cast<double>(settings.tth_max));
  std::string input =
      "MIN = 10\nMAX = " + std::string(max_text) + "\nSTEP = 0.0078125\nBACK = 120 -40 15 -3\n";
  std::vector<profile_coefficients> peaks;
  for (std::size_t j = 0; j < c.reflections; ++j) {
    reflection r;
    r.tth = 10.0f + static_cast<float>(j) * 2.0f;
    r.intensity = 1000.0f + 25.0f * static_cast<float>(j);
    r.fwhm = 0.5f + 0.125f * static_cast<float>(j % 4);
    r.eta = 0.25f;
    input += std::to_string(r.tth) + " " + std::to_string(r.intensity) + " " +
             std::to_string(r.fwhm) + " " + std::to_string(r.eta) + "\n";
    peaks.push_back(profile_coefficients_of(r));
  }
  temp_dir dir;
  dir.write("in.txt", input);
  const run_result result = run_tamrix_binary(dir, {"in.txt"});
  ASSERT_EQ(result.status, 0) << result.err;

  std::string pattern;
  std::string background;
  std::vector<std::string> per_reflection(c.reflections);
  for (std::int32_t i = 1; i <= c.npts; ++i) {
    const float tth = calcul_tth_point(settings.tth_min, settings.step, i);
    const float bkg = polynomial_background(settings, tth);
    double sum = 0.0;
    for (std::size_t j = 0; j < c.reflections; ++j) {
      const double v = calcul_profil(peaks[j], tth);
      sum += v;
      per_reflection[j] += reference_line(tth, static_cast<float>(v + static_cast<double>(bkg)));
    }
    background += reference_line(tth, bkg);
    pattern += reference_line(tth, static_cast<float>(sum + static_cast<double>(bkg)));
  }
  const std::string pattern_data = data_part(dir.read("tamrix.xy"));
  ASSERT_EQ(pattern_data.size(), static_cast<std::size_t>(c.npts) * line_length);
  EXPECT_EQ(first_difference(pattern_data, pattern), "") << "tamrix.xy";
  EXPECT_EQ(first_difference(data_part(dir.read("tamrix.bac")), background), "") << "tamrix.bac";
  if (c.reflections > 1) {
    for (std::size_t j = 0; j < c.reflections; ++j) {
      const std::string name =
          "tamrix_" + std::string(j < 9 ? "0" : "") + std::to_string(j + 1) + ".xy";
      EXPECT_EQ(first_difference(data_part(dir.read(name)), per_reflection[j]), "") << name;
    }
  }
}

// The most points a file's lines of one chunk hold: they go out in one write.
constexpr auto chunk = static_cast<std::int32_t>(data_write_size / line_length);

INSTANTIATE_TEST_SUITE_P(around_chunk_ends, grid_loop,
                         ::testing::Values(grid_case{1, 1}, grid_case{1, 2},
                                           grid_case{1, chunk - 1}, grid_case{1, chunk},
                                           grid_case{1, chunk + 1}, grid_case{1, 2 * chunk + 1},
                                           grid_case{50, 1}, grid_case{50, chunk},
                                           grid_case{50, chunk + 1}, grid_case{50, 2 * chunk + 7}),
                         [](const auto& test) {
                           return std::to_string(test.param.reflections) + "_reflections_" +
                                  std::to_string(test.param.npts) + "_points";
                         });

}  // namespace
}  // namespace tamrix::testing
