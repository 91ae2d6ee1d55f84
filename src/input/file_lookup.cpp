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

std::optional<std::string> match_components(std::string_view name) {
  std::string path;
  std::size_t start = 0;
  if (name.starts_with('/')) {
    path = "/";
    start = 1;
  }
  while (start <= name.size()) {
    const std::size_t slash = std::min(name.find('/', start), name.size());
    const std::string_view component = name.substr(start, slash - start);
    const bool last = slash == name.size();
    std::string next;
    if (component.empty() || component == "." || component == ".." ||
        path_exists(path + std::string(component))) {
      next = std::string(component);
    } else {
      const std::vector<std::string> entries = matching_entries(path, component);
      if (entries.empty()) return std::nullopt;
      next = entries.front();
    }
    path += next;
    if (last) break;
    path += '/';
    start = slash + 1;
  }
  return path;
}

}  // namespace

std::optional<std::string> find_file_ignoring_case(std::string_view typed, std::string_view upper) {
  if (file_exists(typed)) return std::string(typed);
  if (file_exists(upper)) return std::string(upper);
  std::optional<std::string> matched = match_components(typed);
  if (matched && file_exists(*matched)) return matched;
  return std::nullopt;
}

}  // namespace tamrix
