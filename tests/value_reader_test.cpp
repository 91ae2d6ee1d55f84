/*
 * Feeds short texts to read_values and checks two things: what lands in the floats, 32-bit
 * integers and strings whose addresses it was given, and how a read that cannot finish reports
 * itself. A failed read throws a run_stop carrying a status and a diagnostic, which stop_of
 * catches and hands back for comparison. Many expected diagnostics are built with
 * located_diagnostic, so its layout is first pinned down against literal text; if that test fails,
 * the later ones prove less about the wording. The cases then go from single reals, integers and
 * texts to whole lists.
 */
#include "text/value_reader.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "base/run_stop.h"
#include "support/float_text.h"

namespace tamrix {
namespace {

using testing::bits;

// A value list that is the whole of line 7 of refl.txt.
read_place place_of(std::string_view line, int column_offset = 0) {
  // column_offset is the number of characters in the line before the list begins. A read sees only
  // the list, but its diagnostic shows the whole line, so the offset has to be added to place the
  // caret.
  return {"refl.txt", 7, line, column_offset};
}

// How a read that must fail stopped; a read that ends normally fails the test.
run_stop stop_of(std::string_view text, const read_place& where,
                 std::span<const value_item> items) {
  // Only run_stop is caught here. An exception of another type passes through and fails the
  // calling test.
  try {
    read_values(text, where, items);
  } catch (const run_stop& stop) {
    return stop;
  }
  // ADD_FAILURE records the failure and carries on. FAIL would not compile here, because it
  // returns without a value from a function that must return a run_stop.
  ADD_FAILURE() << "reading \"" << text << "\" did not stop";
  // The caller goes on to compare this result, and its empty diagnostic matches none of the
  // expected ones.
  return {-1, {}};
}

// For a list that starts at the first column, the same view serves as the text to read and as the
// line to show. A list further along its line needs the overload above, with the place's offset
// set.
run_stop stop_of(std::string_view line, std::span<const value_item> items) {
  return stop_of(line, place_of(line), items);
}

// The start value -99 is not expected by any case, so a read that returns without storing shows up
// as a mismatch. A run_stop is not caught here and fails the test.
float read_one_real(std::string_view text) {
  float x = -99.0f;
  const value_item items[] = {&x};
  read_values(text, place_of(text), items);
  return x;
}

// The neighbouring float above x. For 1.0f that is 1 + 2^-23, about 1.00000012.
float next_up(float x) { return std::nextafter(x, std::numeric_limits<float>::infinity()); }

// ---------------------------------------------------------------------------------------------
// located_diagnostic

TEST(located_diagnostic, shows_place_message_line_and_caret) {
  struct row {
    const char* why;
    std::string_view line;
    std::int64_t line_number;
    int column;  // 0-based
    std::string_view message;
    std::string_view expected;
  };
  // Columns go in 0-based and are printed 1-based, and the line is indented by four blanks. In the
  // first row column 11 is printed as 12, and the caret follows 4 + 11 = 15 blanks.
  const row rows[] = {
      {"place, message, the line and a caret under the column", "25.0 100 12a 0.5", 7, 11,
       "expected a number, found \"12a\" (bad character 'a')",
       "tamrix: refl.txt:7:12: expected a number, found \"12a\" (bad character 'a')\n"
       "    25.0 100 12a 0.5\n"
       "               ^"},
      {"tabs before the column are repeated, so the caret lines up", "\t25.0\t12a", 7, 8, "m",
       "tamrix: refl.txt:7:9: m\n"
       "    \t25.0\t12a\n"
       "    \t    \t  ^"},
      // A line read into a blank-filled buffer: the caret may point past the last character.
      {"trailing blanks of the line go, the caret column stays", "1 2     ", 7, 3, "m",
       "tamrix: refl.txt:7:4: m\n"
       "    1 2\n"
       "       ^"},
      {"an empty line still gets its caret line", "", 7, 0, "m",
       "tamrix: refl.txt:7:1: m\n"
       "    \n"
       "    ^"},
      // A file of more than 2^31 lines is named at its true line, not at a wrapped one.
      {"lines beyond 2^31 are named as they are", "x", (std::int64_t{1} << 32) + 5, 0, "m",
       "tamrix: refl.txt:4294967301:1: m\n"
       "    x\n"
       "    ^"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    // place_of fills in line number 7, so the row's own number has to replace it before the
    // diagnostic is made.
    read_place where = place_of(r.line);
    where.line = r.line_number;
    EXPECT_EQ(located_diagnostic(where, r.column, r.message), r.expected);
  }
}

TEST(refuse_long_line, stops_with_a_located_diagnostic) {
  // 300 characters are far below the 1 MiB named in the message, and the call still stops:
  // refuse_long_line does not measure the line, so the decision is its caller's. The line is
  // expected in the diagnostic uncut.
  const std::string line(300, 'z');
  read_place where = place_of(line);
  where.line = 3;
  try {
    refuse_long_line(where);
    FAIL() << "no stop";
  } catch (const run_stop& stop) {
    EXPECT_EQ(stop.status, exit_bad_value);
    EXPECT_EQ(stop.diagnostic,
              "tamrix: refl.txt:3:1: line is longer than 1 MiB\n    " + line + "\n    ^");
  }
}

// ---------------------------------------------------------------------------------------------
// Reals

struct real_case {
  std::string_view text;
  float expected;
};

// Digits on one side of the point are enough, and D marks an exponent just as E does. The long row
// is 1.2e-57 times 10^60, which is 1200; converting its digits to a float before applying the
// exponent would give zero. In the last two rows the value lies just above the midpoint between 1
// and 1 + 2^-23, and just below the one between 1 + 2^-23 and 1 + 2^-22, so both must give 1 +
// 2^-23.
TEST(read_values_real, reads_every_form) {
  const real_case cases[] = {
      {"10", 10.0f},
      {"-2.5", -2.5f},
      {"+3", 3.0f},
      {".5", 0.5f},
      {"5.", 5.0f},
      {"-.25", -0.25f},
      {"1.5e2", 150.0f},
      {"1.5E2", 150.0f},
      {"1.5D+02", 150.0f},
      {"2.5d-1", 0.25f},
      {"1e+0", 1.0f},
      {"007.5", 7.5f},
      {"28.442", 28.442f},
      {"0.1", 0.1f},
      {"-0.0", -0.0f},
      {"3.4028235e38", std::numeric_limits<float>::max()},
      {"0.0000000000000000000000000000000000000000000000000000000012D60", 1200.0f},
      // Decimals within 1e-28 of the midpoint between two floats: rounding to a double first
      // lands on the midpoint, and the tie then goes to the even float, the wrong neighbour.
      {"1.0000000596046447753906250001", next_up(1.0f)},
      {"1.0000001788139343261718749999", next_up(1.0f)},
  };
  for (const real_case& c : cases) {
    SCOPED_TRACE(c.text);
    // Bits are compared because == treats 0.0f and -0.0f as equal and would miss a lost sign.
    EXPECT_EQ(bits(read_one_real(c.text)), bits(c.expected));
  }
}

// Underflow is not an error. The smallest subnormal is 2^-149, about 1.4e-45, and half of it is
// about 7.006e-46: 8e-46 rounds up to the subnormal and 7e-46 down to zero. The 20-digit exponent
// does not fit in 64 bits, so it must not wrap round to a harmless value while being read.
TEST(read_values_real, value_too_small_reads_as_nearest_float_with_its_sign) {
  const real_case cases[] = {
      {"1e-40", 1e-40f},  // a subnormal
      {"8e-46", std::numeric_limits<float>::denorm_min()},
      {"7e-46", 0.0f},  // just under half the smallest subnormal
      {"1e-50", 0.0f},
      {"-1e-50", -0.0f},
      {"-7D-46", -0.0f},
      {"1e-99999999999999999999", 0.0f},
      {"0.00000000000000000000000000000000000000000000000000001", 0.0f},
  };
  for (const real_case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(bits(read_one_real(c.text)), bits(c.expected));
  }
}

// These numbers are well formed but do not fit, hence the status for a bad value and not the one
// for a bad character. The limit is where rounding would leave the float range: 3.4028235e38 still
// reads as the largest float, while 3.4028236e38 stops. The caret marks the start of the number,
// since no single character is at fault.
TEST(read_values_real, value_too_large_stops_with_bad_value) {
  const std::string_view cases[] = {
      "1e39",
      "-1e39",
      "3.4028236e38",  // past the midpoint between the largest float and 2^128
      "1D39",
      "1e99999999999999999999",
      "1000000000000000000000000000000000000000",
  };
  for (const std::string_view text : cases) {
    SCOPED_TRACE(text);
    float x = 0.0f;
    const value_item items[] = {&x};
    const run_stop stop = stop_of(text, items);
    EXPECT_EQ(stop.status, exit_bad_value);
    EXPECT_EQ(
        stop.diagnostic,
        located_diagnostic(place_of(text), 0, "number \"" + std::string(text) + "\" is too large"));
  }
}

// "1.0" and two blanks take columns 0 to 4, so the number starts at column 5, printed as 6. The
// text is spelled out so that the check does not lean on located_diagnostic.
TEST(read_values_real, too_large_diagnostic_in_full) {
  float x = 0.0f;
  float y = 0.0f;
  const value_item items[] = {&x, &y};
  const run_stop stop = stop_of("1.0  1e39", items);
  EXPECT_EQ(stop.status, exit_bad_value);
  EXPECT_EQ(stop.diagnostic,
            "tamrix: refl.txt:7:6: number \"1e39\" is too large\n"
            "    1.0  1e39\n"
            "         ^");
}

// Shared by the tests for reals and for integers.
struct bad_number_case {
  std::string_view text;
  int column;  // 0-based, at the bad character
  std::string_view message;
};

// Each row is a malformed real; the column points at the character that spoils it, or at the
// last character when the number stops before it is complete.
TEST(read_values_real, malformed_number_is_a_bad_character) {
  // A repeat count is made of digits alone, so the star in "1.5*2" is a bad character and not a
  // repeat. After a valid count the message quotes only the value, as in "3*x", while the column
  // still counts from the start of the text. A count of zero is refused even when no value follows
  // it, as in "000*". A quoted text is refused at its opening quote, before anyone looks for the
  // closing one.
  const bad_number_case cases[] = {
      {"1e", 1, "expected a number, found \"1e\" (bad character 'e')"},  // exponent without digits
      {"1e+", 2, "expected a number, found \"1e+\" (bad character '+')"},
      {"+", 0, "expected a number, found \"+\" (bad character '+')"},  // sign alone
      {"-", 0, "expected a number, found \"-\" (bad character '-')"},
      {".", 0, "expected a number, found \".\" (bad character '.')"},  // no digit at all
      {"-.e5", 2, "expected a number, found \"-.e5\" (bad character 'e')"},
      {"1.2.3", 3, "expected a number, found \"1.2.3\" (bad character '.')"},
      {"12a", 2, "expected a number, found \"12a\" (bad character 'a')"},
      {"1e5x", 3, "expected a number, found \"1e5x\" (bad character 'x')"},
      {"1e5.0", 3, "expected a number, found \"1e5.0\" (bad character '.')"},  // real exponent
      {"--1", 1, "expected a number, found \"--1\" (bad character '-')"},
      {"inf", 0, "expected a number, found \"inf\" (bad character 'i')"},      // no named values
      {"0x1A", 1, "expected a number, found \"0x1A\" (bad character 'x')"},    // no hexadecimal
      {"1.5*2", 3, "expected a number, found \"1.5*2\" (bad character '*')"},  // not a count
      {"*5", 0, "expected a number, found \"*5\" (bad character '*')"},
      {"3*x", 2, "expected a number, found \"x\" (bad character 'x')"},  // repeated non-number
      {"'12'", 0, "expected a number, found a quoted text"},
      {"\"12\"", 0, "expected a number, found a quoted text"},
      {"'12", 0, "expected a number, found a quoted text"},  // the quote alone rules it out
      {"2*'12'", 2, "expected a number, found a quoted text"},
      {"0*5", 0, "repeat count must be at least 1"},
      {"000*", 0, "repeat count must be at least 1"},
  };
  for (const bad_number_case& c : cases) {
    SCOPED_TRACE(c.text);
    float x = 0.0f;
    const value_item items[] = {&x};
    const run_stop stop = stop_of(c.text, items);
    EXPECT_EQ(stop.status, exit_bad_character);
    EXPECT_EQ(stop.diagnostic, located_diagnostic(place_of(c.text), c.column, c.message));
  }
}

TEST(read_values_real, bad_character_diagnostic_in_full) {
  float x[4] = {};
  const value_item items[] = {&x[0], &x[1], &x[2], &x[3]};
  // "25.0 100 " is nine characters, so 12a starts at column 9 and its 'a' is at column 11, printed
  // as 12.
  const run_stop stop = stop_of("25.0 100 12a 0.5", items);
  EXPECT_EQ(stop.status, exit_bad_character);
  EXPECT_EQ(stop.diagnostic,
            "tamrix: refl.txt:7:12: expected a number, found \"12a\" (bad character 'a')\n"
            "    25.0 100 12a 0.5\n"
            "               ^");
  // What was read before the problem stays stored.
  EXPECT_EQ(x[0], 25.0f);
  EXPECT_EQ(x[1], 100.0f);
}

// ---------------------------------------------------------------------------------------------
// Integers

TEST(read_values_integer, reads_signed_decimal_integers) {
  // Leading zeros do not make a number octal. The lowest value has a magnitude one above the
  // highest, so building 2147483648 as a positive 32-bit number before applying the sign would
  // overflow.
  const struct {
    std::string_view text;
    std::int32_t expected;
  } cases[] = {
      {"42", 42},
      {"-7", -7},
      {"+3", 3},
      {"007", 7},
      {"2147483647", 2147483647},
      {"-2147483648", std::numeric_limits<std::int32_t>::min()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::int32_t n = -99;
    const value_item items[] = {&n};
    read_values(c.text, place_of(c.text), items);
    EXPECT_EQ(n, c.expected);
  }
}

TEST(read_values_integer, malformed_integer_is_a_bad_character) {
  // The item decides what is malformed: "1.5", "2." and "1e5" are good reals, but an integer stops
  // at the point or the exponent letter. A sign alone is itself the bad character; in "-x" the
  // sign is fine and the 'x' after it is blamed.
  const bad_number_case cases[] = {
      {"1.5", 1, "expected an integer, found \"1.5\" (bad character '.')"},  // no decimal point
      {"2.", 1, "expected an integer, found \"2.\" (bad character '.')"},
      {"1e5", 1, "expected an integer, found \"1e5\" (bad character 'e')"},  // no exponent
      {"+", 0, "expected an integer, found \"+\" (bad character '+')"},
      {"-x", 1, "expected an integer, found \"-x\" (bad character 'x')"},
      {"12a", 2, "expected an integer, found \"12a\" (bad character 'a')"},
      {"'3'", 0, "expected an integer, found a quoted text"},
  };
  for (const bad_number_case& c : cases) {
    SCOPED_TRACE(c.text);
    std::int32_t n = 0;
    const value_item items[] = {&n};
    const run_stop stop = stop_of(c.text, items);
    EXPECT_EQ(stop.status, exit_bad_character);
    EXPECT_EQ(stop.diagnostic, located_diagnostic(place_of(c.text), c.column, c.message));
  }
}

TEST(read_values_integer, integer_beyond32_bits_stops_with_bad_value) {
  // The first two are one past either end of the 32-bit range. The third does not fit in 64 bits
  // either, so a wider accumulator alone would not catch it.
  const std::string_view cases[] = {"2147483648", "-2147483649", "99999999999999999999"};
  for (const std::string_view text : cases) {
    SCOPED_TRACE(text);
    std::int32_t n = 0;
    const value_item items[] = {&n};
    const run_stop stop = stop_of(text, items);
    EXPECT_EQ(stop.status, exit_bad_value);
    EXPECT_EQ(
        stop.diagnostic,
        located_diagnostic(place_of(text), 0, "number \"" + std::string(text) + "\" is too large"));
  }
}

// ---------------------------------------------------------------------------------------------
// Texts

TEST(read_values_text, stores_left_aligned_at_the_items_current_length) {
  // The string's size on entry is the width of its field and stays the same: a longer value is
  // cut, a shorter one is filled up with blanks. A doubled quote inside a quoted text counts as
  // one character, so "'a''b'" is a'b and cut to two gives a'. In a plain text the slash ends the
  // value, while between quotes it is an ordinary character.
  const struct {
    std::string_view text;
    std::size_t length;
    std::string_view expected;
  } cases[] = {
      {"abc", 5, "abc  "},
      {"abcdef", 3, "abc"},
      {"abc", 0, ""},
      {"ab'c", 4, "ab'c"},  // a quote inside a plain text is just a character
      {"'a b,c/d'", 9, "a b,c/d  "},
      {"\"a b\"", 3, "a b"},
      {"'it''s'", 4, "it's"},
      {"\"say \"\"hi\"\"\"", 8, "say \"hi\""},
      {"\"it's\"", 4, "it's"},
      {"'say \"hi\"'", 8, "say \"hi\""},
      {"''", 3, "   "},
      {"'a''b'", 2, "a'"},  // cut right after a doubled quote
      {"'abcdef'", 2, "ab"},
      {"2*'x y'", 3, "x y"},
      {"Si(111)/", 7, "Si(111)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Filling with '#' shows that the trailing blanks were written by the read and were not there
    // before.
    std::string s(c.length, '#');
    const value_item items[] = {&s};
    read_values(c.text, place_of(c.text), items);
    EXPECT_EQ(s, c.expected);
  }
}

TEST(read_values_text, text_glued_to_the_closing_quote_is_a_bad_character) {
  std::string s(4, ' ');
  const value_item items[] = {&s};
  // The blank and 'ab' in its quotes take columns 0 to 4, so the 'c' is at column 5, printed as 6.
  // The word quoted in the message runs from the opening quote up to the comma.
  const run_stop stop = stop_of(" 'ab'c, 1", items);
  EXPECT_EQ(stop.status, exit_bad_character);
  EXPECT_EQ(stop.diagnostic,
            "tamrix: refl.txt:7:6: expected a separator after the quoted text, found \"'ab'c\" "
            "(bad character 'c')\n"
            "     'ab'c, 1\n"
            "         ^");
}

// An unclosed quote takes in everything up to the end of the text, so the caret goes back to
// column 2, where the quote opened. The item before it has already been stored.
TEST(read_values_text, unclosed_quote_runs_out_of_text) {
  const std::string_view cases[] = {
      "x 'abc",
      "x 'ab''",  // the final quote is doubled, so it does not close
      "x \"ab'",  // only the opening kind of quote closes
  };
  for (const std::string_view text : cases) {
    SCOPED_TRACE(text);
    std::string first(1, ' ');
    std::string second(3, ' ');
    const value_item items[] = {&first, &second};
    const run_stop stop = stop_of(text, items);
    EXPECT_EQ(stop.status, exit_bad_value);
    EXPECT_EQ(stop.diagnostic, located_diagnostic(place_of(text), 2, "quoted text is not closed"));
    EXPECT_EQ(first, "x");
  }
}

TEST(read_values_text, unclosed_quote_diagnostic_in_full) {
  std::string s(4, ' ');
  const value_item items[] = {&s};
  // The two leading blanks count, so the quote at column 2 is printed as column 3.
  EXPECT_EQ(stop_of("  'abc", items).diagnostic,
            "tamrix: refl.txt:7:3: quoted text is not closed\n"
            "      'abc\n"
            "      ^");
}

// ---------------------------------------------------------------------------------------------
// The list: separators, nulls, repeats, the slash and the end of the text

TEST(read_values_list, separators_nulls_repeats_and_slash) {
  const struct {
    std::string_view text;
    float expected[3];
  } cases[] = {
      // clang-format off
      // Untouched items keep -1.
      {"1 2 3", {1, 2, 3}},
      {"1\t2\t 3", {1, 2, 3}},
      {"1,2,3", {1, 2, 3}},
      {"1 , 2 ,3", {1, 2, 3}},
      {"1,,3", {1, -1, 3}},
      {"1, ,3", {1, -1, 3}},
      {",2,3", {-1, 2, 3}},
      {" , , 3", {-1, -1, 3}},
      {"1,\t,3", {1, -1, 3}},
      {"1 /  5", {1, -1, -1}},
      {"1/5", {1, -1, -1}},
      {"/", {-1, -1, -1}},
      {"1,/", {1, -1, -1}},
      {"1,,/", {1, -1, -1}},
      {"3*2.5", {2.5, 2.5, 2.5}},
      {"2*1 3", {1, 1, 3}},
      {"1 2*4", {1, 4, 4}},
      {"5*7", {7, 7, 7}},  // copies beyond the last item are ignored
      {"2* 7", {-1, -1, 7}},
      {"2*,7", {-1, -1, 7}},
      {"1* 2*7", {-1, 7, 7}},
      {"2*/ 7", {-1, -1, -1}},
      // clang-format on
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // No row contains -1 as an input, so a -1 found afterwards means that the item was skipped.
    float x[3] = {-1, -1, -1};
    const value_item items[] = {&x[0], &x[1], &x[2]};
    read_values(c.text, place_of(c.text), items);
    EXPECT_EQ(x[0], c.expected[0]);
    EXPECT_EQ(x[1], c.expected[1]);
    EXPECT_EQ(x[2], c.expected[2]);
  }
}

TEST(read_values_list, rest_of_the_text_is_not_examined_once_every_item_has_a_value) {
  const std::string_view line = "MIN = 10 deg";
  float x = 0.0f;
  const value_item items[] = {&x};
  // "MIN = " is six characters, and the same 6 is used to cut the text and as the offset. The two
  // must agree, or a caret would point at the wrong column.
  read_values(line.substr(6), place_of(line, 6), items);
  EXPECT_EQ(x, 10.0f);

  // Both 12a and the open quote would stop a read that looked at them; two items are filled by
  // then, so neither matters.
  float a = 0.0f;
  float b = 0.0f;
  const value_item two[] = {&a, &b};
  read_values("1 2 12a 'open", place_of("1 2 12a 'open"), two);
  EXPECT_EQ(a, 1.0f);
  EXPECT_EQ(b, 2.0f);
}

TEST(read_values_list, columns_count_from_the_lists_place_in_the_line) {
  // The tab is at column 5 and the list starts at column 6, so the 'a' at index 2 of the list is
  // at column 8 of the line, printed as 9. The tab is repeated in the caret line.
  const std::string_view line = "MIN =\t12a";
  float x = 0.0f;
  const value_item items[] = {&x};
  const run_stop stop = stop_of(line.substr(6), place_of(line, 6), items);
  EXPECT_EQ(stop.status, exit_bad_character);
  EXPECT_EQ(stop.diagnostic,
            "tamrix: refl.txt:7:9: expected a number, found \"12a\" (bad character 'a')\n"
            "    MIN =\t12a\n"
            "         \t  ^");
}

// The repeated word is converted anew for each item it fills, so one "12" gives a real, an integer
// and a text. That is also why a repeat can fail halfway.
TEST(read_values_list, repeat_fills_items_of_different_types_each_by_its_own_form) {
  float x = 0.0f;
  std::int32_t n = 0;
  std::string s(2, '#');
  const value_item items[] = {&x, &n, &s};
  read_values("3*12", place_of("3*12"), items);
  EXPECT_EQ(x, 12.0f);
  EXPECT_EQ(n, 12);
  EXPECT_EQ(s, "12");

  // The real takes 1.5, the integer cannot.
  x = 0.0f;
  // The point is at index 3 of "2*1.5". The column is that of the one written value, although it
  // is the second copy that fails.
  const run_stop stop = stop_of("2*1.5", items);
  EXPECT_EQ(stop.status, exit_bad_character);
  EXPECT_EQ(stop.diagnostic,
            located_diagnostic(place_of("2*1.5"), 3,
                               "expected an integer, found \"1.5\" (bad character '.')"));
  EXPECT_EQ(x, 1.5f);
}

TEST(read_values_list, reads_a_typical_reflection_line) {
  std::int32_t h = 0;
  std::int32_t k = 0;
  std::int32_t l = 0;
  float two_theta = 0.0f;
  float intensity = 0.0f;
  std::string label(10, '#');
  const value_item items[] = {&h, &k, &l, &two_theta, &intensity, &label};
  // "Si (111)" has 8 characters and the label 10, so two blanks are added. The word "extra" is
  // left unread, because the label was the last item.
  const std::string_view line = "  1 -1  0   28.442   1000.0  'Si (111)'  extra";
  read_values(line, place_of(line), items);
  EXPECT_EQ(h, 1);
  EXPECT_EQ(k, -1);
  EXPECT_EQ(l, 0);
  EXPECT_EQ(two_theta, 28.442f);
  EXPECT_EQ(intensity, 1000.0f);
  EXPECT_EQ(label, "Si (111)  ");
}

// Running out of text is an error, unlike ending with a slash: "1,,/" is accepted above, while
// "1,," stops here. Nulls still use up items, so in "2*" the third item is the missing one. The
// column is that of the end of the last value, comma or star, and 0 when the text holds only
// blanks.
TEST(read_values_list, text_ending_early_stops_with_bad_value) {
  const struct {
    std::string_view text;
    int column;  // just after the last value, whatever blanks follow it
    float expected[3];
  } cases[] = {
      // clang-format off
      {"", 0, {-1, -1, -1}},
      {"   \t ", 0, {-1, -1, -1}},
      {"1 2", 3, {1, 2, -1}},
      {"1 2   ", 3, {1, 2, -1}},
      {"1 2,", 4, {1, 2, -1}},  // the comma ends the second value and gives no third
      {"1,,", 3, {1, -1, -1}},
      {"2*", 2, {-1, -1, -1}},
      {"1 1*", 4, {1, -1, -1}},
      // clang-format on
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    float x[3] = {-1, -1, -1};
    const value_item items[] = {&x[0], &x[1], &x[2]};
    const run_stop stop = stop_of(c.text, items);
    EXPECT_EQ(stop.status, exit_bad_value);
    EXPECT_EQ(stop.diagnostic, located_diagnostic(place_of(c.text), c.column,
                                                  "expected a number, found the end of the line"));
    // The stop does not undo anything: items read earlier keep their new values and the others
    // their old ones.
    EXPECT_EQ(x[0], c.expected[0]);
    EXPECT_EQ(x[1], c.expected[1]);
    EXPECT_EQ(x[2], c.expected[2]);
  }
}

// The wording follows the first item left without a value: after "1.5" that is the integer, after
// "1.5 2" the text.
TEST(read_values_list, end_of_text_diagnostic_names_the_missing_items_form) {
  float x = 0.0f;
  std::int32_t n = 0;
  std::string s(3, ' ');
  const value_item items[] = {&x, &n, &s};
  EXPECT_EQ(stop_of("1.5", items).diagnostic,
            "tamrix: refl.txt:7:4: expected an integer, found the end of the line\n"
            "    1.5\n"
            "       ^");
  EXPECT_EQ(stop_of("1.5 2", items).diagnostic,
            "tamrix: refl.txt:7:6: expected a text, found the end of the line\n"
            "    1.5 2\n"
            "         ^");
  EXPECT_EQ(stop_of("1.5 2", items).status, exit_bad_value);
}

TEST(read_values_list, four_reals_from_three_numbers_stores_three_then_stops) {
  float x[4] = {-1, -1, -1, -1};
  const value_item items[] = {&x[0], &x[1], &x[2], &x[3]};
  // The text is 3 + 6 + 3 + 6 + 3 + 4 = 25 characters long, so the end is at column 25, printed as
  // 26.
  const run_stop stop = stop_of("   28.442   1000.0   0.08", items);
  EXPECT_EQ(stop.status, exit_bad_value);
  EXPECT_EQ(stop.diagnostic,
            "tamrix: refl.txt:7:26: expected a number, found the end of the line\n"
            "       28.442   1000.0   0.08\n"
            "                             ^");
  EXPECT_EQ(x[0], 28.442f);
  EXPECT_EQ(x[1], 1000.0f);
  EXPECT_EQ(x[2], 0.08f);
  EXPECT_EQ(x[3], -1.0f);
}

// The caret marks the first digit of the count, at column 2, printed as 3. The status is the one
// for a bad character, although each character is legal by itself.
TEST(read_values_list, zero_repeat_count_diagnostic_in_full) {
  std::int32_t n[2] = {};
  const value_item items[] = {&n[0], &n[1]};
  const run_stop stop = stop_of("4 0*1", items);
  EXPECT_EQ(stop.status, exit_bad_character);
  EXPECT_EQ(stop.diagnostic,
            "tamrix: refl.txt:7:3: repeat count must be at least 1\n"
            "    4 0*1\n"
            "      ^");
}

}  // namespace
}  // namespace tamrix
