#include "scattering.h"

#include <gemmi/fprime.hpp>
#include <gemmi/it92.hpp>
#include <gemmi/math.hpp>
#include <gemmi/neutron92.hpp>

#include <cassert>

namespace tamrix_list {

namespace {

using form_factors = gemmi::IT92<double>;
using scattering_lengths = gemmi::Neutron92<double>;

// f' and f'' by Cromer and Liberman's relativistic calculation for the isolated atom (with
// the corrections of Kissel and Pratt), at the photon energy hc / lambda. The calculation
// covers Li to U; lighter atoms have none worth counting.
std::complex<double> cromer_liberman(gemmi::El element, double wavelength) {
  const int z = gemmi::Element(element).atomic_number();
  if (z < 3 || z > 92) return {0.0, 0.0};
  double f2 = 0.0;
  const double f1 = gemmi::cromer_liberman(z, gemmi::hc() / wavelength, &f2);
  return {f1, f2};
}

}  // namespace

// Every element's f' and f'' at once: the whole table takes half a millisecond.
scattering_factors::scattering_factors(const scattering_choice& probe) : probe_(probe) {
  if (probe.neutron || !probe.anomalous) return;
  assert(probe.wavelength > 0.0 && "anomalous dispersion needs the wavelength");
  for (std::size_t z = 1; z < dispersion_.size(); ++z)
    dispersion_[z] = cromer_liberman(static_cast<gemmi::El>(z), probe.wavelength);
}

bool scattering_factors::knows(gemmi::El element) const {
  if (element == gemmi::El::X) return false;
  return probe_.neutron ? scattering_lengths::has(element) : form_factors::has(element);
}

std::complex<double> scattering_factors::dispersion(gemmi::El element) const {
  return dispersion_[static_cast<std::size_t>(element)];
}

std::complex<double> scattering_factors::at(gemmi::El element, double stol2) const {
  assert(knows(element));
  if (probe_.neutron) return scattering_lengths::get(element).calculate_sf(stol2);
  return form_factors::get(element).calculate_sf(stol2) + dispersion(element);
}

}  // namespace tamrix_list
