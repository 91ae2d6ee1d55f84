#include "text/columns.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "records/fixed_text.h"

namespace tamrix {
namespace {

TEST(nombre_de_colonnes, counts_blank_separated_columns_of_a_256_character_text) {
  struct row {
    std::string_view text;
    int expected;
  };
  const row rows[] = {
      {"", 0},
      {"   ", 0},
      {"A", 1},
      {"  12.5   3   ", 2},
      {"1 2 3 4 5 6 7", 7},
      // A comma is no separator.
      {"1.0,2.0", 1},
      {"1.0, 2.0", 2},
      // A tab is no blank.
      {"a\tb", 1},
      {"\t", 1},
      // A quoted part at the start is one column, blanks included.
      {"\"my file\" 1 2", 3},
      // The x glued to the closing quote belongs to the quoted column.
      {"\"my file\"x 1", 2},
      // Everything up to the closing quote is the first column.
      {"1 2 \"a b\" 3", 2},
      // No closing quote: the words after the opening one are counted.
      {"\"my file", 2},
      {"\"", 1},
      // An empty quoted part, then one word.
      {"\"\" a", 2},
      // A third quote is an ordinary character: "d is a word of its own.
      {"\"a b\" c \"d e", 4},
      // Leading blanks before the quote do not matter.
      {"    \"a b c\" d", 2},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(::testing::Message() << "text [" << r.text << "]");
    EXPECT_EQ(nombre_de_colonnes(padded(r.text)), r.expected);
    // The trailing filling does not change the count.
    EXPECT_EQ(nombre_de_colonnes(r.text), r.expected);
  }
}

TEST(nombre_de_colonnes, looks_at_no_character_beyond_the_256000th) {
  constexpr std::size_t work = 256000;
  std::string text(work + 10, ' ');
  text[0] = 'a';
  text[work - 1] = 'b';  // the last character looked at: a second column
  EXPECT_EQ(nombre_de_colonnes(text), 2);
  text[work] = 'c';  // glued to b, so no new column either way
  text[work + 5] = 'd';
  EXPECT_EQ(nombre_de_colonnes(text), 2);
  text[work - 1] = ' ';
  EXPECT_EQ(nombre_de_colonnes(text), 1);
}

}  // namespace
}  // namespace tamrix
