#pragma once
// The background under the pattern at one grid 2theta: none, linear interpolation in the
// background point table, or a polynomial of degree at most five in the normalised 2theta.
// Differences and products are in double; each result named "rounded" is rounded to 32 bits.

#include <cstddef>
#include <cstdint>

#include "base/cpu_level.h"
#include "records/run_settings.h"

namespace tamrix {

// Interpolation tolerance in degrees, the float 1.0E-5: every break point is shifted up by it.
inline constexpr float background_tolerance = 1.0E-5f;

// c1 + c2 u + c3 u^2 + c4 u^3 + c5 u^4 + c6 u^5 with u = (x - tth_min) / (tth_max - tth_min)
// in double, from back_coeff (all six terms, whatever n_back_coeff says). Each partial sum is
// rounded to 32 bits; the powers come from v = (float)u with each square rounded to 32 bits:
// s = (float)(v v), u^2 = s, u^3 = v s, u^4 = (float)(s s), u^5 = v u^4. Over an empty range
// (tth_min == tth_max) u is taken as 0, so the background is c1 rather than NaN.
// The run uses polynomial_backgrounds below; this one-point form is kept as the reference the
// tests and the benchmarks hold the batch against.
[[nodiscard]] float polynomial_background(const run_settings& settings, float x);

// polynomial_background of x[0] .. x[n-1] into out[0] .. out[n-1]: the same values, from a
// loop whose iterations do not depend on one another, with the fastest vector instructions
// the processor has.
void polynomial_backgrounds(const run_settings& settings, const float* x, float* out,
                            std::size_t n);
// The same with the instructions of `level`, for the tests and the benchmarks. Contract: the
// processor runs it (cpu_runs).
void polynomial_backgrounds(cpu_level level, const run_settings& settings, const float* x,
                            float* out, std::size_t n);

// Linear interpolation in the table, points taken in file order (X = back_tth, Y = back_value,
// t = background_tolerance, differences in double):
//   x - X(1) <= t                   -> Y(1)
//   else x - X(n) > t               -> Y(n)
//   else the first i with x - X(i) > t and x - X(i+1) <= t
//        -> (float)(Y(i) + ((x - X(i)) * (Y(i+1) - Y(i))) / (X(i+1) - X(i)))
//   otherwise (empty table, or x NaN) -> 0.
// The table need not be sorted: the rules apply as written. The search is a plain scan that
// stops at the first qualifying segment, so a point costs up to n comparisons (at most 500);
// background_cursor gives the same values in amortised constant time along a grid; the run
// uses the cursor, and this scan is kept as the reference the tests and the benchmarks hold
// it against.
[[nodiscard]] float calcul_background(float x, const background_point_table& table);

// The same values as calcul_background for a sequence of 2theta, faster when the sequence does
// not decrease (the grid loop): the first segment that can qualify only moves forward as x
// grows, so the scan resumes where the previous point stopped. A smaller x or a NaN restarts
// the scan from the first point, so any order of calls is still correct. The table must
// outlive the cursor and not change while it is used.
class background_cursor {
 public:
  explicit background_cursor(const background_point_table& table) : table_(&table) {}
  float at(float x);

 private:
  const background_point_table* table_;
  float last_x_ = 0.0f;
  bool started_ = false;
  // 0-based: every point before this one had x - X > t at last_x_.
  std::int32_t passed_ = 0;
};

}  // namespace tamrix
