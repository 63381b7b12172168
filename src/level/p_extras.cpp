// Services around the geometry loader: the level's flat list, the map
// things, writing the things back out, the sky, the map digest, adding a
// lump file at run time and running a KDF definition by name.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <new>
#include <strings.h>
#include <vector>

#include "console.h"
#include "d_main.h"
#include "g_game.h"
#include "kdf_maincfg.h"
#include "g_saveslot.h"
#include "g_gamedata.h"
#include "g_metal.h"
#include "hu_stuff.h"
#include "i_sound.h"
#include "i_system.h"
#include "hardware/hw_glob.h"
#include "i_video.h"
#include "m_bytes.h"
#include "m_cond.h"
#include "m_fileio.h"
#include "m_random.h"
#include "d_net.h"
#include "d_netcmd.h"
#include "kdf_main.h"
#include "m_misc.h"
#include "md5.h"
#include "p_loadmap.h"
#include "p_mapthing.h"
#include "p_maputl.h"
#include "p_mobj.h"
#include "p_mobjthink.h"
#include "p_setup.h"
#include "p_tick.h"
#include "r_data.h"
#include "r_geometry.h"
#include "r_sky.h"
#include "r_state.h"
#include "r_things.h"
#include "s_sound.h"
#include "sounds.h"
#include "st_stuff.h"
#include "w_wad.h"
#include "z_zone.h"

// Much of this code works on one shared array, mapthings: P_LoadThings fills it from a lump and
// spawns from it, P_WriteThings turns it back into records, and P_ReloadRings respawns rings and
// hoops from it in a running level. P_LoadThingsOnly clears the objects, then goes through the
// same loading path. P_AddWadFile registers a file first and only then refreshes what depends on
// its lumps; P_RunKDF hands file names on to it. The rest sets the sky, keeps the flat list and
// digests a map.
INT32 skyflatnum = -1;
UINT16 maptol = 0;

namespace {

constexpr size_t MAXLEVELFLATS = 256;  // the list stops one short of this

}  // namespace

// Returns the index of the flat, adding it when it is new. The search comes before the room check,
// so a name already listed is still found when the list is full; SIZE_MAX means a new name had no
// room.
size_t P_AddLevelFlatChecked(const char *flatname, levelflat_t *levelflat) {
  for (size_t i = 0; i < numlevelflats; i++)
    if (strncasecmp(levelflat[i].name, flatname, 8) == 0) return i;
  // With 255 flats listed, 255 + 1 reaches the limit, so index 254 is the last one given out.
  if (numlevelflats + 1 >= MAXLEVELFLATS) return SIZE_MAX;

  levelflat_t *flat = &levelflat[numlevelflats];
  std::memset(flat->name, 0, sizeof flat->name);
  // The name may fill all 8 characters without a terminator, hence the bound. The cast keeps
  // characters above 127 from reaching toupper as negative values, which it does not accept.
  for (int c = 0; c < 8 && flatname[c]; c++)
    flat->name[c] = static_cast<char>(std::toupper(static_cast<unsigned char>(flatname[c])));
  flat->lumpnum = R_GetFlatNumForName(flat->name);
  CONS_Debug(DBG_SETUP, "flat #%03d: %s\n", static_cast<int>(numlevelflats), flat->name);
  return numlevelflats++;
}

// For callers with no way to go on without the flat: a full list is a fatal error here, so
// SIZE_MAX is not passed on.
size_t P_AddLevelFlat(const char *flatname, levelflat_t *levelflat) {
  const size_t n = P_AddLevelFlatChecked(flatname, levelflat);
  if (n == SIZE_MAX) I_Error("Too many flats in level\n");
  return n;
}

// Loads each flat that has a lump. The sizes are added up only under devparm; otherwise the result
// is 0 even though flats were loaded.
size_t P_PrecacheLevelFlats() {
  size_t total = 0;
  for (size_t i = 0; i < numlevelflats; i++) {
    if (levelflats[i].lumpnum == LUMPERROR) continue;
    R_GetFlat(levelflats[i].lumpnum);
    if (devparm) total += W_LumpLength(levelflats[i].lumpnum);
  }
  return total;
}

