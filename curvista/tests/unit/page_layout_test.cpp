// Unit tests of curvista: where the parts of a picture go, the type, the tics, the key's names.

#include "curvista/page_layout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "curvista/key_names.h"

namespace curvista {
namespace {

TEST(lay_out_page, keeps_every_band_inside_the_page_and_the_curves_most_of_the_height) {
  const std::vector<std::pair<int, int>> sizes = {{100, 100}, {350, 250}, {1000, 600}, {5000, 100}};
  // The sizes include extremes: a tiny square, and a page 50 times as wide as it is high. Combined
  // with the row counts and both switches they make 4 * 4 * 2 * 2 = 64 layouts.
  for (const auto& [width, height] : sizes) {
    for (const std::size_t rows : {0u, 1u, 23u, 100u}) {
      for (const bool window : {false, true}) {
        for (const bool extras : {false, true}) {  // a difference strip and --hkl labels
          SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height) + " rows " +
                       std::to_string(rows) + (window ? " window" : " file") +
                       (extras ? " with difference and labels" : ""));
          page_contents contents;
          contents.text = metrics_for(width, height, std::nullopt, output_format::png);
          contents.mark_rows = rows;
          contents.has_difference = extras;
          contents.has_labels = extras;
          contents.is_window = window;
          contents.key = extras ? key_place::below : key_place::outside;
          // The long first title presses on the width: placed outside on a page 100 pixels wide,
          // the key must still leave the curves some room between left and right.
          contents.key_titles = {"a_rather_long_pattern_name.xy", "background"};
          const page_layout layout = lay_out_page(contents, width, height);
          EXPECT_LT(0.0, layout.left);
          EXPECT_LT(layout.left, layout.right);
          EXPECT_LE(layout.right, 1.0);
          // Bottom up, each band above the one before it, none empty, all on the page.
          std::vector<band> bands;
          // The order depends on the target: in a window the difference strip lies directly under
          // the curves, in a file it is at the very bottom, below the marks and labels. Bands that
          // are absent are left out, and their neighbours must then touch.
          if (window) {
            if (layout.marks) bands.push_back(*layout.marks);
            if (layout.labels) bands.push_back(*layout.labels);
            if (layout.difference) bands.push_back(*layout.difference);
          } else {
            if (layout.difference) bands.push_back(*layout.difference);
            if (layout.marks) bands.push_back(*layout.marks);
            if (layout.labels) bands.push_back(*layout.labels);
          }
          bands.push_back(layout.curves);
          EXPECT_GE(bands.front().bottom, 0.0);
          EXPECT_LE(bands.back().top, 1.0);
          for (std::size_t k = 0; k < bands.size(); ++k) {
            EXPECT_LT(bands[k].bottom, bands[k].top) << "band " << k;
            if (k > 0) {
              // Neighbouring bands share an edge; the tolerance only takes up rounding in sums of
              // page fractions.
              EXPECT_NEAR(bands[k - 1].top, bands[k].bottom, 1e-12) << "band " << k;
            }
          }
          EXPECT_EQ(layout.marks.has_value(), rows > 0);
          EXPECT_EQ(layout.difference.has_value(), extras);
          // The curves keep at least half of what the bands take together.
          const double all = bands.back().top - bands.front().bottom;
          EXPECT_GE(layout.curves.top - layout.curves.bottom, 0.5 * all);
        }
      }
    }
  }
}

TEST(metrics_for, sizes_the_type_to_the_picture_unless_told) {
  EXPECT_EQ(metrics_for(1000, 600, std::nullopt, output_format::png).font_points, 12.0);
  EXPECT_EQ(metrics_for(350, 250, std::nullopt, output_format::pdf).font_points, 8.0);
  EXPECT_EQ(metrics_for(640, 480, std::nullopt, output_format::png).font_points, 8.0);
  EXPECT_EQ(metrics_for(800, 600, std::nullopt, output_format::svg).font_points, 10.0);
  // The automatic size stays between bounds: 5000 x 5000 gets the same 12 points as 1000 x 600,
  // and 350 x 250 the same 8 as 640 x 480. A size that is given replaces this choice, as the 9.5
  // below does for the small picture.
  EXPECT_EQ(metrics_for(5000, 5000, std::nullopt, output_format::png).font_points, 12.0);
  EXPECT_EQ(metrics_for(350, 250, 9.5, output_format::pdf).font_points, 9.5);
}

