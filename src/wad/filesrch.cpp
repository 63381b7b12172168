#include "filesrch.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "console.h"
#include "d_netfil.h"

namespace {

// Longest path the search builds, NUL included.
constexpr size_t SEARCH_PATH_SIZE = 1024;
// Most directory entries one search looks at.
constexpr size_t SEARCH_ENTRY_LIMIT = 200000;

// An open directory of the search, closed when its level is left.
class DirHandle {
 public:
  explicit DirHandle(const char *path) : dir_(opendir(path)) {}
  DirHandle(DirHandle &&other) noexcept : dir_(other.dir_) { other.dir_ = nullptr; }
  DirHandle(const DirHandle &) = delete;
  DirHandle &operator=(const DirHandle &) = delete;
  DirHandle &operator=(DirHandle &&) = delete;
  ~DirHandle() {
    if (dir_) closedir(dir_);
  }
  bool is_open() const { return dir_ != nullptr; }
  dirent *next() { return readdir(dir_); }

 private:
  DIR *dir_;
};

struct SearchLevel {
  DirHandle dir;
  size_t pathlength;  // the directory's path, with its closing '/'
};

bool CopyOut(char *filename, size_t filenamesize, const std::string &text) {
  if (text.size() + 1 > filenamesize) return false;
  std::memcpy(filename, text.c_str(), text.size() + 1);
  return true;
}

}  // namespace

filestatus_t filesearch(char *filename, size_t filenamesize, const char *startpath, const UINT8 *wantedmd5sum,
                        boolean completepath, int maxsearchdepth) {
  if (!filename || !startpath || maxsearchdepth < 1) return FS_NOTFOUND;

  const std::string searchname = filename;
  std::string path = startpath;
  if (path.empty() || path.back() != '/') path += '/';
  if (path.size() >= SEARCH_PATH_SIZE) return FS_NOTFOUND;

  // One entry per level entered, the start directory first. The level of
  // the deepest entry is maxsearchdepth - stack size; directories met at
  // level 0 are not entered.
  std::vector<SearchLevel> stack;
  stack.reserve(static_cast<size_t>(maxsearchdepth));
  stack.push_back({DirHandle(path.c_str()), path.size()});
  if (!stack.back().dir.is_open()) return FS_NOTFOUND;

  filestatus_t result = FS_NOTFOUND;
  size_t visited = 0;
  while (!stack.empty()) {
    SearchLevel &current = stack.back();
    const dirent *entry = current.dir.next();
    if (!entry) {
      stack.pop_back();
      continue;
    }
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;

    path.resize(current.pathlength);
    path += entry->d_name;
    if (path.size() >= SEARCH_PATH_SIZE) continue;

    // The search runs in the main loop of every machine of a net game: it
    // ends after a bounded number of entries.
    if (++visited > SEARCH_ENTRY_LIMIT) {
      CONS_Alert(CONS_WARNING, "The search for %s stopped after %zu entries\n", searchname.c_str(),
                 SEARCH_ENTRY_LIMIT);
      break;
    }
    // Most entries are told apart by the directory alone: a plain file of
    // another name needs no look at its inode.
    const bool named = strcasecmp(entry->d_name, searchname.c_str()) == 0;
    if (entry->d_type == DT_REG && !named) continue;
    bool isdir = entry->d_type == DT_DIR, isfile = entry->d_type == DT_REG;
    if (!isdir && !isfile) {
      // A link is never entered as a directory: it could lead out of the
      // tree or round in a circle. A link to a file is taken as the file.
      struct stat info;
      if (lstat(path.c_str(), &info) != 0) continue;
      if (S_ISLNK(info.st_mode) && (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))) continue;
      isdir = S_ISDIR(info.st_mode);
      isfile = S_ISREG(info.st_mode);
    }

    const int level = maxsearchdepth - static_cast<int>(stack.size());
    if (isdir && level > 0) {
      path += '/';
      if (path.size() >= SEARCH_PATH_SIZE) continue;
      DirHandle sub(path.c_str());
      if (sub.is_open()) stack.push_back({std::move(sub), path.size()});
      continue;
    }

    // Only a plain file is read: a device or a pipe of that name could
    // block the reader for good.
    if (!isfile || !named) continue;
    const INT32 status = checkfilemd5(path.c_str(), wantedmd5sum);
    if (status == FS_FOUND) {
      if (CopyOut(filename, filenamesize, completepath ? path : std::string(entry->d_name))) return FS_FOUND;
      CONS_Alert(CONS_WARNING, "Found %s, but its path is too long to use\n", path.c_str());
    } else if (status == FS_MD5SUMBAD) {
      result = FS_MD5SUMBAD;  // a later exact match still wins
    }
  }
  return result;
}
