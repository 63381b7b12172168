// The CHARACTER block: an entry of the character-select menu, its notes,
// picture and skin, and whether it is shown.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "kdf_internal.h"
#include "m_menu.h"
#include "m_misc.h"

namespace {

constexpr UINT16 SHOWN = MI_CALL;
constexpr UINT16 HIDDEN = MI_SPACE | MI_GRAYPATCH;
// The notes keep at most this many characters, and fewer than this many
// line breaks.
constexpr size_t MAXNOTES = sizeof description[0].notes - 1;
constexpr INT32 MAXNOTELINES = 20;
// '=' must come this early on the PLAYERTEXT line for its text to count.
constexpr size_t PLAYERTEXT_EQUALS_WITHIN = 1021;

// From *slot upwards, the first hidden entry; *slot is moved there.
bool findFreeSlot(INT32 *slot) {
  while (*slot < MAXCHARACTERSLOTS && PlayerMenu[*slot].status != HIDDEN) (*slot)++;
  return *slot < MAXCHARACTERSLOTS;
}

// The notes of a PLAYERTEXT line: the rest of the line after "= " and the
// lines after it up to the next '#', which ends them.
std::string ReadNotes(kdffile_t *f, const char *line) {
  const char *eq = std::strchr(line, '=');
  if (!eq || static_cast<size_t>(eq - line) >= PLAYERTEXT_EQUALS_WITHIN) return {};
  std::string text = eq[1] ? eq + 2 : eq + 1;
  std::vector<char> more(MAXNOTES + 1);
  if (myhashfgets(more.data(), more.size(), f)) text += more.data();

  const size_t hash = text.find('#');
  if (hash != std::string::npos)
    text.resize(hash);
  else if (!text.empty())
    text.pop_back();  // an unfinished text loses its last character, as it always has
  INT32 breaks = 0;
  for (size_t i = 0; i < text.size(); i++) {
    if (text[i] != '\n' || ++breaks < MAXNOTELINES) continue;
    text.resize(i);
    break;
  }
  if (text.size() > MAXNOTES) text.resize(MAXNOTES);
  return text;
}

void SetSkinName(description_t *d, const char *value) {
  std::snprintf(d->skinname, sizeof d->skinname, "%.33s", value);
  strlwr(d->skinname);
}

}  // namespace

void readPlayer(kdffile_t *f, INT32 num) {
  std::vector<char> buf(MAXLINELEN);
  INT32 slot = num;
  bool slotfound = false;
  // The first key that writes an entry moves the block to a hidden one.
  auto freeslot = [&]() {
    if (!slotfound) slotfound = findFreeSlot(&slot);
    return slotfound;
  };

  while (myfgets(buf.data(), buf.size(), f)) {
    char *line = buf.data();
    const std::string whole = line;
    char *rest = nullptr;
    char *key = kdf_plainkey(line, &rest);
    if (!key) break;

    if (std::strcmp(key, "PLAYERTEXT") == 0) {
      if (!freeslot()) break;
      const std::string notes = ReadNotes(f, whole.c_str());
      std::snprintf(description[slot].notes, sizeof description[slot].notes, "%s", notes.c_str());
      continue;
    }

    char *value = kdf_plainvalue(&rest);
    if (!value) break;
    const INT32 n = kdf_atoi(value);

    if (std::strcmp(key, "PICNAME") == 0) {
      if (!freeslot()) break;
      std::strncpy(description[slot].picname, value, sizeof description[slot].picname);
    } else if (std::strcmp(key, "STATUS") == 0) {
      // Hiding needs no free entry: it may hide a built-in character.
      if (!n) {
        PlayerMenu[slot].status = HIDDEN;
        continue;
      }
      if (!freeslot()) break;
      PlayerMenu[slot].status = SHOWN;
    } else if (std::strcmp(key, "SKINNAME") == 0) {
      if (!freeslot()) break;
      SetSkinName(&description[slot], value);
    } else {
      kdf_warning("readPlayer %d: unknown word '%s'", slot, key);
    }
  }
}
