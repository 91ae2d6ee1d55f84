/*
 * Checks the text that the console sends out for a sequence of records, input lines and end_line
 * calls. Each test drives a console_on_pipes, made from the input text and a flag that makes the
 * input count as a terminal, and then compares what came out. The first character of a record
 * controls the line movement and is not shown. The line feed that ends a record is held back until
 * something later needs it, so the order of the calls decides the result.
 */
#include "text/console.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "records/fixed_text.h"
#include "support/console_pipes.h"

namespace tamrix {
namespace {

using testing::console_on_pipes;
using lines = std::vector<std::string>;

// No call here ends the third line, yet the expected text ends with a line feed: shown() includes
// the one still pending after the last record.
TEST(console, writes_a_line_feed_before_each_record_but_the_first) {
  console_on_pipes c;
  c.con().write_record(" one");
  c.con().write_record(" two");
  c.con().write_record(" three ");
  EXPECT_EQ(c.shown(), "one\ntwo\nthree \n");
}

TEST(console, shows_each_line_control_character) {
  struct row {
    const char* why;
    std::vector<std::string_view> records;
    std::string_view shown;
  };
  // For " a" then "0b", one feed ends the line of a and a second makes the empty line, which gives
  // "a\n\nb". With "+" a carriage return takes the place of the pending feed; as the first record
  // it has no line to go back over, so none is written.
  const row rows[] = {
      {"blank: a new line", {" a", " b"}, "a\nb\n"},
      {"an empty record is an empty line", {" a", "", " b"}, "a\n\nb\n"},
      {"an empty first record is an empty line", {"", " b"}, "\nb\n"},
      {"0: one empty line first", {" a", "0b"}, "a\n\nb\n"},
      {"0 as the first record", {"0b"}, "\nb\n"},
      {"1: a new page", {" a", "1b"}, "a\n\fb\n"},
      {"1 as the first record", {"1b"}, "\fb\n"},
      {"+: overwrites the current line", {" abc", "+x"}, "abc\rx\n"},
      {"+ as the first record", {"+x"}, "x\n"},
      {"any other character: as a blank", {" a", "Xb", "-c"}, "a\nb\nc\n"},
      {"a record of its control character only", {" a", " ", " b"}, "a\n\nb\n"},
      {"the rest of the record is shown as it is",
       {"  two  blanks ", " \tx"},
       " two  blanks \n\tx\n"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    console_on_pipes c;
    for (std::string_view record : r.records) c.con().write_record(record);
    EXPECT_EQ(c.shown(), r.shown);
  }
}

TEST(console, end_line_writes_the_pending_line_feed_once) {
  console_on_pipes c;
  c.con().end_line();  // nothing written yet: nothing to end
  c.con().write_record(" a");
  c.con().end_line();
  c.con().end_line();
  // The feed after a is already out, so this record adds none. "0c" then writes two, one to end b
  // and one for the empty line, while "1d" after end_line writes the form feed alone.
  c.con().write_record(" b");
  c.con().write_record("0c");
  c.con().end_line();
  c.con().write_record("1d");
  EXPECT_EQ(c.shown(), "a\nb\n\nc\n\fd\n");
}

TEST(console, output_is_the_same_with_or_without_end_line) {
  const std::vector<std::string_view> records = {" a", "", "0b", " c", "1d", " e"};
  console_on_pipes plain;
  console_on_pipes ended;
  for (std::string_view record : records) {
    plain.con().write_record(record);
    ended.con().write_record(record);
    ended.con().end_line();
  }
  EXPECT_EQ(ended.shown(), plain.shown());
}

TEST(console, keeps_the_line_feed_after_input_from_a_pipe) {
  console_on_pipes c("answer\n");
  c.con().write_record(" > name: ");
  std::string line;
  ASSERT_EQ(c.con().read_line(line), read_result::line);
  EXPECT_EQ(line, padded("answer"));
  // Input from a pipe is not echoed, so nothing has ended the prompt's line and this record still
  // has to.
  c.con().write_record(" next");
  EXPECT_EQ(c.shown(), "> name: \nnext\n");
}

// The user's Enter has ended the screen line already.
TEST(console, writes_no_line_feed_after_input_from_a_terminal) {
  struct row {
    const char* why;
    std::string_view after_input;
    std::string_view shown;
  };
  // Each record loses just the feed that would have ended the prompt's line: "0next" writes one
  // feed here, where an open line would need two.
  const row rows[] = {
      {"blank", " next", "> name: next\n"},
      {"0: the empty line only", "0next", "> name: \nnext\n"},
      {"1: the form feed only", "1next", "> name: \fnext\n"},
      {"empty record: the empty line ends at once", "", "> name: \n"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    console_on_pipes c("answer\n", true);
    c.con().write_record(" > name: ");
    std::string line;
    ASSERT_EQ(c.con().read_line(line), read_result::line);
    c.con().write_record(r.after_input);
    EXPECT_EQ(c.shown(), r.shown);
  }
}

TEST(console, end_line_after_terminal_input_writes_nothing) {
  console_on_pipes c("answer\n", true);
  c.con().write_record(" > name: ");
  std::string line;
  ASSERT_EQ(c.con().read_line(line), read_result::line);
  c.con().end_line();
  c.con().write_record(" next");
  EXPECT_EQ(c.shown(), "> name: next\n");
}

// At the end of the terminal input no Enter was typed: the line stays open.
TEST(console, end_of_terminal_input_leaves_the_line_open) {
  console_on_pipes c({}, true);
  c.con().write_record(" > name: ");
  std::string line;
  EXPECT_EQ(c.con().read_line(line), read_result::end_of_input);
  EXPECT_EQ(c.shown(), "> name: \n");
}

TEST(console, shows_the_prompt_before_waiting_for_input) {
  console_on_pipes c("answer\n");
  c.con().write_record(" first");
  c.con().write_record(" > name: ");
  std::string line;
  ASSERT_EQ(c.con().read_line(line), read_result::line);
  // The prompt is still the last record, so its line has no feed yet. It has to go out before the
  // read all the same, or a user would be asked nothing while the program waits.
  EXPECT_EQ(c.shown_so_far(), "first\n> name: ");
}

// Answers are names: a long one is read whole, a short one blank-filled to 256 characters.
TEST(console, reads_lines_by_the_line_reader_rules_and_whole) {
  const std::string long_line(300, 'q');
  // CR LF, CR alone and LF each end one line, and "last" is a line though nothing ends it, so five
  // lines are read. The fourth has 302 characters: being past 256 it gets no filling, and it keeps
  // its two trailing blanks.
  console_on_pipes c("a\r\nb\rc\n" + long_line + "  \nlast");
  std::vector<std::string> read;
  std::string line;
  while (c.con().read_line(line) == read_result::line) read.push_back(line);
  EXPECT_EQ(read, (lines{padded("a"), padded("b"), padded("c"), long_line + "  ", padded("last")}));
}

TEST(console, writes_long_output_whole_and_in_order) {
  std::string expected;
  console_on_pipes c;
  // The texts are 28 to 30 characters long, 30890 bytes in all with their line feeds, so a lost,
  // doubled or swapped piece of the output shows in the comparison.
  for (int i = 0; i < 1000; ++i) {
    const std::string text = "record " + std::to_string(i) + std::string(20, '.');
    c.con().write_record(" " + text);
    expected += text + "\n";
  }
  EXPECT_EQ(c.shown(), expected);
}

}  // namespace
}  // namespace tamrix