namespace {

// The floor height, in map units, under a map thing.
INT16 FloorUnder(const mapthing_t *mt) {
  // The shift is done unsigned because coordinates may be negative: x = -64 becomes 0xFFFFFFC0,
  // shifted by 16 gives 0xFFC00000, which is -64 in fixed point again.
  const subsector_t *ss = R_PointInSubsector(static_cast<fixed_t>(static_cast<UINT32>(mt->x) << FRACBITS),
                                             static_cast<fixed_t>(static_cast<UINT32>(mt->y) << FRACBITS));
  // The shift rounds down, so a floor at -0.5 counts as -1.
  return static_cast<INT16>(ss->sector->floorheight >> FRACBITS);
}

// These types are spawned in a pass of their own by P_LoadThings and skipped in its main pass.
bool IsAxis(UINT16 type) { return type >= 1700 && type <= 1702; }

// The types P_LoadThings hands to P_SpawnHoopsAndRings in its last pass. P_ReloadRings tests the
// same list without 1705 and 1713, so a type added here may be needed there too.
bool IsRingLike(UINT16 type) {
  return type == 300 || type == 308 || type == 309 || (type >= 600 && type <= 609) || type == 1705 ||
         type == 1713 || type == 1706 || type == 1800;
}

// Reads THINGS records into mapthings.
void P_ReadThings(std::span<const UINT8> lump) {
  // A record is 10 bytes, five little 16-bit fields; a partial record at the end of the lump is
  // dropped.
  nummapthings = lump.size() / 10;
  // An empty lump still gets room for one thing, so the block never has size zero. The zeroed
  // memory matters for the fields the lump does not hold, such as z and mobj.
  mapthings = static_cast<mapthing_t *>(Z_Calloc(sizeof(mapthing_t) * (nummapthings ? nummapthings : 1), ZT_LEVEL, nullptr));
  for (size_t i = 0; i < nummapthings; i++) {
    const UINT8 *p = lump.data() + i * 10;
    mapthing_t *mt = &mapthings[i];
    mt->x = M_ReadS16(p);
    mt->y = M_ReadS16(p + 2);
    mt->angle = M_ReadS16(p + 4);
    // One word holds two values: 0x212C gives type 0x12C = 300 from the low 12 bits and extrainfo
    // 2 from the high 4.
    const UINT16 type = M_ReadU16(p + 6);
    mt->type = type & 4095;
    mt->extrainfo = static_cast<UINT8>(type >> 12);
    mt->options = M_ReadU16(p + 8);
  }
}

}  // namespace

// Picks three places by 1-based number, redrawing duplicates. There must be at least one place,
// which P_LoadThings checks before calling.
void P_PickHuntEmeraldPlaces(mapthing_t *places[3]) {
  const INT32 n = std::min(numhuntemeralds, MAXHUNTEMERALDS);
  const INT32 a = P_RandomKey(n) + 1;
  INT32 b = P_RandomKey(n) + 1;
  // The limit on tries ends the loop when no other place exists: with a single place, b stays
  // equal to a and the same place is used again.
  for (int tries = 0; b == a && tries < 100; tries++) b = P_RandomKey(n) + 1;
  INT32 c = P_RandomKey(n) + 1;
  for (int tries = 0; (c == a || c == b) && tries < 100; tries++) c = P_RandomKey(n) + 1;
  places[0] = huntemeralds[a - 1];
  places[1] = huntemeralds[b - 1];
  places[2] = huntemeralds[c - 1];
}

// Spawns in a fixed order: axes, then all other things, then the emerald hunt, then rings and
// hoops. Each pass walks the whole array.
void P_LoadThings(lumpnum_t lumpnum) {
  const size_t size = W_LumpLength(lumpnum);
  std::vector<UINT8> bytes(size);
  if (size) W_ReadLump(lumpnum, bytes.data());
  P_ReadThings(bytes);

  // The flight-mode axes exist before any other thing.
  for (size_t i = 0; i < nummapthings; i++)
    if (IsAxis(mapthings[i].type)) P_SpawnMapThing(&mapthings[i]);

  // Must be cleared before the pass below: the check after it takes the count to be that of this
  // level's spawns.
  numhuntemeralds = 0;
  for (size_t i = 0; i < nummapthings; i++) {
    mapthing_t *mt = &mapthings[i];
    mt->z = FloorUnder(mt);
    // Tested before mobj is cleared, so what the first pass left in an axis stays.
    if (IsAxis(mt->type)) continue;
    mt->mobj = nullptr;
    P_SpawnMapThing(mt);
  }

  if (numhuntemeralds > 0) {
    mapthing_t *places[3];
    P_PickHuntEmeraldPlaces(places);
    for (const mapthing_t *place : places)
      P_SpawnMobj(static_cast<fixed_t>(static_cast<UINT32>(place->x) << FRACBITS),
                  static_cast<fixed_t>(static_cast<UINT32>(place->y) << FRACBITS),
                  static_cast<fixed_t>(static_cast<UINT32>(place->z) << FRACBITS), MT_EMERHUNT);
  }

  if (!metalrecording) {
    for (size_t i = 0; i < nummapthings; i++) {
      mapthing_t *mt = &mapthings[i];
      if (!IsRingLike(mt->type)) continue;
      mt->mobj = nullptr;
      mt->z = FloorUnder(mt);
      P_SpawnHoopsAndRings(mt);
    }
  }
}

