// Cost of the per-point mathematics of the grid loop: one profile evaluation (near a peak,
// and far away where the exponential is skipped) beside the plain formula that always calls
// exp(), and one background value per grid point for both models.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "compute/background.h"
#include "compute/grid.h"
#include "compute/profile.h"

namespace tamrix {
namespace {

// Points in one pass of a sweep. The sweep benchmarks multiply their iterations by it to count
// items, so sweep() must return exactly this many values or the reported rates are wrong.
constexpr std::int32_t sweep_points = 1024;

// The near sweeps start at 29.94 and cover 1024 * 1.2e-4, about 0.12 degrees, so they straddle
// this peak at 30.0 and stay inside its 0.125 width. Moving the peak means moving those start
// values too.
reflection bench_peak() {
  reflection r;
  r.tth = 30.0f;
  r.intensity = 1000.0f;
  r.fwhm = 0.125f;
  r.eta = 0.5f;
  return r;
}

// 2theta values within one fwhm of the peak, or 10 to 20 degrees away from it.
std::vector<float> sweep(float from, float step) {
  std::vector<float> xs;
  // The point index counts from 1, so the last one, sweep_points, is included.
  for (std::int32_t i = 1; i <= sweep_points; ++i) xs.push_back(calcul_tth_point(from, step, i));
  return xs;
}

// Kept out of line, like calcul_profil in its own translation unit, so both pay one call.
[[gnu::noinline]] double plain_profile(const profile_coefficients& c, float x) {
  // x is widened before the subtraction, so the small difference near the peak is taken in double.
  const double d = static_cast<double>(x) - c.tth;
  const double d2 = d * d;
  // The exponential is rounded to float and widened again below, so the Gaussian part carries only
  // float precision although the rest is double.
  const float g = static_cast<float>(std::exp(-c.gauss_width * d2));
  const double gauss = c.intensity * (c.gauss_norm * static_cast<double>(g));
  const double lorentz = c.intensity * (c.lorentz_norm / (1.0 + c.lorentz_width * d2));
  // eta is the Lorentzian share: with 0.5 the two shapes weigh the same.
  return c.eta * lorentz + (1.0 - c.eta) * gauss;
}

// The function is a template argument, so both formulas run through the same loop and no function
// pointer is passed at run time.
template <double (*profile)(const profile_coefficients&, float)>
void run_profile(benchmark::State& state, float from, float step) {
  const profile_coefficients c = profile_coefficients_of(bench_peak());
  const std::vector<float> xs = sweep(from, step);
  for (auto _ : state) {
    // Each result is handed to DoNotOptimize, since the compiler could otherwise drop evaluations
    // whose value is unused.
    for (const float x : xs) benchmark::DoNotOptimize(profile(c, x));
  }
  // One item is one point, which makes the rates of the per-call and batch forms directly
  // comparable.
  state.SetItemsProcessed(state.iterations() * sweep_points);
}

void BM_profile_near_ours(benchmark::State& state) {
  run_profile<calcul_profil>(state, 29.94f, 1.2e-4f);
}
void BM_profile_far_ours(benchmark::State& state) {
  run_profile<calcul_profil>(state, 40.0f, 0.01f);
}
void BM_profile_near_exp_every_time(benchmark::State& state) {
  run_profile<plain_profile>(state, 29.94f, 1.2e-4f);
}
void BM_profile_far_exp_every_time(benchmark::State& state) {
  run_profile<plain_profile>(state, 40.0f, 0.01f);
}

// The batch form the grid loop uses, at each level of vector instructions.
template <cpu_level level>
void run_profile_batch(benchmark::State& state, float from, float step) {
  // Checked before any work at this level, because running instructions the processor lacks would
  // end the whole benchmark program. The return keeps the timed loop from being entered after the
  // skip.
  if (!cpu_runs(level)) {
    state.SkipWithError("this processor cannot run the level");
    return;
  }
  const profile_coefficients c = profile_coefficients_of(bench_peak());
  const std::vector<float> xs = sweep(from, step);
  // Allocated once outside the timed loop, so only the evaluation is measured.
  std::vector<double> out(xs.size());
  for (auto _ : state) {
    profile_values(level, c, xs.data(), out.data(), xs.size());
    benchmark::DoNotOptimize(out.data());
    // Makes the compiler treat the stores to out as read, so that no pass can be removed as
    // overwritten by the next.
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * sweep_points);
}

// Takes the same start and step as the per-call near benchmarks, so the figures differ by method
// and not by input.
template <cpu_level level>
void BM_profile_batch_near(benchmark::State& state) {
  run_profile_batch<level>(state, 29.94f, 1.2e-4f);
}
template <cpu_level level>
void BM_profile_batch_far(benchmark::State& state) {
  run_profile_batch<level>(state, 40.0f, 0.01f);
}
BENCHMARK(BM_profile_batch_near<cpu_level::baseline>);
BENCHMARK(BM_profile_batch_near<cpu_level::avx2>);
BENCHMARK(BM_profile_batch_near<cpu_level::avx512>);
BENCHMARK(BM_profile_batch_far<cpu_level::baseline>);
BENCHMARK(BM_profile_batch_far<cpu_level::avx2>);
BENCHMARK(BM_profile_batch_far<cpu_level::avx512>);

run_settings polynomial_settings() {
  run_settings s;
  // The sweeps over this background start at 10 and advance 1024 * 0.05 = 51.2 degrees, ending
  // near 61, inside these limits.
  s.tth_min = 10.0f;
  s.tth_max = 100.0f;
  s.back_type = back_type_polynomial;
  s.back_coeff = {10.0f, 20.0f, 30.0f, 40.0f, 50.0f, 60.0f};
  return s;
}

// One call per point, against the batch form the grid loop uses.
void BM_polynomial_background_per_call(benchmark::State& state) {
  const run_settings s = polynomial_settings();
  const std::vector<float> xs = sweep(10.0f, 0.05f);
  for (auto _ : state) {
    for (const float x : xs) benchmark::DoNotOptimize(polynomial_background(s, x));
  }
  state.SetItemsProcessed(state.iterations() * sweep_points);
}

void BM_polynomial_background_ours(benchmark::State& state) {
  const run_settings s = polynomial_settings();
  const std::vector<float> xs = sweep(10.0f, 0.05f);
  std::vector<float> out(xs.size());
  for (auto _ : state) {
    // This overload takes no level; the template below names one for each registration.
    polynomial_backgrounds(s, xs.data(), out.data(), xs.size());
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * sweep_points);
}

template <cpu_level level>
void BM_polynomial_background_batch(benchmark::State& state) {
  if (!cpu_runs(level)) {
    state.SkipWithError("this processor cannot run the level");
    return;
  }
  const run_settings s = polynomial_settings();
  const std::vector<float> xs = sweep(10.0f, 0.05f);
  std::vector<float> out(xs.size());
  for (auto _ : state) {
    polynomial_backgrounds(level, s, xs.data(), out.data(), xs.size());
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * sweep_points);
}
BENCHMARK(BM_polynomial_background_batch<cpu_level::baseline>);
BENCHMARK(BM_polynomial_background_batch<cpu_level::avx2>);
BENCHMARK(BM_polynomial_background_batch<cpu_level::avx512>);

// Positions rise by 0.36 degrees per entry, so 500 entries end at 499 * 0.36 = 179.64. The values
// cycle through 100 to 116, so neighbouring entries always differ.
background_point_table table_of_500() {
  background_point_table t;
  for (std::int32_t i = 0; i < max_background_points; ++i) {
    const auto k = static_cast<std::size_t>(i);
    t.back_tth[k] = static_cast<float>(i) * 0.36f;
    t.back_value[k] = 100.0f + static_cast<float>(i % 17);
  }
  t.n_back_points = max_background_points;
  return t;
}

// The whole 0 .. 180 range, so the plain scan walks on average half the table.
std::vector<float> full_range() {
  std::vector<float> xs;
  // Indices 1, 8, 15 up to 17998 give 2572 points, not sweep_points, which is why the users of
  // this list count items by xs.size().
  for (std::int32_t i = 1; i <= 18001; i += 7) xs.push_back(calcul_tth_point(0.0f, 0.01f, i));
  return xs;
}

void BM_interpolated_background_scan(benchmark::State& state) {
  const background_point_table t = table_of_500();
  const std::vector<float> xs = full_range();
  for (auto _ : state) {
    // Each call gets the whole table and nothing carried over from the point before.
    for (const float x : xs) benchmark::DoNotOptimize(calcul_background(x, t));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(xs.size()));
}

void BM_interpolated_background_ours(benchmark::State& state) {
  const background_point_table t = table_of_500();
  const std::vector<float> xs = full_range();
  for (auto _ : state) {
    // Made anew for every pass, because the x values start again from the low end. Its
    // construction is therefore part of the measured time.
    background_cursor cursor(t);
    for (const float x : xs) benchmark::DoNotOptimize(cursor.at(x));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(xs.size()));
}

BENCHMARK(BM_profile_near_ours);
BENCHMARK(BM_profile_near_exp_every_time);
BENCHMARK(BM_profile_far_ours);
BENCHMARK(BM_profile_far_exp_every_time);
BENCHMARK(BM_polynomial_background_per_call);
BENCHMARK(BM_polynomial_background_ours);
BENCHMARK(BM_interpolated_background_scan);
BENCHMARK(BM_interpolated_background_ours);

}  // namespace
}  // namespace tamrix
