#include "output/block_writer.h"

#include <signal.h>

#include <algorithm>
#include <atomic>
#include <cassert>
#include <climits>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "base/system_io.h"
#include "compute/background.h"
#include "compute/grid_lines.h"
#include "files/write_sizes.h"
#include "output/progress_line.h"
#include "text/data_line.h"

namespace tamrix {

namespace {

// One output file as the threads see it, fixed before they start.
struct file_target {
  output_file* file = nullptr;
  int descriptor = -1;
  std::uint64_t data_start = 0;  // where the file's first data line goes
  bool positioned = false;       // whether the file takes positioned writes
};

// The blocks and the files, in the order a grid point's lines are written: the per-reflection
// files, the background curve file, then the pattern file. The roles are named by
// background_slot() and pattern_slot(); every other slot is a reflection's.
struct block_plan {
  std::int32_t block_points = 0;
  std::int32_t n_blocks = 0;
  std::vector<file_target> targets;
  std::size_t n_per_reflection = 0;
  // A file that takes no positioned writes must get its lines in grid order: then the
  // blocks' writes are made in turn, block after block.
  bool writes_in_turn = false;

  [[nodiscard]] std::size_t background_slot() const { return n_per_reflection; }
  [[nodiscard]] std::size_t pattern_slot() const { return n_per_reflection + 1; }
};

// One thread's lines of one block: an area of block_points lines per file, in slot order.
class block_lines {
 public:
  explicit block_lines(const block_plan& plan)
      : area_bytes_(static_cast<std::size_t>(plan.block_points) * data_line_length),
        storage_(std::make_unique_for_overwrite<char[]>(area_bytes_ * plan.targets.size())) {
    assert(plan.targets.size() == plan.n_per_reflection + 2);
    for (std::size_t f = 0; f < plan.n_per_reflection; ++f) reflection_areas_.push_back(area(f));
    areas_.per_reflection = reflection_areas_;
    areas_.background_curve = area(plan.background_slot());
    areas_.pattern = area(plan.pattern_slot());
  }
  block_lines(const block_lines&) = delete;
  block_lines& operator=(const block_lines&) = delete;

  [[nodiscard]] char* area(std::size_t slot) const { return storage_.get() + slot * area_bytes_; }
  [[nodiscard]] const line_areas& areas() const { return areas_; }

 private:
  std::size_t area_bytes_;
  std::unique_ptr<char[]> storage_;
  std::vector<char*> reflection_areas_;
  line_areas areas_;
};

// The first write that failed, in the order of one thread writing block after block: the
// lowest block, then the first file of that block.
class first_failure {
 public:
  void record(std::int32_t block, std::size_t slot, int error) {
    const std::lock_guard lock(mutex_);
    if (block > block_ || (block == block_ && slot >= slot_)) return;
    block_ = block;
    slot_ = slot;
    error_ = error;
    lowest_block_.store(block, std::memory_order_relaxed);
  }
  // Blocks after a failed one need not be written: the run stops at the failure.
  [[nodiscard]] bool makes_pointless(std::int32_t block) const {
    return block > lowest_block_.load(std::memory_order_relaxed);
  }
  // Read once every thread has ended.
  [[nodiscard]] bool happened() const {
    return lowest_block_.load(std::memory_order_relaxed) != INT_MAX;
  }
  [[nodiscard]] std::size_t slot() const { return slot_; }
  [[nodiscard]] int error() const { return error_; }

