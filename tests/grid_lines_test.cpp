/*
 * Checks the text of data lines for a chunk of grid points, byte by byte. Settings, reflections
 * and background points are gathered into one set of inputs, a chunk is computed from them for a
 * range of points with a background cursor, and only then can the line writers turn it into text.
 * The first test holds both kinds of writers, those for whole lines and those that refill values
 * after fixed heads, against a loop written out in the test. The second holds the field variants
 * against the one-by-one variant on random grids.
 */
#include "compute/grid_lines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "compute/grid.h"
#include "text/data_line.h"
#include "text/fixed_format.h"

namespace tamrix {
namespace {

// A line takes 36 bytes: 2 blanks, 15 for 2theta, 2 blanks, 15 for the value and 2 for the line
// end. The areas below are sized from one fixed line length, so no field may grow.
std::string reference_line(float tth, float value) {
  return "  " + format_fixed(tth, 15, 5) + "  " + format_fixed(value, 15, 5) + "\r\n";
}

// Points count from 1 and both ends are included: 250 to 260 is 11 points. The
// per_reflection_files flag is not part of the inputs; it only decides whether the test asks for
// the reflections' own lines.
struct lines_case {
  const char* why;
  std::int32_t back_type;
  std::int32_t n_refl;
  bool per_reflection_files;
  std::int32_t first;
  std::int32_t last;
};

// The lines of a range of points, each computed on its own as a plain loop would: 2theta from
// the index, the background by its one-point form, the peaks summed in table order. The chunk
// is computed into a chunk already used for other points, as the threads reuse theirs.
TEST(grid_chunk, gives_the_lines_of_a_plain_loop_for_each_role) {
  const lines_case cases[] = {
      {"polynomial, three reflections with their files", back_type_polynomial, 3, true, 1, 700},
      {"points, a range that starts inside the grid", back_type_points, 3, true, 250, 260},
      {"no background, one reflection, no per-reflection file", back_type_none, 1, false, 5, 5},
  };
  for (const lines_case& c : cases) {
    SCOPED_TRACE(c.why);
    run_settings settings;
    settings.tth_min = 20.0f;
    settings.tth_max = 30.0f;
    settings.step = 0.01f;
    settings.npts = calcul_npts(settings.tth_min, settings.tth_max, settings.step);
    settings.back_type = c.back_type;
    // Coefficients and background points are both filled in whatever the type, so taking the wrong
    // background form would change the lines.
    settings.back_coeff = {50.0f, -10.0f, 4.0f, 0.0f, 0.0f, 0.0f};
    background_point_table points;
    points.n_back_points = 3;
    points.back_tth = {19.0f, 24.0f, 31.0f};
    points.back_value = {10.0f, 40.0f, 20.0f};
    reflection_table table;
    table.n_refl = c.n_refl;
    for (std::int32_t j = 0; j < c.n_refl; ++j) {
      table.rows[static_cast<std::size_t>(j)] = {22.0f + 2.5f * static_cast<float>(j), 1000.0f,
                                                 0.3f, 0.4f};
    }

    const auto count = static_cast<std::size_t>(c.last - c.first + 1);
    const std::size_t bytes = count * data_line_length;
    const grid_inputs in = grid_inputs_of(settings, table, points);
    background_cursor cursor(points);
    grid_chunk chunk(800);
    // With 1001 points this first pass covers 981 to 1001, at the top of the grid. The next one
    // starts lower, so the cursor has to find its place again backwards: for the points case, from
    // the segment 24 to 31 back to the one from 19 to 24.
    chunk.compute(in, cursor, settings.npts - 20, settings.npts);
    chunk.compute(in, cursor, c.first, c.last);
    ASSERT_EQ(chunk.count(), count);
    const auto lines_of = [&](auto put) {
      // The extra byte must still be '?' afterwards, which shows a write past the end; a byte left
      // unwritten inside the area shows up later as a mismatch.
      std::string area(bytes + 1, '?');
      const char* end = put(area.data());
      EXPECT_EQ(end, area.data() + bytes);
      EXPECT_EQ(area.back(), '?') << "written past the lines";
      area.pop_back();
      return area;
    };
    std::vector<std::string> reflection_areas;
    for (std::size_t j = 0; c.per_reflection_files && j < static_cast<std::size_t>(c.n_refl); ++j) {
      reflection_areas.push_back(
          lines_of([&](char* out) { return put_reflection_lines(in, chunk, j, out); }));
    }
    const std::string background_area =
        lines_of([&](char* out) { return put_background_lines(in, chunk, out); });
    const std::string pattern_area =
        lines_of([&](char* out) { return put_pattern_lines(in, chunk, out); });

    std::vector<std::string> reflection_want(reflection_areas.size());
    std::string background_want;
    std::string pattern_want;
    for (std::int32_t i = c.first; i <= c.last; ++i) {
      const float tth = calcul_tth_point(settings.tth_min, settings.step, i);
      const float bkg = c.back_type == back_type_polynomial ? polynomial_background(settings, tth)
                        : c.back_type == back_type_points   ? calcul_background(tth, points)
                                                            : 0.0f;
      // The sum stays in double and becomes a float once, after the background is added. Rounding
      // sooner could change a printed decimal.
      double sum = 0.0;
      for (std::size_t j = 0; j < static_cast<std::size_t>(c.n_refl); ++j) {
        const double v = calcul_profil(profile_coefficients_of(table.rows[j]), tth);
        sum += v;
        if (j < reflection_want.size()) {
          reflection_want[j] += reference_line(tth, static_cast<float>(v + double{bkg}));
        }
      }
      background_want += reference_line(tth, bkg);
      pattern_want += reference_line(tth, static_cast<float>(sum + double{bkg}));
    }
    EXPECT_EQ(pattern_area, pattern_want);
    EXPECT_EQ(background_area, background_want);
    for (std::size_t j = 0; j < reflection_areas.size(); ++j) {
      EXPECT_EQ(reflection_areas[j], reflection_want[j]) << "reflection " << j + 1;
    }

    // One memory for every file of the chunk, as a writing thread has it: the heads once, then
    // each file's values over the last one's; the reflections' contributions summed on the
    // way give the pattern without computing them again.
    std::string shared(bytes + 1, '?');
    put_line_heads(in, chunk, shared.data());
    std::vector<double> sum(count, 0.0);
    // Runs over all reflections even when they have no files of their own, because the pattern
    // below needs each contribution in the sum.
    for (std::size_t j = 0; j < static_cast<std::size_t>(c.n_refl); ++j) {
      put_reflection_values(in, chunk, j, shared.data(), sum.data());
      if (j < reflection_want.size()) {
        EXPECT_EQ(shared.substr(0, bytes), reflection_want[j]) << "reflection " << j + 1;
      }
    }
    put_background_values(in, chunk, shared.data());
    EXPECT_EQ(shared.substr(0, bytes), background_want);
    put_pattern_values(in, chunk, sum.data(), shared.data());
    EXPECT_EQ(shared.substr(0, bytes), pattern_want) << "from the sum";
    put_pattern_values(in, chunk, shared.data());
    EXPECT_EQ(shared.substr(0, bytes), pattern_want) << "in full";
    EXPECT_EQ(shared.back(), '?') << "written past the lines";
  }
}

// Random grids, each formatted with every variant of the number fields the processor runs and
// with the reference (format_f15_5 for each field): every byte of every file's lines must be
// the same. Intensities from small to large and negative ones put values on both sides of 10^4
// and of zero.
TEST(grid_chunk, every_field_variant_gives_the_reference_bytes_on_random_grids) {
  // The fixed seed makes a failing trial repeatable; adding or moving a draw changes all the
  // values after it.
  std::mt19937 generator(181215u);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  for (int trial = 0; trial < 40; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    run_settings settings;
    settings.tth_min = -5.0f + 100.0f * unit(generator);
    settings.step = 0.0005f + 0.05f * unit(generator);
    // The range spans 1 to 2001 steps, so grids go from about 2 to about 2002 points.
    settings.tth_max = settings.tth_min + settings.step * (1.0f + 2000.0f * unit(generator));
    settings.npts = calcul_npts(settings.tth_min, settings.tth_max, settings.step);
    settings.back_type = trial % 3;
    settings.back_coeff = {200.0f * unit(generator) - 50.0f, -40.0f, 15.0f, -3.0f, 1.0f, 0.5f};
    background_point_table points;
    points.n_back_points = 4;
    points.back_tth = {settings.tth_min - 1.0f, settings.tth_min + 3.0f, settings.tth_min + 10.0f,
                       settings.tth_max + 1.0f};
    points.back_value = {10.0f, -40.0f, 2000.0f, 20.0f};
    reflection_table table;
    table.n_refl = 1 + trial % 12;
    for (std::size_t j = 0; j < static_cast<std::size_t>(table.n_refl); ++j) {
      // The exponent runs from -1 to 5, so sizes go from 0.1 to 100000; a draw of 0.5 gives 100.
      // About one in five is then made negative.
      const float scale = std::pow(10.0f, 6.0f * unit(generator) - 1.0f);
      table.rows[j] = {settings.tth_min + (settings.tth_max - settings.tth_min) * unit(generator),
                       (unit(generator) < 0.2f ? -scale : scale), 0.01f + unit(generator),
                       unit(generator)};
    }
    // Not const, because lines_of switches the field variant in it before each run.
    grid_inputs in = grid_inputs_of(settings, table, points);
    const auto lines_of = [&](field_variant variant) {
      in.fields = variant;
      background_cursor cursor(points);
      grid_chunk chunk(settings.npts);
      chunk.compute(in, cursor, 1, settings.npts);
      // Room for one file per reflection plus background and pattern: 3 reflections make 5 files.
      // Each writer returns its end, where the next one starts.
      std::string all(chunk.count() * data_line_length * (in.n_refl + 2), '?');
      char* out = all.data();
      for (std::size_t j = 0; j < in.n_refl; ++j) out = put_reflection_lines(in, chunk, j, out);
      out = put_background_lines(in, chunk, out);
      out = put_pattern_lines(in, chunk, out);
      EXPECT_EQ(out, all.data() + all.size());
      return all;
    };
    const std::string reference = lines_of(field_variant::one_by_one);
    for (const field_variant variant : {field_variant::avx512}) {
      // Must come before lines_of, since running instructions the processor lacks would end the
      // whole test program.
      if (!variant_available(variant)) {
        std::printf("(the %s variant is not tried: this processor cannot run it)\n",
                    variant_name(variant).data());
        continue;
      }
      // Compared as a bool so that a failure does not print both texts, which can reach about 1 MB
      // each.
      EXPECT_TRUE(lines_of(variant) == reference) << variant_name(variant);
    }
  }
}

}  // namespace
}  // namespace tamrix
