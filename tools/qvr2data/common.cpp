/*
 * Collects named lumps into data files and supplies the text parsing, name padding and random
 * numbers used to build them. Bad input ends in fail, which exits the process, so callers get no
 * error value to test.
 */
#include "common.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace qvr2data {

namespace {

std::string upper(std::string_view s) {
  std::string out(s);
  for (char &c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

void DataFile::add(std::string_view name, Bytes data) {
  if (name.empty() || name.size() > 8) fail("lump name '" + std::string(name) + "' must be 1 to 8 characters");
  lumps.push_back({upper(name), std::move(data)});
}

void DataFile::addExact(std::string_view name, Bytes data) {
  if (name.empty() || name.size() > 8) fail("lump name '" + std::string(name) + "' must be 1 to 8 characters");
  lumps.push_back({std::string(name), std::move(data)});
}

void DataFile::add(std::string_view name, std::string_view text) { add(name, Bytes(text.begin(), text.end())); }

// Returns the first match. Only the key is upper-cased, so a lump stored by addExact with
// lower-case letters is not found. The pointer can go stale once a later add grows the list.
const Lump *DataFile::find(std::string_view name) const {
  const std::string key = upper(name);
  for (const Lump &l : lumps)
    if (l.name == key) return &l;
  return nullptr;
}

void fail(const std::string &message) {
  std::fprintf(stderr, "qvr2data: %s\n", message.c_str());
  std::exit(1);
}

std::string readText(const fs::path &path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) fail("cannot read " + path.string());
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::vector<std::string> words(std::string_view line) {
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    // A '#' starts a comment only where a word would begin: "a#b" stays one word.
    if (i >= line.size() || line[i] == '#') break;
    const std::size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
    out.emplace_back(line.substr(start, i - start));
  }
  return out;
}

long parseInt(std::string_view word, const std::string &context) {
  const std::string s(word);
  char *end = nullptr;
  const long v = std::strtol(s.c_str(), &end, 10);
  // The number must use up the whole word, so "12x" fails; an empty word would pass that test and
  // is checked separately.
  if (s.empty() || end != s.c_str() + s.size()) fail(context + ": '" + s + "' is not a whole number");
  return v;
}

void putName(Bytes &b, std::string_view name, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) b.push_back(i < name.size() ? static_cast<std::uint8_t>(name[i]) : 0);
}

Rng Rng::forName(std::string_view name) {
  // FNV-1a of the name picks the seed.
  std::uint64_t h = 1469598103934665603ull;
  for (char c : name) {
    // The cast keeps the seed the same whether char is signed or not.
    h ^= static_cast<unsigned char>(c);
    h *= 1099511628211ull;
  }
  return Rng(h);
}

std::uint64_t Rng::next() {
  // Only this sum is kept as state; the mixing below works on a copy.
  std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

}  // namespace qvr2data
