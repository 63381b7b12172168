// The blocks that edit the info tables: object types, states, the light a
// sprite casts, sound parameters and the OpenGL light table.
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "hardware/hw_light.h"
#include "info.h"
#include "kdf_internal.h"
#include "kdf_main.h"
#include "kdf_names.h"
#include "lua_script.h"
#include "m_misc.h"
#include "sounds.h"

namespace {

// What kind of number an object field holds: checked table numbers for
// states and sounds, anything for the rest.
enum class FieldKind { Plain, State, Sound };

struct ThingField {
  const char *key;
  INT32 mobjinfo_t::*field;
  FieldKind kind;
};

constexpr ThingField THING_FIELDS[] = {
    {"SPAWNSTATE", &mobjinfo_t::spawnstate, FieldKind::State},
    {"SPAWNHEALTH", &mobjinfo_t::spawnhealth, FieldKind::Plain},
    {"SEESTATE", &mobjinfo_t::seestate, FieldKind::State},
    {"SEESOUND", &mobjinfo_t::seesound, FieldKind::Sound},
    {"REACTIONTIME", &mobjinfo_t::reactiontime, FieldKind::Plain},
    {"ATTACKSOUND", &mobjinfo_t::attacksound, FieldKind::Sound},
    {"PAINSTATE", &mobjinfo_t::painstate, FieldKind::State},
    {"PAINCHANCE", &mobjinfo_t::painchance, FieldKind::Plain},
    {"PAINSOUND", &mobjinfo_t::painsound, FieldKind::Sound},
    {"MELEESTATE", &mobjinfo_t::meleestate, FieldKind::State},
    {"MISSILESTATE", &mobjinfo_t::missilestate, FieldKind::State},
    {"DEATHSTATE", &mobjinfo_t::deathstate, FieldKind::State},
    {"XDEATHSTATE", &mobjinfo_t::xdeathstate, FieldKind::State},
    {"DEATHSOUND", &mobjinfo_t::deathsound, FieldKind::Sound},
    {"SPEED", &mobjinfo_t::speed, FieldKind::Plain},
    {"RADIUS", &mobjinfo_t::radius, FieldKind::Plain},
    {"HEIGHT", &mobjinfo_t::height, FieldKind::Plain},
    {"DISPOFFSET", &mobjinfo_t::dispoffset, FieldKind::Plain},
    {"MASS", &mobjinfo_t::mass, FieldKind::Plain},
    {"DAMAGE", &mobjinfo_t::damage, FieldKind::Plain},
    {"ACTIVESOUND", &mobjinfo_t::activesound, FieldKind::Sound},
    {"FLAGS", &mobjinfo_t::flags, FieldKind::Plain},
    {"RAISESTATE", &mobjinfo_t::raisestate, FieldKind::State},
};

// Stores an object field, refusing state and sound numbers outside their
// tables: an object must never be sent to a row that does not exist.
void SetThingField(INT32 num, const ThingField &f, INT32 value) {
  if (f.kind == FieldKind::State && static_cast<UINT32>(value) >= NUMSTATES) {
    kdf_warning("Thing %d: %s %d out of range (0 - %d)", num, f.key, value, NUMSTATES - 1);
    return;
  }
  if (f.kind == FieldKind::Sound && static_cast<UINT32>(value) >= NUMSFX) {
    kdf_warning("Thing %d: %s %d out of range (0 - %d)", num, f.key, value, NUMSFX - 1);
    return;
  }
  mobjinfo[num].*f.field = value;
}

void SetAction(state_t *st, const char *value) {
  char name[32];
  std::snprintf(name, sizeof name, "%s", value);
  strupr(name);
  name[std::strcspn(name, "\r\n")] = '\0';
  if (LUA_SetLuaAction(st, name)) return;
  for (const actionpointer_t *row = actionpointers; row->name; row++) {
    if (std::strcmp(row->name, name) == 0) {
      st->action = row->action;
      return;
    }
  }
  kdf_warning("Unknown action %s", name);
}

// The float after the first '=' of the line, as atof reads it; warns and
// gives 0 without one.
float SearchFloat(const char *line) {
  const char *eq = std::strchr(line, '=');
  if (!eq) {
    kdf_warning("No value found");
    return 0.0f;
  }
  return static_cast<float>(std::atof(eq + 1));
}

// An RGBA colour word after the first '=': a decimal number of 0..4294967295
// (colours with alpha from 0x80 up do not fit a signed word); anything
// outside warns and gives 0.
UINT32 SearchColor(const char *line, INT32 num, const char *key) {
  const char *eq = std::strchr(line, '=');
  if (!eq) {
    kdf_warning("No value found");
    return 0;
  }
  const char *p = eq + 1;
  while (*p == ' ' || *p == '\t') p++;
  if (*p == '-') {
    kdf_warning("Light %d: %s must be 0 - 4294967295", num, key);
    return 0;
  }
  errno = 0;
  const unsigned long long v = std::strtoull(p, nullptr, 10);
  if (errno == ERANGE || v > 0xFFFFFFFFull) {
    kdf_warning("Light %d: %s must be 0 - 4294967295", num, key);
    return 0;
  }
  return static_cast<UINT32>(v);
}

}  // namespace

