#pragma once
// How strongly one atom scatters at sin(theta)/lambda: the X-ray form factor of the neutral
// atom with, when asked, the f' + i f'' of anomalous dispersion at the wavelength; or the bound
// coherent scattering length of its nucleus for neutrons. Internal to tamrix-list: gemmi's
// element type shows here.

#include <gemmi/elem.hpp>

#include <array>
#include <complex>

#include "crystal.h"

namespace tamrix_list {

class scattering_factors {
 public:
  explicit scattering_factors(const scattering_choice& probe);

  // False when the tables hold nothing for the element under this probe.
  bool knows(gemmi::El element) const;

  // The factor at (sin(theta)/lambda)^2 = stol2: electrons for X-rays, fm for neutrons.
  // Pre: knows(element).
  std::complex<double> at(gemmi::El element, double stol2) const;

  // f' and f'' of the element at the probe's wavelength (zero without anomalous dispersion).
  std::complex<double> dispersion(gemmi::El element) const;

 private:
  scattering_choice probe_;
  std::array<std::complex<double>, 121> dispersion_{};  // by atomic number
};

}  // namespace tamrix_list
