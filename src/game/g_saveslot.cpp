// Saved game slots.
#include "g_saveslot.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "command.h"
#include "console.h"
#include "d_main.h"
#include "d_netcmd.h"
#include "d_player.h"
#include "g_game.h"
#include "kdf_maincfg.h"
#include "g_state.h"
#include "g_gamedata.h"
#include "d_net.h"
#include "g_level.h"
#include "i_system.h"
#include "m_cursor.h"
#include "m_fileio.h"
#include "m_menu.h"
#include "p_setup.h"
#include "r_main.h"
#include "r_things.h"
#include "w_wad.h"
#include "y_inter.h"
#include "z_zone.h"

// Writes the single-player game to numbered slot files and restores it from them. A file is a
// version field followed by a packed record, and save_p and save_end bound that record while
// P_SaveGame or P_LoadGame works on it. G_SaveGame and G_LoadGame point them into a local buffer
// and clear them afterwards. On loading, the version is checked first, then G_ParseSaveSlot
// decodes and checks the record into a local saveslot_t, and only an accepted one reaches
// savedata, from which G_DeferedInitNew starts the game.
UINT8 *save_p = nullptr;
UINT8 *save_end = nullptr;
// A positive lives count here makes G_DeferedInitNew treat the next start as a loaded game, so
// failed loads have to leave it cleared.
savedata_t savedata = {};
INT16 lastmapsaved = 0;
INT16 cursaveslot = -1;

namespace {

constexpr size_t MODFOLDER_SIZE = 64;

// "version 201" padded with NULs to its field.
void VersionText(char (&text)[SAVEGAME_VERSIONSIZE]) {
  // The whole field is compared and written, so the bytes after the text must be zero rather than
  // leftover stack contents.
  std::memset(text, 0, sizeof text);
  std::snprintf(text, sizeof text, "version %d", 201);
}

bool MapExists(INT32 map) { return P_ValidMapNumber(map) && W_CheckNumForName(G_BuildMapName(map)) != LUMPERROR; }

// Leaves the game with a message box after a slot that cannot be used.
void RefuseSlot(const char *message) {
  M_ClearMenus(true);
  M_StartMessage(message, nullptr, MM_NOTHING);
  Command_ExitGame_f();
  // The pointers lead into a buffer owned by G_LoadGame, which is freed when that returns.
  save_p = save_end = nullptr;
  savedata = savedata_t{};
}

}  // namespace

boolean G_SaveSlotVersionMatches(const UINT8 *data, size_t size) {
  char version[SAVEGAME_VERSIONSIZE];
  VersionText(version);
  // The size test comes first, so a file shorter than the field is never compared.
  return size >= SAVEGAME_VERSIONSIZE && std::memcmp(data, version, SAVEGAME_VERSIONSIZE) == 0;
}

// Puts the slot number in place of the last "%u" by cutting the text, not by formatting, so other
// percent signs stay as they are. "save%u.dat" with slot 3 gives "save3.dat"; a pattern without
// "%u" gets the number appended.
std::string G_SaveSlotFileName(UINT32 slot) {
  const std::string pattern = savegamename;
  const size_t at = pattern.rfind("%u");
  const std::string number = std::to_string(slot);
  if (at == std::string::npos) return pattern + number;
  return pattern.substr(0, at) + number + pattern.substr(at + 2);
}

