#include "output/block_writer.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cassert>
#include <climits>
#include <cstdint>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "base/populated_memory.h"
#include "base/quiet_thread.h"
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

// The chunks and the files. A work item is one file's lines of one chunk. The files' slots are
// in the order a grid point's lines are written by one thread: the per-reflection files, the
// background curve file, then the pattern file. The roles are named by background_slot() and
// pattern_slot(); every other slot is a reflection's.
struct block_plan {
  std::int32_t chunk_points = 0;
  std::int32_t n_chunks = 0;
  std::vector<file_target> targets;
  std::size_t n_per_reflection = 0;
  // A file that takes no positioned writes must get its lines in grid order: then the items
  // are taken chunk after chunk and their writes made in turn.
  bool writes_in_turn = false;
  std::int64_t n_items = 0;

  [[nodiscard]] std::size_t n_files() const { return targets.size(); }
  [[nodiscard]] std::size_t background_slot() const { return n_per_reflection; }
  [[nodiscard]] std::size_t pattern_slot() const { return n_per_reflection + 1; }
};

// One file's lines of one chunk.
struct work_item {
  std::int32_t chunk = 0;
  std::size_t slot = 0;
  // Where one thread writing the grid in order would write it: chunk after chunk, file after
  // file. Failures are ordered by it.
  std::int64_t order = 0;
};

// One file's lines of one chunk, with its place in the order of the grid.
work_item item_of(const block_plan& plan, std::int32_t chunk, std::size_t slot) {
  const auto n_files = static_cast<std::int64_t>(plan.n_files());
  return {chunk, slot,
          static_cast<std::int64_t>(chunk) * n_files + static_cast<std::int64_t>(slot)};
}

// The slot of the t-th file (t < n_files) written of a chunk: an even chunk's files go
// reflections, pattern, background; an odd chunk's background, reflections, pattern. Two threads
// going through two neighbouring chunks side by side are then on different files at every
// step, which the system does not serialise, and each writes a chunk's reflections in table
// order before its pattern.
std::size_t slot_at(const block_plan& plan, std::int32_t chunk, std::size_t t) {
  const std::size_t n = plan.n_per_reflection;
  if (chunk % 2 == 0) {
    if (t < n) return t;
    return t == n ? plan.pattern_slot() : plan.background_slot();
  }
  if (t == 0) return plan.background_slot();
  return t <= n ? t - 1 : plan.pattern_slot();
}

// The i-th item written in turn: chunk after chunk, file after file, the grid's order.
work_item item_in_turn(const block_plan& plan, std::int64_t i) {
  const auto n_files = static_cast<std::int64_t>(plan.n_files());
  return item_of(plan, static_cast<std::int32_t>(i / n_files),
                 static_cast<std::size_t>(i % n_files));
}

// A chunk being written by one thread, and how many of its items have been taken, in one word,
// so that another thread can take the rest with one atomic step: the chunk in the high half,
// the count in the low half.
class chunk_in_hand {
 public:
  // Starts on `chunk`; its items are then taken by take().
  void hold(std::int32_t chunk) {
    word_.store(static_cast<std::uint64_t>(static_cast<std::uint32_t>(chunk)) << 32,
                std::memory_order_relaxed);
  }
  // The chunk's next item, if it has one left.
  std::optional<work_item> take(const block_plan& plan) {
    const std::uint64_t word = word_.fetch_add(1, std::memory_order_relaxed);
    const auto chunk = static_cast<std::int32_t>(word >> 32);
    const std::size_t t = word & 0xFFFF'FFFFu;
    if (t >= plan.n_files()) return std::nullopt;
    return item_of(plan, chunk, slot_at(plan, chunk, t));
  }

 private:
  // Nothing held: a count past any chunk's items.
  std::atomic<std::uint64_t> word_{0xFFFF'FFFFu >> 1};
};

// One thread's memory: the shared values of up to two chunks (its own, and another thread's it
// helps to finish), each with its own cursor over the background points, the lines of the one
// file being written, and the sum of the reflections' contributions to its chunk. The
// first chunk's memory is made with the thread's, where a failure is reported; the second's
// only when the thread first needs it, and a thread that cannot have it makes do with the
// first, computing each chunk again when it comes back to it.
class thread_lines {
 public:
  explicit thread_lines(const block_plan& plan, const grid_inputs& in)
      : chunk_points_(plan.chunk_points),
        slots_{chunk_slot{std::optional<grid_chunk>(std::in_place, plan.chunk_points),
                          background_cursor(in.points)},
               chunk_slot{std::nullopt, background_cursor(in.points)}},
        lines_(static_cast<std::size_t>(plan.chunk_points) * data_line_length),
        sum_(plan.n_per_reflection > 0 ? static_cast<std::size_t>(plan.chunk_points) : 0) {
    // What every line holds whatever its chunk and file, once for all.
    put_line_frames(lines_.data(), static_cast<std::size_t>(plan.chunk_points));
  }
  thread_lines(const thread_lines&) = delete;
  thread_lines& operator=(const thread_lines&) = delete;

