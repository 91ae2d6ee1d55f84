#include "files/file_lookup.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/test_support.h"
#include "text/letter_case.h"

namespace tamrix {
namespace {

TEST(find_file_ignoring_case, returns_nothing_for_a_missing_file_or_a_directory) {
  const testing::temp_dir dir;
  ::mkdir((dir / "Dir").c_str(), 0755);
  dir.write("Dir/File", "");
  EXPECT_EQ(find_file_ignoring_case(dir / "dir/file", u_case(dir / "dir/file")), dir / "Dir/File");
  EXPECT_EQ(find_file_ignoring_case(dir / "dir", u_case(dir / "dir")), std::nullopt);
  EXPECT_EQ(find_file_ignoring_case(dir / "dir/other", u_case(dir / "dir/other")), std::nullopt);
  EXPECT_EQ(find_file_ignoring_case(dir / "no/file", u_case(dir / "no/file")), std::nullopt);
  EXPECT_EQ(find_file_ignoring_case("", ""), std::nullopt);
}

// A directory that matches a component is no reason to miss a file that matches too.
TEST(find_file_ignoring_case, looks_past_a_matching_directory) {
  struct row {
    std::string_view why;
    std::vector<std::string_view> dirs;   // made first, in order
    std::vector<std::string_view> files;  // then these files
    std::string_view typed;
    std::optional<std::string_view> found;
  };
  const row rows[] = {
      {"a directory of the typed name beside the file", {"bg.dat"}, {"BG.dat"}, "bg.dat", "BG.dat"},
      {"an empty directory of the typed name",
       {"sub", "SUB"},
       {"SUB/bg.dat"},
       "sub/bg.dat",
       "SUB/bg.dat"},
      {"the first directory in byte order that holds the file",
       {"SUB", "Sub", "sub"},
       {"Sub/bg.dat", "sub/bg.dat"},
       "sUb/BG.DAT",
       "Sub/bg.dat"},
      {"only directories match", {"bg.dat", "BG.dat"}, {}, "bg.dat", std::nullopt},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    const testing::temp_dir dir;
    for (std::string_view d : r.dirs) ::mkdir((dir / d).c_str(), 0755);
    for (std::string_view f : r.files) dir.write(f, "20 100\n");
    const std::string typed = dir / r.typed;
    const std::optional<std::string> got = find_file_ignoring_case(typed, u_case(typed));
    if (r.found) {
      EXPECT_EQ(got, dir / *r.found);
    } else {
      EXPECT_EQ(got, std::nullopt);
    }
  }
}

// Trees where each component matches several entries that all lead back to one directory:
// the number of paths doubles (or more) with each component, the number of places does not. A
// search that tried every path would not end; this one must, with the path that comes first in
// byte order.
TEST(find_file_ignoring_case, ends_in_trees_of_symbolic_link_loops) {
  struct link {
    std::string_view name;
    std::string_view target;
  };
  struct row {
    std::string_view why;
    std::vector<std::string_view> dirs;
    std::vector<link> links;
    std::vector<std::string_view> files;
    std::string typed;
    std::optional<std::string> found;
  };
  std::string a_34;
  std::string ab_30;
  for (int i = 0; i < 34; ++i) a_34 += "a/";
  for (int i = 0; i < 30; ++i) ab_30 += "ab/";
  const row rows[] = {
      {"two names for the same directory, no file",
       {},
       {{"a", "."}, {"A", "."}},
       {},
       a_34 + "bg.dat",
       std::nullopt},
      // "A" comes first in byte order but leads into a loop without the file: every path
      // through it is a dead end, and the file is found through "a" at each level.
      {"a dead-end loop first in byte order",
       {"loop"},
       {{"A", "loop"}, {"a", "."}, {"loop/A", "."}, {"loop/a", "."}},
       {"Bg.Dat"},
       a_34 + "bg.dat",
       a_34 + "Bg.Dat"},
      {"four names differing only in case, no file",
       {},
       {{"ab", "."}, {"aB", "."}, {"Ab", "."}, {"AB", "."}},
       {"bg.dat"},
       ab_30 + "missing.dat",
       std::nullopt},
      {"four names differing only in case, a file",
       {},
       {{"ab", "."}, {"aB", "."}, {"Ab", "."}, {"AB", "."}},
       {"BG.dat"},
       ab_30 + "bg.dat",
       u_case(ab_30) + "BG.dat"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    const testing::temp_dir dir;
    for (std::string_view d : r.dirs) ::mkdir((dir / d).c_str(), 0755);
    for (const link& l : r.links) {
      ASSERT_EQ(::symlink(std::string(l.target).c_str(), (dir / l.name).c_str()), 0);
    }
    for (std::string_view f : r.files) dir.write(f, "20 100\n");
    const testing::cwd_guard in_dir(dir.path());
    EXPECT_EQ(find_file_ignoring_case(r.typed, u_case(r.typed)), r.found);
  }
}

}  // namespace
}  // namespace tamrix
