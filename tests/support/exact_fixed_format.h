#pragma once
// A slow, exact model of the F(w.d) field, written independently of the production formatter
// so that the two can be compared value by value (unit sweeps, fuzzing).
//
// It expands the exact binary value of the float into all of its decimal digits with
// schoolbook big-integer arithmetic, then rounds and lays out the field on the digit string.

#include <string>

namespace tamrix::testing {

// The F(w.d) field of x, exactly w characters. 1 <= w, 0 <= d <= 9.
std::string exact_fixed_format(float x, int w, int d);

}  // namespace tamrix::testing
