#pragma once
// The one way a listing stops early: stop_listing() throws a list_stop, which the driver
// catches, reports on standard error and turns into the exit status.

#include <stdexcept>
#include <string>

namespace tamrix_list {

// Exit statuses, as tamrix-list(1) documents them.
enum class exit_status : int {
  success = 0,
  bad_usage = 2,        // the command line: an unknown option, a bad value
  bad_cif = 3,          // the file is not CIF, or holds no data block, or is too large
  bad_structure = 4,    // no cell, no symmetry, an unknown space group, no atoms, an element,
                        // a cell without volume, an occupancy or displacement no crystal has
  nothing_to_list = 5,  // a wavelength too long for the range, nothing in the range, or
                        // more reflections than the limit
  bad_width = 6,        // a peak width that is zero, negative or not finite
  file_failure = 16,    // a file could not be opened, read or written
  out_of_memory = 20,   // the memory the listing needs could not be had
};

class list_stop : public std::runtime_error {
 public:
  list_stop(exit_status status, const std::string& message)
      : std::runtime_error(message), status_(status) {}
  exit_status status() const { return status_; }

 private:
  exit_status status_;
};

[[noreturn]] inline void stop_listing(exit_status status, const std::string& message) {
  throw list_stop(status, message);
}

}  // namespace tamrix_list
