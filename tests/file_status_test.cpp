/*
 * Checks the path queries against real entries in a temporary directory: one table of names drives
 * file_exists and path_exists together, then identity_of_path is compared across names and made to
 * fail on a missing file.
 */
#include "base/file_status.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "base/run_stop.h"
#include "support/test_support.h"

namespace tamrix {
namespace {

TEST(file_exists, is_true_for_files_only_and_path_exists_for_directories_too) {
  const testing::temp_dir dir;
  dir.write("f", "x");
  ::mkdir((dir / "d").c_str(), 0755);
  struct row {
    std::string name;
    bool file;
    bool path;
  };
  const row rows[] = {
      {dir / "f", true, true},
      {dir / "d", false, true},
      {dir / "g", false, false},
      {"", false, false},
      // The name is used as given: trailing blanks are part of it.
      {dir / "f ", false, false},
      // A NUL byte ends no name: the text before it is not looked up.
      {dir / "f" + std::string(1, '\0') + "x", false, false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(file_exists(r.name), r.file);
    EXPECT_EQ(path_exists(r.name), r.path);
  }
}

TEST(identity_of_path, is_the_same_for_every_name_of_a_file) {
  const testing::temp_dir dir;
  dir.write("f", "x");
  // Same contents as f but a separate file, so an identity drawn from the contents would fail the
  // last check.
  dir.write("g", "x");
  // A hard link is a second name for the same file. Without it the comparison of h with f means
  // nothing, hence the ASSERT.
  ASSERT_EQ(::link((dir / "f").c_str(), (dir / "h").c_str()), 0);
  const file_identity f = identity_of_path(dir / "f");
  EXPECT_EQ(identity_of_path(dir / "h"), f);
  EXPECT_EQ(identity_of_path(dir.path() + "/./f"), f);
  EXPECT_NE(identity_of_path(dir / "g"), f);
}

TEST(identity_of_path, stops_the_run_when_the_file_cannot_be_read) {
  const testing::temp_dir dir;
  try {
    static_cast<void>(identity_of_path(dir / "missing"));
    // Reached only if nothing was thrown; without it a call that returned normally would pass
    // unnoticed.
    FAIL() << "no stop";
  } catch (const run_stop& stop) {
    EXPECT_EQ(stop.status, exit_file_error);
    EXPECT_EQ(stop.diagnostic,
              "tamrix: cannot read \"" + (dir / "missing") + "\": No such file or directory");
  }
}

}  // namespace
}  // namespace tamrix
