// The text of the grid loop's progress line.

#include "output/progress_line.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace tamrix {
namespace {

using std::chrono::milliseconds;

TEST(progress_line, shows_percentage_points_elapsed_and_time_left) {
  const struct {
    std::int64_t done;
    std::int64_t total;
    milliseconds elapsed;
    std::string text;
  } cases[] = {
      // Nothing done yet: no pace to tell the time left by.
      {0, 1000, milliseconds(1500), "tamrix: 0% 0 of 1000 points, 0:01 elapsed, ? left"},
      {250, 1000, milliseconds(1000), "tamrix: 25% 250 of 1000 points, 0:01 elapsed, 0:03 left"},
      // The percentage is cut, never rounded up to 100 before the end; the time left rounded
      // up, never to nothing before the end.
      {999, 1000, milliseconds(61000), "tamrix: 99% 999 of 1000 points, 1:01 elapsed, 0:01 left"},
      {1000, 1000, milliseconds(61000),
       "tamrix: 100% 1000 of 1000 points, 1:01 elapsed, 0:00 left"},
      {1, 3, std::chrono::hours(2) + milliseconds(3000),
       "tamrix: 33% 1 of 3 points, 2:00:03 elapsed, 4:00:06 left"},
      // The largest grid: no overflow in the percentage.
      {2147483646, 2147483647, milliseconds(5000),
       "tamrix: 99% 2147483646 of 2147483647 points, 0:05 elapsed, 0:01 left"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(progress_text(c.done, c.total, c.elapsed), c.text) << c.done << " of " << c.total;
  }
}

}  // namespace
}  // namespace tamrix