TEST(plan_tics, keeps_every_label_apart_with_a_round_step) {
  struct tic_case {
    double low, high, pixels;
    double step;  // the step expected
    int decimals;
  };
  const text_metrics text = metrics_for(1000, 600, std::nullopt, output_format::png);
  // The step is the smallest round one whose labels fit. In the first case 10 puts tics 700 / 12 =
  // 58 pixels apart, enough for the 50 needed, while 5 would leave 29. In the last, 0.0001 would
  // give 70 pixels, too few for 8 characters of 10 pixels, so 0.0002 is taken.
  const std::vector<tic_case> cases = {
      {20.0, 140.0, 700.0, 10.0, 0},   // "140" is 3 characters and 2 apart: 50 pixels
      {20.0, 140.0, 180.0, 50.0, 0},   // a column-width axis
      {30.0, 36.0, 760.0, 0.5, 1},
      {2.2521, 4.4359, 700.0, 0.2, 1},
      {-112.5, 112.5, 90.0, 100.0, 0},  // a y axis of 90 pixels: lines 1.8 apart
      {0.0, 0.001, 700.0, 0.0002, 4},  // "0.0010" takes 8 characters with its gap
  };
  for (const tic_case& c : cases) {
    SCOPED_TRACE(std::to_string(c.low) + ":" + std::to_string(c.high));
    // The one vertical axis in the table is told by its low end. Its labels are stacked, so their
    // height sets the distance and not their width.
    const bool side_by_side = c.low != -112.5;
    const tic_plan tics = plan_tics(c.low, c.high, c.pixels, text, side_by_side);
    EXPECT_DOUBLE_EQ(tics.step, c.step);
    EXPECT_EQ(tics.decimals, c.decimals);
    EXPECT_GE(tics.first, c.low - 1e-9);
    // Together with the check before it, this pins the first tic to the start of the range: from
    // 2.2521 with step 0.2 it can be 2.4, because 2.2 already lies below the range.
    EXPECT_LT(tics.first - tics.step, c.low);
    // Negative zero compares equal to 0.0, so it takes the sign bit to tell them apart.
    EXPECT_EQ(std::signbit(tics.first) && tics.first == 0.0, false);  // never "-0"
  }
}

// A path ending in a slash has an empty base name, so "a/" is kept whole to avoid a blank entry in
// the key.
TEST(key_names, give_base_names_whole_paths_where_they_clash_and_shorten_in_the_middle) {
  EXPECT_EQ(key_names({"/some/dir/build/example/silicon.xy", "meas.xy", "a/"}, 20),
            (std::vector<std::string>{"silicon.xy", "meas.xy", "a/"}));
  // Both base names are tamrix.xy, which would make the two entries identical; the whole paths are
  // 14 characters long and fit within 20.
  EXPECT_EQ(key_names({"run1/tamrix.xy", "run2/tamrix.xy"}, 20),
            (std::vector<std::string>{"run1/tamrix.xy", "run2/tamrix.xy"}));
  // With a limit of 10 the ellipsis takes one place and the other nine are split 5 and 4, so the
  // end of the name, often its distinguishing part, stays visible. The last case has 11 characters
  // of 3 bytes each; a cut counted in bytes could split one of them and leave invalid UTF-8.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"abcdefghij", "abcdefghij"},           // fits: 10 characters
      {"abcdefghijk", "abcde…hijk"},          // 5 + … + 4
      {"été_très_long_nom.xy", "été_t…m.xy"},  // characters, not bytes, are counted
      {"\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac"
       "\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac",
       "\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac…"
       "\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac"},  // whole sequences kept
  };
  for (const auto& [text, shortened] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(shortened_in_middle(text, 10), shortened);
    // The length has to be counted in characters: "abcde…hijk" shows 10 but takes 12 bytes, as the
    // ellipsis alone has 3.
    EXPECT_LE(shown_length(shortened_in_middle(text, 10)), 10u);
  }
}

}  // namespace
}  // namespace curvista
