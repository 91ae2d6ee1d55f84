// The shipped examples, run whole: every file they leave is pinned by its size and a 64-bit
// FNV-1a digest, so any change of a printed digit anywhere in them shows here.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>

#include "support/test_support.h"

namespace tamrix::testing {
namespace {

// Returns the size in bytes, a colon and the hash as 16 hexadecimal digits, the form of the
// expected values below. The product wraps modulo 2^64, as the unsigned type guarantees and the
// hash requires.
std::string digest(const std::string& bytes) {
  std::uint64_t h = 14695981039346656037ull;
  for (const char c : bytes) {
    // Without the cast a byte above 127 would be negative where char is signed, and its sign bits
    // would change the upper part of h.
    h ^= static_cast<unsigned char>(c);
    h *= 1099511628211ull;
  }
  // The longest text is 20 digits, a colon, 16 digits and the closing null, 38 characters, so 40
  // are enough.
  char text[40];
  std::snprintf(text, sizeof text, "%zu:%016llx", bytes.size(), static_cast<unsigned long long>(h));
  return text;
}

// Leaves out the files whose names start with input_prefix, because the copied inputs lie in the
// same directory as the outputs. An output with such a name would go unchecked, so the prefix must
// fit the inputs alone.
std::map<std::string, std::string> digests_of_outputs(const temp_dir& dir,
                                                      const std::string& input_prefix) {
  std::map<std::string, std::string> found;
  for (const auto& [name, content] : dir.files()) {
    if (!name.starts_with(input_prefix)) found[name] = digest(content);
  }
  return found;
}

void copy_example(const temp_dir& dir, const std::string& name) {
  dir.write(name, read_file(std::string(TAMRIX_SOURCE_DIR) + "/examples/" + name));
}

TEST(examples, silicon_with_a_polynomial_background) {
  temp_dir dir;
  copy_example(dir, "silicon.txt");
  // The second word names the main output, and the numbered files take their names from it;
  // tamrix.bac and tamrix.buf keep theirs.
  const run_result result = run_tamrix_binary(dir, {"silicon.txt", "silicon.xy"});
  // Stops here on a failed run, so that its error text is shown and not a long list of differing
  // digests.
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_TRUE(result.out.ends_with("\n  silicon.xy file has been created.\n\n"));
  const std::map<std::string, std::string> expected = {
      {"silicon.xy", "433072:2c1aa6be2ee59ecb"},    {"silicon_01.xy", "432512:5df1c433c166bbcc"},
      {"silicon_02.xy", "432512:669ffe33c388da5b"}, {"silicon_03.xy", "432512:5a9f642e10649b4b"},
      {"silicon_04.xy", "432512:a6fbe1d4f8ee8506"}, {"silicon_05.xy", "432512:859f41c4f0aad465"},
      {"silicon_06.xy", "432512:db0cb3111bdda61a"}, {"silicon_07.xy", "432512:5dbbec1d515279fd"},
      {"silicon_08.xy", "432512:ef8e241869366111"}, {"silicon_09.xy", "432512:db6bee534168b604"},
      {"silicon_10.xy", "432512:371097077718c792"}, {"silicon_11.xy", "432512:88555145a63e5b2f"},
      {"tamrix.bac", "432036:becc072feecff8d1"},    {"tamrix.buf", "189:bce90cecad3468a8"},
  };
  // The prefix is the whole input name, since "silicon." would also hide silicon.xy. Comparing
  // whole maps makes a missing or an additional file fail too.
  EXPECT_EQ(digests_of_outputs(dir, "silicon.txt"), expected);
}

TEST(examples, silicon_over_a_background_point_file) {
  temp_dir dir;
  copy_example(dir, "silicon_points.txt");
  copy_example(dir, "silicon_points.dat");
  // No output name is given, so the outputs are called tamrix. That lets one prefix,
  // "silicon_points.", leave out both copied inputs.
  const run_result result = run_tamrix_binary(dir, {"silicon_points.txt"});
  ASSERT_EQ(result.status, 0) << result.err;
  // The message shows the name in upper case, though the copied file has a lower-case name.
  EXPECT_NE(result.out.find("\n Background file = SILICON_POINTS.DAT\n"), std::string::npos);
  const std::map<std::string, std::string> expected = {
      {"tamrix.bac", "216036:aedeb5d0d1237470"},   {"tamrix.buf", "177:7f09ad80857b6e90"},
      {"tamrix.xy", "216999:9d49fde83af1c606"},    {"tamrix_01.xy", "216439:cf3fdb02d6099ddb"},
      {"tamrix_02.xy", "216439:f569515da70d48b2"}, {"tamrix_03.xy", "216439:ee7480d66c925929"},
      {"tamrix_04.xy", "216439:e98aaebc8cd1b5fc"}, {"tamrix_05.xy", "216439:1ad6f0e2a1fbcf72"},
      {"tamrix_06.xy", "216439:43f045b65005db6e"}, {"tamrix_07.xy", "216439:07f092c04335ca05"},
      {"tamrix_08.xy", "216439:d15d9e0f5633ac65"}, {"tamrix_09.xy", "216439:b897146ea8944529"},
      {"tamrix_10.xy", "216439:6a3c8b9f89cadfad"}, {"tamrix_11.xy", "216439:de22e196b94f32bd"},
  };
  EXPECT_EQ(digests_of_outputs(dir, "silicon_points."), expected);
}

}  // namespace
}  // namespace tamrix::testing
