// Replacing an output file on close: the new content takes the old file's place and its
// permissions, other names of the old file keep the old content, and what happens when the
// file was removed or replaced by something else while the run wrote it.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "base/run_stop.h"
#include "files/output_file.h"
#include "support/test_support.h"

namespace tamrix::testing {
namespace {

mode_t permissions_of(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

TEST(output_file, replaces_the_content_and_keeps_the_permissions) {
  temp_dir dir;
  const cwd_guard in_dir(dir.path());
  dir.write("out.xy", "old content that is longer than the new one\n");
  ASSERT_EQ(::chmod("out.xy", 0640), 0);

  output_file file;
  file.open("out.xy");
  EXPECT_EQ(file.mode(), output_file::write_mode::replaced);
  file.write_record("new");
  file.close();

  EXPECT_EQ(dir.read("out.xy"), "new\r\n");
  EXPECT_EQ(permissions_of("out.xy"), 0640u);
  EXPECT_EQ(dir.files().size(), 1u);  // no temporary file is left
}

// Replacing the file would leave the other name with the old content.
TEST(output_file, a_file_with_another_name_is_written_in_place_and_cut) {
  temp_dir dir;
  const cwd_guard in_dir(dir.path());
  dir.write("out.xy", "old content that is longer than the new one\n");
  ASSERT_EQ(::link("out.xy", "other_name.xy"), 0);

  output_file file;
  file.open("out.xy");
  EXPECT_EQ(file.mode(), output_file::write_mode::in_place);
  file.write_record("new");
  file.close();

  EXPECT_EQ(dir.read("out.xy"), "new\r\n");
  EXPECT_EQ(dir.read("other_name.xy"), "new\r\n");
}

TEST(output_file, a_file_removed_during_the_run_is_written_anew) {
  temp_dir dir;
  const cwd_guard in_dir(dir.path());
  output_file file;
  file.open("out.xy");
  file.write_record("new");
  ASSERT_EQ(::unlink("out.xy"), 0);
  file.close();

  EXPECT_EQ(dir.read("out.xy"), "new\r\n");
  EXPECT_EQ(dir.files().size(), 1u);
}

TEST(output_file, a_directory_that_took_the_file_s_place_stays_and_the_run_stops) {
  temp_dir dir;
  const cwd_guard in_dir(dir.path());
  output_file file;
  file.open("out.xy");
  file.write_record("new");
  ASSERT_EQ(::unlink("out.xy"), 0);
  ASSERT_EQ(::mkdir("out.xy", 0755), 0);
  ASSERT_EQ(::mkdir("out.xy/inside", 0755), 0);

  try {
    file.close();
    FAIL() << "close() went on";
  } catch (const run_stop& stop) {
    EXPECT_EQ(stop.status, 16);
    EXPECT_TRUE(stop.diagnostic.starts_with("tamrix: cannot write \"out.xy\": "))
        << stop.diagnostic;
  }
  file.abandon();
  struct stat st {};
  ASSERT_EQ(::stat("out.xy/inside", &st), 0);
  EXPECT_TRUE(dir.files().empty());  // the temporary file is gone too
}

}  // namespace
}  // namespace tamrix::testing
