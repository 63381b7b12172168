// Saved game slots: where a single-player game stands (the map to go on
// at, emeralds, character, score, lives, continues and the follower bot),
// written when a level starts and read back from the load menu.
#pragma once

#include <cstddef>
#include <string>

#include "qtypes.h"

// The fixed offset added to the stored emerald word; the writer, the
// reader and the load menu use the same one.
inline constexpr UINT16 SAVEGAME_EMERALDOFFSET = 357;
// The map word's bit of a completed game, and the emerald word's bit of a
// follower bot.
inline constexpr UINT16 SAVEGAME_COMPLETEBIT = 0x2000;
inline constexpr UINT16 SAVEGAME_BOTBIT = 0x0400;
inline constexpr UINT8 SAVEGAME_END = 0x1D;
inline constexpr size_t SAVEGAME_VERSIONSIZE = 16;
inline constexpr size_t SAVEGAME_SIZE = 1024;
// The largest slot file the writer makes: the version field, map and
// emerald words, the folder name (64 bytes at most with its end), colour,
// skin, score, lives, continues, the follower bot's skin and colour, and
// the end byte.
inline constexpr size_t SAVEGAME_MAXFILESIZE = SAVEGAME_VERSIONSIZE + 2 + 2 + 64 + 1 + 1 + 4 + 4 + 4 + 1 + 1 + 1;

// The file name of a slot: the save name with the slot number in place of
// its "%u" (the rest of the name is never read as a pattern).
std::string G_SaveSlotFileName(UINT32 slot);

// Whether a slot file begins with this version's header.
boolean G_SaveSlotVersionMatches(const UINT8 *data, size_t size);
// Writes the slot file.
void G_SaveGame(UINT32 slot);
// Reads the slot file and starts the game from it; a map override other
// than 0 starts that map as a completed game.
void G_LoadGame(UINT32 slot, INT16 mapoverride);

// The slot body after the version field, at `save_p`.
void P_SaveGame();
boolean P_LoadGame(INT16 mapoverride);

// A slot body as read.
struct saveslot_t {
  UINT16 mapword = 0;
  bool bot = false;
  UINT16 emeralds = 0;
  char modfolder[65] = {};
  UINT8 skincolor = 0, skin = 0;
  INT32 score = 0, lives = 0, continues = 0;
  UINT8 botskin = 0, botcolor = 0;
};
enum class SaveSlotStatus { ok, corrupt, otherfolder };
// Reads and checks a slot body (from the map word to the end byte): the
// map must exist, the skin and colours be in range; lives are clamped.
SaveSlotStatus G_ParseSaveSlot(const UINT8 *data, size_t size, saveslot_t *slot);

// The slot body's cursor while a slot is written or read.
extern UINT8 *save_p;
// The end of the slot data being read or of the buffer being written.
extern UINT8 *save_end;

// The carry-over record of a loaded saved game; lives 0 means none.
struct savedata_t {
  UINT8 skin, skincolor;
  INT32 score;
  INT32 lives;
  INT32 continues;
  UINT16 emeralds;
  UINT8 botskin, botcolor;  // the follower bot's skin (0: none) and colour
};
extern savedata_t savedata;
// The save slot of the game in progress; -1 when it is not saved.
extern INT16 cursaveslot;
// The last map saved automatically.
extern INT16 lastmapsaved;