void P_WriteThings(lumpnum_t lumpnum) {
  (void)lumpnum;
  std::vector<UINT8> buffer(nummapthings * 10);
  for (size_t i = 0; i < nummapthings; i++) {
    const mapthing_t *mt = &mapthings[i];
    UINT8 *p = buffer.data() + i * 10;
    M_WriteU16(p, static_cast<UINT16>(mt->x));
    M_WriteU16(p + 2, static_cast<UINT16>(mt->y));
    M_WriteU16(p + 4, static_cast<UINT16>(mt->angle));
    // The reverse of the split in P_ReadThings: extrainfo 2 and type 300 give 8192 + 300 = 0x212C.
    // The type must stay below 4096, or it would spill into extrainfo.
    M_WriteU16(p + 6, static_cast<UINT16>((mt->extrainfo << 12) + mt->type));
    M_WriteU16(p + 8, mt->options);
  }
  // The file goes into the user's directory under a name made only from the
  // map number; the old file stays whole when the write fails.
  char filename[32];
  std::snprintf(filename, sizeof filename, "newthings%d.lmp", static_cast<int>(gamemap));
  // Without a home directory the bare name is used, relative to the working directory.
  const std::string path = qvr2home[0] ? std::string(qvr2home) + "/" + filename : std::string(filename);
  if (!FIL_WriteFile(path.c_str(), buffer.data(), buffer.size())) {
    CONS_Alert(CONS_ERROR, "Could not write %s\n", path.c_str());
    return;
  }
  CONS_Printf("%s saved.\n", filename);
}

// The level's sky number is set in either case; global also stores it in globallevelskynum. A
// dedicated server draws nothing, so it skips the drawing setup.
void P_SetupLevelSky(INT32 skynum, boolean global) {
  char name[16];
  std::snprintf(name, sizeof name, "SKY%d", static_cast<int>(skynum));
  skytexture = R_TextureNumForName(name);
  levelskynum = skynum;
  if (global) globallevelskynum = skynum;
  if (!dedicated) R_SetupSkyDraw();
}

// Returns 0 on success and 1 on failure. resblock receives the 16 bytes of the digest; the time
// logged is no finer than one tic.
INT32 P_MakeBufferMD5(const char *buffer, size_t len, void *resblock) {
  CONS_Debug(DBG_SETUP, "Making MD5\n");
  const tic_t start = I_GetTime();
  if (!md5_buffer(buffer, len, resblock)) return 1;
  CONS_Debug(DBG_SETUP, "MD5 calc took %f seconds\n", static_cast<double>(I_GetTime() - start) / TICRATE);
  return 0;
}

void P_MakeMapMD5(lumpnum_t maplumpnum, void *dest) {
  UINT8 sum[16] = {};
  // Offsets from the map's marker lump, in the standard order of map lumps: linedefs, sectors,
  // things and sidedefs.
  for (int offset : {2, 8, 1, 3}) {
    const lumpnum_t lump = maplumpnum + offset;
    const size_t size = W_LumpLength(lump);
    std::vector<char> bytes(size);
    if (size) W_ReadLump(lump, bytes.data());
    UINT8 digest[16] = {};
    P_MakeBufferMD5(bytes.data(), size, digest);
    // The digests are added byte by byte, wrapping at 256: 200 + 100 gives 44. Which lump comes
    // first therefore does not change the sum.
    for (int i = 0; i < 16; i++) sum[i] = static_cast<UINT8>(sum[i] + digest[i]);
  }
  std::memcpy(dest, sum, 16);
}

boolean P_RunKDF(const char *kdfname) {
  // A name with .kdf anywhere in it, in lower case, is taken as a file; anything else is looked up
  // as a lump name.
  if (std::strstr(kdfname, ".kdf")) return P_AddWadFile(kdfname, nullptr);
  const lumpnum_t lump = W_CheckNumForName(kdfname);
  if (lump == LUMPERROR) return false;
  CONS_Printf("Loading KDF lump: %s\n", kdfname);
  KDF_LoadLump(lump);
  return true;
}