  // The chunk's shared values, computed unless this thread holds them already.
  const grid_chunk& chunk(const grid_inputs& in, std::int32_t index) {
    for (const chunk_slot& slot : slots_) {
      if (slot.chunk && slot.computed == index) return *slot.chunk;
    }
    chunk_slot& slot = slot_for(index);
    const std::int32_t npts = in.settings.npts;
    const std::int32_t first = 1 + index * chunk_points_;
    // Formed so that no sum passes npts, which may be as large as 2^31 - 1.
    const std::int32_t last = std::min(npts - first, chunk_points_ - 1) + first;
    slot.chunk->compute(in, slot.interpolation, first, last);
    slot.computed = index;
    return *slot.chunk;
  }
  [[nodiscard]] char* lines() const { return lines_.data(); }

  // The lines of chunk `index`, with their heads and ends in place and the values of whatever
  // file was formatted last: the 2theta fields are written only when the memory holds another
  // chunk's, and the rest of the heads and the line ends once for all.
  char* lines_of(const grid_inputs& in, const grid_chunk& chunk, std::int32_t index) {
    if (heads_of_ != index) {
      put_tth_fields(in, chunk, lines_.data());
      heads_of_ = index;
    }
    return lines_.data();
  }

  // Where reflection j's contributions to chunk `index` are to be added: the sum, when this
  // thread has added those of reflections 0 .. j - 1 to it (started afresh, at 0, for j = 0);
  // otherwise nothing, and the pattern's lines of that chunk are computed in full.
  double* sum_for(const grid_chunk& chunk, std::int32_t index, std::size_t j) {
    if (j == 0) {
      std::fill_n(sum_.data(), chunk.count(), 0.0);
      sum_of_ = index;
    } else if (sum_of_ != index || sum_terms_ != j) {
      sum_of_ = -1;
      return nullptr;
    }
    sum_terms_ = j + 1;
    return sum_.data();
  }
  // The sum of every one of the n_refl reflections' contributions to chunk `index`, if this
  // thread holds it.
  [[nodiscard]] const double* complete_sum(std::int32_t index, std::size_t n_refl) const {
    return sum_of_ == index && sum_terms_ == n_refl ? sum_.data() : nullptr;
  }

 private:
  struct chunk_slot {
    std::optional<grid_chunk> chunk;
    background_cursor interpolation;
    std::int32_t computed = -1;
  };

  // The first slot while it is unused, then the one that last held a chunk of the same parity
  // (whose cursor then moves forward), then a second one if it can be had.
  chunk_slot& slot_for(std::int32_t index) {
    if (slots_[0].computed < 0) return slots_[0];
    for (chunk_slot& slot : slots_) {
      if (slot.chunk && slot.computed % 2 == index % 2) return slot;
    }
    if (!slots_[1].chunk) {
      try {
        slots_[1].chunk.emplace(chunk_points_);
        return slots_[1];
      } catch (const std::bad_alloc&) {
        // No memory for a second chunk: the first serves both.
      }
    }
    return slots_[0];
  }

  std::int32_t chunk_points_;
  std::array<chunk_slot, 2> slots_;
  populated_memory lines_;
  std::int32_t heads_of_ = -1;  // the chunk whose 2theta fields lines_ holds
  std::vector<double> sum_;     // the reflections' contributions to the points of one chunk
  std::int32_t sum_of_ = -1;    // that chunk
  std::size_t sum_terms_ = 0;   // how many reflections, from the first, it holds
};

// The first write that failed, in the order of one thread writing the grid: the lowest
// chunk, then the first file of that chunk (the lowest work_item::order).
class first_failure {
 public:
  void record(const work_item& item, int error) {
    const std::lock_guard lock(mutex_);
    if (item.order >= order_) return;
    order_ = item.order;
    slot_ = item.slot;
    error_ = error;
    lowest_order_.store(item.order, std::memory_order_relaxed);
  }
  // Items after a failed one need not be written: the run stops at the failure.
  [[nodiscard]] bool makes_pointless(const work_item& item) const {
    return item.order > lowest_order_.load(std::memory_order_relaxed);
  }
  // Read once every thread has ended.
  [[nodiscard]] bool happened() const {
    return lowest_order_.load(std::memory_order_relaxed) != none;
  }
  [[nodiscard]] std::size_t slot() const { return slot_; }
  [[nodiscard]] int error() const { return error_; }

