// Where the list goes, run as a user would run the program: a list that cannot be written
// leaves the earlier one whole and no new one, standard output appended to the CIF is refused,
// and a listing short of memory stops with its own status.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "list_test_support.h"

namespace tamrix_list {
namespace {

using testing::example;
using testing::files_in;
using testing::run_program;
using testing::run_setting;
using testing::scratch_dir;

// corundum with the doublet: a list of about 20 kB.
const std::vector<std::string> corundum_args = {"corundum.cif", "--lambda", "CuKa", "--range",
                                                "10:150", "-o", "list.txt"};

void add_corundum(const scratch_dir& dir) {
  std::filesystem::copy_file(example("corundum.cif"), dir / "corundum.cif");
}

// A truncating stream left a cut list that tamrix read with status 0, and the earlier list was
// gone. A file size limit fails the write as a full disk does.
TEST(list_output, that_cannot_be_written_leaves_the_earlier_list_whole) {
  const scratch_dir dir;
  add_corundum(dir);
  dir.write("list.txt", "earlier list\n");
  const auto result =
      run_program(TAMRIX_LIST_BINARY, corundum_args, dir, run_setting{"", 4096, 0});
  EXPECT_EQ(result.status, 16);
  EXPECT_EQ(result.err, "tamrix-list: cannot write \"list.txt\": File too large\n");
  EXPECT_EQ(dir.read("list.txt"), "earlier list\n");
  EXPECT_EQ(files_in(dir), (std::vector<std::string>{"corundum.cif", "list.txt"}));
}

TEST(list_output, that_cannot_be_written_leaves_no_new_list) {
  const scratch_dir dir;
  add_corundum(dir);
  const auto result =
      run_program(TAMRIX_LIST_BINARY, corundum_args, dir, run_setting{"", 4096, 0});
  EXPECT_EQ(result.status, 16);
  EXPECT_EQ(files_in(dir), std::vector<std::string>{"corundum.cif"});
}

TEST(list_output, full_device_is_a_write_failure) {
  const scratch_dir dir;
  add_corundum(dir);
  const auto result =
      run_program(TAMRIX_LIST_BINARY, {"corundum.cif", "-o", "/dev/full"}, dir);
  EXPECT_EQ(result.status, 16);
  EXPECT_EQ(result.err, "tamrix-list: cannot write \"/dev/full\": No space left on device\n");
}

// A list replaces the earlier one whole, and the write leaves no temporary file beside it.
TEST(list_output, replaces_the_earlier_list) {
  const scratch_dir dir;
  add_corundum(dir);
  dir.write("list.txt", "earlier list, longer than nothing at all\n");
  const auto result = run_program(TAMRIX_LIST_BINARY, corundum_args, dir);
  EXPECT_EQ(result.status, 0) << result.err;
  const auto to_stdout = run_program(
      TAMRIX_LIST_BINARY, {"corundum.cif", "--lambda", "CuKa", "--range", "10:150"}, dir);
  EXPECT_EQ(dir.read("list.txt"), to_stdout.out);
  EXPECT_EQ(files_in(dir), (std::vector<std::string>{"corundum.cif", "list.txt"}));
}

// `tamrix-list s.cif >> s.cif` appended the list to the structure it was computed from.
TEST(list_output, standard_output_appended_to_the_cif_is_refused) {
  const scratch_dir dir;
  add_corundum(dir);
  const std::string cif = dir.read("corundum.cif");
  const auto result = run_program(TAMRIX_LIST_BINARY, {"corundum.cif"}, dir,
                                  run_setting{dir / "corundum.cif", 0, 0});
  EXPECT_EQ(result.status, 16);
  EXPECT_EQ(result.err,
            "tamrix-list: standard output is the CIF file read, corundum.cif; the list is not "
            "written to it\n");
  EXPECT_EQ(dir.read("corundum.cif"), cif);
}

// It aborted with std::bad_alloc (status 134, a core dump).
TEST(list_output, listing_short_of_memory_stops_with_its_status) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer reserves more memory than the limit";
#endif
  const scratch_dir dir;
  dir.write("p1.cif",
            "data_x\n_cell_length_a 100\n_cell_length_b 100\n_cell_length_c 100\n"
            "_cell_angle_alpha 90\n_cell_angle_beta 90\n_cell_angle_gamma 90\n"
            "_space_group_name_H-M_alt 'P 1'\n"
            "loop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n"
            "C1 0.1 0.2 0.3\n");
  const auto result =
      run_program(TAMRIX_LIST_BINARY, {"p1.cif", "--max-reflections", "1e8", "-o", "list.txt"},
                  dir, run_setting{"", 0, std::uint64_t{64} << 20});
  EXPECT_EQ(result.status, 20);
  EXPECT_EQ(result.err,
            "tamrix-list: out of memory: the structure or the range needs more memory than the "
            "system gives (a smaller range, or a lower --max-reflections, stops sooner)\n");
  EXPECT_EQ(files_in(dir), std::vector<std::string>{"p1.cif"});
}

}  // namespace
}  // namespace tamrix_list
