#include "compute/pattern.h"

#include <signal.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cassert>
#include <cerrno>
#include <climits>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "compute/background.h"
#include "compute/grid.h"
#include "compute/profile.h"
#include "output/data_line.h"
#include "text/console.h"
#include "text/fixed_format.h"
#include "text/write_sizes.h"

namespace tamrix {

namespace {

// What every grid point needs; read-only once the loop starts.
struct grid_inputs {
  const run_settings& settings;
  const background_point_table& points;
  std::array<profile_coefficients, max_reflections> peaks{};
  std::size_t n_refl = 0;
};

// The grid is cut into blocks of consecutive points. Every data line has the same length, so
// each block's lines have a known place in every file: the threads take blocks in turn,
// compute and format all of a block's lines, and write each file's share of them at its
// place. Every line depends on its own grid point only, so the files hold the same bytes
// whichever thread wrote which block.
struct block_plan {
  std::int32_t block_points = 0;
  std::int32_t n_blocks = 0;
  // In the order a grid point's lines are written: the per-reflection files, the background
  // curve file, then the pattern file.
  std::vector<output_file*> files;
  std::vector<int> descriptors;
  std::vector<std::uint64_t> data_start;  // where each file's first data line goes
  std::vector<bool> positioned;           // whether each file takes positioned writes
  // A file that takes no positioned writes (a FIFO, a terminal, a device) must get its lines
  // in grid order: then the blocks' writes are made in turn, block after block.
  bool writes_in_turn = false;
};

// One thread's lines of one block: an area of block_points lines per file.
class block_lines {
 public:
  explicit block_lines(const block_plan& plan)
      : area_bytes_(static_cast<std::size_t>(plan.block_points) * data_line_length),
        storage_(std::make_unique_for_overwrite<char[]>(area_bytes_ * plan.files.size())) {}
  char* area(std::size_t file) { return storage_.get() + file * area_bytes_; }

 private:
  std::size_t area_bytes_;
  std::unique_ptr<char[]> storage_;
};

// The first write that failed, in the order of one thread writing block after block: the
// lowest block, then the first file of that block.
class first_failure {
 public:
  void record(std::int32_t block, std::size_t file, int error) {
    const std::lock_guard lock(mutex_);
    if (block > block_ || (block == block_ && file >= file_)) return;
    block_ = block;
    file_ = file;
    error_ = error;
    lowest_block_.store(block, std::memory_order_relaxed);
  }
  // Blocks after a failed one need not be written: the run stops at the failure.
  bool makes_pointless(std::int32_t block) const {
    return block > lowest_block_.load(std::memory_order_relaxed);
  }
  bool happened() const { return lowest_block_.load(std::memory_order_relaxed) != INT_MAX; }
  std::size_t file() const { return file_; }
  int error() const { return error_; }

