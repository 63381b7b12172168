// Skins: the built-in character, the characters of S_SKIN text lumps with
// their sprites, sounds and statistics, and giving a player a skin.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "console.h"
#include "cvar.h"
#include "d_main.h"
#include "d_net.h"
#include "d_netcmd.h"
#include "d_player.h"
#include "g_game.h"
#include "g_demo.h"
#include "hardware/hw_md2.h"
#include "i_video.h"
#include "kdf_main.h"
#include "p_mobj.h"
#include "r_things.h"
#include "r_internal.h"
#include "r_things_internal.h"
#include "s_sound.h"
#include "st_stuff.h"
#include "z_zone.h"

// Keeps the table of playable characters and applies an entry to a player. A skin is built in the
// slot at numskins: defaults first, then the fields of its text lump, then its sprites, and the
// count rises last, so a refused lump leaves the slot free for the next. Slot 0 holds the built-in
// skin and is the fallback when a requested one is not found. Sprite frames are either shared with
// the global sprite table or owned by the skin, and spritenum tells which: -1 means owned. The
// sprite table must be loaded before skins are added.
skin_t skins[MAXSKINS];
INT32 numskins = 0;

namespace {

// Copies text into a fixed field of n bytes: at most n - 1 characters and
// a NUL, or (unterminated) n characters for the fields that allow it.
template <size_t N>
void CopyField(char (&field)[N], const char *text, bool terminated = true) {
  // The field is zeroed first, so a shorter text is padded with NULs. With terminated false the
  // text may fill the field, which must then be read by length and not as a C string.
  const size_t room = terminated ? N - 1 : N;
  std::memset(field, 0, N);
  std::strncpy(field, text, std::min(room, std::strlen(text)));
}

template <size_t N>
void Upper(char (&field)[N]) {
  // Runs over the whole field rather than up to a NUL, so it also works on the unterminated ones.
  for (char &c : field) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

template <size_t N>
void Lower(char (&field)[N]) {
  for (char &c : field) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

template <size_t N>
void Spaced(char (&field)[N]) {
  for (char &c : field)
    if (c == '_') c = ' ';
}

// Takes a decimal such as "1.5" to 98304 in 16.16. Text that is not a number gives 0.
fixed_t DecimalFixed(const char *value) { return static_cast<fixed_t>(std::atof(value) * FRACUNIT); }

// The words of an S_SKIN lump: split at line ends, '=' and spaces; a word
// starting with "//" or "#" hides the rest of its line.
class SkinWords {
 public:
  // Keeps a reference, so the text must outlive this object.
  explicit SkinWords(const std::string &text) : text_(text) {}
  // The next key, or false at the end.
  bool NextKey(std::string *word) {
    for (;;) {
      if (!Next(word)) return false;
      // Comments are recognised just where a key is expected; a value that starts with '#' is
      // taken as it stands. Next does not return an empty word, so reading the first character is
      // valid.
      if (word->rfind("//", 0) == 0 || (*word)[0] == '#') {
        SkipLine();
        continue;
      }
      return true;
    }
  }
  bool NextValue(std::string *word) { return Next(word); }

 private:
  // Since a space ends a word, names are written with underscores, which Spaced turns back into
  // spaces. A tab does not separate words.
  static bool Delimiter(char c) { return c == '\r' || c == '\n' || c == '=' || c == ' '; }
  bool Next(std::string *word) {
    while (pos_ < text_.size() && Delimiter(text_[pos_])) pos_++;
    if (pos_ >= text_.size()) return false;
    const size_t start = pos_;
    while (pos_ < text_.size() && !Delimiter(text_[pos_])) pos_++;
    *word = text_.substr(start, pos_ - start);
    return true;
  }
  void SkipLine() {
    while (pos_ < text_.size() && text_[pos_] != '\n') pos_++;
  }
  const std::string &text_;
  size_t pos_ = 0;
};

// What one S_SKIN lump said besides its fields.
struct skinparse_t {
  // Records which fields the lump set itself, so that a value derived from another key does not
  // overwrite them, whatever order the keys come in.
  bool realname = false, hudname = false, superface = false;
  bool sprite = false;
};

void SetName(skin_t *skin, const char *value, skinparse_t *seen) {
  // A skin's name goes into commands between quotes ("skin \"name\""): a
  // quote or a control byte in it is refused and the default name kept.
  for (const char *c = value; *c; c++)
    if (*c == '"' || static_cast<unsigned char>(*c) < 32 || *c == 127) {
      CONS_Alert(CONS_WARNING, "R_AddSkins: a skin name holds a quote or a control character: ignored\n");
      return;
    }
  char name[17];
  CopyField(name, value);
  Lower(name);
  // The slot being filled is not counted in numskins yet, so the search does not find this skin's
  // own name.
  if (R_SkinAvailable(name) == -1) {
    std::memcpy(skin->name, name, sizeof name);
  } else {
    char retry[17];
    // A taken name gets the slot number: a second "pelko" in slot 3 becomes "pelko3". With a
    // 16-character name the number is cut off, the retry is taken as well, and the default "skin
    // N" stays.
    std::snprintf(retry, sizeof retry, "%s%d", name, numskins);
    Lower(retry);
    if (R_SkinAvailable(retry) == -1) std::memcpy(skin->name, retry, sizeof retry);
  }
  // The display names follow the name until the lump gives one of its own, even if that comes
  // later.
  if (!seen->realname) {
    CopyField(skin->realname, skin->name);
    Spaced(skin->realname);
  }
  if (!seen->hudname) {
    CopyField(skin->hudname, skin->name);
    Upper(skin->hudname);
    Spaced(skin->hudname);
  }
}

// A sound key DSxxxx with the value DSyyyy gives this skin the new sound
// yyyy in place of the skin sound xxxx stands for.
bool SetSound(skin_t *skin, const std::string &key, const std::string &value) {
  if (key.size() < 2 || value.size() < 2) return false;
  bool found = false;
  for (INT32 i = 0; i < sfx_skinsoundslot0; i++) {
    const sfxinfo_t &sfx = S_sfx[i];
    if (!sfx.name || sfx.skinsound == -1) continue;
    // The two-letter prefix is skipped on both sides, so the rest of the key is compared with the
    // sound's name, ignoring case.
    if (strcasecmp(sfx.name, key.c_str() + 2) != 0) continue;
    skin->soundsid[sfx.skinsound] = S_AddSoundFx(value.c_str() + 2, sfx.singular, sfx.flags, true);
    found = true;
  }
  return found;
}

// Sets one field from its key; false for a key that is no field.
bool SetField(skin_t *skin, const std::string &key, const char *value, skinparse_t *seen) {
  const char *k = key.c_str();
  if (!strcasecmp(k, "name")) {
    SetName(skin, value, seen);
  } else if (!strcasecmp(k, "realname")) {
    CopyField(skin->realname, value);
    Spaced(skin->realname);
    seen->realname = true;
    // One display name also fills the other until that one is given, so a lump with just a
    // realname shows it in both places.
    if (!seen->hudname) std::memcpy(skin->hudname, skin->realname, sizeof skin->hudname);
  } else if (!strcasecmp(k, "hudname")) {
    CopyField(skin->hudname, value);
    Spaced(skin->hudname);
    seen->hudname = true;
    if (!seen->realname) std::memcpy(skin->realname, skin->hudname, sizeof skin->realname);
  } else if (!strcasecmp(k, "sprite")) {
    // Sprite and lump names may use the full width of their field, so they are stored without room
    // for a NUL.
    CopyField(skin->sprite, value, false);
    Upper(skin->sprite);
    seen->sprite = true;
  } else if (!strcasecmp(k, "face")) {
    CopyField(skin->face, value, false);
    Upper(skin->face);
    if (!seen->superface) std::memcpy(skin->superface, skin->face, sizeof skin->superface);
  } else if (!strcasecmp(k, "superface")) {
    CopyField(skin->superface, value, false);
    Upper(skin->superface);
    seen->superface = true;
  } else if (!strcasecmp(k, "charsel")) {
    CopyField(skin->charsel, value, false);
    Upper(skin->charsel);
  } else if (!strcasecmp(k, "flags")) {
    skin->flags = get_number(value);
  } else if (!strcasecmp(k, "ability")) {
    skin->ability = static_cast<UINT8>(get_number(value));
  } else if (!strcasecmp(k, "ability2")) {
    skin->ability2 = static_cast<UINT8>(get_number(value));
  } else if (!strcasecmp(k, "joltitem")) {
    skin->joltitem = get_number(value);
  } else if (!strcasecmp(k, "spinitem")) {
    skin->spinitem = get_number(value);
  } else if (!strcasecmp(k, "revitem")) {
    skin->revitem = get_number(value);
  } else if (!strcasecmp(k, "actionspd")) {
    // Speeds are whole units moved into 16.16: "36" becomes 2359296. A fraction in the text is
    // dropped, unlike in the fields read by DecimalFixed.
    skin->actionspd = std::atoi(value) << FRACBITS;
  } else if (!strcasecmp(k, "mindash")) {
    skin->mindash = std::atoi(value) << FRACBITS;
  } else if (!strcasecmp(k, "maxdash")) {
    skin->maxdash = std::atoi(value) << FRACBITS;
  } else if (!strcasecmp(k, "normalspeed")) {
    skin->normalspeed = std::atoi(value) << FRACBITS;
  } else if (!strcasecmp(k, "runspeed")) {
    skin->runspeed = std::atoi(value) << FRACBITS;
  } else if (!strcasecmp(k, "thrustfactor")) {
    skin->thrustfactor = static_cast<UINT8>(std::atoi(value));
  } else if (!strcasecmp(k, "accelstart")) {
    skin->accelstart = static_cast<UINT8>(std::atoi(value));
  } else if (!strcasecmp(k, "acceleration")) {
    skin->acceleration = static_cast<UINT8>(std::atoi(value));
  } else if (!strcasecmp(k, "jumpfactor")) {
    skin->jumpfactor = DecimalFixed(value);
  } else if (!strcasecmp(k, "startcolor")) {
    skin->starttranscolor = static_cast<UINT8>(std::atoi(value));
  } else if (!strcasecmp(k, "prefcolor")) {
    skin->prefcolor = R_GetColorByName(value);
  } else if (!strcasecmp(k, "highresscale")) {
    skin->highresscale = DecimalFixed(value);
  } else {
    // Not a field, so the caller tries the key as a sound next.
    return false;
  }
  return true;
}

const char *NameOf(UINT16 wadnum, UINT16 lump) {
  const char *name = W_CheckNameForNumPwad(wadnum, lump);
  return name ? name : "";
}

// Compares just the first six characters, so numbered lumps such as S_SKIN1 count too.
bool IsSkinLump(const char *name) { return std::strncmp(name, "S_SKIN", 6) == 0; }

bool SpriteLumpName(const char *name, const char *sprite) {
  // After the four-letter sprite name come a frame character from 'A' up and a rotation from 0 to
  // 8, as in PLAYA1.
  return std::memcmp(name, sprite, 4) == 0 && name[4] >= 'A' && name[5] >= '0' && name[5] <= '8';
}

// The skin's sprites: a named sprite shared, the first run of lumps with
// the sprite key's name, or the run that follows the S_SKIN lump. Returns
// the lump the file scan goes on from.
UINT16 LoadSkinSprites(skin_t *skin, const skinparse_t &seen, UINT16 wadnum, UINT16 lump) {
  const wadfile_t *wad = wadfiles[wadnum];
  if (seen.sprite) {
    for (INT32 i = 0; i < NUMSPRITES; i++) {
      // The key names a built-in sprite: the definition is shared and spritenum records it, which
      // keeps R_FreeSkinSprites from freeing frames that belong to the table.
      if (sprnames[i][0] && std::strncmp(sprnames[i], skin->sprite, 4) == 0) {
        skin->spritenum = i;
        skin->spritedef = sprites[i];
        return lump;
      }
    }
    UINT16 first = 0;
    while (first < wad->numlumps && !SpriteLumpName(wad->lumpinfo[first].name, skin->sprite)) first++;
    UINT16 end = first;
    while (end < wad->numlumps && SpriteLumpName(wad->lumpinfo[end].name, skin->sprite)) end++;
    // An empty run adds nothing and the skin keeps its blank sprite definition. Returning lump
    // makes the scan go on right after the S_SKIN lump, since these sprites may lie elsewhere in
    // the file.
    if (first < end) R_AddSingleSpriteDef(skin->sprite, &skin->spritedef, wadnum, first, end);
    return lump;
  }
  // The sprites follow the S_SKIN lump; a skin that is its file's last
  // lump, or is followed straight by the next skin's, has none. The run
  // never reaches into the next skin's definition.
  const UINT16 first = static_cast<UINT16>(lump + 1);
  if (first >= wad->numlumps || IsSkinLump(wad->lumpinfo[first].name)) return lump;
  char name[5];
  std::memcpy(name, wad->lumpinfo[first].name, 4);
  name[4] = '\0';
  UINT16 end = first;
  // The first lump after the definition sets the name, and the run lasts while the same four
  // characters follow.
  while (end < wad->numlumps && std::memcmp(wad->lumpinfo[end].name, name, 4) == 0 &&
         !IsSkinLump(wad->lumpinfo[end].name))
    end++;
  R_AddSingleSpriteDef(name, &skin->spritedef, wadnum, first, end);
  // The caller's loop adds one more. With S_SKIN at 10 and sprites at 11 to 40, end is 41, 40 is
  // returned and the scan goes on at 41.
  return static_cast<UINT16>(end - 1);
}

// Reads one S_SKIN lump into the next skin slot; false when the lump is
// refused.
bool ParseSkin(skin_t *skin, UINT16 wadnum, UINT16 lump, skinparse_t *seen) {
  const size_t size = W_LumpLengthPwad(wadnum, lump);
  std::string text(size, '\0');
  if (size) W_ReadLumpPwad(wadnum, lump, text.data());
  // The text ends at the first NUL, so padding after it is not read as words.
  text.resize(std::strlen(text.c_str()));

  SkinWords words(text);
  std::string key, value;
  while (words.NextKey(&key)) {
    // A key at the very end without a value is a syntax error for the whole lump, while an unknown
    // key is just logged and passed over.
    if (!words.NextValue(&value))
      return SpriteDataError("R_AddSkins: syntax error in S_SKIN lump# %d(%s) in WAD %s", lump,
                             NameOf(wadnum, lump), wadfiles[wadnum]->filename);
    if (SetField(skin, key, value.c_str(), seen)) continue;
    if (!SetSound(skin, key, value))
      CONS_Debug(DBG_SETUP, "R_AddSkins: Unknown keyword '%s' in S_SKIN lump# %d (WAD %s)\n", key.c_str(), lump,
                 wadfiles[wadnum]->filename);
  }
  return true;
}

void FinishSkin(skin_t *skin) {
  R_FlushTranslationColormapCache();
  CONS_Printf("Added skin '%s'\n", skin->name);
  // numskins is still this skin's own index here, for the face graphics and the model alike, so
  // the increment has to come after them.
  ST_LoadFaceGraphics(skin->face, skin->superface, numskins);
  if (rendermode == render_opengl) HWR_AddPlayerMD2(numskins);
  numskins++;
}

bool IsLocal(INT32 playernum) { return playernum == consoleplayer || (splitscreen && playernum == secondarydisplayplayer); }
// Problems with another player's skin are reported just on the server or to the admin player.
bool Reports() { return server || adminplayer == consoleplayer; }

}  // namespace

void Sk_SetDefaultValue(skin_t *skin) {
  *skin = skin_t{};
  // The slot number comes from the pointer's distance to skins, so the argument must be an element
  // of that array.
  std::snprintf(skin->name, sizeof skin->name, "skin %u", static_cast<unsigned>(skin - skins));
  skin->wadnum = LUMP_ABSENT;
  skin->spritenum = -1;
  CopyField(skin->realname, "Someone");
  CopyField(skin->hudname, "???");
  CopyField(skin->charsel, "CHRPELKO", false);
  CopyField(skin->face, "MISSING", false);
  CopyField(skin->superface, "MISSING", false);
  skin->ability = CA_NONE;
  skin->ability2 = CA2_SPINDASH;
  // -1 means not set: SetPlayerSkinByNum then takes the item from the player's mobjinfo entry.
  skin->joltitem = skin->spinitem = skin->revitem = -1;
  skin->actionspd = 30 << FRACBITS;
  skin->mindash = 15 << FRACBITS;
  skin->maxdash = 90 << FRACBITS;
  skin->normalspeed = 36 << FRACBITS;
  skin->runspeed = 28 << FRACBITS;
  skin->thrustfactor = 5;
  skin->accelstart = 96;
  skin->acceleration = 40;
  skin->jumpfactor = FRACUNIT;
  skin->starttranscolor = 160;
  skin->prefcolor = 21;
  skin->highresscale = FRACUNIT / 2;
  // Each skin sound starts out as the stock sound assigned to it. If several sounds share one skin
  // sound, the last in the table wins.
  for (INT32 i = 0; i < sfx_skinsoundslot0; i++)
    if (S_sfx[i].name && S_sfx[i].skinsound >= 0 && S_sfx[i].skinsound < NUMSKINSOUNDS)
      skin->soundsid[S_sfx[i].skinsound] = i;
}

void R_InitBuiltInSkin() {
  skin_t *skin = &skins[0];
  Sk_SetDefaultValue(skin);
  CopyField(skin->name, "pelko");
  CopyField(skin->realname, "Pelko");
  CopyField(skin->hudname, "PELKO");
  CopyField(skin->face, "LIVPELKO", false);
  CopyField(skin->superface, "LIVSUPER", false);
  skin->flags = SF_SUPER | SF_SUPERANIMS | SF_SUPERSPIN;
  skin->prefcolor = 8;
  skin->ability = CA_JOLT;
  skin->actionspd = 60 << FRACBITS;
  skin->spritenum = SPR_PLAY;
  // Copies the definition from the sprite table, so the table must be filled before this runs, and
  // R_RelinkSkinSprites must renew the copy if it is rebuilt.
  skin->spritedef = sprites[SPR_PLAY];
  numskins = 1;
  ST_LoadFaceGraphics(skin->face, skin->superface, 0);
  if (rendermode == render_opengl) HWR_AddPlayerMD2(0);
}

void R_FreeSkinSprites() {
  for (INT32 i = 0; i < numskins; i++) {
    skin_t &skin = skins[i];
    // Frees just the frames a skin owns. Shared ones belong to the sprite table, and their copy
    // here is merely cleared.
    if (skin.spritenum == -1 && skin.spritedef.spriteframes) Z_Free(skin.spritedef.spriteframes);
    skin.spritedef = {};
  }
  numskins = 0;
}

void R_RelinkSkinSprites() {
  // Skins with their own frames have spritenum -1 and are left as they are.
  for (INT32 i = 0; i < numskins; i++)
    if (skins[i].spritenum >= 0 && sprites) skins[i].spritedef = sprites[skins[i].spritenum];
}

void R_AddSkins(UINT16 wadnum) {
  if (wadnum >= numwadfiles || !sprites) return;
  const wadfile_t *wad = wadfiles[wadnum];
  // The body also moves lump forward over the sprites that belong to a skin.
  for (UINT16 lump = 0; lump < wad->numlumps; lump++) {
    if (!IsSkinLump(wad->lumpinfo[lump].name)) continue;
    if (numskins >= MAXSKINS) {
      CONS_Debug(DBG_RENDER, "ignored skin (%d skins maximum)\n", MAXSKINS);
      continue;
    }
    skin_t *skin = &skins[numskins];
    Sk_SetDefaultValue(skin);
    skin->wadnum = wadnum;
    skinparse_t seen;
    if (!ParseSkin(skin, wadnum, lump, &seen)) {
      // Wipes what the refused lump had already set. numskins has not changed, so the next skin
      // reuses this slot.
      Sk_SetDefaultValue(skin);
      continue;
    }
    // Skins from files cannot keep SF_SUPER even if their flags ask for it; of the skins set up
    // here, the built-in one has it.
    skin->flags &= ~SF_SUPER;
    lump = LoadSkinSprites(skin, seen, wadnum, lump);
    FinishSkin(skin);
  }
}

INT32 R_SkinAvailable(const char *name) {
  for (INT32 i = 0; i < numskins; i++)
    if (strcasecmp(skins[i].name, name) == 0) return i;
  return -1;
}

void SetPlayerSkinByNum(INT32 playernum, INT32 skinnum) {
  if (playernum < 0 || playernum >= MAXPLAYERS) return;
  player_t *player = &players[playernum];
  if (skinnum < 0 || skinnum >= numskins) {
    if (IsLocal(playernum)) CONS_Alert(CONS_WARNING, "Skin %d not found\n", skinnum);
    else if (Reports())
      CONS_Alert(CONS_WARNING, "Player %d (%s) skin %d not found\n", playernum, player_names[playernum], skinnum);
    // A bad number still gives the player a valid skin, the first, so the code below can index the
    // table.
    skinnum = 0;
  }
  const skin_t *skin = &skins[skinnum];
  player->skin = skinnum;
  if (player->mo) player->mo->skin = &skins[skinnum];

  player->charability = skin->ability;
  player->charability2 = skin->ability2;
  player->charflags = static_cast<UINT32>(skin->flags);
  const mobjinfo_t &body = mobjinfo[MT_PLAYER];
  player->joltitem = skin->joltitem < 0 ? body.painchance : skin->joltitem;
  player->spinitem = skin->spinitem < 0 ? body.damage : skin->spinitem;
  player->revitem = skin->revitem < 0 ? body.raisestate : skin->revitem;
  player->actionspd = skin->actionspd;
  player->mindash = skin->mindash;
  player->maxdash = skin->maxdash;
  player->normalspeed = skin->normalspeed;
  player->runspeed = skin->runspeed;
  player->thrustfactor = skin->thrustfactor;
  player->accelstart = skin->accelstart;
  player->acceleration = skin->acceleration;
  player->jumpfactor = skin->jumpfactor;

  // The skin's preferred colour is applied just in plain single play. In net games, multiplayer,
  // demos and debug or developer mode the player's colour is left alone.
  if (!(cv_debug || devparm) && !(netgame || multiplayer || demoplayback)) {
    if (playernum == consoleplayer) CV_StealthSetValue(&cv_playercolor, skin->prefcolor);
    else if (playernum == secondarydisplayplayer) CV_StealthSetValue(&cv_playercolor2, skin->prefcolor);
    player->skincolor = skin->prefcolor;
    if (player->mo) player->mo->color = skin->prefcolor;
  }
  if (player->mo) P_SetScale(player->mo, player->mo->scale);
}

void SetPlayerSkin(INT32 playernum, const char *skinname) {
  const INT32 i = R_SkinAvailable(skinname);
  if (i != -1) {
    SetPlayerSkinByNum(playernum, i);
    return;
  }
  if (playernum >= 0 && playernum < MAXPLAYERS) {
    if (IsLocal(playernum)) CONS_Alert(CONS_WARNING, "Skin '%s' not found.\n", skinname);
    else if (Reports())
      CONS_Alert(CONS_WARNING, "Player %d (%s) skin '%s' not found\n", playernum, player_names[playernum], skinname);
  }
  // An unknown name falls back to skin 0. That number is in range once the built-in skin is set
  // up, so no second warning follows the one above.
  SetPlayerSkinByNum(playernum, 0);
}
