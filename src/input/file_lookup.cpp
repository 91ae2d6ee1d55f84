#include "input/file_lookup.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <vector>

#include "run/file_naming.h"
#include "text/macros_module.h"

namespace tamrix {

namespace {

bool path_exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

// The entries of `directory` equal to `component` apart from letter case, in byte order.
std::vector<std::string> matching_entries(const std::string& directory,
                                          std::string_view component) {
  std::vector<std::string> found;
  DIR* dir = ::opendir(directory.empty() ? "." : directory.c_str());
  if (dir == nullptr) return found;
  const std::string wanted = u_case(component);
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view entry_name = entry->d_name;
    if (entry_name == "." || entry_name == "..") continue;
    if (u_case(entry_name) == wanted) found.emplace_back(entry_name);
  }
  ::closedir(dir);
  std::sort(found.begin(), found.end());
  return found;
}

// The "/"-separated components of `name`; a leading "/" is left to the caller.
std::vector<std::string_view> components_of(std::string_view name) {
  std::vector<std::string_view> parts;
  for (std::size_t start = 0;;) {
    const std::size_t slash = std::min(name.find('/', start), name.size());
    parts.push_back(name.substr(start, slash - start));
    if (slash == name.size()) return parts;
    start = slash + 1;
  }
}

// The first path, in byte order of the entries at each level, that names a file and matches
// `parts[index...]` below `path` without regard to case. A matching directory that leads to no
// file does not end the search: the next match is tried.
std::optional<std::string> match_from(const std::string& path,
                                      const std::vector<std::string_view>& parts,
                                      std::size_t index) {
  const std::string_view component = parts[index];
  const bool last = index + 1 == parts.size();
  std::vector<std::string> candidates;
  if (component.empty() || component == "." || component == "..") {
    candidates.emplace_back(component);
  } else {
    candidates = matching_entries(path, component);
    // A directory that cannot be listed may still be passed through by its typed name.
    if (candidates.empty() && path_exists(path + std::string(component))) {
      candidates.emplace_back(component);
    }
  }
  for (const std::string& candidate : candidates) {
    const std::string next = path + candidate;
    if (last) {
      if (file_exists(next)) return next;
    } else if (auto found = match_from(next + '/', parts, index + 1)) {
      return found;
    }
  }
  return std::nullopt;
}

std::optional<std::string> match_components(std::string_view name) {
  if (name.empty()) return std::nullopt;
  std::string root;
  if (name.starts_with('/')) {
    root = "/";
    name.remove_prefix(1);
  }
  return match_from(root, components_of(name), 0);
}

}  // namespace

std::optional<std::string> find_file_ignoring_case(std::string_view typed, std::string_view upper) {
  if (file_exists(typed)) return std::string(typed);
  if (file_exists(upper)) return std::string(upper);
  return match_components(typed);
}

}  // namespace tamrix