 private:
  std::mutex mutex_;
  std::atomic<std::int32_t> lowest_block_{INT_MAX};
  std::int32_t block_ = INT_MAX;
  std::size_t file_ = 0;
  int error_ = 0;
};

// Points go in batches: the 2theta and background of a batch are computed first, in a loop
// whose iterations do not wait on one another, then its lines are formatted.
constexpr std::int32_t batch_points = 256;

struct batch {
  std::int32_t count = 0;
  std::array<float, batch_points> tth{};
  std::array<float, batch_points> background{};
};

void compute_batch(const grid_inputs& in, background_cursor& interpolation, std::int32_t first,
                   std::int32_t last, batch& b) {
  const run_settings& settings = in.settings;
  b.count = std::min(batch_points, last - first + 1);
  const auto n = static_cast<std::size_t>(b.count);
  // Each point is computed from its index, so rounding cannot drift along the grid.
  for (std::size_t k = 0; k < n; ++k) {
    b.tth[k] =
        calcul_tth_point(settings.tth_min, settings.step, first + static_cast<std::int32_t>(k));
  }
  if (settings.back_type == back_type_points) {
    for (std::size_t k = 0; k < n; ++k) b.background[k] = interpolation.at(b.tth[k]);
  } else if (settings.back_type == back_type_polynomial) {
    polynomial_backgrounds(settings, b.tth.data(), b.background.data(), n);
  } else {
    std::fill_n(b.background.begin(), n, 0.0f);
  }
}

// The lines of grid points first .. last (one-based) into each file's area: a reflection's
// file gets its contribution plus the background, the background curve file the background,
// and the pattern file the sum of every contribution, in table order, plus the background,
// added once after the sum.
void format_block(const grid_inputs& in, background_cursor& interpolation, std::int32_t first,
                  std::int32_t last, std::size_t n_files, block_lines& lines) {
  const bool per_reflection = n_files > 2;
  std::array<char*, max_reflections + 2> out{};
  for (std::size_t f = 0; f < n_files; ++f) out[f] = lines.area(f);
  char*& background_out = out[n_files - 2];
  char*& pattern_out = out[n_files - 1];
  batch b;
  char tth_field[15];
  for (std::int32_t start = first;; start += batch_points) {
    compute_batch(in, interpolation, start, last, b);
    for (std::size_t k = 0; k < static_cast<std::size_t>(b.count); ++k) {
      const float tth_point = b.tth[k];
      const double bkg_point = static_cast<double>(b.background[k]);
      format_f15_5(tth_point, tth_field);
      double peak_sum = 0.0;
      for (std::size_t j = 0; j < in.n_refl; ++j) {
        const double v = calcul_profil(in.peaks[j], tth_point);
        peak_sum += v;
        if (per_reflection)
          out[j] = put_data_line(out[j], tth_field, static_cast<float>(v + bkg_point));
      }
      background_out = put_data_line(background_out, tth_field, b.background[k]);
      pattern_out = put_data_line(pattern_out, tth_field, static_cast<float>(peak_sum + bkg_point));
    }
    // Stops before the index could pass the largest grid, of 2^31 - 1 points.
    if (last - start < batch_points) break;
  }
}

// When the blocks' writes are made in turn: the block whose lines go out next. A failure
// ends the turns, since every block after it is pointless.
class write_turn {
 public:
  // Waits until `block` may write; false when the turns have ended.
  bool wait_for(std::int32_t block) {
    for (;;) {
      const std::int32_t current = next_.load(std::memory_order_acquire);
      if (current == block) return true;
      if (current == ended) return false;
      next_.wait(current, std::memory_order_acquire);
    }
  }
  void pass_after(std::int32_t block) { set(block + 1); }
  void end() { set(ended); }

