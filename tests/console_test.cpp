#include "text/console.h"
#include "base/system_io.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "records/fixed_text.h"
#include "support/test_support.h"
#include "text/line_reader.h"

namespace tamrix {
namespace {

// Both ends of a pipe, closed when the object goes.
class pipe_ends {
 public:
  pipe_ends() {
    int fds[2];
    if (::pipe(fds) != 0) throw std::runtime_error("pipe failed");
    read_end_ = fds[0];
    write_end_ = fds[1];
  }
  ~pipe_ends() {
    close_write();
    if (read_end_ >= 0) ::close(read_end_);
  }
  pipe_ends(const pipe_ends&) = delete;
  pipe_ends& operator=(const pipe_ends&) = delete;

  int read_end() const { return read_end_; }
  int write_end() const { return write_end_; }

  void write(std::string_view bytes) const { ASSERT_EQ(write_all(write_end_, bytes), 0); }
  void close_write() {
    if (write_end_ >= 0) ::close(write_end_);
    write_end_ = -1;
  }
  // Everything written, once the write end is closed.
  std::string read_all() {
    close_write();
    std::string out;
    char buffer[4096];
    for (;;) {
      const ssize_t n = ::read(read_end_, buffer, sizeof buffer);
      if (n <= 0) break;
      out.append(buffer, static_cast<std::size_t>(n));
    }
    return out;
  }
  // What can be read now without waiting.
  std::string read_available() const {
    const int flags = ::fcntl(read_end_, F_GETFL);
    ::fcntl(read_end_, F_SETFL, flags | O_NONBLOCK);
    std::string out;
    char buffer[4096];
    for (;;) {
      const ssize_t n = ::read(read_end_, buffer, sizeof buffer);
      if (n <= 0) break;
      out.append(buffer, static_cast<std::size_t>(n));
    }
    ::fcntl(read_end_, F_SETFL, flags);
    return out;
  }

