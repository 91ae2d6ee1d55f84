// Replacing an output file on close: the new content takes the old file's place and its
// permissions, other names of the old file keep the old content, and what happens when the
// file was removed or replaced by something else while the run wrote it.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "base/run_stop.h"
#include "files/output_file.h"
#include "files/replacements.h"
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

// Blocks reserved for a size the file does not reach are given back when it takes its place.
TEST(output_file, blocks_reserved_past_the_end_are_given_back) {
  temp_dir dir;
  const cwd_guard in_dir(dir.path());
  output_file file;
  file.open("out.xy");
  file.write_record("header");
  file.reserve(std::uint64_t{8} << 20);
  file.close();

  EXPECT_EQ(dir.read("out.xy"), "header\r\n");
  struct stat st {};
  ASSERT_EQ(::stat("out.xy", &st), 0);
  EXPECT_LE(st.st_blocks * 512, 64 * 1024) << "the reserved 8 MiB are still taken";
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

// What another program may do while a run writes: the named file goes, and a directory with
// something inside takes its name.
void put_a_directory_in_place_of(const std::string& name) {
  ASSERT_EQ(::unlink(name.c_str()), 0);
  ASSERT_EQ(::mkdir(name.c_str(), 0755), 0);
  ASSERT_EQ(::mkdir((name + "/inside").c_str(), 0755), 0);
}

TEST(output_file, a_directory_that_took_the_file_s_place_stays_and_the_run_stops) {
  temp_dir dir;
  const cwd_guard in_dir(dir.path());
  output_file file;
  file.open("out.xy");
  file.write_record("new");
  put_a_directory_in_place_of("out.xy");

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

// Files closed for later take their places together; their old contents keep no name.
TEST(replacements, files_take_their_places_together_and_leave_no_old_content_named) {
  temp_dir dir;
  const cwd_guard in_dir(dir.path());
  std::vector<output_file> files(5);
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::string name = "out" + std::to_string(i) + ".xy";
    dir.write(name, "old " + std::to_string(i) + "\n");
    files[i].open(name);
    files[i].write_record("new " + std::to_string(i));
  }
  replacements later;
  for (output_file& file : files) file.close(&later);
  for (std::size_t i = 0; i < files.size(); ++i) {
    EXPECT_EQ(dir.read("out" + std::to_string(i) + ".xy"), "old " + std::to_string(i) + "\n");
  }
  later.put_in_place();
  for (std::size_t i = 0; i < files.size(); ++i) {
    EXPECT_EQ(dir.read("out" + std::to_string(i) + ".xy"), "new " + std::to_string(i) + "\r\n");
  }
  EXPECT_EQ(dir.files().size(), files.size());  // nothing else, under any name
  later.free_old_contents();
  EXPECT_EQ(dir.files().size(), files.size());
}

// A run stopped before the files take their places leaves them all as they were.
TEST(replacements, a_stop_before_the_placing_leaves_every_file_as_it_was) {
  temp_dir dir;
  const cwd_guard in_dir(dir.path());
  dir.write("out.xy", "old\n");
  output_file file;
  file.open("out.xy");
  file.write_record("new");
  output_file fresh;
  fresh.open("fresh.xy");
  fresh.write_record("fresh");
  {
    replacements later;
    file.close(&later);
    fresh.close(&later);
  }
  EXPECT_EQ(dir.files(),
            (std::map<std::string, std::string>{{"out.xy", "old\n"}, {"fresh.xy", ""}}));
}

// The files before the one that cannot take its place stay in place; it and those after it
// are discarded.
TEST(replacements, a_directory_that_took_a_file_s_place_gets_it_back_and_the_run_stops) {
  temp_dir dir;
  const cwd_guard in_dir(dir.path());
  std::vector<output_file> files(3);
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::string name = "out" + std::to_string(i) + ".xy";
    dir.write(name, "old " + std::to_string(i) + "\n");
    files[i].open(name);
    files[i].write_record("new " + std::to_string(i));
  }
  put_a_directory_in_place_of("out1.xy");
  {
    replacements later;
    for (output_file& file : files) file.close(&later);
    try {
      later.put_in_place();
      FAIL() << "put_in_place() went on";
    } catch (const run_stop& stop) {
      EXPECT_EQ(stop.status, 16);
      EXPECT_TRUE(stop.diagnostic.starts_with("tamrix: cannot write \"out1.xy\": "))
          << stop.diagnostic;
    }
  }
  struct stat st {};
  ASSERT_EQ(::stat("out1.xy/inside", &st), 0);
  EXPECT_EQ(dir.files(),
            (std::map<std::string, std::string>{{"out0.xy", "new 0\r\n"}, {"out2.xy", "old 2\n"}}));
}

}  // namespace
}  // namespace tamrix::testing
