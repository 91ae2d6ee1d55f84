// Unit tests of curvista: reading a file a line at a time.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "curvista/line_reader.h"
#include "curvista/tests/unit/unit_support.h"

namespace curvista {
namespace {

using namespace curvista::testing;

// ---- lines and reduced curves ----

std::vector<std::string> all_lines(const std::string& path, line_status& last) {
  // The descriptor is opened and closed in this function, so the reader must not be asked for more
  // lines after the loop.
  const int fd = ::open(path.c_str(), O_RDONLY);
  line_reader reader(fd);
  std::vector<std::string> lines;
  // Each view is copied into a string before the next call, so the result doesn't depend on the
  // reader's buffer. The status that ended the loop goes back through last.
  std::string_view line;
  while ((last = reader.next(line)) == line_status::line) lines.emplace_back(line);
  ::close(fd);
  return lines;
}

TEST(line_reader, reads_lines_across_its_buffer_and_stops_at_a_line_without_end) {
  const temporary_directory dir;
  // Lines of every length around the 64 KiB reads, and one of exactly max_line_length bytes.
  std::vector<std::string> expected;
  std::string text;
  for (const std::size_t length :
       {0ul, 1ul, 65535ul, 65536ul, 65537ul, 3ul, max_line_length, 131071ul, 7ul}) {
    // Each line is filled with its own letter, so bytes carried over from a neighbouring line at a
    // buffer edge show up as a mismatch.
    expected.push_back(std::string(length, static_cast<char>('a' + expected.size())));
    text += expected.back() + "\n";
  }
  expected.push_back("no line end");
  text += expected.back();
  line_status last = line_status::line;
  EXPECT_EQ(all_lines(dir.write("lines", text), last), expected);
  EXPECT_EQ(last, line_status::end);

  // The line before the overlong one is still delivered; the overlong one is not, not even in
  // part.
  const std::string too_long = dir.write("long", "ok\n" + std::string(max_line_length + 1, 'x'));
  EXPECT_EQ(all_lines(too_long, last), std::vector<std::string>{"ok"});
  EXPECT_EQ(last, line_status::too_long);
  // An empty file yields no line at all, unlike a lone line end, which yields one empty line.
  EXPECT_EQ(all_lines(dir.write("empty", ""), last), std::vector<std::string>{});
  EXPECT_EQ(last, line_status::end);
}

}  // namespace
}  // namespace curvista
