/*
 * Supplies the fixed answers that a command line can ask for without a run. The help is one
 * constant text and the version line is joined at compile time; informational_text() picks between
 * them by comparing the sole word exactly. Nothing here prints or keeps state: the text goes back
 * to the caller, and an empty string means that no such answer was asked for, so neither text may
 * become empty.
 */
#include "run/usage.h"

namespace tamrix {

// The view refers to a string literal, which lives as long as the program, so it may be kept
// without a copy.
std::string_view usage_text() {
  // In a raw literal line breaks, quotes and backslashes stand as typed, and a closing parenthesis
  // directly followed by a double quote would end it early. Limits such as 50 reflections are
  // plain words here, so a change to one in the code has to be made here by hand.
  return R"(Usage: tamrix [LIST [PATTERN]] [PLOT | PLOT_ALL]
       tamrix --help | -h | --version

Simulates a powder diffraction pattern from the reflection list file LIST and
writes it to PATTERN (default tamrix.xy; ".xy" is appended to a name without a
dot). Without LIST, tamrix asks for it. PLOT starts the viewer curvista on the
pattern file at the end of the run, PLOT_ALL on the plot list file tamrix.buf
(either word in any letter case, anywhere).

Reflection list file (keywords in any letter case, value after "="):
  MIN = 2theta_min     first 2theta of the grid, degrees (default 0)
  MAX = 2theta_max     last 2theta of the grid, degrees (default 180)
  STEP = step          grid step, degrees (default 0.01)
  NPROF = 5 | 7        5: lines give 2theta, intensity, FWHM, eta
                       7: 2theta, intensity, gaussian FWHM, lorentzian FWHM
  BACK = c1 ... c6     polynomial background in
                       u = (2theta - min) / (max - min)
  BACK_FILE=name       background interpolated between the (2theta, value)
                       points of a file; the name is all that follows "=",
                       so no blank after it
  ! or # first         a comment line
  any other line       a reflection: four numbers (at most 50 reflections)
  REFLECTIONS = ALL    before the first reflection: every reflection is read
                       (up to 1000000), with its label after a "!"; then
                       WAVELENGTH = L1 [L2 RATIO] and COMPONENTS = ALL (the
                       per-reflection files above 50 reflections); man 5 tamrix

Files written:
  PATTERN              header block, then one line per grid point
  tamrix.bac           the background alone, one line per grid point
  STEM_01.xy ...       with two or more reflections: each reflection plus
                       the background (above 50: with COMPONENTS = ALL)
  tamrix.buf           with two or more reflections: the list of the files

Standard output shows the run's console; standard error shows every reason
a run stopped, one "tamrix:" line each (with the file and line to blame),
a "warning:" line for input that the run leaves unread and for peaks
narrower than three grid steps (at most 20), the size of a run that writes
more than 1 GiB before it starts, and, when it is a terminal, the progress
of a grid that takes more than a second.

Exit statuses:
  0   the pattern was written
  1   stopped before computing (missing list file, no reflection,
      2theta_min > 2theta_max, a step not above 0, too many grid points, an
      output file that is an input or is written twice)
  4   a character that cannot occur in a value, an extended list's line not
      of its exact form or out of its place
  8   a line without enough values, a number too large, an empty file name,
      more than six background coefficients, a zero peak width, more than
      1000000 reflections, a line longer than 1 MiB
  12  the console input ended while a file name was awaited
  16  a file could not be created, opened, read or written, its name is too
      long, or the output files do not fit in the free space of their disk
      (nothing is written then)
  20  the memory the run needs could not be had
)";
}

// TAMRIX_VERSION has to expand to a quoted literal, since adjacent literals are what joins the
// three pieces; a bare number would not compile.
std::string version_text() { return "tamrix " TAMRIX_VERSION "\n"; }

std::string informational_text(std::span<const std::string> words) {
  // Tested first because words[0] does not exist in an empty span. Two words, as in "--help PLOT",
  // also give the empty string.
  if (words.size() != 1) return {};
  // The match is case-sensitive, so "--HELP" falls through to the empty result. The conversion is
  // spelled out because a string_view does not turn into a string implicitly.
  if (words[0] == "--help" || words[0] == "-h") return std::string(usage_text());
  if (words[0] == "--version") return version_text();
  return {};
}

}  // namespace tamrix