// Returns false when the file could not be loaded, before anything is refreshed. firstmapname may
// be null; it is written only when the file has a map.
boolean P_AddWadFile(const char *wadfilename, char **firstmapname) {
  const UINT16 numlumps = W_LoadWadFile(wadfilename);
  if (numlumps == LUMP_ABSENT) {
    CONS_Printf("Errors occured while loading %s; not added.\n", wadfilename);
    return false;
  }
  // The file just loaded is the last in the table.
  const UINT16 wadnum = static_cast<UINT16>(numwadfiles - 1);
  const wadfile_t *wad = wadfiles[wadnum];

  size_t sreplaces = 0, mreplaces = 0, digmreplaces = 0;
  for (UINT16 i = 0; i < wad->numlumps; i++) {
    const char *name = wad->lumpinfo[i].name;
    if (strncasecmp(name, "DS", 2) == 0) {
      // The loop runs on after a match, so each sound entry sharing the name is freed and counted.
      // Entry 0 is left out.
      for (INT32 j = 1; j < NUMSFX; j++) {
        if (S_sfx[j].name && strncasecmp(S_sfx[j].name, name + 2, 6) == 0) {
          CONS_Debug(DBG_SETUP, "Sound %.8s replaced\n", name);
          I_FreeSfx(&S_sfx[j]);
          sreplaces++;
        }
      }
    } else if (strncasecmp(name, "D_", 2) == 0) {
      CONS_Debug(DBG_SETUP, "Music %.8s replaced\n", name);
      mreplaces++;
    } else if (strncasecmp(name, "O_", 2) == 0) {
      CONS_Debug(DBG_SETUP, "Music %.8s replaced\n", name);
      digmreplaces++;
    }
  }
  if (!devparm) {
    if (sreplaces) CONS_Printf("%s sounds replaced\n", sizeu1(sreplaces));
    if (mreplaces) CONS_Printf("%s midi musics replaced\n", sizeu1(mreplaces));
    if (digmreplaces) CONS_Printf("%s digital musics replaced\n", sizeu1(digmreplaces));
  }

  // The graphics are renewed before the maps are scanned below. HWR_LoadTextures takes
  // numtextures, so it has to follow R_LoadTextures.
  R_AddSpriteDefs(wadnum);
  if (wad->numlumps) {
    R_LoadTextures();
    // The OpenGL records follow the new texture table.
    if (rendermode == render_opengl) HWR_LoadTextures(static_cast<size_t>(numtextures));
  } else {
    R_FlushTextureCache();
  }
  ST_UnloadGraphics();
  HU_LoadGraphics();
  ST_LoadGraphics();
  ST_ReloadSkinFaceGraphics();
  R_AddSkins(wadnum);

  bool replacedcurrent = false;
  INT32 firstmap = 0;
  // Static because the caller gets a pointer to it; the next added file with a map overwrites the
  // name.
  static char firstname[9];
  for (UINT16 i = 0; i < wad->numlumps; i++) {
    const char *name = wad->lumpinfo[i].name;
    if (strncasecmp(name, "MAP", 3) != 0) continue;
    const INT32 num = M_MapNumber(name[3], name[4]);
    // Set before the suffix is looked at, so any lump whose name starts with the current map's
    // code counts, not just the marker.
    if (num == gamemap) replacedcurrent = true;
    if (name[5] == 'D') {
      // Only a real map's header: a bad map code names no map.
      if (!P_ValidMapNumber(num)) continue;
      char header[9] = {};
      std::snprintf(header, sizeof header, "%.5sD", G_BuildMapName(num));
      const lumpnum_t lump = W_CheckNumForName(header);
      if (lump != LUMPERROR && W_LumpLength(lump) > 0) KDF_LoadLump(lump);
    } else if (name[5] != '\0') {
      continue;
    }
    CONS_Printf("%.8s\n", name);
    // Keeps the lowest map number, whatever the lump order: MAP07 followed by MAP03 leaves MAP03.
    // A header lump such as MAP05D counts as well and yields MAP05.
    if (num > 0 && (firstmap == 0 || num < firstmap)) {
      firstmap = num;
      std::snprintf(firstname, sizeof firstname, "%.5s", name);
      if (firstmapname) *firstmapname = firstname;
    }
  }
  if (!firstmap) CONS_Printf("No maps added\n");
  if (gamestate == GS_LEVEL) ST_Start();

  if (cursaveslot >= 0) cursaveslot = -1;
  if (replacedcurrent && gamestate == GS_LEVEL && (netgame || multiplayer)) {
    CONS_Printf("Current map %d replaced by added file, ending the level to ensure consistency.\n",
                static_cast<int>(gamemap));
    // Only the server sends the command, so the level is ended once and not by each player.
    if (server) SendNetXCmd(XD_EXITLEVEL, nullptr, 0);
  }
  return true;
}

