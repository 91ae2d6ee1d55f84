#pragma once
// X-ray form factors of neutral atoms for hand-computed structure factors: four Gaussians and
// a constant in s = sin(theta)/lambda, coefficients from International Tables Vol. C,
// Table 6.1.1.4.

#include <cmath>

namespace tamrix_list::testing {

struct cromer_mann {
  double a[4];
  double b[4];
  double c;
  double at(double s) const {
    double f = c;
    for (int i = 0; i < 4; ++i) f += a[i] * std::exp(-b[i] * s * s);
    return f;
  }
};

constexpr cromer_mann oxygen_f{
    {3.0485, 2.2868, 1.5463, 0.867}, {13.2771, 5.7011, 0.3239, 32.9089}, 0.2508};
constexpr cromer_mann sodium_f{
    {4.7626, 3.1736, 1.2674, 1.1128}, {3.2850, 8.8422, 0.3136, 129.424}, 0.6760};
constexpr cromer_mann silicon_f{
    {6.2915, 3.0353, 1.9891, 1.5410}, {2.4386, 32.3337, 0.6785, 81.6937}, 1.1407};
constexpr cromer_mann chlorine_f{
    {11.4604, 7.1964, 6.2556, 1.6455}, {0.0104, 1.1662, 18.5194, 47.7784}, -9.5574};
constexpr cromer_mann zinc_f{
    {14.0743, 7.0318, 5.1652, 2.41}, {3.2655, 0.2333, 10.3163, 58.7097}, 1.3041};

}  // namespace tamrix_list::testing
