// Unit tests of curvista: the intensities as drawn (normalised, scaled, fitted, offset, stacked)
// and the curves as exported.

#include "curvista/transforms.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "curvista/data_export.h"
#include "curvista/tests/unit/unit_support.h"

namespace curvista {
namespace {

using namespace curvista::testing;

TEST(fit_scale_onto, finds_the_least_squares_scale_over_the_common_range_only) {
  // `other` is `reference` / 4 on a grid of its own, and holds a wild point outside the
  // reference's range, which must not count.
  const std::vector<data_point> reference = {{10, 40}, {11, 80}, {12, 20}, {13, 60}};
  const std::vector<data_point> other = {{9, 1e6}, {10, 10}, {11.5, 12.5}, {13, 15}};
  const auto fitted = fit_scale_onto(reference, 1.0, other, 1.0, {});
  ASSERT_TRUE(fitted);
  // At 11 and 12 `other` is interpolated between its points at 10, 11.5 and 13; the fit is
  // sum(f g) / sum(g g).
  const double f[] = {40, 80, 20, 60};
  // `other` at 11 is 10 + 1.667 = 11.667 and at 12 it is 12.5 + 0.833 = 13.333. The sums are then
  // 2500 and about 638.89, which gives a scale near 3.913 and not 4, because straight lines miss
  // the shape between the points.
  const double g[] = {10, 10 + (1 / 1.5) * 2.5, 12.5 + (0.5 / 1.5) * 2.5, 15};
  double cross = 0;
  double square = 0;
  for (int i = 0; i < 4; ++i) {
    cross += f[i] * g[i];
    square += g[i] * g[i];
  }
  EXPECT_DOUBLE_EQ(fitted->scale, cross / square);
  EXPECT_EQ(fitted->points, 4u);
  EXPECT_EQ(fitted->common.low, 10.0);
  EXPECT_EQ(fitted->common.high, 13.0);

  // Exactly proportional curves give the exact factor, whatever factors were applied before.
  const std::vector<data_point> quarter = {{10, 10}, {11, 20}, {12, 5}, {13, 15}};
  EXPECT_DOUBLE_EQ(fit_scale_onto(reference, 1.0, quarter, 1.0, {})->scale, 4.0);
  // The factors count as part of both curves: the reference is doubled and `quarter` times 4
  // equals the reference as read, so a factor of 2 is still to be applied.
  EXPECT_DOUBLE_EQ(fit_scale_onto(reference, 2.0, quarter, 4.0, {})->scale, 2.0);
  // A --range restricts the points used.
  const axis_view ranged{x_quantity::two_theta, 0.0, axis_limits{11.5, 20}};
  // Of the reference points only 12 and 13 lie inside 11.5 to 20.
  EXPECT_EQ(fit_scale_onto(reference, 1.0, other, 1.0, ranged)->points, 2u);
  // No shared range, or nothing but zeros there: no fit.
  EXPECT_FALSE(fit_scale_onto(reference, 1.0, {{20, 1}, {21, 1}}, 1.0, {}));
  EXPECT_FALSE(fit_scale_onto(reference, 1.0, {{10, 0}, {13, 0}}, 1.0, {}));
}

// The maxima are 50 and 4 and the heights 40 and 3; the factors and stacking steps expected below
// follow from these.
std::vector<curve_data> two_curves() {
  return {{"a.xy", {{10, 10}, {11, 50}, {12, 20}}, {}}, {"b.csv", {{10, 1}, {11, 4}, {12, 2}}, {}}};
}

TEST(plan_transforms, normalises_scales_offsets_and_stacks_in_that_order) {
  // The three numbers of each expected transform are factor, offset and stack, one transform for
  // each of the two curves.
  struct row {
    const char* what;
    plot_options options;
    std::vector<curve_transform> expected;
  };
  // Builds default options with only the given change, so that each row shows just what it sets.
  const auto with = [](auto change) {
    plot_options options;
    change(options);
    return options;
  };
  const std::vector<row> rows = {
      {"nothing", {}, {{1, 0, 0}, {1, 0, 0}}},
      {"--normalise: each maximum to 100",
       with([](plot_options& o) { o.normalise = true; }),
       {{2, 0, 0}, {25, 0, 0}}},
      {"--scale by place and by name, twice multiplies",
       with([](plot_options& o) { o.scales = {{"2", 3}, {"b.csv", 2}, {"a.xy", 0.5}}; }),
       {{0.5, 0, 0}, {6, 0, 0}}},
      {"--offset after --normalise and --scale",
       with([](plot_options& o) {
         // The factor of the first curve is 100 / 50 = 2 from normalising, times 2 from --scale.
         // The offset is not multiplied by it: -5 stays -5.
         o.normalise = true;
         o.scales = {{"1", 2}};
         o.offsets = {{"1", -5}, {"b.csv", 7}};
       }),
       {{4, -5, 0}, {25, 7, 0}}},
      {"--stack=30", with([](plot_options& o) { o.stack_step = 30.0; }), {{1, 0, 0}, {1, 0, 30}}},
      {"--stack: the tallest curve's height (a: 10 to 50)",
       with([](plot_options& o) { o.stack_step = 0.0; }),
       {{1, 0, 0}, {1, 0, 40}}},
      {"--stack with --normalise: heights after normalising (b: 25 to 100)",
       with([](plot_options& o) {
         // A step of 0.0 asks for the tallest height. After normalising, a runs from 20 to 100 and
         // b from 25 to 100, so the step is 80 and not 75.
         o.stack_step = 0.0;
         o.normalise = true;
       }),
       {{2, 0, 0}, {25, 0, 80}}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    // The two empty lists would be read only by --fit-scale, which no row switches on.
    const transform_plan plan = plan_transforms(two_curves(), {}, {}, r.options);
    ASSERT_EQ(plan.error, "");
    ASSERT_EQ(plan.transforms.size(), r.expected.size());
    for (std::size_t i = 0; i < r.expected.size(); ++i) {
      EXPECT_DOUBLE_EQ(plan.transforms[i].factor, r.expected[i].factor) << i;
      EXPECT_DOUBLE_EQ(plan.transforms[i].offset, r.expected[i].offset) << i;
      EXPECT_DOUBLE_EQ(plan.transforms[i].stack, r.expected[i].stack) << i;
    }
  }
}

TEST(plan_transforms, fits_each_later_file_and_refuses_names_not_drawn) {
  plot_options options;
  options.fit_scale = true;
  options.scales = {{"1", 2}};
  const std::vector<data_point> a = {{10, 10}, {11, 50}, {12, 20}};
  // This is exactly a tenth of `a`, unlike b.csv in two_curves(), whose middle point is 4. The
  // exact factor 20 thus also shows that the fit uses these lists and not the points of the
  // curves.
  const std::vector<data_point> b = {{10, 1}, {11, 5}, {12, 2}};
  const transform_plan plan = plan_transforms(two_curves(), {&a, &b}, {{}, {}}, options);
  ASSERT_EQ(plan.error, "");
  EXPECT_DOUBLE_EQ(plan.transforms[1].factor, 20.0);  // onto a, which is scaled by 2
  ASSERT_EQ(plan.notes.size(), 1u);
  EXPECT_EQ(plan.notes[0],
            "--fit-scale: b.csv times 20 onto a.xy, fitted over 2theta 10 to 12 (3 points)");

  // The 7 marks the second file as out of order at that line, which must stop the plan with an
  // error and not merely a warning.
  const transform_plan back = plan_transforms(two_curves(), {&a, &b}, {{}, 7}, options);
  EXPECT_EQ(back.error, "--fit-scale: b.csv does not run in increasing 2theta (line 7)");

  // The places just past both ends, an unknown name, and a known name in another case: names are
  // compared exactly.
  for (const char* file : {"3", "0", "c.xy", "A.XY"}) {
    plot_options bad;
    bad.offsets = {{file, 1}};
    EXPECT_EQ(plan_transforms(two_curves(), {}, {}, bad).error,
              "--offset names " + std::string(file) +
                  ", which is not one of the files drawn (a name as given, or a place from 1 to 2)");
  }
}

// Binary mode matters here, because the expected texts spell out the CR LF line ends.
std::string content_of(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(export_curves, writes_csv_and_xye_as_drawn) {
  const temporary_directory dir;
  const std::vector<data_point> read = {{9, 1, 0.5}, {10, 2, 0.5}, {11, 4, 1}, {12, 8, 1}};
  const axis_view ranged{x_quantity::two_theta, 0.0, axis_limits{10, 11}};
  // The range keeps 10 and 11. With factor 2, offset 1 and stack 10 the intensity 2 becomes 2 * 2
  // + 1 + 10 = 15, while its error 0.5 becomes 1: only the factor touches errors.
  const std::vector<data_point> drawn = points_as_drawn(read, ranged, {2, 1, 10});
  ASSERT_EQ(drawn.size(), 2u);
  EXPECT_EQ(drawn[0].intensity, 15.0);
  EXPECT_EQ(drawn[1].error, 2.0);
  // The quote in the name must be doubled in CSV but stays as it is in the comment line of the XYE
  // file.
  const std::vector<exported_curve> curves = {{"m\"x.xye", drawn, true},
                                              {"sim.xy", {{10, 0.1}}, false}};
  const std::string csv = (dir.path() / "out.csv").string();
  ASSERT_EQ(export_curves(csv, curves, x_quantity::two_theta), "");
  EXPECT_EQ(content_of(csv),
            "file,2theta,intensity,error\r\n\"m\"\"x.xye\",10,15,1\r\n\"m\"\"x.xye\",11,19,2\r\n"
            "\"sim.xy\",10,0.1,0\r\n");
  // The extension picks the format whatever its case: .XYE gives blocks separated by an empty
  // line, .csv one table with the file name in each row.
  const std::string xye = (dir.path() / "out.XYE").string();
  // The quantity only changes the heading. The x values are written as they are passed in, so 10
  // stays 10 under q.
  ASSERT_EQ(export_curves(xye, curves, x_quantity::q), "");
  EXPECT_EQ(content_of(xye),
            "# m\"x.xye (q, intensity, error)\r\n10 15 1\r\n11 19 2\r\n\r\n"
            "# sim.xy (q, intensity, error)\r\n10 0.1 0\r\n");
  const std::string in_a_dir = dir.path().string();
  EXPECT_EQ(export_curves(in_a_dir, curves, x_quantity::d),
            "cannot write the export " + in_a_dir + ": Is a directory");
}

}  // namespace
}  // namespace curvista
