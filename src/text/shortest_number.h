#pragma once
// A 32-bit real in the fewest digits that read back as the same value ("0.06", "1e-09",
// "nan"), for messages that quote a value the user gave.

#include <string>

namespace tamrix {

[[nodiscard]] std::string shortest_number(float value);

}  // namespace tamrix
