/*
 * Reads a CIF file line by line into one string and stops the listing as soon as the text grows
 * too large or a line too long. read_cif_file takes the file's identity from the open descriptor
 * before it reads, and returns at the end of input. Failures to open or read go through cannot,
 * which adds the system's reason and does not return.
 */
#include "cif_file.h"

#include <fcntl.h>

#include <cerrno>

#include "base/system_io.h"
#include "base/unique_fd.h"
#include "list_stop.h"
#include "text/line_reader.h"

namespace tamrix_list {

namespace {

[[noreturn]] void cannot(const std::string& what, const std::string& path, int error) {
  stop_listing(exit_status::file_failure,
               path + ": cannot " + what + " the CIF file (" + tamrix::system_reason(error) + ")");
}

// The line reader fills short lines with blanks; CIF gives trailing blanks no meaning.
void append_without_trailing_blanks(std::string& text, const std::string& line) {
  std::size_t end = line.size();
  while (end > 0 && line[end - 1] == ' ') --end;
  text.append(line, 0, end);
  // An all-blank line still adds its '\n', so line numbers counted in the text match the file's.
  text.push_back('\n');
}

}  // namespace

cif_file read_cif_file(const std::string& path) {
  // O_NOCTTY keeps a terminal named as the path from becoming the controlling one.
  const tamrix::unique_fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
  if (!fd.valid()) cannot("open", path, errno);
  cif_file file;
  file.identity = tamrix::identity_of_fd(fd.get(), path);
  tamrix::line_reader reader(fd.get(), tamrix::line_form::whole);
  reader.skip_byte_order_mark();
  std::string line;
  for (;;) {
    switch (reader.read_line(line)) {
      case tamrix::read_result::line:
        append_without_trailing_blanks(file.text, line);
        // Checked after each line is added, so the text passes the limit by at most one line
        // before the stop.
        if (file.text.size() > max_cif_bytes)
          stop_listing(exit_status::bad_cif,
                       path + ": larger than " + std::to_string(max_cif_bytes >> 20) +
                           " MiB: too large for the CIF file of a structure; not read further");
        break;
      case tamrix::read_result::too_long:
        stop_listing(exit_status::bad_cif,
                     path + ":" + std::to_string(reader.line_number()) + ": a line longer than " +
                         std::to_string(tamrix::max_line_length) +
                         " characters: this is not a CIF file; not read further");
      case tamrix::read_result::error:
        cannot("read", path, reader.error_number());
      case tamrix::read_result::end_of_input:
        return file;
    }
  }
}

}  // namespace tamrix_list
