#pragma once

#include "text/console.h"

namespace tamrix {

// The eighteen lines that open every run.
void write_banner(console& con);

}  // namespace tamrix
