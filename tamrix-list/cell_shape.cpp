/*
 * Works out a cell's volume from its lengths and the cosines of its angles, estimates from it how
 * many reflections a d range holds, and formats such a count.
 */
#include "cell_shape.h"

#include <cassert>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace tamrix_list {

namespace {

double cos_degrees(double angle) { return std::cos(angle * std::numbers::pi / 180.0); }

}  // namespace

double volume_factor_squared(const cell_numbers& cell) {
  const double ca = cos_degrees(cell[3]);
  const double cb = cos_degrees(cell[4]);
  const double cg = cos_degrees(cell[5]);
  return 1.0 - ca * ca - cb * cb - cg * cg + 2.0 * ca * cb * cg;
}

double cell_volume(const cell_numbers& cell) {
  const double factor = volume_factor_squared(cell);
  assert(factor > 0.0 && "a cell with volume");
  return cell[0] * cell[1] * cell[2] * std::sqrt(factor);
}

double reflections_in_sphere(const cell_numbers& cell, double d_min) {
  return 4.0 * std::numbers::pi / 3.0 * cell_volume(cell) / (d_min * d_min * d_min);
}

std::string count_text(double count) {
  char text[40];
  if (count < 1e12) {
    std::snprintf(text, sizeof text, "%.0f", count);
  } else {
    // 2.5 * 10^12 comes out as "2.5e+12", while smaller counts have at most 13 digits and fit the
    // buffer.
    std::snprintf(text, sizeof text, "%.3g", count);
  }
  return text;
}

}  // namespace tamrix_list
