/*
 * Checks, blank for blank, the text of console records built in two ways. list_line puts one blank
 * in front of what it is given, while format_line starts empty and grows by chained fields until
 * str() gives the text. Records of both kinds then go through shown_records, which takes off the
 * leading control blank and ends the line.
 */
#include "text/record.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "support/console_pipes.h"

namespace tamrix {
namespace {

using testing::shown_records;

TEST(list_line, writes_a_number_after_a_text_as_blank_i11_blank) {
  struct row {
    std::string_view text;
    std::int32_t value;
    std::string_view expected;
  };
  // The number field is eleven columns wide: -2147483648, a sign and ten digits, fills it exactly,
  // and the blank before the field still parts it from the text.
  const row rows[] = {
      // one blank, the text, one blank, ten blanks and the digit, one blank
      {" back_type : ", 0, "  back_type :            0 "},
      {" back_type : ", 2, "  back_type :            2 "},
      {"n", -5, " n          -5 "},
      {"n", 2147483647, " n  2147483647 "},
      {"n", -2147483647 - 1, " n -2147483648 "},
      {"", 7, "            7 "},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(::testing::Message() << "[" << r.text << "] " << r.value);
    EXPECT_EQ(list_line(r.text, r.value), r.expected);
  }
  // The console drops the line-control blank: " back_type :", twelve blanks, the digit.
  EXPECT_EQ(shown_records({list_line(" back_type : ", 0)}), " back_type :            0 \n");
}

TEST(list_line, joins_texts_with_nothing_between_them) {
  EXPECT_EQ(list_line({" a", "b", " c "}), "  ab c ");
  EXPECT_EQ(list_line({" No reflexions founded in the ", "in.txt", " file !!"}),
            "  No reflexions founded in the in.txt file !!");
  // No texts and one empty text come out alike: just the leading blank.
  EXPECT_EQ(list_line({}), " ");
  EXPECT_EQ(list_line({""}), " ");
}

// The list line of " " is a line of one blank; the format line of " " is an empty line.
TEST(list_line, and_format_line_of_one_blank_differ_on_the_console) {
  EXPECT_EQ(list_line({" "}), "  ");
  EXPECT_EQ(format_line().text(" ").str(), " ");
  EXPECT_EQ(shown_records({list_line({" "})}), " \n");
  EXPECT_EQ(shown_records({format_line().text(" ")}), "\n");
  // Strings and format lines mix in one call, and the records come out in argument order.
  EXPECT_EQ(shown_records({" first", list_line({" "}), format_line().text(" "), " last"}),
            "first\n \n\nlast\n");
}

TEST(format_line, holds_exactly_its_fields_in_order) {
  EXPECT_EQ(format_line().str(), "");
  EXPECT_EQ(format_line().blanks(0).str(), "");
  EXPECT_EQ(format_line().text("  !! file ").text("x").text(" does not exist !!").str(),
            "  !! file x does not exist !!");
  EXPECT_EQ(format_line().text("a").blanks(3).text("b").str(), "a   b");
  EXPECT_EQ(format_line().integer(18001, 6).str(), " 18001");
  // Seven digits do not fit six columns, so asterisks fill the field instead of widening it and
  // shifting what follows.
  EXPECT_EQ(format_line().integer(1800001, 6).str(), "******");
  EXPECT_EQ(format_line().integer(7, 4).str(), "   7");
  // "180.00000" takes nine of the fifteen columns, leaving six blanks in front.
  EXPECT_EQ(format_line().fixed(180.0f, 15, 5).str(), "      180.00000");
  EXPECT_EQ(format_line().text("x").integer(-3, 3).fixed(0.5f, 8, 2).blanks(1).text("y").str(),
            "x -3    0.50 y");
  // A string_view owns no characters, so the line it is taken from has to outlive it.
  const format_line line = format_line().text(" shown");
  const std::string_view view = line;
  EXPECT_EQ(view, " shown");
}

}  // namespace
}  // namespace tamrix