void readthing(kdffile_t *f, INT32 num) {
  std::vector<char> buf(MAXLINELEN);
  kdfline_t l;
  while (myfgets(buf.data(), buf.size(), f)) {
    if (!kdf_wordform(buf.data(), &l)) break;
    if (l.skip) continue;
    if (std::strcmp(l.key, "MAPTHINGNUM") == 0 || std::strcmp(l.key, "EDITORNUM") == 0) {
      mobjinfo[num].editornum = kdf_atoi(l.value);
      continue;
    }
    bool known = false;
    for (const ThingField &field : THING_FIELDS) {
      if (std::strcmp(l.key, field.key) != 0) continue;
      SetThingField(num, field, get_number(l.value));
      known = true;
      break;
    }
    if (!known) kdf_warning("Thing %d: unknown word '%s'", num, l.key);
  }
}

void readframe(kdffile_t *f, INT32 num) {
  std::vector<char> buf(MAXLINELEN);
  kdfline_t l;
  state_t *st = &states[num];
  while (myfgets(buf.data(), buf.size(), f)) {
    if (!kdf_wordform(buf.data(), &l)) break;
    if (l.skip) continue;
    const auto is = [&l](const char *k) { return std::strcmp(l.key, k) == 0; };
    if (is("SPRITENUMBER") || is("SPRITENAME")) {
      st->sprite = static_cast<spritenum_t>(get_sprite(l.value));
    } else if (is("SPRITESUBNUMBER") || is("SPRITEFRAME")) {
      st->frame = static_cast<UINT32>(get_number(l.value));
    } else if (is("DURATION")) {
      st->tics = get_number(l.value);
    } else if (is("NEXT")) {
      st->nextstate = static_cast<statenum_t>(get_state(l.value));
    } else if (is("VAR1")) {
      st->var1 = get_number(l.value);
    } else if (is("VAR2")) {
      st->var2 = get_number(l.value);
    } else if (is("ACTION")) {
      SetAction(st, l.value);
    } else {
      kdf_warning("Frame %d: unknown word '%s'", num, l.key);
    }
  }
}

namespace {

// The block's next key line into l, and in whole the same line as written,
// less its comment, for values that read the whole text. False at the end.
bool NextKeyLine(kdffile_t *f, std::vector<char> &buf, std::vector<char> &whole, kdfline_t *l) {
  while (myfgets(buf.data(), buf.size(), f)) {
    std::memcpy(whole.data(), buf.data(), buf.size());
    if (!kdf_keyform(buf.data(), l)) return false;
    if (l->skip) continue;
    if (char *hash = std::strchr(whole.data(), '#')) *hash = '\0';
    return true;
  }
  return false;
}

}  // namespace

void readsprite(kdffile_t *f, INT32 num) {
  std::vector<char> buf(MAXLINELEN);
  std::vector<char> whole(MAXLINELEN);
  kdfline_t l;
  while (NextKeyLine(f, buf, whole, &l)) {
    const INT32 value = searchvalue(whole.data());
    if (std::strcmp(l.key, "LIGHTTYPE") == 0) {
      // A light outside the table is refused: the sprite would point past it.
      if (value < 0 || value >= NUMLIGHTS)
        kdf_warning("Sprite %d: light %d out of range (0 - %d)", num, value, NUMLIGHTS - 1);
      else
        t_lspr[num] = &lspr[value];
    } else {
      kdf_warning("Sprite %d: unknown word '%s'", num, l.key);
    }
  }
}

void readsound(kdffile_t *f, INT32 num) {
  std::vector<char> buf(MAXLINELEN);
  std::vector<char> whole(MAXLINELEN);
  kdfline_t l;
  sfxinfo_t *sfx = &S_sfx[num];
  while (NextKeyLine(f, buf, whole, &l)) {
    const INT32 value = searchvalue(whole.data());
    if (std::strcmp(l.key, "SINGULAR") == 0) {
      sfx->singular = value;
    } else if (std::strcmp(l.key, "PRIORITY") == 0) {
      // Priority 0 marks a free run-time slot: a claimed one must stay claimed.
      if (value == 0 && num >= sfx_freeslot0 && sfx->priority != 0)
        kdf_warning("Sound %d : priority 0 would free a claimed slot", num);
      else
        sfx->priority = value;
    } else if (std::strcmp(l.key, "FLAGS") == 0) {
      sfx->flags = value;
    } else {
      kdf_warning("Sound %d : unknown word '%s'", num, l.key);
    }
  }
}

void readlight(kdffile_t *f, INT32 num) {
  std::vector<char> buf(MAXLINELEN);
  std::vector<char> whole(MAXLINELEN);
  kdfline_t l;
  light_t *light = &lspr[num];
  while (NextKeyLine(f, buf, whole, &l)) {
    const auto is = [&l](const char *k) { return std::strcmp(l.key, k) == 0; };
    if (is("CORONACOLOR") || is("DYNAMICCOLOR")) {
      (is("CORONACOLOR") ? light->corona_color : light->dynamic_color) = SearchColor(whole.data(), num, l.key);
      continue;
    }
    const float fvalue = SearchFloat(whole.data());
    const INT32 value = searchvalue(whole.data());
    if (is("TYPE")) {
      light->type = static_cast<UINT16>(value);
    } else if (is("OFFSETX")) {
      light->light_xoffset = fvalue;
    } else if (is("OFFSETY")) {
      light->light_yoffset = fvalue;
    } else if (is("CORONARADIUS")) {
      light->corona_radius = fvalue;
    } else if (is("DYNAMICRADIUS")) {
      light->dynamic_radius = fvalue;
      light->dynamic_sqrradius = fvalue * fvalue;
    } else {
      kdf_warning("Light %d: unknown word '%s'", num, l.key);
    }
  }
}
