#include "files/file_lookup.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <compare>
#include <set>
#include <utility>
#include <vector>

#include "base/file_status.h"
#include "text/letter_case.h"

namespace tamrix {

namespace {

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

// Where the search stands: the index of the next component and the directory it is looked for
// in. Whether a file can be reached from here depends on nothing else, since the kernel
// resolves ".." and symbolic links from the directory itself, not from the way it was reached.
struct search_state {
  std::size_t index;
  dev_t device;
  ino_t inode;
  auto operator<=>(const search_state&) const = default;
};

// The search in byte order, remembering the states that led to no file. Each state is looked
// into at most once, so the work is bounded by the components times the directories reached,
// whatever the tree holds (symbolic link loops, many names differing only in letter case),
// and the first path found is the one a search without the memo would find.
class case_search {
 public:
  explicit case_search(std::vector<std::string_view> parts) : parts_(std::move(parts)) {}

  // The first path, in byte order of the entries at each level, that names a file and matches
  // the components from `index` on below `path` without regard to case. A matching directory
  // that leads to no file does not end the search: the next match is tried.
  std::optional<std::string> match_from(const std::string& path, std::size_t index) {
    struct stat st {};
    if (::stat(path.empty() ? "." : path.c_str(), &st) != 0) return std::nullopt;
    const search_state state{index, st.st_dev, st.st_ino};
    if (dead_ends_.contains(state)) return std::nullopt;
    if (auto found = match_candidates(path, index)) return found;
    dead_ends_.insert(state);
    return std::nullopt;
  }

 private:
  std::optional<std::string> match_candidates(const std::string& path, std::size_t index) {
    const bool last = index + 1 == parts_.size();
    for (const std::string& candidate : candidates(path, parts_[index])) {
      const std::string next = path + candidate;
      if (last) {
        if (file_exists(next)) return next;
      } else if (auto found = match_from(next + '/', index + 1)) {
        return found;
      }
    }
    return std::nullopt;
  }

  static std::vector<std::string> candidates(const std::string& path, std::string_view component) {
    if (component.empty() || component == "." || component == "..") {
      return {std::string(component)};
    }
    std::vector<std::string> found = matching_entries(path, component);
    // A directory that cannot be listed may still be passed through by its typed name.
    if (found.empty() && path_exists(path + std::string(component))) {
      found.emplace_back(component);
    }
    return found;
  }

  std::vector<std::string_view> parts_;
  std::set<search_state> dead_ends_;
};

std::optional<std::string> match_components(std::string_view name) {
  if (name.empty()) return std::nullopt;
  std::string root;
  if (name.starts_with('/')) {
    root = "/";
    name.remove_prefix(1);
  }
  return case_search(components_of(name)).match_from(root, 0);
}

}  // namespace

std::optional<std::string> find_file_ignoring_case(std::string_view typed, std::string_view upper) {
  if (file_exists(typed)) return std::string(typed);
  if (file_exists(upper)) return std::string(upper);
  return match_components(typed);
}

}  // namespace tamrix
