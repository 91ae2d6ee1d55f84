#pragma once
// The names the key gives to files: short enough that the key leaves the plot most of the width.

#include <cstddef>
#include <string>
#include <vector>

namespace curvista {

// `text` when it shows at most `max_length` characters; otherwise its beginning and its end
// around "…", `max_length` characters in all (UTF-8 sequences are kept whole). `max_length` is
// at least 3.
std::string shortened_in_middle(const std::string& text, std::size_t max_length);

// The name of each of `paths` in the key: its base name, or the whole path for paths that share
// a base name with another, each then shortened_in_middle() to `max_length`.
std::vector<std::string> key_names(const std::vector<std::string>& paths, std::size_t max_length);

}  // namespace curvista
