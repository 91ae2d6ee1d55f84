#include "output/viewer.h"

#include <spawn.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "base/system_io.h"
#include "files/run_files.h"
#include "records/fixed_text.h"

extern char** environ;

namespace tamrix {

namespace {

// A name that begins with "-" would be taken by the viewer for an option: it is given as
// "./NAME", the same file. Every other name is passed as it is.
std::string viewer_file_argument(std::string_view name) {
  if (name.starts_with('-')) return "./" + std::string(name);
  return std::string(name);
}

std::vector<std::string> viewer_arguments(const run_settings& settings) {
  if (settings.plot_flag) return {"curvista", viewer_file_argument(trimmed(settings.output_name))};
  if (settings.plot_all_flag) return {"curvista", std::string(plot_list_name), "1"};
  return {};
}

// The command line as the failure message shows it: the words joined by single blanks.
std::string shown_command_line(const std::vector<std::string>& arguments) {
  std::string line;
  for (const std::string& word : arguments) line += (line.empty() ? "" : " ") + word;
  return line;
}

// Starts `program` (looked up on PATH when `search_path`) with `arguments`, whose first word is
// the viewer's name. 0 when started, otherwise the system's error number.
int start_detached(const std::string& program, bool search_path,
                   const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  for (const std::string& word : arguments) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // A session of its own: an interrupt typed at the terminal after the run does not reach it.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  pid_t pid = 0;
  const int error =
      search_path
          ? ::posix_spawnp(&pid, program.c_str(), nullptr, &attributes, argv.data(), environ)
          : ::posix_spawn(&pid, program.c_str(), nullptr, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  return error;
}

// The folder of the running program, with its final "/"; empty when the system cannot say
// (no /proc).
std::string own_folder() {
  std::string path(4096, '\0');
  const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
  if (length <= 0 || static_cast<std::size_t>(length) >= path.size()) return {};
  path.resize(static_cast<std::size_t>(length));
  return path.substr(0, path.rfind('/') + 1);
}

// The viewer is looked up on PATH, as any command is, then beside tamrix, where the build and
// the package put the three programs together. Returns 0 when started, ENOENT when found in
// neither place, or the error of the one that was found but could not be started.
int start_viewer(const std::vector<std::string>& arguments) {
  const int error = start_detached(arguments.front(), true, arguments);
  if (error != ENOENT) return error;
  const std::string folder = own_folder();
  if (folder.empty()) return error;
  return start_detached(folder + arguments.front(), false, arguments);
}

std::string hex8(int error) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%08X", static_cast<unsigned>(error));
  return digits;
}

}  // namespace

void lancement_visualiseur(const run_settings& settings, console& con, int err_fd) {
  const std::vector<std::string> arguments = viewer_arguments(settings);
  if (arguments.empty()) return;
  // The run's report is on screen before the viewer draws over or beside it.
  con.flush();
  const int error = start_viewer(arguments);
  if (error == 0) return;
  con.end_line();
  con.flush();
  if (error == ENOENT) {
    static_cast<void>(write_all(err_fd,
                                "tamrix: curvista was not found on PATH or beside tamrix; the "
                                "pattern files are complete\n"));
  }
  // Standard error that cannot be written to loses the question; the answer is the same.
  static_cast<void>(write_all(err_fd, "Unable to spawn process: " + shown_command_line(arguments) +
                                          "#" + hex8(error) + " ... Continue? (y/n) "));
  if (!con.input_is_terminal()) {
    static_cast<void>(write_all(err_fd, "\n"));
    return;
  }
  std::string answer;
  static_cast<void>(con.read_line(answer));  // either answer ends the run the same way
}

}  // namespace tamrix
