/*
 * Checks the text that collected warnings produce by flushing them into a pipe and comparing
 * everything read back, including what a flush leaves behind for the next one.
 */
#include "text/warnings.h"

#include <gtest/gtest.h>

#include <string>

#include "support/console_pipes.h"

namespace tamrix {
namespace {

// What `notices` writes when flushed.
std::string flushed(warnings& notices) {
  testing::pipe_pair p;
  notices.flush(p.write_end());
  return p.read_all();
}

TEST(warnings, locates_each_line_and_shows_control_bytes_escaped) {
  warnings notices;
  EXPECT_TRUE(notices.empty());
  notices.add("in.txt", 3, "one");
  notices.add("out_04.xy", 0, "two");
  notices.add("a\x1B]0;b", 7, "three");
  EXPECT_FALSE(notices.empty());
  EXPECT_EQ(flushed(notices),
            "tamrix: in.txt:3: warning: one\n"
            "tamrix: out_04.xy: warning: two\n"
            "tamrix: a\\x1B]0;b:7: warning: three\n");
  EXPECT_TRUE(notices.empty());
  EXPECT_EQ(flushed(notices), "");
}

// The cap holds for the whole run, across flushes; the count line says how many were not shown.
TEST(warnings, shows_at_most_the_cap_then_counts_the_rest) {
  warnings notices(2);
  notices.add("in.txt", 1, "a");
  EXPECT_EQ(flushed(notices), "tamrix: in.txt:1: warning: a\n");
  notices.add("in.txt", 2, "b");
  // "a" used one of the two places and "b" takes the last, so "c" is only counted, and held()
  // leaves that count out.
  notices.add("in.txt", 3, "c");
  EXPECT_EQ(notices.held(), "tamrix: in.txt:2: warning: b\n");
  EXPECT_EQ(flushed(notices),
            "tamrix: in.txt:2: warning: b\n"
            "tamrix: 1 more warning is not shown\n");
  notices.add("in.txt", 4, "d");
  notices.add("in.txt", 5, "e");
  // Counted warnings alone make it non-empty. The flush above reset the count, so this one reports
  // 2, not 3.
  EXPECT_FALSE(notices.empty());
  EXPECT_EQ(flushed(notices), "tamrix: 2 more warnings are not shown\n");
  EXPECT_EQ(warnings().held(), "");
}

}  // namespace
}  // namespace tamrix
