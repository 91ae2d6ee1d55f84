/*
 * Puts the opening text of a run on the console: the fixed description and the version line,
 * framed by two rows of stars and passed record by record to the console in reading order.
 */
#include "run/banner.h"

#include <string>

#include "records/fixed_text.h"
#include "text/record.h"

namespace tamrix {

namespace {

constexpr std::size_t banner_width = 64;

// Text beyond 64 characters is cut without notice, so a new line must fit; the longest line of the
// description, on eta, takes 62.
std::string banner_line(std::string_view text) { return list_line({padded(text, banner_width)}); }

}  // namespace

void write_banner(console& con) {
  const std::string stars(banner_width, '*');
  const std::string_view lines[] = {
      "  Simulation of a diffraction pattern from a reflexions list",
      "  Each reflexion is caracterized by:",
      "    . the 2theta position",
      "    . the integrated intensity",
      "    . the profile:",
      "      - the full width at maximum (FWHM)",
      "      - the eta lorentzian component of a pseudo-Voigt profile",
      "     or",
      "      - the FWHM of the gaussian and lorentzian part of a",
      "        Voigt function",
  };
  con.write_record(list_line({" "}));
  con.write_record(banner_line(stars));
  con.write_record(banner_line(""));
  for (std::string_view line : lines) con.write_record(banner_line(line));
  con.write_record(banner_line(""));
  // The fixed words take 44 characters, which leaves 20 for the version before its end is cut.
  con.write_record(banner_line("  tamrix " TAMRIX_VERSION " - powder pattern simulation, Linux"));
  con.write_record(banner_line(""));
  con.write_record(banner_line(stars));
  con.write_record(list_line({""}));
}

}  // namespace tamrix
