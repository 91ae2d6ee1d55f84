#include "output/plot_list.h"

#include <gtest/gtest.h>

namespace tamrix {
namespace {

struct name_case {
  std::string output_name;
  std::int32_t j;
  std::string expected;
};

TEST(per_reflection_name, follows_the_pattern_file_name) {
  const name_case cases[] = {
      {"tamrix.xy", 1, "tamrix_01.xy"},
      {"tamrix.xy", 9, "tamrix_09.xy"},
      {"tamrix.xy", 10, "tamrix_10.xy"},
      {"tamrix.xy", 50, "tamrix_50.xy"},
      {"res.xy", 2, "res_02.xy"},
      {"run.2.xy", 1, "run_01.xy"},  // cut at the first dot of the name
      {".hidden.xy", 1, "_01.xy"},   // a name that begins with a dot has an empty stem
      // A directory part stays as it is: a dot in it must not move the files elsewhere.
      {"../out.xy", 1, "../out_01.xy"},
      {"data.v2/res.xy", 3, "data.v2/res_03.xy"},
      {"a.b/c.d/e.f.xy", 12, "a.b/c.d/e_12.xy"},
      {"dir/.x.xy", 1, "dir/_01.xy"},
      {"my pattern.xy", 1, "my pattern_01.xy"},
  };
  for (const name_case& c : cases) {
    EXPECT_EQ(per_reflection_name(c.output_name, c.j), c.expected)
        << "output_name=" << c.output_name << " j=" << c.j;
  }
}

}  // namespace
}  // namespace tamrix
