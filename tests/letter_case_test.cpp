#include "text/letter_case.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "records/fixed_text.h"

namespace tamrix {
namespace {

TEST(letter_case, turns_only_ascii_letters_and_keeps_the_length) {
  struct row {
    std::string_view text;
    std::string_view upper;
    std::string_view lower;
  };
  const row rows[] = {
      {"abc Def 1,x", "ABC DEF 1,X", "abc def 1,x"},
      {"ABC Def", "ABC DEF", "abc def"},
      // The characters next to the letter ranges stay: @ [ ` {
      {"@[`{az AZ", "@[`{AZ AZ", "@[`{az az"},
      {"\"quoted\" 'x'", "\"QUOTED\" 'X'", "\"quoted\" 'x'"},
      // Codes from 128 up stay, whatever a locale would make of them.
      {"\xe9t\xc9 \xff", "\xe9T\xc9 \xff", "\xe9t\xc9 \xff"},
      {"", "", ""},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(::testing::Message() << "text [" << r.text << "]");
    EXPECT_EQ(u_case(r.text), r.upper);
    EXPECT_EQ(l_case(r.text), r.lower);
    // The blanks after the content stay blanks, and the length is kept.
    EXPECT_EQ(u_case(padded(r.text)), padded(r.upper));
    EXPECT_EQ(l_case(padded(r.text)), padded(r.lower));
  }
}

TEST(letter_case, leaves_its_argument_unchanged) {
  const std::string text = padded("Mixed Case");
  const std::string copy = text;
  EXPECT_EQ(u_case(text), padded("MIXED CASE"));
  EXPECT_EQ(l_case(text), padded("mixed case"));
  EXPECT_EQ(text, copy);
}

}  // namespace
}  // namespace tamrix
