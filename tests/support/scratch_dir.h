// A temporary directory of this test process alone. ctest runs every test
// case in its own process, many at once; a file written under a fixed name
// in the shared temporary directory would be rewritten by one case while
// another reads it.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>

namespace scratch {

inline const std::string &Dir() {
  static const std::string dir = [] {
    const auto d = std::filesystem::temp_directory_path() / ("qvr2test" + std::to_string(getpid()));
    std::filesystem::create_directories(d);
    return d.string();
  }();
  return dir;
}

}  // namespace scratch