 private:
  static constexpr std::int64_t none = INT64_MAX;
  std::mutex mutex_;
  std::atomic<std::int64_t> lowest_order_{none};
  std::int64_t order_ = none;
  std::size_t slot_ = 0;
  int error_ = 0;
};

// When the items' writes are made in turn: the item whose lines go out next. A failure ends
// the turns, since every item after it is pointless.
class write_turn {
 public:
  // Waits until item `i` may write; false when the turns have ended.
  [[nodiscard]] bool wait_for(std::int64_t i) {
    for (;;) {
      const std::int64_t current = next_.load(std::memory_order_acquire);
      if (current == i) return true;
      if (current == ended) return false;
      next_.wait(current, std::memory_order_acquire);
    }
  }
  void pass_after(std::int64_t i) { set(i + 1); }
  void end() { set(ended); }

 private:
  static constexpr std::int64_t ended = INT64_MAX;
  void set(std::int64_t value) {
    next_.store(value, std::memory_order_release);
    next_.notify_all();
  }
  std::atomic<std::int64_t> next_{0};
};

// What the threads share while the grid is written.
struct shared_work {
  shared_work(const grid_inputs& inputs, const block_plan& block_plan)
      : in(inputs), plan(block_plan) {}
  const grid_inputs& in;
  const block_plan& plan;
  std::atomic<std::int64_t> next_item{0};  // when written in turn
  std::atomic<std::int32_t> next_chunk{0};
  std::array<chunk_in_hand, writer_threads> in_hand;  // each thread's chunk
  std::atomic<std::int64_t> points_done{0};           // read only to show the progress
  first_failure failure;
  write_turn turn;
};

// The item's lines, formatted into the thread's memory; returns their size in bytes.
std::size_t put_item_lines(const shared_work& work, thread_lines& memory, const work_item& item) {
  const block_plan& plan = work.plan;
  const grid_chunk& chunk = memory.chunk(work.in, item.chunk);
  char* const out = memory.lines_of(work.in, chunk, item.chunk);
  const char* end = nullptr;
  if (item.slot < plan.n_per_reflection) {
    double* sum = memory.sum_for(chunk, item.chunk, item.slot);
    end = put_reflection_values(work.in, chunk, item.slot, out, sum);
  } else if (item.slot == plan.background_slot()) {
    end = put_background_values(work.in, chunk, out);
  } else if (const double* sum = memory.complete_sum(item.chunk, plan.n_per_reflection)) {
    end = put_pattern_values(work.in, chunk, sum, out);
  } else {
    end = put_pattern_values(work.in, chunk, out);
  }
  return static_cast<std::size_t>(end - out);
}

// Writes the item's lines to its file: at their place, or after what the file holds so far.
// False, with the failure recorded, when the write fails.
[[nodiscard]] bool write_item(shared_work& work, const work_item& item, std::string_view lines) {
  const block_plan& plan = work.plan;
  const file_target& target = plan.targets[item.slot];
  // A file without positioned writes is written only in turn, where the order is the grid's.
  assert(target.positioned || plan.writes_in_turn);
  const std::uint64_t offset = static_cast<std::uint64_t>(item.chunk) *
                               static_cast<std::uint64_t>(plan.chunk_points) * data_line_length;
  const int error = target.positioned
                        ? write_all_at(target.descriptor, lines, target.data_start + offset)
                        : write_all(target.descriptor, lines);
  if (error != 0) {
    work.failure.record(item, error);
    return false;
  }
  return true;
}

// Writes one item's lines: formatted, written (in turn when the plan says so), counted.
// False when the write failed or the turns have ended.
bool do_item(shared_work& work, thread_lines& memory, const work_item& item, std::int64_t turn) {
  const block_plan& plan = work.plan;
  const std::size_t bytes = put_item_lines(work, memory, item);
  if (plan.writes_in_turn && !work.turn.wait_for(turn)) return false;
  if (!write_item(work, item, std::string_view(memory.lines(), bytes))) {
    work.turn.end();
    return false;
  }
  if (plan.writes_in_turn) work.turn.pass_after(turn);
  // A chunk's points count as done once its pattern lines are written.
  if (item.slot == plan.pattern_slot()) {
    work.points_done.fetch_add(static_cast<std::int64_t>(bytes / data_line_length),
                               std::memory_order_relaxed);
  }
  return true;
}

// The next item of thread `me`: of the chunk it holds, else of the next chunk, which it then
// holds, else, once every chunk is taken, of another thread's chunk, so that no thread waits
// while items are left.
std::optional<work_item> next_item_of(shared_work& work, std::size_t me) {
  const block_plan& plan = work.plan;
  for (;;) {
    if (auto item = work.in_hand[me].take(plan)) return item;
    const std::int32_t chunk = work.next_chunk.fetch_add(1, std::memory_order_relaxed);
    if (chunk >= plan.n_chunks) break;
    work.in_hand[me].hold(chunk);
  }
  for (std::size_t other = 0; other < work.in_hand.size(); ++other) {
    if (other == me) continue;
    if (auto item = work.in_hand[other].take(plan)) return item;
  }
  return std::nullopt;
}

// One thread's work, `me` being its number (below writer_threads): whole chunks, each one's
// files one after the other, so that its shared values, the 2theta fields of its lines and the
// sum of its reflections' contributions are computed once; or, when the items are written in
// turn, the next item in the grid's order.
void write_items(shared_work& work, thread_lines& memory, std::size_t me) {
  const block_plan& plan = work.plan;
  if (plan.writes_in_turn) {
    for (;;) {
      const std::int64_t i = work.next_item.fetch_add(1, std::memory_order_relaxed);
      if (i >= plan.n_items) return;
      if (work.failure.makes_pointless(item_in_turn(plan, i))) continue;
      if (!do_item(work, memory, item_in_turn(plan, i), i)) return;
    }
  }
  while (const auto item = next_item_of(work, me)) {
    if (work.failure.makes_pointless(*item)) continue;
    if (!do_item(work, memory, *item, 0)) return;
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
  // As many chunks as writes of data_write_size need, made even so that the two threads get
  // one each of every pair, all of the same size (the last one shorter by what the grid lacks).
  const auto npts = static_cast<std::int64_t>(settings.npts);
  const auto most_points = static_cast<std::int64_t>(data_write_size / data_line_length);
  std::int64_t n_chunks = (npts + most_points - 1) / most_points;
  if (npts > 1) n_chunks += n_chunks % 2;
  plan.chunk_points = static_cast<std::int32_t>((npts + n_chunks - 1) / n_chunks);
  plan.n_chunks = static_cast<std::int32_t>((npts + plan.chunk_points - 1) / plan.chunk_points);
  plan.n_items = plan.n_chunks * static_cast<std::int64_t>(plan.n_files());
  return plan;
}

// One more helper writing items with its own memory; false when no memory or thread for it
// can be had, which leaves its share to the others.
bool start_helper(shared_work& work, std::vector<std::unique_ptr<thread_lines>>& helper_memory,
                  std::vector<std::jthread>& helpers, workers_end& end, std::size_t me) {
  try {
    helper_memory.push_back(std::make_unique<thread_lines>(work.plan, work.in));
  } catch (const std::bad_alloc&) {
    return false;
  }
  thread_lines& memory = *helper_memory.back();
  end.one_started();
  try {
    helpers.push_back(start_without_signals([&work, &memory, &end, me] {
      write_items(work, memory, me);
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

// Runs write_items on up to writer_threads threads: this one and helpers, or, when the
// progress is shown on the terminal `progress_fd`, helpers only while this thread shows it
// (this thread works too when no helper can be had). Returns when every thread has ended.
void write_all_blocks(shared_work& work, int progress_fd) {
  const progress_clock::time_point start = progress_clock::now();
  const bool own_share = progress_fd == no_progress_line;
  const auto threads = static_cast<int>(std::min<std::int64_t>(writer_threads, work.plan.n_items));
  const int wanted = own_share ? threads - 1 : threads;
  std::vector<std::unique_ptr<thread_lines>> helper_memory;
  workers_end end;
  std::vector<std::jthread> helpers;  // declared last: joined before what they use goes
  helpers.reserve(static_cast<std::size_t>(std::max(wanted, 0)));
  // The helpers are threads 0, 1, ... and this one the last.
  for (int h = 0; h < wanted; ++h) {
    if (!start_helper(work, helper_memory, helpers, end, static_cast<std::size_t>(h))) break;
  }
  if (own_share || helpers.empty()) {
    thread_lines own_memory(work.plan, work.in);
    write_items(work, own_memory, helpers.size());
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
