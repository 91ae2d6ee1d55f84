#pragma once
// Putting the picture that gnuplot drew in the private folder (private_folder.h) where the user
// wants it, by the write rule of tamrix::output_file: a regular file is replaced in one step, so
// that it holds either its old content or the whole picture; a FIFO, a device or standard output
// gets the bytes in order and stays what it is; a symbolic link is written through.

#include <optional>
#include <string>
#include <string_view>

namespace curvista {

// Why the picture cannot go to `path` at all, found before anything is drawn, or nothing: a
// directory, a folder that does not exist, or curvista's own standard input when that is a pipe
// or a socket (nobody else would read it, so writing would wait for ever). `kind` names the
// picture: "PNG", "SVG" or "PDF".
std::optional<std::string> picture_path_problem(const std::string& path, std::string_view kind);

// Checks that `drawn` is a non-empty regular file and copies it to `path`. Empty when the
// picture is in place; otherwise the one-line reason.
std::string deliver_picture(const std::string& drawn, const std::string& path,
                            std::string_view kind);

// Whether `path` leads to curvista's standard output (then its name is not printed after it).
bool is_standard_output(const std::string& path);

// Where the picture goes when -o names none: beside `input` (default_png_path()), unless the
// input is not a regular file or lies in /dev or /proc (/dev/stdin, a FIFO, /proc/self/fd/3):
// then in the current directory, under the input's base name.
std::string default_picture_path(const std::string& input, bool is_plot_list);

}  // namespace curvista
