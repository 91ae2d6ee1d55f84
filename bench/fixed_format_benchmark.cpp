// The F(15.5) field is written for every value of every data line, so its cost is compared with
// the C library's "%15.5f" on the values a pattern actually holds.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

#include "text/fixed_format.h"

namespace {

// The columns of a data line: 2theta on a regular scan over 0..180 degrees, and intensities
// over 0..1e5, mostly low background with fewer high peak values.
const std::vector<float>& pattern_values() {
  static const std::vector<float> values = [] {
    constexpr int points = 4096;
    std::mt19937 generator(12345u);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::vector<float> v;
    v.reserve(2 * points);
    for (int i = 0; i < points; ++i) {
      v.push_back(0.01f + static_cast<float>(i) * (180.0f / points));
      const float u = unit(generator);
      v.push_back(i % 2 == 0 ? 1.0e5f * u : 1.0e5f * u * u * u);
    }
    return v;
  }();
  return values;
}

void set_counters(benchmark::State& state, std::size_t per_iteration) {
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(per_iteration));
}

void BM_format_f15_5_ours(benchmark::State& state) {
  const std::vector<float>& values = pattern_values();
  char out[15];
  for (auto _ : state) {
    for (const float x : values) {
      tamrix::format_f15_5(x, out);
      benchmark::DoNotOptimize(out);
      benchmark::ClobberMemory();
    }
  }
  set_counters(state, values.size());
}
BENCHMARK(BM_format_f15_5_ours);

void BM_format_fixed_generic_ours(benchmark::State& state) {
  const std::vector<float>& values = pattern_values();
  char out[15];
  for (auto _ : state) {
    for (const float x : values) {
      tamrix::format_fixed(x, 15, 5, out);
      benchmark::DoNotOptimize(out);
      benchmark::ClobberMemory();
    }
  }
  set_counters(state, values.size());
}
BENCHMARK(BM_format_fixed_generic_ours);

void BM_format_f15_5_snprintf(benchmark::State& state) {
  const std::vector<float>& values = pattern_values();
  char out[64];
  for (auto _ : state) {
    for (const float x : values) {
      std::snprintf(out, sizeof out, "%15.5f", static_cast<double>(x));
      benchmark::DoNotOptimize(out);
      benchmark::ClobberMemory();
    }
  }
  set_counters(state, values.size());
}
BENCHMARK(BM_format_f15_5_snprintf);

}  // namespace
