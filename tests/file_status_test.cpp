#include "base/file_status.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/test_support.h"

namespace tamrix {
namespace {

TEST(file_exists, is_true_for_files_only) {
  const testing::temp_dir dir;
  dir.write("f", "x");
  ::mkdir((dir / "d").c_str(), 0755);
  EXPECT_TRUE(file_exists(dir / "f"));
  EXPECT_FALSE(file_exists(dir / "d"));
  EXPECT_FALSE(file_exists(dir / "g"));
  EXPECT_FALSE(file_exists(""));
  // The name is used as given: trailing blanks are part of it.
  EXPECT_FALSE(file_exists(dir / "f "));
}

}  // namespace
}  // namespace tamrix
