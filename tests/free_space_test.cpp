// The sizes the free-space check and the note of a large run show.

#include "output/free_space.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace tamrix {
namespace {

// The decimal is rounded, not cut off: 3369599979450 / 2^40 is about 3.065 and shows as 3.1.
// Rounding can also reach the next whole number, as UINT64_MAX, just under 16 EiB, shows 16.0.
TEST(free_space, sizes_show_one_decimal_in_the_largest_fitting_unit_and_the_exact_bytes) {
  const struct {
    std::uint64_t bytes;
    std::string text;
  } cases[] = {
      {0, "0 bytes"},
      {1023, "1023 bytes"},
      {1024, "1.0 KiB (1024 bytes)"},
      {1536, "1.5 KiB (1536 bytes)"},
      // Just under a unit: never "1024.0 KiB".
      {(1u << 20) - 1, "1.0 MiB (1048575 bytes)"},
      {1048576, "1.0 MiB (1048576 bytes)"},
      {129599998850ULL, "120.7 GiB (129599998850 bytes)"},
      {3369599979450ULL, "3.1 TiB (3369599979450 bytes)"},
      {UINT64_MAX, "16.0 EiB (18446744073709551615 bytes)"},
  };
  for (const auto& c : cases) EXPECT_EQ(readable_size(c.bytes), c.text) << c.bytes;
}

TEST(free_space, a_note_only_for_a_run_that_writes_more_than_one_gib) {
  EXPECT_EQ(large_output_note(0), "");
  // The bound is exclusive: exactly 2^30 bytes gives an empty note, and one byte more gives the
  // first text, though its size still rounds to 1.0 GiB.
  EXPECT_EQ(large_output_note(std::uint64_t{1} << 30), "");
  EXPECT_EQ(large_output_note((std::uint64_t{1} << 30) + 1),
            "tamrix: writing 1.0 GiB (1073741825 bytes) of output files");
}

}  // namespace
}  // namespace tamrix
