/*
 * Moves a cell to the nearest one its rotations allow, working on the metric tensor because
 * rotations act on it linearly. fit_cell_to_rotations turns lengths, angles and their precisions
 * into six metric elements with deviations, builds a basis of the metrics the rotations leave
 * unchanged, solves a weighted least-squares problem in that basis and converts the result back
 * into a cell. written_precision stands apart and reads from a number's text how far it may be
 * off.
 */
#include "cell_fit.h"

#include <algorithm>
#include <cassert>
#include <charconv>
#include <cmath>
#include <numbers>

namespace tamrix_list {

namespace {

// A symmetric 3x3 metric as six numbers: G11, G22, G33, G12, G13, G23.
using metric = std::array<double, 6>;
using matrix = std::array<std::array<double, 3>, 3>;

// Row and column of each element of a metric. metric_of, metric_precision, cell_of and as_matrix
// rely on the same order, so a change to it must reach them all.
constexpr std::array<std::array<std::size_t, 2>, 6> metric_index = {
    {{0, 0}, {1, 1}, {2, 2}, {0, 1}, {0, 2}, {1, 2}}};

double radians(double degrees) { return degrees * std::numbers::pi / 180.0; }
double degrees(double radians) { return radians * 180.0 / std::numbers::pi; }

matrix as_matrix(const metric& g) {
  return {{{g[0], g[3], g[4]}, {g[3], g[1], g[5]}, {g[4], g[5], g[2]}}};
}

metric metric_of(const cell_numbers& cell) {
  const auto [a, b, c, alpha, beta, gamma] = cell;
  return {a * a,
          b * b,
          c * c,
          a * b * std::cos(radians(gamma)),
          a * c * std::cos(radians(beta)),
          b * c * std::cos(radians(alpha))};
}

// The standard deviation of each metric element from those of the cell numbers.
metric metric_precision(const cell_numbers& cell, const cell_numbers& precision) {
  const auto [a, b, c, alpha, beta, gamma] = cell;
  const auto off_diagonal = [](double x, double y, double angle, double sx, double sy,
                               double sangle) {
    const double c_angle = std::cos(radians(angle));
    const double s_angle = std::sin(radians(angle));
    // The partial derivatives of x y cos(angle) by x, y and angle, each times its deviation, added
    // in quadrature; the angle's deviation goes in as radians. For 10, 10 and 90 degrees with 1
    // degree of deviation the last term is 100 * 0.01745 = 1.745 and the others nearly vanish.
    return std::hypot(y * c_angle * sx, x * c_angle * sy, x * y * s_angle * radians(sangle));
  };
  return {2 * a * precision[0],
          2 * b * precision[1],
          2 * c * precision[2],
          off_diagonal(a, b, gamma, precision[0], precision[1], precision[5]),
          off_diagonal(a, c, beta, precision[0], precision[2], precision[4]),
          off_diagonal(b, c, alpha, precision[1], precision[2], precision[3])};
}

// An angle within rounding of a whole degree (90, 120) is that degree: the cell's right
// angles then have a cosine of exactly 0.
double angle_of(double cosine) {
  const double angle = degrees(std::acos(cosine));
  return std::fabs(angle - std::round(angle)) < 1e-9 ? std::round(angle) : angle;
}

cell_numbers cell_of(const metric& g) {
  const double a = std::sqrt(g[0]);
  const double b = std::sqrt(g[1]);
  const double c = std::sqrt(g[2]);
  // The angles run opposite to the off-diagonal elements: alpha lies between b and c and comes
  // from G23, gamma lies between a and b and comes from G12.
  return {a, b, c, angle_of(g[5] / (b * c)), angle_of(g[4] / (a * c)), angle_of(g[3] / (a * b))};
}

// R^T G R averaged over the rotations: the projection onto the metrics they leave unchanged.
metric averaged(const metric& g, const std::vector<rotation>& rotations) {
  const matrix m = as_matrix(g);
  metric sum{};
  // The mean is unchanged by a further rotation when the list is a whole group, as that merely
  // reorders the terms. The list must not be empty, since the sum is divided by its size.
  for (const rotation& r : rotations)
    for (std::size_t n = 0; n < 6; ++n) {
      const auto [i, j] = metric_index[n];
      double value = 0.0;
      for (std::size_t k = 0; k < 3; ++k)
        for (std::size_t l = 0; l < 3; ++l) value += r[k][i] * m[k][l] * r[l][j];
      sum[n] += value;
    }
  for (double& v : sum) v /= static_cast<double>(rotations.size());
  return sum;
}

// An orthonormal basis of the metrics the rotations leave unchanged.
std::vector<metric> invariant_basis(const std::vector<rotation>& rotations) {
  std::vector<metric> basis;
  // Gram-Schmidt over the projections of the six unit metrics, which together span the unchanged
  // ones. For a cubic group G11, G22 and G33 each project to a third of all three diagonal
  // elements, so the first is kept, the next two leave no remainder, and the off-diagonal ones
  // average to zero: one basis metric.
  for (std::size_t n = 0; n < 6; ++n) {
    metric unit{};
    unit[n] = 1.0;
    metric v = averaged(unit, rotations);
    for (const metric& e : basis) {
      double dot = 0.0;
      for (std::size_t k = 0; k < 6; ++k) dot += v[k] * e[k];
      for (std::size_t k = 0; k < 6; ++k) v[k] -= dot * e[k];
    }
    double norm = 0.0;
    for (double x : v) norm += x * x;
    // norm is still the squared length here, so the limit drops remainders shorter than 1e-9,
    // which are rounding and would be blown up by the division below.
    if (norm < 1e-18) continue;
    for (double& x : v) x /= std::sqrt(norm);
    basis.push_back(v);
  }
  return basis;
}

// Solves the m x m system a x = y in place (Gaussian elimination with pivoting); m <= 6.
std::vector<double> solve(std::vector<std::vector<double>> a, std::vector<double> y) {
  const std::size_t m = y.size();
  for (std::size_t col = 0; col < m; ++col) {
    std::size_t pivot = col;
    for (std::size_t row = col + 1; row < m; ++row)
      if (std::fabs(a[row][col]) > std::fabs(a[pivot][col])) pivot = row;
    std::swap(a[col], a[pivot]);
    std::swap(y[col], y[pivot]);
    for (std::size_t row = col + 1; row < m; ++row) {
      const double factor = a[row][col] / a[col][col];
      for (std::size_t k = col; k < m; ++k) a[row][k] -= factor * a[col][k];
      y[row] -= factor * y[col];
    }
  }
  std::vector<double> x(m);
  for (std::size_t col = m; col-- > 0;) {
    double value = y[col];
    for (std::size_t k = col + 1; k < m; ++k) value -= a[col][k] * x[k];
    x[col] = value / a[col][col];
  }
  return x;
}

// The invariant metric nearest to g, each element weighted by 1 / its variance.
metric weighted_fit(const metric& g, const metric& sigma, const std::vector<metric>& basis) {
  const std::size_t m = basis.size();
  std::vector<std::vector<double>> normal(m, std::vector<double>(m, 0.0));
  std::vector<double> right(m, 0.0);
  for (std::size_t k = 0; k < 6; ++k) {
    // When the rotations force G11 = G22, elements 100 and 104 with deviations 0.1 and 0.2 weigh
    // 100 and 25, and both become (100 * 100 + 25 * 104) / 125 = 100.8.
    const double w = 1.0 / (sigma[k] * sigma[k]);
    for (std::size_t i = 0; i < m; ++i) {
      right[i] += basis[i][k] * w * g[k];
      for (std::size_t j = 0; j < m; ++j) normal[i][j] += basis[i][k] * w * basis[j][k];
    }
  }
  const std::vector<double> coefficients = solve(normal, right);
  metric fitted{};
  for (std::size_t i = 0; i < m; ++i)
    for (std::size_t k = 0; k < 6; ++k) fitted[k] += coefficients[i] * basis[i][k];
  return fitted;
}

}  // namespace

std::optional<double> written_precision(std::string_view text) {
  const std::size_t open = text.find('(');
  const std::string_view number = text.substr(0, open);
  double value = 0.0;
  const char* begin = number.data() + (number.starts_with('+') ? 1 : 0);
  const auto [end, error] = std::from_chars(begin, number.data() + number.size(), value);
  if (error != std::errc() || end != number.data() + number.size()) return std::nullopt;
  // The unit of the last written digit: 10^-(decimals) times the exponent's power of ten.
  const std::size_t e = number.find_first_of("eE");
  const std::string_view mantissa = number.substr(0, e);
  const std::size_t point = mantissa.find('.');
  const int decimals = point == std::string_view::npos
                           ? 0
                           : static_cast<int>(mantissa.size() - point - 1);
  int exponent = 0;
  if (e != std::string_view::npos)
    std::from_chars(number.data() + e + 1 + (number[e + 1] == '+' ? 1 : 0),
                    number.data() + number.size(), exponent);
  // "5.431e1" has 3 decimals and exponent 1, so its last digit counts 10^-2, the same as in 54.31.
  const double unit = std::pow(10.0, exponent - decimals);
  if (open == std::string_view::npos) return 2.0 * unit;
  int uncertainty = 0;
  const std::string_view digits = text.substr(open + 1, text.find(')') - open - 1);
  const auto [stop, bad] =
      std::from_chars(digits.data(), digits.data() + digits.size(), uncertainty);
  // An uncertainty of zero, or one that cannot be read, falls back to two units: "90(0)" gives 2,
  // not 0, which would become an infinite weight in the fit.
  if (bad != std::errc() || stop != digits.data() + digits.size() || uncertainty <= 0)
    return 2.0 * unit;
  return uncertainty * unit;
}

cell_fit fit_cell_to_rotations(const cell_numbers& written, const cell_numbers& precision,
                               const std::vector<rotation>& rotations) {
  assert(std::all_of(precision.begin(), precision.end(), [](double p) { return p > 0.0; }) &&
         "a precision for every number");
  const metric fitted_metric = weighted_fit(
      metric_of(written), metric_precision(written, precision), invariant_basis(rotations));
  cell_fit fit;
  fit.fitted = cell_of(fitted_metric);
  // Each misfit is in the unit of its own number, angstroms or degrees, so it compares directly
  // with the precision at the same index.
  for (std::size_t i = 0; i < 6; ++i) fit.misfit[i] = std::fabs(written[i] - fit.fitted[i]);
  return fit;
}

}  // namespace tamrix_list
