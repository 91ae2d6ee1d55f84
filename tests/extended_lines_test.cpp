#include "input/extended_lines.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

namespace tamrix {
namespace {

// The texts are as the reading gives them: from the first non-blank, upper case.
TEST(extended_line_of, takes_the_three_keywords_as_first_word_before_an_equals_sign) {
  struct row {
    std::string_view upper;
    std::optional<extended_keyword> keyword;
  };
  const row rows[] = {
      {"REFLECTIONS = ALL", extended_keyword::reflections},
      {"REFLECTIONS=ALL", extended_keyword::reflections},
      {"REFLECTIONS   =   12", extended_keyword::reflections},  // the form is checked later
      {"WAVELENGTH = 1.5406", extended_keyword::wavelength},
      {"COMPONENTS =ALL", extended_keyword::components},
      {"REFLECTIONS ALL", std::nullopt},    // no "="
      {"REFLECTIONS\t= ALL", std::nullopt},  // a tab is not a blank
      {"REFLECTIONSX = ALL", std::nullopt},  // a longer word
      {"XREFLECTIONS = ALL", std::nullopt},  // not the first word
      {"REFLECTION = ALL", std::nullopt},
      {"WAVELENGTHS = 1.5", std::nullopt},
      {"28.4 100 0.1 0.5 ! REFLECTIONS = ALL", std::nullopt},
      {"REFLECTIONS", std::nullopt},
  };
  for (const row& r : rows) {
    const std::optional<extended_line> found = extended_line_of(r.upper);
    ASSERT_EQ(found.has_value(), r.keyword.has_value()) << "line=" << r.upper;
    if (found) {
      EXPECT_EQ(found->keyword, *r.keyword) << "line=" << r.upper;
      EXPECT_EQ(r.upper[found->value_start - 1], '=') << "line=" << r.upper;
    }
  }
}

TEST(is_all_value, takes_all_with_blanks_and_a_comment_only) {
  struct row {
    std::string_view value;
    bool all;
  };
  const row rows[] = {
      {" ALL", true},
      {"ALL", true},
      {"   ALL   ", true},
      {" ALL ! every line", true},
      {" ALL!note", true},
      {" ALLX", false},
      {" ALL X", false},     // text after the word that is no comment
      {" ALL, 5", false},
      {" 50", false},
      {" AL", false},
      {"", false},
      {" ALL\t", false},     // a tab is not a blank
  };
  for (const row& r : rows) EXPECT_EQ(is_all_value(r.value), r.all) << "value=[" << r.value << "]";
}

TEST(wavelength_values_of, takes_one_or_three_plain_numbers) {
  struct row {
    std::string_view value;
    std::size_t count;  // 0: not the form
    double first = 0.0;
    double third = 0.0;
  };
  const row rows[] = {
      {" 1.540598", 1, 1.540598},
      {"1.540598 1.544426 0.5", 3, 1.540598, 0.5},
      {" 1.540598  1.544426  0.5  ! Cu Ka1, Ka2", 3, 1.540598, 0.5},
      {" 1.5406!Cu", 1, 1.5406},
      {" 15406E-4", 1, 1.5406},
      {" 1.5 1.6 0", 3, 1.5, 0.0},  // a ratio of 0: the second line is named, not seen
      {" 1.5 1.6", 0},               // two numbers: which is the ratio?
      {" 1.5 1.6 0.5 0.1", 0},
      {"", 0},
      {" ! none", 0},
      {" 0", 0},                     // a wavelength is above 0
      {" -1.5", 0},
      {" 1.5 -1.6 0.5", 0},
      {" 1.5 1.6 -0.5", 0},          // a ratio is 0 or more
      {" +1.5", 0},
      {" 1.5A", 0},                  // unit glued to the number
      {" 1,5", 0},
      {" 1.5,", 0},
      {" INF", 0},
      {" NAN", 0},
      {" 1E999", 0},                 // out of range
      {" 1.5\t", 0},
  };
  for (const row& r : rows) {
    const std::optional<wavelength_values> got = wavelength_values_of(r.value);
    ASSERT_EQ(got ? got->count : 0, r.count) << "value=[" << r.value << "]";
    if (!got) continue;
    EXPECT_EQ(got->values[0], r.first) << "value=[" << r.value << "]";
    if (r.count == 3) {
      EXPECT_EQ(got->values[2], r.third) << "value=[" << r.value << "]";
    }
  }
}

TEST(label_of, takes_the_text_after_the_mark_shown_safely_and_cut) {
  struct row {
    std::string rest;
    std::string label;
    bool cut = false;
  };
  const std::string forty(40, 'x');
  const std::string longer = forty + "yz";
  // 39 characters and a two-byte character across the fortieth: the cut leaves it out whole.
  const std::string across = std::string(39, 'a') + "\xCE\xB1" + "b";
  const row rows[] = {
      {"! 2 2 0", "2 2 0"},
      {"   !   2 2 0 Ka2   ", "2 2 0 Ka2"},
      {"!2 2 0", "2 2 0"},
      {"", ""},
      {"      ", ""},
      {"strong ! 2 2 0", ""},    // text that does not begin with "!" is not read
      {"!", ""},
      {"! ! 1 1 1", "! 1 1 1"},  // only the first mark goes
      {"! a\x01" "b\x7f" "c\td", "a?b?c?d"},
      {"! K\xCE\xB1" "2", "K\xCE\xB1" "2"},  // UTF-8 kept
      {"! " + forty, forty},
      {"! " + longer, forty, true},
      {"! " + across, std::string(39, 'a'), true},
      {"! " + std::string(38, 'x') + "  yy", std::string(38, 'x'), true},  // no trailing blank
  };
  for (const row& r : rows) {
    const reflection_label got = label_of(r.rest);
    EXPECT_EQ(got.text, r.label) << "rest=[" << r.rest << "]";
    EXPECT_EQ(got.cut, r.cut) << "rest=[" << r.rest << "]";
  }
}

}  // namespace
}  // namespace tamrix
