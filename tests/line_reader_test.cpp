#include "text/line_reader.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/unique_fd.h"
#include "records/fixed_text.h"
#include "support/console_pipes.h"
#include "support/test_support.h"

namespace tamrix {
namespace {

// Every line of `input`, trailing filling removed, read through a pipe.
std::vector<std::string> lines_of(std::string_view input, bool skip_mark = false) {
  testing::pipe_pair p;
  p.write(input);
  p.close_write();
  line_reader reader(p.read_end());
  if (skip_mark) reader.skip_byte_order_mark();
  std::vector<std::string> read;
  std::string line;
  while (reader.read_line(line) == read_result::line) {
    EXPECT_EQ(line.size(), text_length);
    read.emplace_back(trimmed(line));
  }
  return read;
}

using lines = std::vector<std::string>;

TEST(line_reader, ends_lines_at_cr_lf_and_cr_lf) {
  struct row {
    std::string_view input;
    lines expected;
  };
  const row rows[] = {
      {"a\nb\n", {"a", "b"}},
      {"a\rb\r", {"a", "b"}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\r\nb\nc\rd", {"a", "b", "c", "d"}},
      // A line feed before a carriage return is two line ends.
      {"a\n\rb", {"a", "", "b"}},
      // Only one line feed after a carriage return belongs to it.
      {"a\r\n\nb", {"a", "", "b"}},
      {"a\r\r\nb", {"a", "", "b"}},
      // The last line without a line end is still a line.
      {"a\nlast", {"a", "last"}},
      {"only", {"only"}},
      {"", {}},
      {"\n", {""}},
      {"\r\n", {""}},
      {"\n\n", {"", ""}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(::testing::Message() << "input [" << r.input << "]");
    EXPECT_EQ(lines_of(r.input), r.expected);
  }
}

TEST(line_reader, skips_a_byte_order_mark_only_at_the_very_start) {
  struct row {
    std::string_view input;
    lines expected;
  };
  const row rows[] = {
      {"\xEF\xBB\xBF"
       "10 1\n11 2\n",
       {"10 1", "11 2"}},
      {"\xEF\xBB\xBF", {}},
      {"\xEF\xBB\xBF\n", {""}},
      // Only a whole mark at the start is one; anything else is the line's own bytes.
      {"\xEF\xBB"
       "x\n",
       {"\xEF\xBB"
        "x"}},
      {"\xEF\xBB\n", {"\xEF\xBB"}},
      {"\xEF", {"\xEF"}},
      {" \xEF\xBB\xBF"
       "a\n",
       {" \xEF\xBB\xBF"
        "a"}},
      {"a\n\xEF\xBB\xBF"
       "b\n",
       {"a",
        "\xEF\xBB\xBF"
        "b"}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(::testing::Message() << "input [" << r.input << "]");
    EXPECT_EQ(lines_of(r.input, true), r.expected);
  }
  // Without being asked, the reader keeps the mark.
  EXPECT_EQ(lines_of("\xEF\xBB\xBF"
                     "a\n"),
            lines{"\xEF\xBB\xBF"
                  "a"});
}

TEST(line_reader, fills_with_blanks_and_keeps_inner_characters) {
  testing::pipe_pair p;
  p.write("  a\tb  \n");
  p.close_write();
  line_reader reader(p.read_end());
  std::string line = "left over";
  ASSERT_EQ(reader.read_line(line), read_result::line);
  EXPECT_EQ(line, padded("  a\tb  "));
  EXPECT_EQ(reader.line_number(), 1);
  EXPECT_EQ(reader.read_line(line), read_result::end_of_input);
  EXPECT_EQ(reader.read_line(line), read_result::end_of_input);
}

TEST(line_reader, cuts_a_long_line_to_256_characters) {
  const std::string first = std::string(256, 'x') + std::string(44, 'y');
  testing::pipe_pair p;
  p.write(first + "\nnext\n");
  p.close_write();
  line_reader reader(p.read_end());
  std::string line;
  ASSERT_EQ(reader.read_line(line), read_result::line);
  EXPECT_EQ(line, std::string(256, 'x'));
  // The dropped characters do not start a line of their own.
  ASSERT_EQ(reader.read_line(line), read_result::line);
  EXPECT_EQ(line, padded("next"));
  EXPECT_EQ(reader.line_number(), 2);
  EXPECT_EQ(reader.read_line(line), read_result::end_of_input);
}

// Only a character other than the blank beyond the 256th makes the cut lose text; each line
// is judged on its own.
TEST(line_reader, tells_when_the_cut_drops_more_than_blanks) {
  struct row {
    std::string input;
    std::vector<bool> dropped;  // per line
  };
  const std::string full(256, 'x');
  const row rows[] = {
      {full + "\n", {false}},
      {full + "     \n", {false}},
      {full + "   y\nshort\n", {true, false}},
      {full + "\t\n", {true}},
      {"short\n" + full + "z", {false, true}},
      // A line cut by the 1 MiB limit loses text too.
      {std::string(max_line_length + 1, 'w') + "\n", {true}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(::testing::Message() << "input of " << r.input.size() << " bytes");
    const testing::temp_dir dir;
    dir.write("in.txt", r.input);
    const unique_fd fd(::open((dir / "in.txt").c_str(), O_RDONLY));
    ASSERT_TRUE(fd.valid());
    line_reader reader(fd.get());
    std::vector<bool> dropped;
    std::string line;
    for (read_result got = reader.read_line(line);
         got == read_result::line || got == read_result::too_long; got = reader.read_line(line)) {
      dropped.push_back(reader.cut_dropped_text());
      if (got == read_result::too_long) break;
    }
    EXPECT_EQ(dropped, r.dropped);
  }
}

// A line longer than one read() of the reader, from a file.
TEST(line_reader, drops_the_rest_of_a_line_longer_than_its_buffer) {
  const testing::temp_dir dir;
  dir.write("long.txt", std::string(200000, 'z') + "\r\nafter\r\n");
  const int fd = ::open((dir / "long.txt").c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  line_reader reader(fd);
  std::string line;
  ASSERT_EQ(reader.read_line(line), read_result::line);
  EXPECT_EQ(line, std::string(256, 'z'));
  ASSERT_EQ(reader.read_line(line), read_result::line);
  EXPECT_EQ(line, padded("after"));
  EXPECT_EQ(reader.read_line(line), read_result::end_of_input);
  ::close(fd);
}

// The carriage return arrives in one read(), the line feed in the next: still one line end,
// and the first line is delivered without waiting for the second piece.
TEST(line_reader, joins_cr_and_lf_split_across_two_reads) {
  testing::pipe_pair p;
  line_reader reader(p.read_end());
  std::string line;
  p.write("first\r");
  ASSERT_EQ(reader.read_line(line), read_result::line);
  EXPECT_EQ(line, padded("first"));
  p.write("\nsecond\r");
  ASSERT_EQ(reader.read_line(line), read_result::line);
  EXPECT_EQ(line, padded("second"));
  // A carriage return followed by another character in the next read is one line end too.
  p.write("third\n");
  ASSERT_EQ(reader.read_line(line), read_result::line);
  EXPECT_EQ(line, padded("third"));
  p.close_write();
  EXPECT_EQ(reader.read_line(line), read_result::end_of_input);
  EXPECT_EQ(reader.line_number(), 3);
}

// A line of 1 MiB is still a line, in either form; one character more is none, and the reader
// says so at once instead of reading on (from /dev/zero it would read for ever).
TEST(line_reader, refuses_a_line_longer_than_1_mib) {
  const testing::temp_dir dir;
  struct row {
    line_form form;
    std::size_t length;  // of the first line
    read_result result;
    std::size_t kept;  // characters of the first line delivered
  };
  const row rows[] = {
      {line_form::cut, max_line_length, read_result::line, text_length},
      {line_form::cut, max_line_length + 1, read_result::too_long, text_length},
      {line_form::whole, max_line_length, read_result::line, max_line_length},
      {line_form::whole, max_line_length + 1, read_result::too_long, max_line_length},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(::testing::Message()
                 << "length " << r.length << ", whole " << (r.form == line_form::whole));
    dir.write("long.txt", "first\n" + std::string(r.length, 'w') + "\nafter\n");
    const int fd = ::open((dir / "long.txt").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    line_reader reader(fd, r.form);
    std::string line;
    ASSERT_EQ(reader.read_line(line), read_result::line);
    EXPECT_EQ(reader.read_line(line), r.result);
    EXPECT_EQ(line, std::string(r.kept, 'w'));
    EXPECT_EQ(reader.line_number(), 2);
    if (r.result == read_result::line) {
      ASSERT_EQ(reader.read_line(line), read_result::line);
      EXPECT_EQ(line, padded("after"));
    }
    ::close(fd);
  }
  const int zero = ::open("/dev/zero", O_RDONLY);
  ASSERT_GE(zero, 0);
  line_reader reader(zero);
  std::string line;
  EXPECT_EQ(reader.read_line(line), read_result::too_long);
  EXPECT_EQ(line, std::string(text_length, '\0'));
  EXPECT_EQ(reader.line_number(), 1);
  ::close(zero);
}

// Line numbers go beyond the 32-bit range of a file of more than 2^31 lines.
static_assert(std::is_same_v<decltype(std::declval<line_reader>().line_number()), std::int64_t>);

TEST(line_reader, reports_a_read_error_with_its_reason) {
  const testing::temp_dir dir;
  const int fd = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  line_reader reader(fd);
  std::string line;
  EXPECT_EQ(reader.read_line(line), read_result::error);
  EXPECT_EQ(reader.error_number(), EISDIR);
  ::close(fd);
}

}  // namespace
}  // namespace tamrix
