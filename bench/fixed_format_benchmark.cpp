// The F(15.5) field is written for every value of every data line, so its cost is compared with
// the C library's "%15.5f" on the values a pattern actually holds.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

#include "text/data_line.h"
#include "text/f15_5_fields.h"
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

// Many fields at once, with each variant the processor runs, on the same values (one item is
// one field). Values below 10^4 take the shared path; the ones above it here (a third) go to
// format_f15_5, so the values of a run, nearly all below 10^4, gain more.
// The pattern's values times `scale`, formatted many fields at a time by `variant`.
void time_fields(benchmark::State& state, tamrix::field_variant variant, float scale) {
  if (!tamrix::variant_available(variant)) {
    state.SkipWithError("this processor cannot run the variant");
    return;
  }
  std::vector<float> values = pattern_values();
  for (float& x : values) x *= scale;
  std::vector<char> fields(values.size() * 16);
  for (auto _ : state) {
    tamrix::format_f15_5_fields(variant, values.data(), values.size(), fields.data(), 16, ' ');
    benchmark::DoNotOptimize(fields.data());
    benchmark::ClobberMemory();
  }
  set_counters(state, values.size());
}

template <tamrix::field_variant variant>
void BM_f15_5_fields(benchmark::State& state) {
  time_fields(state, variant, 1.0f);
}
BENCHMARK(BM_f15_5_fields<tamrix::field_variant::one_by_one>);
BENCHMARK(BM_f15_5_fields<tamrix::field_variant::avx512>);

// The same below 10^4 only: every field takes the shared path, as in a run.
template <tamrix::field_variant variant>
void BM_f15_5_fields_below_10000(benchmark::State& state) {
  time_fields(state, variant, 0.09f);
}
BENCHMARK(BM_f15_5_fields_below_10000<tamrix::field_variant::one_by_one>);
BENCHMARK(BM_f15_5_fields_below_10000<tamrix::field_variant::avx512>);

// One data line per item: the 2theta and intensity columns of pattern_values(), the way the
// grid loop writes them (2theta formatted once, copied into the line), against snprintf.
void BM_data_line_ours(benchmark::State& state) {
  const std::vector<float>& values = pattern_values();
  std::vector<char> lines(values.size() / 2 * tamrix::data_line_length);
  for (auto _ : state) {
    char* out = lines.data();
    char tth_field[15];
    for (std::size_t k = 0; k + 1 < values.size(); k += 2) {
      tamrix::format_f15_5(values[k], tth_field);
      out = tamrix::put_data_line(out, tth_field, values[k + 1]);
    }
    benchmark::DoNotOptimize(lines.data());
    benchmark::ClobberMemory();
  }
  set_counters(state, values.size() / 2);
}
BENCHMARK(BM_data_line_ours);

void BM_data_line_snprintf(benchmark::State& state) {
  const std::vector<float>& values = pattern_values();
  std::vector<char> lines(values.size() / 2 * tamrix::data_line_length + 1);
  for (auto _ : state) {
    char* out = lines.data();
    for (std::size_t k = 0; k + 1 < values.size(); k += 2) {
      out += std::snprintf(out, tamrix::data_line_length + 1, "  %15.5f  %15.5f\r\n",
                           static_cast<double>(values[k]), static_cast<double>(values[k + 1]));
    }
    benchmark::DoNotOptimize(lines.data());
    benchmark::ClobberMemory();
  }
  set_counters(state, values.size() / 2);
}
BENCHMARK(BM_data_line_snprintf);

}  // namespace
