// includecheck: enforces which folders of src/ may include which.
//   includecheck <src folder> <rules file>
// Every quoted #include of a file under src/ is resolved by its file name
// (each folder is on the include path, and no two files share a name) to
// the folder that holds it. An include from one folder into another that
// the rules do not allow fails the check, as does a source file at the top
// of src/ and a malformed rules line. The rules file says its own format.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Rules {
  std::map<std::string, size_t> layer;  // folder -> its layer's position
  std::set<std::string> shared;
  std::set<std::string> peers;
  std::set<std::pair<std::string, std::string>> allowed;
};

bool Fail(const std::string &what) {
  std::fprintf(stderr, "includecheck: %s\n", what.c_str());
  return false;
}

std::vector<std::string> Words(const std::string &text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

bool ReadRules(const fs::path &path, Rules &rules) {
  std::ifstream in(path);
  if (!in) return Fail("cannot read " + path.string());
  std::string line;
  size_t layers = 0;
  for (int number = 1; std::getline(in, line); number++) {
    const std::string where = path.filename().string() + ":" + std::to_string(number) + ": ";
    if (line.empty() || line[0] == '#') continue;
    const size_t colon = line.find(':');
    std::vector<std::string> words = Words(line.substr(0, colon));
    if (words.empty()) continue;
    const std::string kind = words[0];
    words.erase(words.begin());
    if (kind == "allow") {
      // An exception must say why it is allowed.
      if (words.size() != 2 || colon == std::string::npos || Words(line.substr(colon + 1)).empty())
        return Fail(where + "an exception is \"allow <from> <to>: <why>\"");
      rules.allowed.emplace(words[0], words[1]);
    } else if (colon != std::string::npos || words.empty()) {
      return Fail(where + "malformed line");
    } else if (kind == "layer") {
      for (const std::string &w : words) rules.layer[w] = layers;
      layers++;
    } else if (kind == "shared") {
      rules.shared.insert(words.begin(), words.end());
    } else if (kind == "peers") {
      rules.peers.insert(words.begin(), words.end());
    } else {
      return Fail(where + "unknown rule \"" + kind + "\"");
    }
  }
  return true;
}

bool Allowed(const Rules &rules, const std::string &from, const std::string &to) {
  if (from == to || rules.shared.count(to) || rules.allowed.count({from, to})) return true;
  if (rules.peers.count(from) && rules.peers.count(to)) return true;
  const auto f = rules.layer.find(from), t = rules.layer.find(to);
  return f != rules.layer.end() && t != rules.layer.end() && t->second < f->second;
}

bool IsSource(const fs::path &p) {
  const std::string ext = p.extension().string();
  return ext == ".cpp" || ext == ".h";
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: includecheck <src folder> <rules file>\n");
    return 2;
  }
  const fs::path src = argv[1];
  Rules rules;
  if (!ReadRules(argv[2], rules)) return 1;

  // Every file's folder, relative to src/ ("objects/actions").
  std::map<std::string, std::string> folder_of;
  std::vector<fs::path> files;
  bool ok = true;
  for (const fs::directory_entry &e : fs::recursive_directory_iterator(src)) {
    if (!e.is_regular_file() || !IsSource(e.path())) continue;
    const std::string folder = e.path().parent_path().lexically_relative(src).generic_string();
    if (folder == ".") {
      ok = Fail("src/" + e.path().filename().string() + " lies at the top of src/: give it its subsystem's folder");
      continue;
    }
    if (!rules.layer.count(folder) && folder != "script")
      ok = Fail("src/" + folder + " is in no layer of the rules");
    folder_of[e.path().filename().string()] = folder;
    files.push_back(e.path());
  }
  std::sort(files.begin(), files.end());

  const std::regex include_line("^\\s*#\\s*include\\s*\"([^\"]+)\"");
  for (const fs::path &file : files) {
    const std::string from = folder_of[file.filename().string()];
    std::ifstream in(file);
    std::string line;
    for (int number = 1; std::getline(in, line); number++) {
      std::smatch m;
      if (!std::regex_search(line, m, include_line)) continue;
      const auto target = folder_of.find(fs::path(m[1].str()).filename().string());
      if (target == folder_of.end()) continue;  // generated or outside src/
      const std::string &to = target->second;
      // The interpreter stands alone.
      const bool script_ok = from != "script" || to == "script";
      if (!script_ok || !Allowed(rules, from, to))
        ok = Fail("src/" + file.lexically_relative(src).generic_string() + ":" + std::to_string(number) +
                  ": " + from + "/ may not include " + to + "/ (" + m[1].str() + ")");
    }
  }
  return ok ? 0 : 1;
}
