#include "output/free_space.h"

#include <array>
#include <cstdio>
#include <string_view>
#include <vector>

#include "base/run_stop.h"
#include "text/data_line.h"
#include "text/printable.h"

namespace tamrix {

namespace {

// The output files on one file system and what they need there.
struct file_system_share {
  dev_t device = 0;
  std::uint64_t needed = 0;
  std::uint64_t available = 0;
  const output_file* first = nullptr;  // the first file that needs room there
  int files = 0;                       // the files that need room there
};

class space_tally {
 public:
  void add(const output_file& file, std::uint64_t final_size) {
    total_ += final_size;
    const std::optional<output_file::space_need> need = file.space_needed(final_size);
    if (!need || need->bytes == 0) return;
    file_system_share& share = share_of(need->device, need->available);
    share.needed += need->bytes;
    if (share.first == nullptr) share.first = &file;
    ++share.files;
  }

  // The first file system, in the order of the files, that cannot take its files.
  [[nodiscard]] const file_system_share* shortfall() const {
    for (const file_system_share& share : shares_) {
      if (share.needed > share.available) return &share;
    }
    return nullptr;
  }

  [[nodiscard]] std::uint64_t total() const { return total_; }

 private:
  file_system_share& share_of(dev_t device, std::uint64_t available) {
    for (file_system_share& share : shares_) {
      if (share.device == device) return share;
    }
    shares_.push_back(file_system_share{device, 0, available, nullptr, 0});
    return shares_.back();
  }

  std::vector<file_system_share> shares_;
  std::uint64_t total_ = 0;
};

std::uint64_t data_bytes_of(std::int32_t npts) {
  return npts > 0 ? static_cast<std::uint64_t>(npts) * data_line_length : 0;
}

[[noreturn]] void stop_for_want_of_space(const file_system_share& share) {
  std::string files = "\"" + printable(share.first->name(), false) + "\"";
  if (share.files > 1) {
    files += " and " + std::to_string(share.files - 1) + " other output file" +
             (share.files > 2 ? "s" : "") + " on its file system";
  }
  stop_run(exit_file_error, "tamrix: not enough free space for " + files + ": " +
                                readable_size(share.needed) + " needed, " +
                                readable_size(share.available) + " available");
}

}  // namespace

std::uint64_t check_free_space(std::int32_t npts, const run_files& files) {
  const std::uint64_t data_bytes = data_bytes_of(npts);
  space_tally tally;
  const auto add_with_data = [&](const output_file& file) {
    tally.add(file, file.bytes_so_far() + data_bytes);
  };
  add_with_data(files.pattern);
  add_with_data(files.background_curve);
  for (const output_file& file : files.per_reflection) add_with_data(file);
  // The plot list is written in full before the grid, but replaces the old one only at the
  // end, with the others. With one reflection it is not written at all.
  if (files.plot_list.bytes_so_far() > 0)
    tally.add(files.plot_list, files.plot_list.bytes_so_far());
  if (const file_system_share* short_one = tally.shortfall()) stop_for_want_of_space(*short_one);
  return tally.total();
}

void reserve_free_space(std::int32_t npts, run_files& files) {
  // Reserving pays for large files: on ext4 it made writing two files of 65 MB cost 10 % less
  // CPU, but re-running 52 files of 650 KB in place 20 % more time (their blocks are then
  // taken and given back in the same few milliseconds, where a file removed before the system
  // has written it out never had any).
  constexpr std::uint64_t reserved_from = std::uint64_t{4} << 20;
  const std::uint64_t data_bytes = data_bytes_of(npts);
  if (data_bytes < reserved_from) return;
  files.pattern.reserve(files.pattern.bytes_so_far() + data_bytes);
  files.background_curve.reserve(files.background_curve.bytes_so_far() + data_bytes);
  for (output_file& file : files.per_reflection) file.reserve(file.bytes_so_far() + data_bytes);
}

std::string large_output_note(std::uint64_t bytes) {
  if (bytes <= (std::uint64_t{1} << 30)) return {};
  return "tamrix: writing " + readable_size(bytes) + " of output files";
}

std::string readable_size(std::uint64_t bytes) {
  const std::string exact = std::to_string(bytes) + " bytes";
  if (bytes < 1024) return exact;
  static constexpr std::array<std::string_view, 6> units = {"KiB", "MiB", "GiB",
                                                            "TiB", "PiB", "EiB"};
  std::size_t unit = 0;
  double value = static_cast<double>(bytes) / 1024.0;
  // One decimal: a value that would show as 1024.0 is shown in the next unit.
  while (value >= 1023.95 && unit + 1 < units.size()) {
    value /= 1024.0;
    ++unit;
  }
  std::array<char, 32> text{};
  std::snprintf(text.data(), text.size(), "%.1f ", value);
  return std::string(text.data()) + std::string(units[unit]) + " (" + exact + ")";
}

}  // namespace tamrix
