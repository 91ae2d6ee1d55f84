// Reading the four reals of a typical reflection line: ours beside the C library's conversions,
// which know nothing of nulls, repeats, slashes or located diagnostics.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "text/value_reader.h"

namespace {

constexpr const char* reflection_line = "   28.442   1000.0   0.08  0.5";

void BM_reflection_line_ours(benchmark::State& state) {
  const std::string_view line = reflection_line;
  const tamrix::read_place where{"refl.txt", 1, line, 0};
  float x[4] = {};
  const tamrix::value_item items[] = {&x[0], &x[1], &x[2], &x[3]};
  for (auto _ : state) {
    benchmark::DoNotOptimize(line.data());
    tamrix::read_values(line, where, items);
    benchmark::DoNotOptimize(x);
  }
}
BENCHMARK(BM_reflection_line_ours);

// Baseline: std::strtof from one value to the next.
void BM_reflection_line_strtof(benchmark::State& state) {
  float x[4] = {};
  for (auto _ : state) {
    const char* p = reflection_line;
    benchmark::DoNotOptimize(p);
    for (float& v : x) {
      char* end = nullptr;
      v = std::strtof(p, &end);
      p = end;
    }
    benchmark::DoNotOptimize(x);
  }
}
BENCHMARK(BM_reflection_line_strtof);

// Baseline: one sscanf call for the whole line.
void BM_reflection_line_sscanf(benchmark::State& state) {
  float x[4] = {};
  for (auto _ : state) {
    const char* p = reflection_line;
    benchmark::DoNotOptimize(p);
    const int read = std::sscanf(p, "%f %f %f %f", &x[0], &x[1], &x[2], &x[3]);
    benchmark::DoNotOptimize(read);
    benchmark::DoNotOptimize(x);
  }
}
BENCHMARK(BM_reflection_line_sscanf);

}  // namespace
