// Finding the directory that holds the main data file: the search at
// start-up, and the default that the program entry derives from where the
// executable is installed.
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

#include "filesrch.h"
#include "i_system.h"
#include "m_fileio.h"
#include "m_misc.h"
#include "sdl/i_datadir.h"

namespace {

const char *const WADDIR_VARIABLE = "QVR2WADDIR";
// Searched for in this order.
const char *const main_data_files[] = {"qvr2.qvr", "qvr2.wad"};

}  // namespace

inline constexpr size_t WADPATH_SIZE = 256;
// As long as the longest path the tree search can report.
inline constexpr size_t SEARCHPATH_SIZE = 1024;
inline constexpr int WAD_SEARCH_DEPTH = 20;

namespace {

char returnWadPath[WADPATH_SIZE];
char tempsw[SEARCHPATH_SIZE];

// Whether the directory holds a readable main data file. A directory name
// too long for the path buffer is refused.
bool isWadPathOk(const char *path) {
  char wad3path[WADPATH_SIZE];
  for (const char *name : main_data_files) {
    const int length = std::snprintf(wad3path, sizeof wad3path, "%s/%s", path, name);
    if (length < 0 || static_cast<size_t>(length) >= sizeof wad3path) return false;
    if (FIL_ReadFileOK(wad3path)) return true;
  }
  return false;
}

// Cuts the path at its last separator: a slash or backslash goes, a colon
// stays. A path without separator is left as it is.
void pathonly(char *path) {
  for (size_t i = std::strlen(path); i-- > 0;) {
    if (path[i] == '/' || path[i] == '\\') {
      path[i] = '\0';
      return;
    }
    if (path[i] == ':') {
      path[i + 1] = '\0';
      return;
    }
  }
}

// Searches the tree under the directory for a main data file; its
// directory, or nullptr.
char *searchWad(const char *searchDir) {
  for (const char *name : main_data_files) {
    std::snprintf(tempsw, sizeof tempsw, "%s", name);
    if (filesearch(tempsw, searchDir, nullptr, true, WAD_SEARCH_DEPTH) == FS_FOUND) {
      pathonly(tempsw);
      return tempsw;
    }
  }
  return nullptr;
}

char *locateWad() {
  I_OutputMsg("%s", WADDIR_VARIABLE);
  if (char *envstr = I_GetEnv(WADDIR_VARIABLE); envstr != nullptr && isWadPathOk(envstr)) {
    return envstr;
  }

  // The working directory is already right.
  I_OutputMsg(",.");
  if (isWadPathOk(".")) return nullptr;

  static const char *const fixed_dirs[] = {
      "/usr/local/share/games/QVR2",
      "/usr/local/games/QVR2",
      "/usr/share/games/QVR2",
      "/usr/games/QVR2",
  };
  for (const char *dir : fixed_dirs) {
    I_OutputMsg(",%s", dir);
    if (isWadPathOk(dir)) {
      std::snprintf(returnWadPath, sizeof returnWadPath, "%s", dir);
      return returnWadPath;
    }
  }

  I_OutputMsg(",HOME");
  if (const char *home = I_GetEnv("HOME"); home != nullptr) {
    if (char *found = searchWad(home)) return found;
  }

  static const char *const search_roots[] = {"/usr/local/games", "/usr/games", "/usr/local"};
  for (const char *root : search_roots) {
    I_OutputMsg(", in:%s", root);
    if (char *found = searchWad(root)) return found;
  }
  return nullptr;
}

}  // namespace

char *I_LocateWad() {
  I_OutputMsg("Looking for WADs in: ");
  char *waddir = locateWad();
  I_OutputMsg("\n");
  if (waddir == nullptr) return nullptr;
  // The files are later opened by this path from inside the directory, so
  // a relative one must be made absolute before changing into it.
  static char absoluteWadPath[PATH_MAX];
  if (realpath(waddir, absoluteWadPath) != nullptr) waddir = absoluteWadPath;
  if (chdir(waddir) == -1) I_OutputMsg("Couldn't change working directory\n");
  return waddir;
}

// ---- Default data directory of an installed program ----

namespace {

// Where the data sits relative to the executable's directory: a "data"
// directory beside it (a build tree), the shared-data directory of an
// installation prefix, or the executable's own directory.
const char *const data_dirs_beside_program[] = {"data", "../share/qvr2", "."};

}  // namespace

std::string I_FindDataDirBeside(const char *programdir) {
  for (const char *relative : data_dirs_beside_program) {
    const std::string candidate = std::string(programdir) + "/" + relative;
    if (!isWadPathOk(candidate.c_str())) continue;
    char resolved[PATH_MAX];
    return realpath(candidate.c_str(), resolved) != nullptr ? std::string(resolved) : candidate;
  }
  return {};
}

void I_SetDefaultWadDir() {
  if (I_GetEnv(WADDIR_VARIABLE) != nullptr) return;

  char program[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", program, sizeof program - 1);
  if (length <= 0) return;
  program[length] = '\0';
  if (char *slash = std::strrchr(program, '/')) *slash = '\0';

  const std::string datadir = I_FindDataDirBeside(program);
  if (!datadir.empty()) setenv(WADDIR_VARIABLE, datadir.c_str(), 0);
}
