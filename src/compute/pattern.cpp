#include "compute/pattern.h"

#include <signal.h>

#include <algorithm>
#include <array>
#include <exception>
#include <thread>

#include "compute/background.h"
#include "compute/grid.h"
#include "compute/profile.h"
#include "output/data_line.h"
#include "text/fixed_format.h"

namespace tamrix {

namespace {

// What every grid point needs; read-only once the loop starts.
struct grid_inputs {
  const run_settings& settings;
  const background_point_table& points;
  std::array<profile_coefficients, max_reflections> peaks{};
  std::size_t n_refl = 0;
};

// Points go in batches: the 2theta and background of a batch are computed first, in a loop
// whose iterations do not wait on one another, then its lines are written.
constexpr std::int32_t batch_points = 256;

struct batch {
  std::int32_t count = 0;
  std::array<float, batch_points> tth{};
  std::array<float, batch_points> background{};
};

void compute_batch(const grid_inputs& in, background_cursor& interpolation, std::int32_t first,
                   batch& b) {
  const run_settings& settings = in.settings;
  b.count = std::min(batch_points, settings.npts - first + 1);
  const auto n = static_cast<std::size_t>(b.count);
  // Each point is computed from its index, so rounding cannot drift along the grid.
  for (std::size_t k = 0; k < n; ++k) {
    b.tth[k] =
        calcul_tth_point(settings.tth_min, settings.step, first + static_cast<std::int32_t>(k));
  }
  for (std::size_t k = 0; k < n; ++k) {
    if (settings.back_type == back_type_points) {
      b.background[k] = interpolation.at(b.tth[k]);
    } else if (settings.back_type == back_type_polynomial) {
      b.background[k] = polynomial_background(settings, b.tth[k]);
    } else {
      b.background[k] = 0.0f;
    }
  }
}

// Calls write_point(tth_point, tth_field, bkg_point) for every grid point in increasing
// 2theta, tth_field being the point's formatted 2theta column. Each writing thread walks the
// grid itself: recomputing a point's 2theta and background costs less than handing them over.
template <typename WritePoint>
void for_each_grid_point(const grid_inputs& in, WritePoint write_point) {
  background_cursor interpolation(in.points);
  batch b;
  char tth_field[15];
  for (std::int32_t first = 1; first <= in.settings.npts; first += batch_points) {
    compute_batch(in, interpolation, first, b);
    for (std::size_t k = 0; k < static_cast<std::size_t>(b.count); ++k) {
      format_f15_5(b.tth[k], tth_field);
      write_point(b.tth[k], tth_field, b.background[k]);
    }
  }
}

// The per-reflection files of reflections from .. to-1: each line is that reflection's
// contribution plus the background.
void write_reflection_files(const grid_inputs& in, std::vector<output_file>& files,
                            std::size_t from, std::size_t to) {
  for_each_grid_point(in, [&](float tth_point, const char* tth_field, float bkg_point) {
    for (std::size_t j = from; j < to; ++j) {
      const double v = calcul_profil(in.peaks[j], tth_point);
      write_data_line(files[j], tth_field, static_cast<float>(v + static_cast<double>(bkg_point)));
    }
  });
}

// The pattern file, the background curve file and the per-reflection files below `split`.
// The pattern sums every reflection, in table order.
void write_pattern_files(const grid_inputs& in, run_files& files, std::size_t split) {
  for_each_grid_point(in, [&](float tth_point, const char* tth_field, float bkg_point) {
    double peak_sum = 0.0;
    for (std::size_t j = 0; j < in.n_refl; ++j) {
      const double v = calcul_profil(in.peaks[j], tth_point);
      peak_sum += v;
      if (j < split) {
        write_data_line(files.per_reflection[j], tth_field,
                        static_cast<float>(v + static_cast<double>(bkg_point)));
      }
    }
    write_data_line(files.background_curve, tth_field, bkg_point);
    // The background is added once, after all contributions have been summed.
    write_data_line(files.pattern, tth_field,
                    static_cast<float>(peak_sum + static_cast<double>(bkg_point)));
  });
}

// Runs `work` on a thread that takes no signals, so that an interrupt always reaches the
// thread that holds it back while creating a temporary file.
template <typename Work>
std::thread start_without_signals(Work work) {
  sigset_t all;
  sigset_t saved;
  sigfillset(&all);
  ::pthread_sigmask(SIG_SETMASK, &all, &saved);
  std::thread thread(std::move(work));
  ::pthread_sigmask(SIG_SETMASK, &saved, nullptr);
  return thread;
}

}  // namespace

void calcul_diagramme(const run_settings& settings, const reflection_table& table,
                      const background_point_table& points, run_files& files) {
  grid_inputs in{settings, points};
  // What depends on a reflection only is computed once.
  in.n_refl = static_cast<std::size_t>(table.n_refl);
  for (std::size_t j = 0; j < in.n_refl; ++j) in.peaks[j] = profile_coefficients_of(table.rows[j]);
  if (settings.npts <= 0) return;

  // With per-reflection files, a second thread writes the upper half of them: every file is
  // still written by one thread only, in grid order, so its bytes are those of one thread.
  const std::size_t n_files = files.per_reflection.size();
  const std::size_t split = n_files / 2;
  if (split == n_files) {
    write_pattern_files(in, files, split);
    return;
  }
  // Temporary files are created here, where interrupts can be held back, not in the thread.
  for (std::size_t j = split; j < n_files; ++j) files.per_reflection[j].create_temporary_now();
  std::exception_ptr failure;
  std::thread second = start_without_signals([&] {
    try {
      write_reflection_files(in, files.per_reflection, split, n_files);
    } catch (...) {
      failure = std::current_exception();
    }
  });
  try {
    write_pattern_files(in, files, split);
  } catch (...) {
    second.join();
    throw;
  }
  second.join();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace tamrix