void P_SaveGame() {
  ByteWriter w(save_p, static_cast<size_t>(save_end - save_p));
  const player_t *p = &players[consoleplayer];
  UINT16 map = static_cast<UINT16>(gamemap);
  if (gamecomplete) map |= SAVEGAME_COMPLETEBIT;
  w.u16(map);
  // The low eight bits hold the emeralds, and a separate bit tells the reader that a bot skin and
  // color follow later. The offset is added last and must be subtracted first on reading.
  UINT16 word = static_cast<UINT16>(emeralds & 0xFF);
  if (botskin) word |= SAVEGAME_BOTBIT;
  w.u16(static_cast<UINT16>(word + SAVEGAME_EMERALDOFFSET));
  const size_t folderlen = strnlen(timeattackfolder, MODFOLDER_SIZE);
  w.bytes(timeattackfolder, folderlen);
  // A name that fills all 64 bytes gets no terminator; the reader stops at 64 as well.
  if (folderlen < MODFOLDER_SIZE) w.u8(0);
  w.u8(p->skincolor);
  w.u8(static_cast<UINT8>(p->skin));
  w.u32(p->score);
  // At least three lives are stored, so a player saving with 1 comes back with 3.
  w.s32(std::max<INT32>(p->lives, 3));
  w.s32(p->continues);
  if (botskin) {
    w.u8(botskin);
    w.u8(botcolor);
  }
  w.u8(SAVEGAME_END);
  // A null save_p tells G_SaveGame that the record did not fit.
  save_p = w.ok() ? w.pos() : nullptr;
  lastmapsaved = gamemap;
}

void G_SaveGame(UINT32 slot) {
  const std::string name = G_SaveSlotFileName(slot);
  // Must be set before P_SaveGame, which stores it as a bit of the map word.
  if (gamestate == GS_CREDITS || gamestate == GS_EVALUATION) gamecomplete = true;
  gameaction = GA_NONE;

  std::vector<UINT8> buffer(SAVEGAME_SIZE);
  char version[SAVEGAME_VERSIONSIZE];
  VersionText(version);
  std::memcpy(buffer.data(), version, sizeof version);
  save_p = buffer.data() + SAVEGAME_VERSIONSIZE;
  save_end = buffer.data() + buffer.size();
  P_SaveGame();
  // Only the bytes up to save_p are written, not the whole buffer, and a failed record never
  // touches the file.
  const bool written = save_p && FIL_WriteFile(name.c_str(), buffer.data(), static_cast<size_t>(save_p - buffer.data()));
  save_p = save_end = nullptr;
  gameaction = GA_NONE;

  if (!written)
    CONS_Alert(CONS_ERROR, "Error while writing to %s for save slot %u, base: %s\n", name.c_str(), slot, savegamename);
  else if (cv_debug)
    CONS_Printf("Game saved.\n");
}

// Reads the fields in the order P_SaveGame writes them, so both must change together. It touches
// no game state beyond the slot passed in.
SaveSlotStatus G_ParseSaveSlot(const UINT8 *data, size_t size, saveslot_t *slot) {
  *slot = saveslot_t{};
  ByteReader r(data, size);
  slot->mapword = r.u16();
  const UINT16 word = static_cast<UINT16>(r.u16() - SAVEGAME_EMERALDOFFSET);
  slot->bot = word & SAVEGAME_BOTBIT;
  slot->emeralds = static_cast<UINT16>(word & 0xFF);
  size_t len = 0;
  while (len < MODFOLDER_SIZE && r.ok()) {
    const UINT8 c = r.u8();
    if (!c) break;
    slot->modfolder[len++] = static_cast<char>(c);
  }
  // Tested before the folder comparison, so a truncated file counts as corrupt and not as one from
  // another mod.
  if (!r.ok()) return SaveSlotStatus::corrupt;
  if (std::strncmp(slot->modfolder, timeattackfolder, MODFOLDER_SIZE) != 0) return SaveSlotStatus::otherfolder;

  slot->skincolor = r.u8();
  slot->skin = r.u8();
  slot->score = r.s32();
  // A slot's lives always count as a pending save and fit the player record.
  slot->lives = std::clamp<INT32>(r.s32(), 1, 127);
  slot->continues = std::clamp<INT32>(r.s32(), -128, 127);
  if (slot->bot) {
    const UINT8 botskin = r.u8();
    // 0 already means no bot, so numskins itself is still accepted. A higher number becomes 0, and
    // the game loads without a bot instead of being refused.
    slot->botskin = botskin <= numskins ? botskin : 0;
    slot->botcolor = r.u8();
  }
  const UINT8 end = r.u8();
  if (!r.ok() || end != SAVEGAME_END) return SaveSlotStatus::corrupt;
  const INT32 map = slot->mapword & ~SAVEGAME_COMPLETEBIT;
  if (!MapExists(map)) return SaveSlotStatus::corrupt;
  // These numbers are used as table indexes after loading, so one out of range refuses the slot.
  if (slot->skincolor >= MAXSKINCOLORS || slot->skin >= numskins || slot->botcolor >= MAXSKINCOLORS) return SaveSlotStatus::corrupt;
  return SaveSlotStatus::ok;
}

