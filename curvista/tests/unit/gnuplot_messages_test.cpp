// Unit tests of curvista: gnuplot's standard error said in curvista's words, one line each.

#include "curvista/gnuplot_messages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace curvista {
namespace {

// gnuplot 5.4's own texts, as it writes them to its standard error.
TEST(explain_gnuplot_messages, turns_each_known_message_into_one_line) {
  struct row {
    const char* gnuplot_text;
    std::vector<std::string> warnings;
    std::string error;
  };
  const message_context context{{}, 100, 100};
  const std::vector<row> rows = {
      {"         line 4: warning: Warning - difficulty fitting plot titles into key\n"
       "         line 4: warning: Terminal canvas area too small to hold plot.\n"
       "\t    Check plot boundary and font sizes.\n",
       {"the names in the key do not fit the picture at 100x100; some may be cut (give a larger "
        "--size)",
        "the picture is too small at 100x100 for its margins, labels and key; gnuplot may have "
        "left parts out (give a larger --size)"},
       ""},
      // The echoed command and its caret are dropped; the first error is kept.
      {"\ngnuplot> set yrange [-inf:inf]\n                ^\n         line 4: undefined "
       "variable: inf\n\nWarning: empty y range [1:1], adjusting to [0.99:1.01]\n",
       {"an axis spans a single value; gnuplot widened it to draw"},
       "gnuplot could not draw: an axis range is not a finite number"},
      {"         line 1: warning: Skipping data file with no valid points\n"
       "         line 1: warning: Skipping data file with no valid points\n",
       {"a curve has no point inside the axes and is not drawn"},
       ""},
      // Unknown texts are passed on as one line, a warning or an error as gnuplot meant them.
      {"         line 9: warning: something new\n", {"gnuplot says: something new"}, ""},
      {"\ngnuplot> bogus\n         ^\n         line 9: invalid command\n\n", {},
       "gnuplot says: invalid command"},
      {"", {}, ""},
  };
  for (const row& r : rows) {
    const explained_messages explained = explain_gnuplot_messages(r.gnuplot_text, context);
    EXPECT_EQ(explained.warnings, r.warnings) << "gnuplot wrote: " << r.gnuplot_text;
    EXPECT_EQ(explained.error, r.error) << "gnuplot wrote: " << r.gnuplot_text;
    EXPECT_FALSE(explained.display_failed);
  }
}

TEST(explain_gnuplot_messages, names_the_display_that_no_window_terminal_could_open) {
  const message_context context{":99", 1000, 600};
  const std::string expected =
      "cannot open a window on the display :99: gnuplot found no display there that it could use "
      "(name a picture with -o, or set DISPLAY to a working display)";
  for (const char* text :
       {"08:34:32: Error: Unable to initialize GTK+, is DISPLAY set properly?\nFailed to "
        "initialize wxWidgets.\n",
        "\ngnuplot: unable to open display ':99'\ngnuplot: X11 aborted.\n\ngnuplot> et print\n"
        "         ^\n         line 0: invalid command\n",
        "qt.qpa.xcb: could not connect to display :99\n"}) {
    const explained_messages explained = explain_gnuplot_messages(text, context);
    EXPECT_TRUE(explained.display_failed) << text;
    EXPECT_EQ(explained.error, expected) << text;
    EXPECT_TRUE(explained.warnings.empty()) << text;
  }
}

}  // namespace
}  // namespace curvista
