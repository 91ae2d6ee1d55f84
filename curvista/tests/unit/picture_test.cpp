// Unit tests of curvista: what a picture shows, decided before any gnuplot command is written.

#include "curvista/picture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <set>
#include <string>
#include <vector>

namespace curvista {
namespace {

// One triangular peak and a table of one row that repeats its angle and height, with an empty
// label.
curve_data reflection_file(long number, double two_theta) {
  return {"r.xy", {{20.0, 0.0}, {two_theta, 10.0}, {40.0, 0.0}}, {{number, two_theta, 10.0, ""}}};
}

// A plot list as tamrix writes it: the pattern, the background, then `count` reflection files.
std::vector<curve_data> plot_list(std::size_t count) {
  std::vector<curve_data> curves = {{"tamrix.xy", {{20.0, 0.0}, {40.0, 100.0}}, {}},
                                    {"tamrix.bac", {{20.0, 0.0}, {40.0, 0.0}}, {}}};
  for (std::size_t k = 0; k < count; ++k) {
    // Reflection k has number k + 1 and 2theta 20.5 + k, so the fourth is #4 at 23.50; the titles
    // expected below rest on this.
    curves.push_back(reflection_file(static_cast<long>(k + 1), 20.5 + static_cast<double>(k)));
    // The pattern's own table collects the same rows, so each reflection occurs twice in the list.
    // That lets the tests see whether marks are taken from one source or counted double.
    curves[0].reflections.push_back(curves.back().reflections.front());
  }
  return curves;
}

plot_options list_options() {
  plot_options options;
  options.is_plot_list = true;
  return options;
}

// Colours must have the seven characters of "#rrggbb" and avoid black, which the first pattern
// file gets, and the grey #808080. Past the twelfth the colours repeat and the dash type rises: 12
// gives the first colour with dash 2, and 47 gives dash 4, in line with 1 + k / 12.
TEST(palette, gives_twelve_distinct_colours_then_dashes) {
  std::set<std::string> seen;
  for (std::size_t k = 0; k < palette_size; ++k) {
    const std::string colour = palette_colour(k);
    EXPECT_EQ(colour.size(), 7u);
    EXPECT_NE(colour, "#000000");
    EXPECT_NE(colour, "#808080");
    // insert() reports false for a colour that is already in the set, which is how a repeated
    // colour shows up.
    EXPECT_TRUE(seen.insert(colour).second) << colour;
    EXPECT_EQ(palette_dash_type(k), 1);
  }
  EXPECT_EQ(palette_colour(12), palette_colour(0));
  EXPECT_EQ(palette_dash_type(12), 2);
  EXPECT_EQ(palette_dash_type(47), 4);
}

TEST(plan_picture, names_up_to_twelve_reflections_in_the_key_and_counts_more) {
  // 12 and 13 lie on the two sides of the limit for single titles, and 48 is four full rounds of
  // the twelve colours.
  for (const std::size_t count : {1u, 12u, 13u, 48u}) {
    SCOPED_TRACE(count);
    const picture plan = plan_picture(plot_list(count), std::nullopt, list_options());
    // The three extra entries are the key-only one for the pattern, the background, and the
    // pattern's curve at the end. The reflections therefore start at index 2, and the ASSERT
    // guards the indexing below.
    ASSERT_EQ(plan.entries.size(), count + 3);
    EXPECT_TRUE(plan.entries.front().key_only);
    EXPECT_EQ(plan.entries.front().title, "tamrix.xy");
    EXPECT_EQ(plan.entries[1].title, "background");
    EXPECT_EQ(plan.entries.back().block, 0u);  // the pattern is drawn last
    // The pattern's name is already in the key through the key-only first entry, so the curve
    // itself must not add a second line.
    EXPECT_EQ(plan.entries.back().title, std::nullopt);
    EXPECT_EQ(plan.entries.back().style.line_width, 2.0);
    std::vector<std::string> titles;
    for (std::size_t k = 0; k < count; ++k) {
      const plot_entry& entry = plan.entries[k + 2];
      EXPECT_EQ(entry.style.colour, palette_colour(k));
      EXPECT_EQ(entry.style.dash_type, palette_dash_type(k));
      EXPECT_EQ(entry.style.line_width, 1.0);
      // Entries without a title are skipped. Above twelve reflections exactly one of them may
      // carry a title, the one that counts the group.
      if (entry.title) titles.push_back(*entry.title);
    }
    if (count <= 12) {
      EXPECT_EQ(titles.size(), count);
      // The title is made of the number and 2theta with two decimals; with no label there are no
      // brackets.
      EXPECT_EQ(titles.front(), "#1  20.50");
    } else {
      EXPECT_EQ(titles, std::vector<std::string>{std::to_string(count) + " reflections"});
    }
    // One row; a set per colour, the thirteenth reflection in the first colour again.
    EXPECT_EQ(plan.mark_rows, 1u);
    // Sets go by colour, not by reflection: 13 reflections give 12 sets, the first of which holds
    // both #1 and #13.
    ASSERT_EQ(plan.marks.size(), std::min<std::size_t>(count, palette_size));
    EXPECT_EQ(plan.marks.back().colour, palette_colour(plan.marks.size() - 1));
    std::size_t marks = 0;
    for (const mark_set& set : plan.marks) marks += set.x.size();
    // The total equals the number of files, which shows that the rows repeated in the pattern's
    // table are not marked a second time.
    EXPECT_EQ(marks, count);
    EXPECT_EQ(plan.marks[0].x.front(), 20.5);
  }
}

// With the tables of both reflection files emptied, the two rows in the pattern's own table are
// the only source left. They form one set in black, since no curve's colour belongs to them.
TEST(plan_picture, marks_the_pattern_table_when_no_reflection_file_has_one) {
  std::vector<curve_data> curves = plot_list(2);
  curves[2].reflections.clear();
  curves[3].reflections.clear();
  const picture plan = plan_picture(curves, std::nullopt, list_options());
  ASSERT_EQ(plan.marks.size(), 1u);
  EXPECT_EQ(plan.marks[0].x.size(), 2u);
  EXPECT_EQ(plan.marks[0].colour, "#000000");
  EXPECT_EQ(plan.entries[2].title, "r.xy");  // no table row: the file's name

  plot_options no_ticks = list_options();
  no_ticks.ticks = false;
  const picture bare = plan_picture(plot_list(2), std::nullopt, no_ticks);
  EXPECT_TRUE(bare.marks.empty());
  // Without ticks the plan must not reserve a row for them either.
  EXPECT_EQ(bare.mark_rows, 0u);
}

// Without is_plot_list each curve is a pattern of its own. The first is black and file k after it
// takes palette colour k - 1, whether or not it has a table. Rows are counted separately, over
// files with a table only, so the third file has row 1 and the second palette colour.
TEST(plan_picture, gives_each_pattern_file_its_colour_and_its_row_of_ticks) {
  const std::vector<curve_data> curves = {
      reflection_file(1, 25.0), {"plain.xy", {{20.0, 1.0}}, {}}, reflection_file(4, 30.0)};
  const picture plan = plan_picture(curves, std::nullopt, plot_options{});
  ASSERT_EQ(plan.entries.size(), 3u);
  EXPECT_EQ(plan.entries[0].style.colour, "#000000");
  EXPECT_EQ(plan.entries[1].style.colour, palette_colour(0));
  EXPECT_EQ(plan.entries[2].style.colour, palette_colour(1));
  ASSERT_EQ(plan.marks.size(), 2u);
  EXPECT_EQ(plan.marks[0].row, 0u);
  EXPECT_EQ(plan.marks[1].row, 1u);  // the file without a table takes no row
  EXPECT_EQ(plan.marks[1].colour, palette_colour(1));
  EXPECT_EQ(plan.mark_rows, 2u);
}

// Each view here lacks something that an axis needs: points in the range, positive values for a
// logarithm, or a width above 0. The limits must still come out with low strictly below high.
TEST(plan_picture, keeps_a_flat_or_empty_view_drawable) {
  plot_options zoomed;
  zoomed.range = axis_limits{50.0, 60.0};  // no point inside
  const picture empty = plan_picture({reflection_file(1, 25.0)}, std::nullopt, zoomed);
  EXPECT_LT(empty.y_range.low, empty.y_range.high);
  EXPECT_TRUE(empty.marks.empty());
  plot_options logarithmic;
  logarithmic.y = y_scale::log;
  // The values are 0 and -5, so no point can supply the lower limit of a logarithmic axis; the
  // plan has to find a positive one itself.
  const picture zeros =
      plan_picture({{"z.xy", {{20.0, 0.0}, {30.0, -5.0}}, {}}}, std::nullopt, logarithmic);
  EXPECT_GT(zeros.y_range.low, 0.0);
  EXPECT_LT(zeros.y_range.low, zeros.y_range.high);
  // A lone point at (30, 7) has no extent in x or y, so both ranges must be widened around it.
  const picture single =
      plan_picture({{"one.xy", {{30.0, 7.0}}, {}}}, std::nullopt, plot_options{});
  EXPECT_LT(single.x_range.low, single.x_range.high);
  EXPECT_LT(single.y_range.low, 7.0);
  EXPECT_GT(single.y_range.high, 7.0);
}

TEST(plan_picture, names_files_by_base_name_unless_two_share_one) {
  // Only the names that clash keep their paths: in the second case other.xy is still shortened
  // although the two tamrix.xy are not.
  const std::vector<std::pair<std::vector<std::string>, std::vector<std::string>>> cases = {
      {{"/some/dir/build/example/silicon.xy", "meas.xy"}, {"silicon.xy", "meas.xy"}},
      {{"run1/tamrix.xy", "run2/tamrix.xy", "x/other.xy"},
       {"run1/tamrix.xy", "run2/tamrix.xy", "other.xy"}},
  };
  for (const auto& [paths, names] : cases) {
    std::vector<curve_data> curves;
    for (const std::string& path : paths) curves.push_back({path, {{20.0, 1.0}}, {}});
    const picture plan = plan_picture(curves, std::nullopt, plot_options{});
    for (std::size_t k = 0; k < names.size(); ++k) EXPECT_EQ(plan.entries[k].title, names[k]);
    EXPECT_EQ(plan.title, paths[0]);  // the title keeps the path as given
  }
}

TEST(plan_picture, names_a_labelled_reflection_by_its_indices_and_labels_the_strongest) {
  std::vector<curve_data> curves = plot_list(4);
  // Two rows tie at 300, and the row at 200 has no label although it is stronger than "1 1 1".
  const std::vector<std::pair<double, std::string>> tables = {
      {100.0, "1 1 1"}, {300.0, "2 2 0"}, {200.0, ""}, {300.0, "3 1 1 Ka2"}};
  for (std::size_t k = 0; k < tables.size(); ++k) {
    // The offset of 2 skips the pattern and the background. Only the reflection files are changed;
    // the copies in the pattern's table keep intensity 10 and no label, so the labels checked
    // below must come from the files.
    curves[k + 2].reflections[0].intensity = tables[k].first;
    curves[k + 2].reflections[0].label = tables[k].second;
  }
  plot_options options = list_options();
  // Exactly three rows have a label. If the unlabelled one at 200 used up a place, "1 1 1" would
  // be missing from the result.
  options.hkl_labels = 3;
  const picture plan = plan_picture(curves, std::nullopt, options);
  EXPECT_EQ(plan.entries[2].title, "#1 (1 1 1)  20.50");
  EXPECT_EQ(plan.entries[4].title, "#3  22.50");
  EXPECT_EQ(plan.entries[5].title, "#4 (3 1 1 Ka2)  23.50");
  // Strongest first, equals in table order, the unlabelled one left out.
  ASSERT_EQ(plan.labels.size(), 3u);
  EXPECT_EQ(plan.labels[0].text, "2 2 0");
  EXPECT_EQ(plan.labels[0].x, 21.5);
  EXPECT_EQ(plan.labels[1].text, "3 1 1 Ka2");
  EXPECT_EQ(plan.labels[2].text, "1 1 1");
  options.hkl_labels = 0;
  EXPECT_TRUE(plan_picture(curves, std::nullopt, options).labels.empty());
}

TEST(axis_x, converts_two_theta_to_d_and_q) {
  const double lambda = 1.5405929;
  // A 2theta axis needs no wavelength, so 0.0 is accepted here.
  EXPECT_EQ(axis_x(47.3, x_quantity::two_theta, 0.0), 47.3);
  // Halves the angle and turns it into radians in one step: pi / 180 / 2 is pi / 360.
  const double theta = 47.3014 * std::numbers::pi / 360.0;
  EXPECT_DOUBLE_EQ(*axis_x(47.3014, x_quantity::d, lambda), lambda / (2.0 * std::sin(theta)));
  EXPECT_NEAR(*axis_x(47.3014, x_quantity::d, lambda), 1.9202, 1e-4);  // silicon 220
  EXPECT_DOUBLE_EQ(*axis_x(47.3014, x_quantity::q, lambda),
                   4.0 * std::numbers::pi * std::sin(theta) / lambda);
  // At 0 the sine is 0, so d has no finite value while q is simply 0. Beyond 180 degrees theta
  // would pass 90, so 180.5 is refused, but 180 itself is allowed and gives the smallest d, half
  // the wavelength.
  EXPECT_EQ(axis_x(0.0, x_quantity::d, lambda), std::nullopt);
  EXPECT_EQ(axis_x(0.0, x_quantity::q, lambda), 0.0);
  EXPECT_EQ(axis_x(-1.0, x_quantity::q, lambda), std::nullopt);
  EXPECT_EQ(axis_x(180.5, x_quantity::d, lambda), std::nullopt);
  EXPECT_DOUBLE_EQ(*axis_x(180.0, x_quantity::d, lambda), lambda / 2.0);
}

}  // namespace
}  // namespace curvista