// The old objects go before the level state is reset and the things are read again. The things
// lump directly follows the map's marker.
void P_LoadThingsOnly() {
  P_ForEachMobj([](mobj_t *mo) { P_RemoveMobj(mo); });
  P_LevelInitStuff();
  P_LoadThings(lastloadedmaplumpnum + 1);
  P_SpawnSecretItems(true);
}

void P_SpawnSecretItems(boolean loademblems) {
  if (netgame || multiplayer || (modifiedgame && !savemoddata) || !loademblems) return;
  for (INT32 i = 0; i < numemblems && i < MAXEMBLEMS; i++) {
    emblem_t *em = &emblemlocations[i];
    if (em->level != gamemap || (em->type != ET_GLOBAL && em->type != ET_SKIN)) continue;
    mobj_t *mo = P_SpawnMobj(static_cast<fixed_t>(static_cast<UINT32>(em->x) << FRACBITS),
                             static_cast<fixed_t>(static_cast<UINT32>(em->y) << FRACBITS),
                             static_cast<fixed_t>(static_cast<UINT32>(em->z) << FRACBITS), MT_EMBLEM);
    if (!mo) continue;
    // Sprite letters become state offsets: 'C' gives 2, the third state from the spawn state.
    // Letters outside A to Z are held to the nearest end.
    const INT32 letter = std::clamp(em->sprite - 'A', 0, 25);
    P_SetMobjStateNF(mo, static_cast<statenum_t>(mobjinfo[MT_EMBLEM].spawnstate + letter));
    // Health carries the emblem's index plus one, so that emblem 0 does not get zero health.
    mo->health = i + 1;
    mo->color = M_GetEmblemColor(em);
    if (em->collected || (em->type == ET_SKIN && em->var != players[0].skin)) {
      // Shown half-transparent and out of reach.
      P_UnsetThingPosition(mo);
      mo->frame = (mo->frame & ~FF_TRANSMASK) | (static_cast<UINT32>(tr_trans50) << FF_TRANSSHIFT);
      mo->flags = (mo->flags & ~static_cast<UINT32>(MF_SPECIAL)) | MF_NOBLOCKMAP | MF_NOCLIP;
      P_SetThingPosition(mo);
    } else {
      mo->frame &= ~FF_TRANSMASK;
    }
  }
}

// Removes the rings and hoops still in the level, then spawns them anew. Nothing is spawned until
// the walk over the objects is done.
void P_ReloadRings() {
  // Hoop centres are remembered by their spawn points; a growable list
  // keeps every one of them.
  std::vector<mapthing_t *> hoops;
  P_ForEachMobj([&](mobj_t *mo) {
    if (mo->type == MT_HOOPCENTER) {
      if (mo->threshold == 4242) {
        // The spawn point has to be saved before the removal, as the object is the only link to it
        // here.
        hoops.push_back(mo->spawnpoint);
        P_RemoveMobj(mo);
      }
      return;
    }
    // Items with MF2_ZELKINPULL set are left in place.
    if ((mo->type == MT_RING || mo->type == MT_COIN || mo->type == MT_ZELKINWING || mo->type == MT_BLUEBALL) &&
        !(mo->flags2 & MF2_ZELKINPULL))
      P_RemoveMobj(mo);
  });
  for (size_t i = 0; i < nummapthings; i++) {
    mapthing_t *mt = &mapthings[i];
    const UINT16 t = mt->type;
    if (t == 300 || t == 308 || t == 309 || (t >= 600 && t <= 609) || t == 1706 || t == 1800) {
      mt->mobj = nullptr;
      mt->z = FloorUnder(mt);
      P_SpawnHoopsAndRings(mt);
    }
  }
  // A centre without a spawn point was stored as null and cannot be remade.
  for (mapthing_t *mt : hoops)
    if (mt) P_SpawnHoopsAndRings(mt);
}
