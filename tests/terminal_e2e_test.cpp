// Runs at a terminal (a pseudo-terminal): the line advances, when the console is written and
// what reaches the screen. Standard output into a file stays what a run on pipes writes.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <string>
#include <string_view>
#include <thread>

#include "support/terminal_run.h"
#include "support/test_support.h"

namespace tamrix::testing {
namespace {

const std::string list = "MIN = 10\nMAX = 12\nSTEP = 0.5\n11 100 1.5 0.5\n";
const std::string prompt = " > Enter name file containing the reflexion list: ";

std::string replaced(std::string text, const std::string& what, const std::string& by) {
  const std::size_t at = text.find(what);
  EXPECT_NE(at, std::string::npos) << what;
  if (at != std::string::npos) text.replace(at, what.size(), by);
  return text;
}

run_result piped_run(const std::string& input, const std::vector<std::string>& args,
                     const std::string& answers) {
  temp_dir dir;
  dir.write("in.txt", input);
  run_options options;
  options.input = answers;
  return run_tamrix_binary(dir, args, options);
}

TEST(terminal_e2e, answer_typed_at_a_terminal_keeps_the_line_advance_in_a_log_file) {
  const run_result piped = piped_run(list, {}, "in.txt\n");
  ASSERT_EQ(piped.status, 0) << piped.err;
  temp_dir dir;
  dir.write("in.txt", list);
  terminal_options options;
  options.prompt = "list: in.txt";  // the echo of the answer: the prompt itself goes to the file
  options.typed = "in.txt\r";
  options.out_to_file = true;
  // The prompt is in the file, not on screen: type as soon as the run starts.
  options.prompt = "";
  const terminal_result result = run_tamrix_on_terminal(dir, {}, options);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, piped.out);
  EXPECT_NE(result.out.find(prompt + "\n back_type :"), std::string::npos);
}

TEST(terminal_e2e, answer_typed_at_the_terminal_showing_the_run_ends_its_line_once) {
  const run_result piped = piped_run(list, {}, "in.txt\n");
  temp_dir dir;
  dir.write("in.txt", list);
  terminal_options options;
  options.prompt = prompt;
  options.typed = "in.txt\r";
  const terminal_result result = run_tamrix_on_terminal(dir, {}, options);
  EXPECT_EQ(result.status, 0);
  // The echo of the answer and its Enter take the place of the line feed written into a pipe.
  EXPECT_EQ(result.screen, replaced(piped.out, prompt + "\n", prompt + "in.txt\n"));
}

TEST(terminal_e2e, control_bytes_of_a_name_read_from_a_file_show_as_question_marks) {
  const std::string input = "BACK_FILE=\x1B]0;owned\x07.dat\n" + list;
  const run_result piped = piped_run(input, {"in.txt"}, "");
  ASSERT_EQ(piped.status, 0) << piped.err;
  // Into a pipe the bytes go as they are.
  EXPECT_NE(piped.out.find("file \x1B]0;OWNED\x07.DAT background"), std::string::npos);
  temp_dir dir;
  dir.write("in.txt", input);
  const terminal_result result = run_tamrix_on_terminal(dir, {"in.txt"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.screen,
            replaced(piped.out, "\x1B]0;OWNED\x07.DAT background", "?]0;OWNED?.DAT background"));
}

// The pattern goes into a FIFO that is read only once the report is on screen: a console held
// back until the end of the run would never show it, and the run would wait for ever.
TEST(terminal_e2e, report_is_on_screen_while_the_grid_is_computed) {
  temp_dir dir;
  dir.write("in.txt", "MIN = 10\nMAX = 60\nSTEP = 0.001\n11 100 0.1 0.5\n");
  ASSERT_EQ(::mkfifo((dir / "out.xy").c_str(), 0644), 0);
  const int reader = ::open((dir / "out.xy").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  std::string pattern;
  terminal_options options;
  options.prompt =
      "Reflexions list: 2theta(deg.), intensity, FWHM(deg), eta\n \n       1    11.00000";
  options.when_shown = [&] {
    ::fcntl(reader, F_SETFL, 0);
    char buffer[65536];
    ssize_t n = 0;
    while ((n = ::read(reader, buffer, sizeof buffer)) > 0)
      pattern.append(buffer, static_cast<std::size_t>(n));
  };
  const terminal_result result = run_tamrix_on_terminal(dir, {"in.txt", "out.xy"}, options);
  ::close(reader);
  EXPECT_EQ(result.status, 0);
  EXPECT_NE(result.screen.find("out.xy file has been created."), std::string::npos)
      << result.screen;
  EXPECT_EQ(pattern.size(), 50001 * 36 + 326u);
}

// The progress line. The grid loop is held by a FIFO that is read only once the line is on
// screen, or after a pause when nothing is to be shown.
const std::string held_grid = "MIN = 10\nMAX = 60\nSTEP = 0.001\n11 100 0.1 0.5\n";
const std::string held_closing = "\n  out.xy file has been created.\n\n";

// "tamrix: P% D of 50000 points, M:SS elapsed, M:SS left", or "? left" before any point is done.
bool is_progress_text(std::string_view text) {
  std::size_t at = 0;
  const auto literal = [&](std::string_view expected) {
    if (text.substr(at, expected.size()) != expected) return false;
    at += expected.size();
    return true;
  };
  const auto number = [&] {
    const std::size_t begin = at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
    return at > begin;
  };
  const auto clock = [&] { return number() && literal(":") && number(); };
  return literal("tamrix: ") && number() && literal("% ") && number() &&
         literal(" of 50000 points, ") && clock() && literal(" elapsed, ") &&
         (literal("?") || clock()) && literal(" left") && at == text.size();
}

// The screen without the progress line: every drawing returns to the start of the line and
// clears what is left of an earlier one; the last erases it.
std::string without_progress(const std::string& screen) {
  const std::string clear = "\x1B[K";
  const std::size_t begin = screen.find("\rtamrix: ");
  EXPECT_NE(begin, std::string::npos) << screen;
  if (begin == std::string::npos) return screen;
  std::size_t at = begin;
  while (screen.compare(at, 1 + clear.size(), "\r" + clear) != 0) {
    const std::size_t end = screen.find(clear, at);
    if (screen[at] != '\r' || end == std::string::npos) {
      ADD_FAILURE() << "not a drawing of the progress line at " << at << ":\n" << screen;
      return screen;
    }
    EXPECT_TRUE(is_progress_text(screen.substr(at + 1, end - at - 1)))
        << screen.substr(at + 1, end - at - 1);
    at = end + clear.size();
  }
  return screen.substr(0, begin) + screen.substr(at + 1 + clear.size());
}

// Reads the FIFO `path` (opened without waiting for a writer) to its end.
class held_fifo {
 public:
  explicit held_fifo(const std::string& path) {
    EXPECT_EQ(::mkfifo(path.c_str(), 0644), 0);
    fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    EXPECT_GE(fd_, 0);
  }
  ~held_fifo() { close(); }
  held_fifo(const held_fifo&) = delete;
  held_fifo& operator=(const held_fifo&) = delete;

  std::string read_all() {
    ::fcntl(fd_, F_SETFL, 0);
    std::string content;
    char buffer[65536];
    ssize_t n = 0;
    while ((n = ::read(fd_, buffer, sizeof buffer)) > 0)
      content.append(buffer, static_cast<std::size_t>(n));
    return content;
  }
  void close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

TEST(terminal_e2e, progress_line_is_shown_while_the_grid_is_computed_then_erased) {
  temp_dir reference;
  reference.write("in.txt", held_grid);
  const run_result piped = run_tamrix_binary(reference, {"in.txt", "out.xy"});
  ASSERT_EQ(piped.status, 0) << piped.err;
  temp_dir dir;
  dir.write("in.txt", held_grid);
  held_fifo fifo(dir / "out.xy");
  std::string pattern;
  terminal_options options;
  options.prompt = " points, ";
  options.when_shown = [&] { pattern = fifo.read_all(); };

  const terminal_result result = run_tamrix_on_terminal(dir, {"in.txt", "out.xy"}, options);

  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(without_progress(result.screen), piped.out);
  EXPECT_EQ(pattern, reference.read("out.xy"));
  EXPECT_EQ(dir.read("tamrix.bac"), reference.read("tamrix.bac"));
}

TEST(terminal_e2e, progress_line_is_erased_when_a_write_fails) {
  const run_result piped = piped_run(held_grid, {"in.txt", "out.xy"}, "");
  ASSERT_TRUE(piped.out.ends_with(held_closing));
  temp_dir dir;
  dir.write("in.txt", held_grid);
  held_fifo fifo(dir / "out.xy");
  terminal_options options;
  options.prompt = " points, ";
  options.when_shown = [&] { fifo.close(); };  // the reader goes away

  const terminal_result result = run_tamrix_on_terminal(dir, {"in.txt", "out.xy"}, options);

  EXPECT_EQ(result.status, 16);
  EXPECT_EQ(without_progress(result.screen),
            piped.out.substr(0, piped.out.size() - held_closing.size()) +
                "tamrix: cannot write \"out.xy\": Broken pipe\n");
}

TEST(terminal_e2e, no_progress_line_when_standard_error_is_a_file_or_a_pipe) {
  const run_result piped = piped_run(held_grid, {"in.txt", "out.xy"}, "");
  const auto pause = std::chrono::milliseconds(1500);  // the grid loop lasts more than a second
  {
    temp_dir dir;
    dir.write("in.txt", held_grid);
    held_fifo fifo(dir / "out.xy");
    terminal_options options;
    options.err_to_file = true;
    options.prompt = "       1    11.00000";
    options.when_shown = [&] {
      std::this_thread::sleep_for(pause);
      static_cast<void>(fifo.read_all());
    };
    const terminal_result result = run_tamrix_on_terminal(dir, {"in.txt", "out.xy"}, options);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.screen, piped.out);
  }
  {
    temp_dir dir;
    dir.write("in.txt", held_grid);
    held_fifo fifo(dir / "out.xy");
    std::future<std::string> pattern = std::async(std::launch::async, [&] {
      std::this_thread::sleep_for(pause);
      return fifo.read_all();
    });
    const run_result result = run_tamrix_binary(dir, {"in.txt", "out.xy"});
    EXPECT_EQ(pattern.get().size(), 50000 * 36 + 362u);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, piped.out);
  }
}

// A pattern that goes to the terminal itself gets its lines there during the grid: a progress
// line would mix with them, so none is drawn, however long the grid takes.
TEST(terminal_e2e, no_progress_line_when_an_output_file_is_the_terminal) {
  temp_dir dir;
  dir.write("in.txt", held_grid);
  std::filesystem::create_symlink("/dev/tty", dir / "out.xy");
  held_fifo curve(dir / "tamrix.bac");
  std::future<std::string> curve_lines = std::async(std::launch::async, [&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    return curve.read_all();
  });
  const terminal_result result = run_tamrix_on_terminal(dir, {"in.txt", "out.xy"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(curve_lines.get().size(), 50000 * 36u);
  EXPECT_NE(result.screen.find("         59.99900"), std::string::npos);  // the last line came
  EXPECT_EQ(result.screen.find("\rtamrix: "), std::string::npos) << result.screen.substr(0, 4000);
}

}  // namespace
}  // namespace tamrix::testing