 private:
  std::mutex mutex_;
  std::atomic<std::int32_t> lowest_block_{INT_MAX};
  std::int32_t block_ = INT_MAX;
  std::size_t slot_ = 0;
  int error_ = 0;
};

// When the blocks' writes are made in turn: the block whose lines go out next. A failure
// ends the turns, since every block after it is pointless.
class write_turn {
 public:
  // Waits until `block` may write; false when the turns have ended.
  [[nodiscard]] bool wait_for(std::int32_t block) {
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

// What the threads share while the grid is written.
struct shared_work {
  shared_work(const grid_inputs& inputs, const block_plan& block_plan)
      : in(inputs), plan(block_plan) {}
  const grid_inputs& in;
  const block_plan& plan;
  std::atomic<std::int32_t> next_block{0};
  std::atomic<std::int64_t> points_done{0};  // read only to show the progress
  first_failure failure;
  write_turn turn;
};

// Writes each file's share of a block: at its place, or after what the file holds so far.
// False, with the failure recorded, when a write fails.
[[nodiscard]] bool write_block(shared_work& work, std::int32_t block, std::size_t bytes,
                               const block_lines& lines) {
  const block_plan& plan = work.plan;
  const std::uint64_t offset = static_cast<std::uint64_t>(block) *
                               static_cast<std::uint64_t>(plan.block_points) * data_line_length;
  for (std::size_t slot = 0; slot < plan.targets.size(); ++slot) {
    const file_target& target = plan.targets[slot];
    // A file without positioned writes is written only in turn, where the order is the grid's.
    assert(target.positioned || plan.writes_in_turn);
    const std::string_view share(lines.area(slot), bytes);
    const int error = target.positioned
                          ? write_all_at(target.descriptor, share, target.data_start + offset)
                          : write_all(target.descriptor, share);
    if (error != 0) {
      work.failure.record(block, slot, error);
      return false;
    }
  }
  return true;
}

// One thread's work: blocks taken in turn until none is left.
void write_blocks(shared_work& work, const block_lines& lines) {
  const block_plan& plan = work.plan;
  background_cursor interpolation(work.in.points);
  const std::int32_t npts = work.in.settings.npts;
  for (;;) {
    const std::int32_t block = work.next_block.fetch_add(1, std::memory_order_relaxed);
    if (block >= plan.n_blocks || work.failure.makes_pointless(block)) return;
    const std::int32_t first = 1 + block * plan.block_points;
    // Formed so that no sum passes npts, which may be as large as 2^31 - 1.
    const std::int32_t last = std::min(npts - first, plan.block_points - 1) + first;
    assert(first >= 1 && first <= last && last <= npts);
    format_grid_lines(work.in, interpolation, first, last, lines.areas());
    const std::size_t bytes = static_cast<std::size_t>(last - first + 1) * data_line_length;
    if (plan.writes_in_turn && !work.turn.wait_for(block)) return;
    if (!write_block(work, block, bytes, lines)) {
      work.turn.end();
      return;
    }
    if (plan.writes_in_turn) work.turn.pass_after(block);
    work.points_done.fetch_add(last - first + 1, std::memory_order_relaxed);
  }
}

void add_target(block_plan& plan, output_file& file) {
  file_target target;
  target.file = &file;
  target.data_start = file.begin_data_writes();
  target.descriptor = file.descriptor();
  target.positioned = file.takes_positioned_writes();
  plan.writes_in_turn = plan.writes_in_turn || !target.positioned;
  plan.targets.push_back(target);
}

block_plan plan_blocks(const run_settings& settings, [[maybe_unused]] std::size_t n_refl,
                       run_files& files) {
  // Per-reflection files exist exactly when there are two reflections or more.
  assert(files.per_reflection.empty() || files.per_reflection.size() == n_refl);
  block_plan plan;
  plan.n_per_reflection = files.per_reflection.size();
  for (output_file& file : files.per_reflection) add_target(plan, file);
  add_target(plan, files.background_curve);
  add_target(plan, files.pattern);
  assert(plan.targets[plan.background_slot()].file == &files.background_curve);
  assert(plan.targets[plan.pattern_slot()].file == &files.pattern);
  const std::size_t area_bytes = data_buffer_size(plan.targets.size());
  plan.block_points = static_cast<std::int32_t>(area_bytes / data_line_length);
  plan.n_blocks = static_cast<std::int32_t>(
      (static_cast<std::int64_t>(settings.npts) + plan.block_points - 1) / plan.block_points);
  return plan;
}

// Starts `work` on a thread that takes no signals, so that an interrupt always reaches the
// thread that holds it back while naming a temporary file. A thread that cannot be started
// throws std::system_error, with this thread's mask restored.
template <typename Work>
std::jthread start_without_signals(Work work) {
  sigset_t all;
  sigset_t saved;
  sigfillset(&all);
  ::pthread_sigmask(SIG_SETMASK, &all, &saved);
  try {
    std::jthread thread(std::move(work));
    ::pthread_sigmask(SIG_SETMASK, &saved, nullptr);
    return thread;
  } catch (...) {
    ::pthread_sigmask(SIG_SETMASK, &saved, nullptr);
    throw;
  }
}

// One more helper writing blocks with its own lines; false when no memory or thread for it
// can be had, which leaves its share to the others.
bool start_helper(shared_work& work, std::vector<std::unique_ptr<block_lines>>& helper_lines,
                  std::vector<std::jthread>& helpers, workers_end& end) {
  try {
    helper_lines.push_back(std::make_unique<block_lines>(work.plan));
  } catch (const std::bad_alloc&) {
    return false;
  }
  const block_lines& lines = *helper_lines.back();
  end.one_started();
  try {
    helpers.push_back(start_without_signals([&work, &lines, &end] {
      write_blocks(work, lines);
      end.one_ended();
    }));
  } catch (const std::bad_alloc&) {
    end.one_ended();
    return false;
  } catch (const std::system_error&) {
    end.one_ended();
    return false;
  }
  return true;
}

// Runs write_blocks on up to writer_threads threads: this one and helpers, or, when the
// progress is shown on the terminal `progress_fd`, helpers only while this thread shows it
// (this thread works too when no helper can be had). Returns when every thread has ended.
void write_all_blocks(shared_work& work, int progress_fd) {
  const progress_clock::time_point start = progress_clock::now();
  const bool own_share = progress_fd == no_progress_line;
  const int threads = std::min(writer_threads, work.plan.n_blocks);
  const int wanted = own_share ? threads - 1 : threads;
  std::vector<std::unique_ptr<block_lines>> helper_lines;
  workers_end end;
  std::vector<std::jthread> helpers;  // declared last: joined before what they use goes
  helpers.reserve(static_cast<std::size_t>(std::max(wanted, 0)));
  for (int h = 0; h < wanted; ++h) {
    if (!start_helper(work, helper_lines, helpers, end)) break;
  }
  if (own_share || helpers.empty()) {
    const block_lines own_lines(work.plan);
    write_blocks(work, own_lines);
  } else {
    show_progress(progress_fd, work.points_done, work.in.settings.npts, start, end);
  }
}

}  // namespace

void calcul_diagramme(const run_settings& settings, const reflection_table& table,
                      const background_point_table& points, run_files& files, int progress_fd) {
  const grid_inputs in = grid_inputs_of(settings, table, points);
  if (settings.npts <= 0) return;

  const block_plan plan = plan_blocks(settings, in.n_refl, files);
  shared_work work{in, plan};
  write_all_blocks(work, progress_fd);
  if (work.failure.happened()) {
    plan.targets[work.failure.slot()].file->stop_on_write_error(work.failure.error());
  }

  const std::uint64_t data_bytes = static_cast<std::uint64_t>(settings.npts) * data_line_length;
  for (const file_target& target : plan.targets) {
    target.file->end_data_writes(target.data_start + data_bytes);
  }
}

}  // namespace tamrix
