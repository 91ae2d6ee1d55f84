#include "list_output.h"

#include <sys/stat.h>
#include <unistd.h>

#include "base/system_io.h"
#include "files/output_file.h"
#include "list_stop.h"

namespace tamrix_list {

namespace {

// The identity of what `path` leads to, when it leads to a file.
bool identity_of(const std::string& path, tamrix::file_identity& identity) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return false;
  identity = tamrix::identity_from(st);
  return true;
}

// `tamrix-list s.cif >> s.cif` would append the list to the structure it is computed from.
void refuse_standard_output_on_cif(const std::string& cif_path, tamrix::file_identity cif) {
  struct stat st {};
  if (::fstat(STDOUT_FILENO, &st) == 0 && S_ISREG(st.st_mode) && tamrix::identity_from(st) == cif)
    stop_listing(exit_status::file_failure,
                 "standard output is the CIF file read, " + cif_path +
                     "; the list is not written to it");
}

void write_to_standard_output(const std::string& text, const std::string& cif_path,
                              tamrix::file_identity cif, std::ostream& out) {
  refuse_standard_output_on_cif(cif_path, cif);
  out << text << std::flush;
  if (!out) stop_listing(exit_status::file_failure, "cannot write the list to standard output");
}

void write_file(const std::string& text, tamrix::output_file& file) {
  const std::uint64_t start = file.begin_data_writes();
  if (const int error = tamrix::write_all(file.descriptor(), text); error != 0)
    file.stop_on_write_error(error);
  file.end_data_writes(start + text.size());
  file.close();
}

}  // namespace

void write_list(const std::string& text, const std::string& output_path,
                const std::string& cif_path, tamrix::file_identity cif, std::ostream& out) {
  if (output_path.empty() || output_path == "-") {
    write_to_standard_output(text, cif_path, cif, out);
    return;
  }
  // Writing the list would destroy the structure it was computed from.
  tamrix::file_identity existing;
  const bool existed = identity_of(output_path, existing);
  if (existed && existing == cif)
    stop_listing(exit_status::file_failure,
                 output_path + ": is the CIF file read; the list is not written over it");
  struct stat named {};
  const bool named_before = ::lstat(output_path.c_str(), &named) == 0;
  tamrix::output_file file;
  try {
    file.open(output_path);
    write_file(text, file);
  } catch (...) {
    file.abandon();
    // Opening made the file; a run that wrote no list leaves none.
    if (!named_before) ::unlink(output_path.c_str());
    throw;
  }
}

}  // namespace tamrix_list