boolean P_LoadGame(INT16 mapoverride) {
  if (gamestate == GS_INTERMISSION) Y_EndIntermission();
  G_SetGamestate(GS_NONE);

  saveslot_t slot;
  const SaveSlotStatus status = G_ParseSaveSlot(save_p, static_cast<size_t>(save_end - save_p), &slot);
  if (status == SaveSlotStatus::otherfolder) {
    // I_Error ends the program, so a slot of another folder does not come back to the caller as a
    // corrupt one.
    if (modifiedgame) I_Error("Save game not for this modification.");
    I_Error("This save file is for a particular mod, it cannot be used with the regular game.");
  }
  if (status != SaveSlotStatus::ok) return false;
  if (mapoverride && !MapExists(mapoverride)) return false;

  // The completed-game bit is no part of the map number.
  gamemap = static_cast<INT16>(mapoverride ? mapoverride : slot.mapword & ~SAVEGAME_COMPLETEBIT);
  // A load with a chosen map counts as a completed game.
  gamecomplete = mapoverride != 0;
  if (!mapheaderinfo[gamemap - 1]) P_AllocMapHeader(static_cast<INT16>(gamemap - 1));
  lastmapsaved = gamemap;
  tokenlist = 0;
  token = 0;

  // Slot 0 is cleared before the console player is set, because the two can be the same slot.
  playeringame[0] = false;
  playeringame[consoleplayer] = true;
  savedata.emeralds = slot.emeralds;
  savedata.skincolor = slot.skincolor;
  savedata.skin = slot.skin;
  savedata.score = slot.score;
  savedata.lives = slot.lives;
  savedata.continues = slot.continues;
  savedata.botskin = slot.botskin;
  savedata.botcolor = slot.botcolor;

  // savedata must be complete by now, since this call reads its lives, bot and color.
  G_DeferedInitNew(false, G_BuildMapName(gamemap), savedata.skin, false, true);
  COM_BufAddText("dummyconsvar 1\n");
  return true;
}

void G_LoadGame(UINT32 slot, INT16 mapoverride) {
  // Cleared first, so an unreadable file leaves no earlier load pending.
  savedata = savedata_t{};
  const std::string name = G_SaveSlotFileName(slot);
  UINT8 *data = nullptr;
  const size_t size = FIL_ReadFileTag(name.c_str(), &data, ZT_STATIC);
  if (!data) {
    CONS_Printf("Couldn't read file %s\n", name.c_str());
    return;
  }
  // The copy lets the zone block be freed at once, so the early returns below have nothing to
  // release.
  std::vector<UINT8> file(data, data + size);
  Z_Free(data);

  if (!G_SaveSlotVersionMatches(file.data(), file.size())) {
    RefuseSlot("Save game from different version\n\nPress ESC\n");
    return;
  }
  save_p = file.data() + SAVEGAME_VERSIONSIZE;
  save_end = file.data() + file.size();
  if (!P_LoadGame(mapoverride)) {
    RefuseSlot("Savegame file corrupted\n\nPress ESC\n");
    return;
  }
  // The file buffer ends with this function, so the globals must not keep pointing into it.
  save_p = save_end = nullptr;
  displayplayer = consoleplayer;
  splitscreen = false;
  multiplayer = false;
  if (setsizeneeded) R_ExecuteSetViewSize();
  M_ClearMenus(true);
  CON_ToggleOff();
}
