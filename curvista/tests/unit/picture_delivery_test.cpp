// Unit tests of curvista: the picture put in its place, and where it goes by default.

#include "curvista/picture_delivery.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "curvista/private_folder.h"
#include "curvista/tests/unit/unit_support.h"

namespace curvista {
namespace {

using namespace curvista::testing;

// Reads the bytes unchanged. A file that cannot be opened gives an empty string, so a missing file
// and an empty one look alike here.
std::string content_of(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(deliver_picture, replaces_a_file_writes_through_a_link_and_keeps_the_link) {
  const temporary_directory dir;
  const std::string drawn = dir.write("drawn.png", "new picture");
  // The old content is longer on purpose: if the file were overwritten without being cut, its tail
  // would remain after "new picture".
  const std::string old = dir.write("old.png", "old picture, longer than the new one");
  // The link's target is relative, so it resolves against the folder of the link and not against
  // the working directory of the test.
  fs::create_symlink("old.png", dir.path() / "link.png");
  EXPECT_EQ(deliver_picture(drawn, (dir.path() / "link.png").string(), "PNG"), "");
  EXPECT_TRUE(fs::is_symlink(dir.path() / "link.png"));
  EXPECT_EQ(content_of(old), "new picture");
  // The same call must also create a file where none exists. `drawn` is used a second time, so the
  // first delivery must have left it readable.
  EXPECT_EQ(deliver_picture(drawn, (dir.path() / "fresh.png").string(), "PNG"), "");
  EXPECT_EQ(content_of(dir.path() / "fresh.png"), "new picture");
}

TEST(deliver_picture, refuses_a_missing_or_empty_drawing_and_an_unwritable_place) {
  const temporary_directory dir;
  const std::string empty = dir.write("empty.png", "");
  const std::string drawn = dir.write("drawn.png", "picture");
  fs::create_directory(dir.path() / "adir");
  // The link leads to a regular file with content, so a refusal of it below can only come from its
  // being a link.
  fs::create_symlink("drawn.png", dir.path() / "link_to_drawing.png");
  const std::string target = (dir.path() / "out.png").string();
  EXPECT_EQ(deliver_picture(empty, target, "PNG"), "gnuplot drew no PNG");
  EXPECT_EQ(deliver_picture((dir.path() / "none.png").string(), target, "PNG"),
            "gnuplot drew no PNG");
  // A link in the private folder is not followed.
  EXPECT_EQ(deliver_picture((dir.path() / "link_to_drawing.png").string(), target, "SVG"),
            "gnuplot drew no SVG");
  // Three refusals have named this target by now, and none of them may leave even an empty file
  // there.
  EXPECT_FALSE(fs::exists(target));
  const std::string into_dir = (dir.path() / "adir").string();
  EXPECT_EQ(deliver_picture(drawn, into_dir, "PDF"),
            "cannot write the PDF " + into_dir + ": Is a directory");
}

TEST(picture_path_problem, finds_a_directory_a_missing_folder_and_a_pipe_on_standard_input) {
  const temporary_directory dir;
  fs::create_directory(dir.path() / "adir");
  const std::string adir = (dir.path() / "adir").string();
  const std::string missing = (dir.path() / "none" / "x.png").string();
  EXPECT_EQ(picture_path_problem(adir, "PNG"), "cannot write the PNG " + adir + ": Is a directory");
  EXPECT_EQ(picture_path_problem(missing, "SVG"),
            "cannot write the SVG " + missing + ": No such file or directory");
  // The file need not exist yet: a new name in an existing folder is no problem, and that is
  // reported as nullopt, not as an empty string.
  EXPECT_EQ(picture_path_problem((dir.path() / "new.png").string(), "PNG"), std::nullopt);

  // The read end of this pipe takes the place of descriptor 0, so that /dev/stdin leads to a pipe
  // whatever the test was started with.
  int ends[2] = {-1, -1};
  ASSERT_EQ(::pipe(ends), 0);
  // Descriptor 0 belongs to the whole process, so it is kept here and put back before the test
  // ends; later tests would otherwise inherit the pipe.
  const int saved = ::dup(0);
  ::dup2(ends[0], 0);
  EXPECT_EQ(picture_path_problem("/dev/stdin", "PNG"),
            "the PNG /dev/stdin is curvista's standard input, a pipe nobody else reads; name "
            "another with -o");
  ::dup2(saved, 0);
  for (const int fd : {saved, ends[0], ends[1]}) ::close(fd);
}

TEST(default_picture_path, puts_a_picture_beside_a_regular_file_only) {
  const temporary_directory dir;
  const std::string pattern = dir.write("p.xy", "10 1\n");
  ::mkfifo((dir.path() / "fifo.xy").c_str(), 0600);
  EXPECT_EQ(default_picture_path(pattern, false), (dir.path() / "p.png").string());
  EXPECT_EQ(default_picture_path(pattern, true), (dir.path() / "p.xy.png").string());
  // Nothing ever writes to this FIFO, so a blocking open for reading would hang the test; the path
  // must be judged without one.
  EXPECT_EQ(default_picture_path((dir.path() / "fifo.xy").string(), false), "fifo.png");
  EXPECT_EQ(default_picture_path("/dev/stdin", false), "stdin.png");
  EXPECT_EQ(default_picture_path("/dev/fd/0", true), "0.png");
  EXPECT_EQ(default_picture_path("/proc/self/fd/0", false), "0.png");
}

TEST(private_folder, is_made_for_its_owner_alone_and_removed_with_its_files) {
  // Both strings live outside the inner block because they are needed after the folder object is
  // destroyed.
  std::string path;
  std::string file;
  {
    private_folder folder;
    ASSERT_EQ(folder.problem(), "");
    path = folder.path();
    struct stat status {};
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    // The mask keeps the nine permission bits and drops the file type; 0700 leaves group and
    // others nothing.
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    file = folder.file("picture.png");
    EXPECT_EQ(file, path + "/picture.png");
    // The temporary stream closes at the end of this statement, so the file is on disk before the
    // folder is removed.
    std::ofstream(file) << "drawn";
  }
  EXPECT_FALSE(fs::exists(file));
  EXPECT_FALSE(fs::exists(path));
}

}  // namespace
}  // namespace curvista