 private:
  static constexpr std::int32_t ended = INT_MAX;
  void set(std::int32_t value) {
    next_.store(value, std::memory_order_release);
    next_.notify_all();
  }
  std::atomic<std::int32_t> next_{0};
};

// Writes each file's share of a block: at its place, or after what the file holds so far.
// False, with the failure recorded, when a write fails.
bool write_block(const block_plan& plan, std::int32_t block, std::size_t bytes, block_lines& lines,
                 first_failure& failure) {
  const std::uint64_t offset = static_cast<std::uint64_t>(block) *
                               static_cast<std::uint64_t>(plan.block_points) * data_line_length;
  for (std::size_t f = 0; f < plan.files.size(); ++f) {
    const std::string_view share(lines.area(f), bytes);
    const bool written = plan.positioned[f]
                             ? write_all_at(plan.descriptors[f], share, plan.data_start[f] + offset)
                             : write_all(plan.descriptors[f], share);
    if (!written) {
      failure.record(block, f, errno == 0 ? EIO : errno);
      return false;
    }
  }
  return true;
}

// One thread's work: blocks taken in turn until none is left.
void write_blocks(const grid_inputs& in, const block_plan& plan,
                  std::atomic<std::int32_t>& next_block, block_lines& lines, first_failure& failure,
                  write_turn& turn) {
  background_cursor interpolation(in.points);
  const std::int32_t npts = in.settings.npts;
  for (;;) {
    const std::int32_t block = next_block.fetch_add(1, std::memory_order_relaxed);
    if (block >= plan.n_blocks || failure.makes_pointless(block)) return;
    const std::int32_t first = 1 + block * plan.block_points;
    // Formed so that no sum passes npts, which may be as large as 2^31 - 1.
    const std::int32_t last = std::min(npts - first, plan.block_points - 1) + first;
    assert(first >= 1 && first <= last && last <= npts);
    format_block(in, interpolation, first, last, plan.files.size(), lines);
    const std::size_t bytes = static_cast<std::size_t>(last - first + 1) * data_line_length;
    if (plan.writes_in_turn && !turn.wait_for(block)) return;
    if (!write_block(plan, block, bytes, lines, failure)) {
      turn.end();
      return;
    }
    if (plan.writes_in_turn) turn.pass_after(block);
  }
}

block_plan plan_blocks(const run_settings& settings, run_files& files) {
  block_plan plan;
  for (output_file& file : files.per_reflection) plan.files.push_back(&file);
  plan.files.push_back(&files.background_curve);
  plan.files.push_back(&files.pattern);
  // The temporary files are created here, where interrupts can be held back, not in a thread.
  for (output_file* file : plan.files) {
    plan.data_start.push_back(file->begin_data_writes());
    plan.descriptors.push_back(file->descriptor());
    plan.positioned.push_back(file->takes_positioned_writes());
    plan.writes_in_turn = plan.writes_in_turn || !file->takes_positioned_writes();
  }
  const std::size_t area_bytes = data_buffer_size(plan.files.size());
  plan.block_points = static_cast<std::int32_t>(area_bytes / data_line_length);
  plan.n_blocks = static_cast<std::int32_t>(
      (static_cast<std::int64_t>(settings.npts) + plan.block_points - 1) / plan.block_points);
  return plan;
}

// Runs `work` on a thread that takes no signals, so that an interrupt always reaches the
// thread that holds it back while creating a temporary file.
// A thread that cannot be started throws std::system_error, with this thread's mask restored.
template <typename Work>
std::thread start_without_signals(Work work) {
  sigset_t all;
  sigset_t saved;
  sigfillset(&all);
  ::pthread_sigmask(SIG_SETMASK, &all, &saved);
  try {
    std::thread thread(std::move(work));
    ::pthread_sigmask(SIG_SETMASK, &saved, nullptr);
    return thread;
  } catch (...) {
    ::pthread_sigmask(SIG_SETMASK, &saved, nullptr);
    throw;
  }
}

}  // namespace

void calcul_diagramme(const run_settings& settings, const reflection_table& table,
                      const background_point_table& points, run_files& files) {
  grid_inputs in{settings, points};
  // What depends on a reflection only is computed once.
  in.n_refl = static_cast<std::size_t>(table.n_refl);
  for (std::size_t j = 0; j < in.n_refl; ++j) in.peaks[j] = profile_coefficients_of(table.rows[j]);
  if (settings.npts <= 0) return;

  const block_plan plan = plan_blocks(settings, files);
  std::atomic<std::int32_t> next_block{0};
  first_failure failure;
  write_turn turn;
  block_lines own_lines(plan);
  const auto work = [&](block_lines& lines) {
    write_blocks(in, plan, next_block, lines, failure, turn);
  };
  // Two threads, one per core of a small machine, share the blocks. A helper that cannot be
  // had (no memory for its lines, no thread left under a process limit) leaves the whole
  // grid to this thread, with the same result.
  std::unique_ptr<block_lines> helper_lines;
  std::thread helper;
  if (plan.n_blocks > 1) {
    try {
      helper_lines = std::make_unique<block_lines>(plan);
      helper = start_without_signals([&] { work(*helper_lines); });
    } catch (const std::bad_alloc&) {
    } catch (const std::system_error&) {
    }
  }
  work(own_lines);
  if (helper.joinable()) helper.join();
  if (failure.happened()) plan.files[failure.file()]->stop_on_write_error(failure.error());

  const std::uint64_t data_bytes = static_cast<std::uint64_t>(settings.npts) * data_line_length;
  for (std::size_t f = 0; f < plan.files.size(); ++f) {
    plan.files[f]->end_data_writes(plan.data_start[f] + data_bytes);
  }
}

}  // namespace tamrix
