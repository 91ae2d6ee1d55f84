#pragma once
// Test parameters of the vector levels and field variants print by name in gtest's output
// ("GetParam() = avx512") rather than as bytes.

#include <ostream>

#include "base/cpu_level.h"
#include "text/f15_5_fields.h"

namespace tamrix {

inline void PrintTo(cpu_level level, std::ostream* os) { *os << cpu_level_name(level); }

inline void PrintTo(field_variant variant, std::ostream* os) { *os << variant_name(variant); }

}  // namespace tamrix