 private:
  int read_end_ = -1;
  int write_end_ = -1;
};

// Every line of `input`, trailing filling removed, read through a pipe.
std::vector<std::string> lines_of(std::string_view input) {
  pipe_ends p;
  p.write(input);
  p.close_write();
  line_reader reader(p.read_end());
  std::vector<std::string> lines;
  std::string line;
  while (reader.read_line(line) == read_result::line) {
    EXPECT_EQ(line.size(), text_length);
    lines.emplace_back(trimmed(line));
  }
  return lines;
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

TEST(line_reader, fills_with_blanks_and_keeps_inner_characters) {
  pipe_ends p;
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
  pipe_ends p;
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
  pipe_ends p;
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

// A console writing to a pipe, reading from another.
struct console_on_pipes {
  explicit console_on_pipes(bool terminal, std::string_view input = {})
      : con(out.write_end(), in.read_end(), terminal) {
    in.write(input);
    in.close_write();
  }
  // Standard output as it stands at the end of the run.
  std::string finish() {
    con.end_line();
    con.flush();
    return out.read_all();
  }

  pipe_ends out;
  pipe_ends in;
  console con;
};

TEST(console, writes_a_line_feed_before_each_record_but_the_first) {
  console_on_pipes c(false);
  c.con.write_record(" one");
  c.con.write_record(" two");
  c.con.write_record(" three ");
  EXPECT_EQ(c.finish(), "one\ntwo\nthree \n");
}

TEST(console, shows_each_line_control_character) {
  struct row {
    const char* why;
    std::vector<std::string_view> records;
    std::string_view shown;
  };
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
    console_on_pipes c(false);
    for (std::string_view record : r.records) c.con.write_record(record);
    EXPECT_EQ(c.finish(), r.shown);
  }
}

TEST(console, end_line_writes_the_pending_line_feed_once) {
  console_on_pipes c(false);
  c.con.end_line();  // nothing written yet: nothing to end
  c.con.write_record(" a");
  c.con.end_line();
  c.con.end_line();
  c.con.write_record(" b");
  c.con.write_record("0c");
  c.con.end_line();
  c.con.write_record("1d");
  EXPECT_EQ(c.finish(), "a\nb\n\nc\n\fd\n");
}

TEST(console, output_is_the_same_with_or_without_end_line) {
  const std::vector<std::string_view> records = {" a", "", "0b", " c", "1d", " e"};
  console_on_pipes plain(false);
  console_on_pipes ended(false);
  for (std::string_view record : records) {
    plain.con.write_record(record);
    ended.con.write_record(record);
    ended.con.end_line();
  }
  EXPECT_EQ(ended.finish(), plain.finish());
}

TEST(console, keeps_the_line_feed_after_input_from_a_pipe) {
  console_on_pipes c(false, "answer\n");
  c.con.write_record(" > name: ");
  std::string line;
  ASSERT_EQ(c.con.read_line(line), read_result::line);
  EXPECT_EQ(line, padded("answer"));
  c.con.write_record(" next");
  EXPECT_EQ(c.finish(), "> name: \nnext\n");
}

// The user's Enter has ended the screen line already.
TEST(console, writes_no_line_feed_after_input_from_a_terminal) {
  struct row {
    const char* why;
    std::string_view after_input;
    std::string_view shown;
  };
  const row rows[] = {
      {"blank", " next", "> name: next\n"},
      {"0: the empty line only", "0next", "> name: \nnext\n"},
      {"1: the form feed only", "1next", "> name: \fnext\n"},
      {"empty record: the empty line ends at once", "", "> name: \n"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    console_on_pipes c(true, "answer\n");
    c.con.write_record(" > name: ");
    std::string line;
    ASSERT_EQ(c.con.read_line(line), read_result::line);
    c.con.write_record(r.after_input);
    EXPECT_EQ(c.finish(), r.shown);
  }
}

TEST(console, end_line_after_terminal_input_writes_nothing) {
  console_on_pipes c(true, "answer\n");
  c.con.write_record(" > name: ");
  std::string line;
  ASSERT_EQ(c.con.read_line(line), read_result::line);
  c.con.end_line();
  c.con.write_record(" next");
  EXPECT_EQ(c.finish(), "> name: next\n");
}

// At the end of the terminal input no Enter was typed: the line stays open.
TEST(console, end_of_terminal_input_leaves_the_line_open) {
  console_on_pipes c(true);
  c.con.write_record(" > name: ");
  std::string line;
  EXPECT_EQ(c.con.read_line(line), read_result::end_of_input);
  EXPECT_EQ(c.finish(), "> name: \n");
}

TEST(console, shows_the_prompt_before_waiting_for_input) {
  console_on_pipes c(false, "answer\n");
  c.con.write_record(" first");
  c.con.write_record(" > name: ");
  std::string line;
  ASSERT_EQ(c.con.read_line(line), read_result::line);
  EXPECT_EQ(c.out.read_available(), "first\n> name: ");
}

// Answers are names: a long one is read whole, a short one blank-filled to 256 characters.
TEST(console, reads_lines_by_the_line_reader_rules_and_whole) {
  const std::string long_line(300, 'q');
  console_on_pipes c(false, "a\r\nb\rc\n" + long_line + "  \nlast");
  std::vector<std::string> read;
  std::string line;
  while (c.con.read_line(line) == read_result::line) read.push_back(line);
  EXPECT_EQ(read, (lines{padded("a"), padded("b"), padded("c"), long_line + "  ", padded("last")}));
}

TEST(console, writes_long_output_whole_and_in_order) {
  std::string expected;
  console_on_pipes c(false);
  for (int i = 0; i < 1000; ++i) {
    const std::string text = "record " + std::to_string(i) + std::string(20, '.');
    c.con.write_record(" " + text);
    expected += text + "\n";
  }
  EXPECT_EQ(c.finish(), expected);
}

}  // namespace
}  // namespace tamrix
