#pragma once
// What the unit tests of curvista share: the sample pattern file and a temporary directory.

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace curvista::testing {

namespace fs = std::filesystem;

// The sample pattern file as tamrix writes it, CR LF line ends included.
inline constexpr std::string_view sample_pattern =
    "! Simulated pattern: \r\n"
    "!  2theta_min =        29.87500 deg.\r\n"
    "!  step       =         0.06250 deg.\r\n"
    "!  2theta_max =        30.12500 deg.\r\n"
    "!  Background =         10.00000         0.00000         0.00000         0.00000       "
    "  0.00000         0.00000\r\n"
    "!  Npts       =      5\r\n"
    "!\r\n"
    "!  Reflexions list: 2theta(deg.), intensity, FWHM(deg), eta\r\n"
    "!\r\n"
    "!    1    30.00000  1000.00000     0.12500     0.50000\r\n"
    "!    2    30.06250   250.00000     0.12500     0.00000\r\n"
    "!\r\n"
    "!------------------------------------------------------------------------\r\n"
    "         29.87500        757.82483\r\n"
    "         29.93750       3279.54395\r\n"
    "         30.00000       7253.66602\r\n"
    "         30.06250       5040.98877\r\n"
    "         30.12500       1693.59253\r\n";

// A fresh directory, removed with its content when dropped.
class temporary_directory {
 public:
  temporary_directory() {
    std::string pattern = (fs::temp_directory_path() / "curvista_unit_XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  temporary_directory(const temporary_directory&) = delete;
  temporary_directory& operator=(const temporary_directory&) = delete;
  ~temporary_directory() { fs::remove_all(path_); }

  // Writes `content` to the file `name` in this directory and returns its path.
  std::string write(const std::string& name, std::string_view content,
                    fs::perms mode = fs::perms::owner_read | fs::perms::owner_write) const {
    const fs::path file = path_ / name;
    std::ofstream(file, std::ios::binary) << content;
    fs::permissions(file, mode);
    return file.string();
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

}  // namespace curvista::testing
