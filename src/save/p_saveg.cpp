// The world archive a joining player receives: net variables, game
// globals, players, the geometry changed since the level started,
// polyobject positions, the thinkers (p_savethink), the item respawn
// queue, sky and weather, and the script part. It comes from another
// machine, so the reader checks every value against what it may be and
// refuses the archive with a message instead of trusting it.
#include "p_saveg.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "console.h"
#include "cvar.h"
#include "d_netcmd.h"
#include "d_netgame.h"
#include "d_player.h"
#include "g_game.h"
#include "g_state.h"
#include "g_ticcmd.h"
#include "info.h"
#include "lua_script.h"
#include "m_bytes.h"
#include "m_cursor.h"
#include "m_random.h"
#include "p_loadmap.h"
#include "p_mobj.h"
#include "p_mobjthink.h"
#include "p_polyobj.h"
#include "p_precip.h"
#include "p_saveg_internal.h"
#include "p_savethink.h"
#include "p_setup.h"
#include "p_specsearch.h"
#include "p_tick.h"
#include "p_user.h"
#include "p_weather.h"
#include "r_data.h"
#include "r_defs.h"
#include "r_main.h"
#include "r_state.h"
#include "r_things.h"
#include "w_wad.h"

// ---- Refusal and references (shared with the thinker part).

namespace {
// Empty means that nothing has been refused. The first message stays here until
// P_ArchiveClearRefusal.
std::string refusal;
}  // namespace

// Keeps the first reason and ignores later ones, so a caller may add a general message, such as
// the one for the Lua block, without hiding the exact one from deeper down. The result is false in
// every case, which lets a check end with "return P_ArchiveRefuse(...)". The text is cut to 255
// characters.
bool P_ArchiveRefuse(const char *fmt, ...) {
  if (!refusal.empty()) return false;
  char text[256];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(text, sizeof text, fmt, ap);
  va_end(ap);
  refusal = text;
  return false;
}

const std::string &P_ArchiveRefusal() { return refusal; }
void P_ArchiveClearRefusal() { refusal.clear(); }

// A pointer travels as its index in the level's array, because addresses differ between machines.
// Null travels as ARCHIVE_NOREF.
UINT32 SaveSector(const sector_t *sector) {
  return sector ? static_cast<UINT32>(sector - sectors) : ARCHIVE_NOREF;
}
UINT32 SaveLine(const line_t *line) { return line ? static_cast<UINT32>(line - lines) : ARCHIVE_NOREF; }

// ARCHIVE_NOREF gives null and leaves *ok alone, while an index past the end gives null and clears
// *ok. The flag is never set to true here, so the caller must start it at true and can then share
// it between several loads.
sector_t *LoadSector(UINT32 index, bool *ok) {
  if (index == ARCHIVE_NOREF) return nullptr;
  if (index >= static_cast<UINT32>(numsectors)) {
    *ok = false;
    return nullptr;
  }
  return &sectors[index];
}

line_t *LoadLine(UINT32 index, bool *ok) {
  if (index == ARCHIVE_NOREF) return nullptr;
  if (index >= static_cast<UINT32>(numlines)) {
    *ok = false;
    return nullptr;
  }
  return &lines[index];
}

UINT32 SavePlayer(const player_t *player) {
  return player ? static_cast<UINT32>(player - players) : ARCHIVE_NOREF;
}
// A slot from MAXPLAYERS upwards becomes null with no error flag, unlike in LoadSector and
// LoadLine.
player_t *LoadPlayer(UINT32 slot) { return slot < MAXPLAYERS ? &players[slot] : nullptr; }

void ArchiveOut::ticcmd(const ticcmd_t &cmd) { G_WriteTiccmd(w_, cmd); }
void ArchiveIn::ticcmd(ticcmd_t &cmd) { cmd = G_ReadTiccmd(r_); }

// The terminator is sent just for names shorter than maxlen. With maxlen 8, "abc" takes 4 bytes
// and an eight-letter name takes 8, after which the reader stops by count.
void ArchiveOut::name(const char *text, size_t maxlen) {
  const size_t len = strnlen(text, maxlen);
  w_.bytes(text, len);
  if (len < maxlen) w_.u8(0);
}

// The buffer must hold maxlen + 1 bytes. It is zeroed first, so the text is terminated even when
// all maxlen characters are used or the input ends early.
void ArchiveIn::name(char *text, size_t maxlen) {
  std::memset(text, 0, maxlen + 1);
  for (size_t len = 0; len < maxlen && r_.ok(); len++) {
    const UINT8 c = r_.u8();
    if (!c) break;
    text[len] = static_cast<char>(c);
  }
}

namespace {

// Each marker opens its block. If the reader took too many or too few bytes from the block before,
// the next Marker call notices it instead of reading shifted data.
constexpr UINT32 ARCHIVEBLOCK_MISC = 0x7FEEDEED;
constexpr UINT32 ARCHIVEBLOCK_PLAYERS = 0x7F448008;
constexpr UINT32 ARCHIVEBLOCK_WORLD = 0x7F8C08C0;
constexpr UINT32 ARCHIVEBLOCK_POBJS = 0x7F928546;
constexpr UINT32 ARCHIVEBLOCK_SPECIALS = 0x7F228378;
constexpr UINT8 ARCHIVE_END = 0x1D;
constexpr UINT8 PAUSED_BYTE = 0x2F, UNPAUSED_BYTE = 0x2E;
// Stands where a sector or line number would come and so ends both change lists; an element with
// this number could not be sent.
constexpr UINT16 CHANGES_END = 0xFFFF;
constexpr UINT32 RESPAWNQUEUE_END = 0xFFFFFFFF;

// Player reference bits.
constexpr UINT16 AR_CAPSULE = 0x04, AR_AWAYVIEW = 0x08, AR_AXIS1 = 0x10, AR_AXIS2 = 0x20;

// Sector change bits.
enum : UINT8 {
  SD_FLOORHT = 0x01,
  SD_CEILHT = 0x02,
  SD_FLOORPIC = 0x04,
  SD_CEILPIC = 0x08,
  SD_LIGHT = 0x10,
  SD_SPECIAL = 0x20,
  SD_DIFF2 = 0x40,
  // From here on the bits belong to the second change byte, which follows when SD_DIFF2 is set in
  // the first. The values repeat (SD_FLOORHT and SD_FXOFFS are both 0x01), so each bit must be
  // tested against its own byte.
  SD_FXOFFS = 0x01,
  SD_FYOFFS = 0x02,
  SD_CXOFFS = 0x04,
  SD_CYOFFS = 0x08,
  SD_TAG = 0x10,
  SD_FLOORANG = 0x20,
  SD_CEILANG = 0x40,
};
// Line change bits.
enum : UINT8 {
  LD_FLAG = 0x01,
  LD_SPECIAL = 0x02,
  // The four front side bits are those of SideChanges shifted left by 3. The back side bits sit
  // unshifted in the second byte, so neither group can be renumbered alone.
  LD_S1TEXOFF = 0x08,
  LD_S1TOPTEX = 0x10,
  LD_S1BOTTEX = 0x20,
  LD_S1MIDTEX = 0x40,
  LD_DIFF2 = 0x80,
  LD_S2TEXOFF = 0x01,
  LD_S2TOPTEX = 0x02,
  LD_S2BOTTEX = 0x04,
  LD_S2MIDTEX = 0x08,
};

// Map lump records the World block compares against.
constexpr size_t MAPSECTOR_SIZE = 26, MAPLINE_SIZE = 14, MAPSIDE_SIZE = 30;
// Counted from lastloadedmaplumpnum; see MapLump.
constexpr lumpnum_t LINEDEFS_OFFSET = 2, SIDEDEFS_OFFSET = 3, SECTORS_OFFSET = 8;

constexpr INT32 NUMTEAMS = 3;  // none, red, blue
constexpr INT32 NUMSCRAMBLEMODES = 3;
constexpr INT32 LASTMAP_MIN = -1, LASTMAP_MAX = 1102;  // the game-ending next-level values included

// ---- Writing.

void ArchiveMisc(ByteWriter &w) {
  // The order and width of these fields must match the two readers: UnArchiveMiscHead takes
  // everything up to tokenlist before the level is loaded, and UnArchiveMiscTail takes the rest
  // afterwards.
  w.u32(ARCHIVEBLOCK_MISC);
  w.u16(static_cast<UINT16>(gamemap));
  w.u16(static_cast<UINT16>(gamestate));
  // One bit for each slot, so players in slots 0 and 3 give 1 + 8 = 9. The word has room for 32
  // slots.
  UINT32 ingame = 0;
  for (INT32 i = 0; i < MAXPLAYERS; i++)
    if (playeringame[i]) ingame |= 1u << i;
  w.u32(ingame);
  w.u32(P_GetRandSeed());
  w.u32(tokenlist);
  w.u32(leveltime);
  w.u32(static_cast<UINT32>(totalrings));
  w.s16(lastmap);
  w.u16(emeralds);
  w.u8(stagefailed ? 1 : 0);
  w.u32(token);
  w.s32(sstimer);
  w.u32(bluescore);
  w.u32(redscore);
  w.s16(static_cast<INT16>(autobalance));
  w.s16(teamscramble);
  // Both arrays are sent whole, whatever scrambletotal says, because the reader takes exactly 32
  // entries of each.
  for (INT16 v : scrambleplayers) w.s16(v);
  for (INT16 v : scrambleteams) w.s16(v);
  w.u16(scrambletotal);
  w.u16(scramblecount);
  w.u32(countdown);
  w.u32(countdown2);
  w.s32(gravity);
  w.u32(countdowntimer);
  w.u8(countdowntimeup ? 1 : 0);
  w.s32(hidetime);
  w.u8(paused ? PAUSED_BYTE : UNPAUSED_BYTE);
}

// The object references of a player's record, in the order they follow
// their bits.
constexpr UINT16 PLAYER_REF_BITS[4] = {AR_CAPSULE, AR_AXIS1, AR_AXIS2, AR_AWAYVIEW};

// One player's record: its input, name and state, the numbers of the
// objects it refers to (each behind a bit), and its character's abilities.
template <typename IO, typename Player>
void PlayerRecord(IO &io, Player &p, INT32 slot) {
  // One body serves both directions: ArchiveOut takes the fields from a const player and ArchiveIn
  // fills them in. A field added, moved or widened here therefore changes writer and reader
  // together, and archives from a program with another field list no longer fit.
  io.ticcmd(p.cmd);
  io.name(player_names[slot], MAXPLAYERNAME);
  io.u32(p.aiming, p.awayviewaiming);
  io.s32(p.awayviewtics, p.health);
  io.s8(p.pity);
  io.s32(p.currentweapon, p.ringweapons);
  for (INT32 j = 0; j < NUMPOWERS - 1; j++) io.u16(p.powers[j]);
  io.u8(p.playerstate);
  io.u32(p.pflags);
  io.u8(p.panim, p.spectator);
  io.u16(p.flashpal, p.flashcount);
  io.u8(p.skincolor);
  io.s32(p.skin);
  io.u32(p.score);
  io.s32(p.dashspeed, p.dashtime);
  io.s8(p.lives, p.continues, p.xtralife);
  io.u8(p.gotcontinue);
  io.s32(p.speed);
  io.u8(p.jumping, p.secondjump, p.fly1, p.scoreadd);
  io.u32(p.glidetime);
  io.u8(p.climbing);
  io.s32(p.deadtimer);
  io.u32(p.exiting);
  io.u8(p.homing);
  io.u32(p.skidtime);
  io.s32(p.cmomx, p.cmomy, p.rmomx, p.rmomy, p.numboxes, p.totalring);
  io.u32(p.realtime);
  io.u8(p.laps);
  io.s32(p.ctfteam);
  io.u16(p.gotflag);
  io.s32(p.weapondelay, p.tossdelay);
  io.u32(p.starposttime);
  io.s16(p.starpostx, p.starposty, p.starpostz);
  io.s32(p.starpostnum);
  io.u32(p.starpostangle, p.angle_pos, p.old_angle_pos);
  io.s32(p.flyangle);
  io.u32(p.drilltimer);
  io.s32(p.linkcount);
  io.u32(p.linktimer);
  io.s32(p.anotherflyangle);
  io.u32(p.zelkintime, p.bumpertime);
  io.s32(p.drillmeter);
  io.u8(p.drilldelay, p.bonustime, p.mare);
  io.u32(p.marebegunat, p.startedtime, p.finishedtime);
  io.s16(p.finishedrings);
  io.u32(p.marescore, p.lastmarescore);
  io.u8(p.lastmare);
  io.s32(p.maxlink);
  io.u8(p.texttimer, p.textvar);
  io.s16(p.lastsidehit, p.lastlinehit);
  io.u32(p.losstime);
  io.u8(p.timeshit);
  io.s32(p.onconveyor);
  io.u32(p.jointime);

  UINT32 refs[4] = {};
  // P_NumberMobjs must have run before this, as it does in P_SaveNetGame, or the numbers would not
  // match those of the thinker block.
  if constexpr (!IO::reading) {
    refs[0] = P_MobjArchiveNumber(p.capsule);
    refs[1] = P_MobjArchiveNumber(p.axis1);
    refs[2] = P_MobjArchiveNumber(p.axis2);
    refs[3] = P_MobjArchiveNumber(p.awayviewmobj);
  }
  // Number 0 stands for no object. When reading, refs is still all zero here, so refbits starts at
  // 0 and is then replaced by the value from the archive.
  UINT16 refbits = 0;
  for (int k = 0; k < 4; k++)
    if (refs[k]) refbits |= PLAYER_REF_BITS[k];
  io.u16(refbits);
  // The numbers follow the order of PLAYER_REF_BITS, not that of the bit values. With axis1 and
  // awayviewmobj set, refbits is 0x10 + 0x08 = 0x18 and the number of axis1 still comes first.
  for (int k = 0; k < 4; k++)
    if (refbits & PLAYER_REF_BITS[k]) io.u32(refs[k]);
  // The objects do not exist yet, since the thinkers come later in the archive. The numbers are
  // put aside by slot until they can be turned into pointers.
  if constexpr (IO::reading) P_SetPlayerArchiveRefs(slot, refs);

  io.u8(p.charability, p.charability2);
  io.u32(p.charflags);
  io.s32(p.joltitem, p.spinitem, p.revitem, p.actionspd, p.mindash, p.maxdash, p.normalspeed, p.runspeed);
  io.u8(p.thrustfactor, p.accelstart, p.acceleration);
  io.s32(p.jumpfactor);
}

void ArchivePlayers(ByteWriter &w) {
  w.u32(ARCHIVEBLOCK_PLAYERS);
  for (INT32 i = 0; i < MAXPLAYERS; i++)
    if (playeringame[i]) {
      // No slot number is written. The reader walks the slots in the same order with the
      // playeringame bits it got from the Misc block.
      ArchiveOut out(w);
      PlayerRecord(out, std::as_const(players[i]), i);
    }
}

// A whole map lump, or an empty one where the lump is missing.
std::vector<UINT8> MapLump(lumpnum_t offset) {
  const lumpnum_t lump = lastloadedmaplumpnum + offset;
  std::vector<UINT8> data;
  // The second test catches a sum that wrapped round past the highest lump number.
  if (lastloadedmaplumpnum == LUMPERROR || lump < lastloadedmaplumpnum) return data;
  data.resize(W_LumpLength(lump));
  if (!data.empty()) W_ReadLump(lump, data.data());
  return data;
}

// An 8-character name field, terminated.
void NameField(const UINT8 *field, char (&name)[9]) {
  // A name of eight characters fills its field and leaves no room for a terminator in the lump,
  // hence the ninth byte.
  std::memcpy(name, field, 8);
  name[8] = '\0';
}

// The flat's number in the level's list, or -1 when the list lacks it; the
// writer never adds to the list.
INT32 FindLevelFlat(const char *name) {
  // A result of -1 differs from any valid flat number, so a sector whose original flat is not in
  // the list counts as changed and its present flat is sent.
  for (size_t i = 0; i < numlevelflats; i++)
    if (strncasecmp(levelflats[i].name, name, 8) == 0) return static_cast<INT32>(i);
  return -1;
}

// A number outside the list gives an empty name, so the field is still written and the fields
// after it keep their place.
const char *FlatName(INT32 pic) {
  return pic >= 0 && static_cast<size_t>(pic) < numlevelflats ? levelflats[pic].name : "";
}

// The receiver loads the same map before it reads this block, so only what differs from the map
// lump has to be sent. A sector with no difference takes no bytes at all.
void ArchiveSectors(ByteWriter &w) {
  const std::vector<UINT8> lump = MapLump(SECTORS_OFFSET);
  for (INT32 i = 0; i < numsectors; i++) {
    const sector_t *ss = &sectors[i];
    UINT8 diff = 0, diff2 = 0;
    // A sector the lump lacks is sent whole.
    const bool inlump = lump.size() >= (static_cast<size_t>(i) + 1) * MAPSECTOR_SIZE;
    // Sector 2, for example, needs a lump of at least 3 * 26 = 78 bytes.
    if (inlump) {
      const UINT8 *ms = lump.data() + static_cast<size_t>(i) * MAPSECTOR_SIZE;
      char floorname[9], ceilname[9];
      NameField(ms + 4, floorname);
      NameField(ms + 12, ceilname);
      // The lump holds heights in whole units and the sector in fixed point, so a lump value of 64
      // is compared as 64 * FRACUNIT. A floor stopped between two units also counts as changed.
      if (ss->floorheight != M_ReadS16(ms) * FRACUNIT) diff |= SD_FLOORHT;
      if (ss->ceilingheight != M_ReadS16(ms + 2) * FRACUNIT) diff |= SD_CEILHT;
      if (ss->floorpic != FindLevelFlat(floorname)) diff |= SD_FLOORPIC;
      if (ss->ceilingpic != FindLevelFlat(ceilname)) diff |= SD_CEILPIC;
      if (ss->lightlevel != M_ReadS16(ms + 20)) diff |= SD_LIGHT;
      if (ss->special != M_ReadS16(ms + 22)) diff |= SD_SPECIAL;
      if (ss->tag != M_ReadS16(ms + 24)) diff2 |= SD_TAG;
    } else {
      diff = SD_FLOORHT | SD_CEILHT | SD_FLOORPIC | SD_CEILPIC | SD_LIGHT | SD_SPECIAL;
      diff2 = SD_TAG;
    }
    // The lump record has no offsets or angles to compare with, so any value other than zero is
    // sent. A zero is not sent and leaves the receiver with what its own level load set.
    if (ss->floorxoffs) diff2 |= SD_FXOFFS;
    if (ss->flooryoffs) diff2 |= SD_FYOFFS;
    if (ss->ceilingxoffs) diff2 |= SD_CXOFFS;
    if (ss->ceilingyoffs) diff2 |= SD_CYOFFS;
    if (ss->floorangle) diff2 |= SD_FLOORANG;
    if (ss->ceilingangle) diff2 |= SD_CEILANG;
    // Must come after the last change to diff2 and before the test below, or a sector with nothing
    // but a new tag would be skipped.
    if (diff2) diff |= SD_DIFF2;
    if (!diff) continue;
    w.u16(static_cast<UINT16>(i));
    w.u8(diff);
    if (diff & SD_DIFF2) w.u8(diff2);
    if (diff & SD_FLOORHT) w.s32(ss->floorheight);
    if (diff & SD_CEILHT) w.s32(ss->ceilingheight);
    // Flats go by name because their numbers depend on the order of each machine's own list.
    if (diff & SD_FLOORPIC) w.padded(FlatName(ss->floorpic), 8);
    if (diff & SD_CEILPIC) w.padded(FlatName(ss->ceilingpic), 8);
    if (diff & SD_LIGHT) w.s16(ss->lightlevel);
    if (diff & SD_SPECIAL) w.s16(ss->special);
    if (diff2 & SD_FXOFFS) w.s32(ss->floorxoffs);
    if (diff2 & SD_FYOFFS) w.s32(ss->flooryoffs);
    if (diff2 & SD_CXOFFS) w.s32(ss->ceilingxoffs);
    if (diff2 & SD_CYOFFS) w.s32(ss->ceilingyoffs);
    if (diff2 & SD_TAG) {
      w.s16(ss->tag);
      w.s32(ss->firsttag);
      w.s32(ss->nexttag);
    }
    if (diff2 & SD_FLOORANG) w.u32(ss->floorangle);
    if (diff2 & SD_CEILANG) w.u32(ss->ceilingangle);
  }
  w.u16(CHANGES_END);
}

// The changes of one side against its SIDEDEFS record (or all of them
// when the lump lacks the record), as offset, upper, lower, middle bits.
UINT8 SideChanges(const side_t *si, UINT16 sidenum, const std::vector<UINT8> &lump) {
  // All four bits: without a record to compare with, the whole side is sent.
  if (lump.size() < (static_cast<size_t>(sidenum) + 1) * MAPSIDE_SIZE) return 0x0F;
  const UINT8 *ms = lump.data() + static_cast<size_t>(sidenum) * MAPSIDE_SIZE;
  UINT8 bits = 0;
  if (si->textureoffset != M_ReadS16(ms) * FRACUNIT) bits |= 0x01;
  const INT32 current[3] = {si->toptexture, si->bottomtexture, si->midtexture};
  for (int t = 0; t < 3; t++) {
    char name[9];
    NameField(ms + 4 + 8 * t, name);
    // A name in the lump that matches no texture is never reported as a change. The shift gives
    // 0x02 for upper, 0x04 for lower and 0x08 for middle, in the order in which the names stand in
    // the record.
    if (R_CheckTextureNumForName(name) != -1 && current[t] != R_TextureNumForName(name)) bits |= 0x02 << t;
  }
  return bits;
}

// Textures go by number, unlike flats, so both machines must number their textures alike. ReadSide
// can check the range but not whether the same texture is meant.
void WriteSide(ByteWriter &w, const side_t *si, UINT8 bits) {
  if (bits & 0x01) w.s32(si->textureoffset);
  if (bits & 0x02) w.s32(si->toptexture);
  if (bits & 0x04) w.s32(si->bottomtexture);
  if (bits & 0x08) w.s32(si->midtexture);
}

void ArchiveLines(ByteWriter &w) {
  const std::vector<UINT8> linelump = MapLump(LINEDEFS_OFFSET);
  const std::vector<UINT8> sidelump = MapLump(SIDEDEFS_OFFSET);
  for (INT32 i = 0; i < numlines; i++) {
    const line_t *li = &lines[i];
    UINT8 diff = 0, diff2 = 0;
    if (linelump.size() < (static_cast<size_t>(i) + 1) * MAPLINE_SIZE ||
        li->special != M_ReadS16(linelump.data() + static_cast<size_t>(i) * MAPLINE_SIZE + 6))
      diff |= LD_SPECIAL;
    // These stay 0 when the line lacks the side or its number is out of range, which also keeps
    // WriteSide below from indexing sides with it.
    UINT8 front = 0, back = 0;
    if (li->sidenum[0] != NO_SIDEDEF && li->sidenum[0] < numsides)
      front = SideChanges(&sides[li->sidenum[0]], li->sidenum[0], sidelump);
    if (li->sidenum[1] != NO_SIDEDEF && li->sidenum[1] < numsides)
      back = SideChanges(&sides[li->sidenum[1]], li->sidenum[1], sidelump);
    // Moves the front bits to their LD_S1 places: offset and lower, 0x01 + 0x04 = 0x05, become
    // 0x28, which is LD_S1TEXOFF + LD_S1BOTTEX.
    diff |= static_cast<UINT8>(front << 3);
    diff2 = back;
    if (diff2) diff |= LD_DIFF2;
    if (!diff) continue;
    w.u16(static_cast<UINT16>(i));
    w.u8(diff);
    if (diff & LD_DIFF2) w.u8(diff2);
    if (diff & LD_SPECIAL) w.s16(li->special);
    if (front) WriteSide(w, &sides[li->sidenum[0]], front);
    if (back) WriteSide(w, &sides[li->sidenum[1]], back);
  }
  w.u16(CHANGES_END);
}

void ArchiveWorld(ByteWriter &w) {
  w.u32(ARCHIVEBLOCK_WORLD);
  ArchiveSectors(w);
  ArchiveLines(w);
  R_ClearTextureNumCache(false);
}

void ArchivePolyObjects(ByteWriter &w) {
  // Every polyobject is sent, moved or not. The count goes first so that the reader can compare it
  // with its own level.
  w.u32(ARCHIVEBLOCK_POBJS);
  w.s32(numPolyObjects);
  for (INT32 i = 0; i < numPolyObjects; i++) {
    const polyobj_t *po = &PolyObjects[i];
    w.s32(po->id);
    w.u32(po->angle);
    w.s32(po->origin.x);
    w.s32(po->origin.y);
  }
}

void ArchiveSpecials(ByteWriter &w) {
  w.u32(ARCHIVEBLOCK_SPECIALS);
  // The queue is a ring that runs from tail to head, and equal ends mean empty. With the tail at
  // ITEMQUESIZE - 1 and the head at 1, entries ITEMQUESIZE - 1 and 0 are sent, in that order.
  for (size_t i = iquetail; i != iquehead; i = (i + 1) % ITEMQUESIZE) {
    // The map thing travels as its index in mapthings, which the reader checks against
    // nummapthings.
    w.u32(static_cast<UINT32>(itemrespawnque[i] - mapthings));
    w.u32(itemrespawntime[i]);
  }
  w.u32(RESPAWNQUEUE_END);
  w.s32(globallevelskynum);
  w.u8(static_cast<UINT8>(globalweather));
}

// ---- Reading.

bool IsGameState(UINT16 state) { return state <= GS_CUTSCENE || state == GS_WAITING; }

bool Marker(ByteReader &r, UINT32 marker, const char *block) {
  if (r.u32() != marker) return P_ArchiveRefuse("Bad $$$.sav at archive block %s", block);
  return true;
}

// What is wrong is named after the message, for whoever reads the log.
bool Corrupt(const char *what = nullptr) {
  // The calls without a name are those that follow a failed r.ok(), where no single value can be
  // blamed.
  return what ? P_ArchiveRefuse("Savegame corrupted (%s)", what) : P_ArchiveRefuse("Savegame corrupted");
}

// The first Misc fields: what the level load needs.
bool UnArchiveMiscHead(ByteReader &r) {
  if (!Marker(r, ARCHIVEBLOCK_MISC, "Misc")) return false;
  const UINT16 map = r.u16();
  const UINT16 state = r.u16();
  const UINT32 ingame = r.u32();
  const UINT32 seed = r.u32();
  const UINT32 tokens = r.u32();
  // All the fields are read and checked before the first global changes, so a refusal in this
  // function leaves the running game's values as they were.
  if (!r.ok()) return Corrupt();
  if (!P_ValidMapNumber(map)) return P_ArchiveRefuse("Invalid map number %u from server", map);
  if (W_CheckNumForName(G_BuildMapName(map)) == LUMPERROR)
    return P_ArchiveRefuse("Map %s from server is not loaded", G_BuildMapName(map));
  if (!IsGameState(state)) return P_ArchiveRefuse("Invalid game state %u from server", state);
  gamemap = static_cast<INT16>(map);
  // Map numbers start at 1 and the headers at 0, so map 1 uses entry 0.
  if (!mapheaderinfo[gamemap - 1]) P_AllocMapHeader(static_cast<INT16>(gamemap - 1));
  mapmusic = static_cast<INT32>(static_cast<UINT32>(mapmusic) | 0x80000000u);
  G_SetGamestate(static_cast<gamestate_t>(state));
  // UnArchivePlayers relies on these bits to know which slots have a record.
  for (INT32 i = 0; i < MAXPLAYERS; i++) playeringame[i] = (ingame >> i) & 1;
  P_SetRandSeed(seed);
  tokenlist = tokens;
  return true;
}

bool UnArchiveMiscTail(ByteReader &r) {
  // Plain counters go straight into their globals. The values that are checked further down wait
  // in locals until all the checks have passed.
  leveltime = r.u32();
  totalrings = static_cast<INT32>(r.u32());
  const INT16 last = r.s16();
  emeralds = r.u16();
  stagefailed = r.u8() != 0;
  token = r.u32();
  sstimer = r.s32();
  bluescore = r.u32();
  redscore = r.u32();
  autobalance = r.s16();
  const INT16 scramble = r.s16();
  INT16 players_[32], teams[32];
  for (INT16 &v : players_) v = r.s16();
  for (INT16 &v : teams) v = r.s16();
  const UINT16 total = r.u16(), count = r.u16();
  countdown = r.u32();
  countdown2 = r.u32();
  gravity = r.s32();
  countdowntimer = r.u32();
  countdowntimeup = r.u8() != 0;
  hidetime = r.s32();
  const UINT8 pause = r.u8();
  if (!r.ok()) return Corrupt();
  if (last < LASTMAP_MIN || last > LASTMAP_MAX) return Corrupt("last map");
  // With total at most 32 and count at most total, the loop below stays inside the arrays and the
  // casts to UINT8 lose nothing.
  if (scramble < 0 || scramble >= NUMSCRAMBLEMODES || total > 32 || count > total) return Corrupt("team scramble");
  for (UINT16 i = 0; i < total; i++)
    if (players_[i] < 0 || players_[i] >= MAXPLAYERS || teams[i] < 0 || teams[i] >= NUMTEAMS)
      return Corrupt("team scramble entry");
  lastmap = last;
  teamscramble = scramble;
  for (int i = 0; i < 32; i++) {
    scrambleplayers[i] = players_[i];
    scrambleteams[i] = teams[i];
  }
  scrambletotal = static_cast<UINT8>(total);
  scramblecount = static_cast<UINT8>(count);
  // PAUSED_BYTE sets the flag; any other value leaves it as it stands.
  if (pause == PAUSED_BYTE) paused = true;
  return true;
}

// Takes INT64 so that signed and unsigned fields compare by their true value: a skin of -1 is
// below 0 and not a huge number.
bool InRange(INT64 v, INT64 lo, INT64 hi) { return v >= lo && v <= hi; }

bool UnArchivePlayer(ByteReader &r, INT32 i) {
  player_t *p = &players[i];
  ArchiveIn in(r);
  PlayerRecord(in, *p, i);
  // Not part of the record: it comes from this machine's own setting.
  p->viewheight = cv_viewheight.value * FRACUNIT;
  if (!r.ok()) return Corrupt();

  // The record is already in the live player when these checks run, so a failure must end the
  // whole load. With no skins loaded, the upper limit for the skin works out as 0. The wall limits
  // need the sizes of the loaded level, one reason why players are read after P_SetupLevel.
  const struct {
    bool ok;
    const char *what;
  } checks[] = {
      {InRange(p->playerstate, PST_LIVE, PST_REBORN), "player state"},
      {InRange(p->panim, PA_ETC, PA_ABILITY), "player animation"},
      {InRange(p->skin, 0, std::max(numskins, 1) - 1), "player skin"},
      {p->skincolor < MAXSKINCOLORS, "player colour"},
      {InRange(p->ctfteam, 0, NUMTEAMS - 1), "player team"},
      {P_MobjTypeInTable(p->joltitem) && P_MobjTypeInTable(p->spinitem) && P_MobjTypeInTable(p->revitem),
       "player item type"},
      {InRange(p->lastlinehit, -1, numlines - 1) && InRange(p->lastsidehit, -1, numsides - 1), "player wall"},
  };
  for (const auto &c : checks)
    if (!c.ok) return Corrupt(c.what);
  return true;
}

bool UnArchivePlayers(ByteReader &r) {
  if (!Marker(r, ARCHIVEBLOCK_PLAYERS, "Players")) return false;
  for (INT32 i = 0; i < MAXPLAYERS; i++) {
    // Clears every slot, in use or not, so nothing from an earlier game survives in fields that
    // the record does not carry.
    players[i] = player_t{};
    if (playeringame[i] && !UnArchivePlayer(r, i)) return false;
  }
  return true;
}

bool UnArchiveSectors(ByteReader &r) {
  for (;;) {
    const UINT16 i = r.u16();
    if (!r.ok()) return Corrupt();
    if (i == CHANGES_END) return true;
    if (i >= numsectors)
      return P_ArchiveRefuse("Invalid sector number %u from server (expected end at %s)", i,
                             std::to_string(numsectors).c_str());
    sector_t *ss = &sectors[i];
    const UINT8 diff = r.u8();
    const UINT8 diff2 = (diff & SD_DIFF2) ? r.u8() : 0;
    // These values are stored without a check of their own. If the input ended among them, the
    // r.ok() test at the top of the next round refuses the archive.
    if (diff & SD_FLOORHT) ss->floorheight = r.s32();
    if (diff & SD_CEILHT) ss->ceilingheight = r.s32();
    for (int plane = 0; plane < 2; plane++) {
      if (!(diff & (plane ? SD_CEILPIC : SD_FLOORPIC))) continue;
      const std::string name = r.text(8);
      if (!r.ok()) return Corrupt();
      // Turns the name into a number of this machine's list and adds the flat if it is not there
      // yet. SIZE_MAX reports that it could not be added.
      const size_t flat = P_AddLevelFlatChecked(name.c_str(), levelflats);
      if (flat == SIZE_MAX) return P_ArchiveRefuse("Too many flats in level");
      (plane ? ss->ceilingpic : ss->floorpic) = static_cast<INT32>(flat);
    }
    if (diff & SD_LIGHT) ss->lightlevel = r.s16();
    if (diff & SD_SPECIAL) ss->special = r.s16();
    if (diff2 & SD_FXOFFS) ss->floorxoffs = r.s32();
    if (diff2 & SD_FYOFFS) ss->flooryoffs = r.s32();
    if (diff2 & SD_CXOFFS) ss->ceilingxoffs = r.s32();
    if (diff2 & SD_CYOFFS) ss->ceilingyoffs = r.s32();
    if (diff2 & SD_TAG) {
      const INT16 tag = r.s16();
      // The server's chain links mean nothing here; the tag change
      // relinks the chains of this level.
      r.skip(8);
      // Tested before the call, because P_ChangeSectorTag relinks the tag chains and must not do
      // so with a tag from a failed read.
      if (!r.ok()) return Corrupt();
      P_ChangeSectorTag(i, tag);
    }
    if (diff2 & SD_FLOORANG) ss->floorangle = r.u32();
    if (diff2 & SD_CEILANG) ss->ceilingangle = r.u32();
  }
}

// Reads into a temporary side first, so a bad texture number or a short input leaves the real one
// untouched. The bytes are consumed even when si is null, which keeps the reader in step with the
// writer.
bool ReadSide(ByteReader &r, side_t *si, UINT8 bits) {
  side_t read{};
  if (bits & 0x01) read.textureoffset = r.s32();
  INT32 *textures[3] = {&read.toptexture, &read.bottomtexture, &read.midtexture};
  for (int t = 0; t < 3; t++) {
    if (!(bits & (0x02 << t))) continue;
    *textures[t] = r.s32();
    if (*textures[t] < 0 || *textures[t] >= numtextures) return false;
  }
  if (!r.ok()) return false;
  if (!si) return true;  // the line has no such side: read and dropped
  if (bits & 0x01) si->textureoffset = read.textureoffset;
  if (bits & 0x02) si->toptexture = read.toptexture;
  if (bits & 0x04) si->bottomtexture = read.bottomtexture;
  if (bits & 0x08) si->midtexture = read.midtexture;
  return true;
}

side_t *SideOf(const line_t *li, int which) {
  const UINT16 n = li->sidenum[which];
  return n != NO_SIDEDEF && n < numsides ? &sides[n] : nullptr;
}

bool UnArchiveLines(ByteReader &r) {
  for (;;) {
    const UINT16 i = r.u16();
    if (!r.ok()) return Corrupt();
    if (i == CHANGES_END) return true;
    if (i >= numlines) return P_ArchiveRefuse("Invalid line number %u from server", i);
    line_t *li = &lines[i];
    const UINT8 diff = r.u8();
    const UINT8 diff2 = (diff & LD_DIFF2) ? r.u8() : 0;
    if (diff & LD_FLAG) li->flags = r.u16();
    if (diff & LD_SPECIAL) li->special = r.s16();
    // Undoes the shift of ArchiveLines, and the mask drops LD_DIFF2: 0xA8 >> 3 is 0x15, and & 0x0F
    // leaves 0x05, offset and lower. The front side must be read first, as it was written first.
    if (!ReadSide(r, SideOf(li, 0), static_cast<UINT8>((diff >> 3) & 0x0F)) ||
        !ReadSide(r, SideOf(li, 1), static_cast<UINT8>(diff2 & 0x0F)))
      return Corrupt("side texture");
  }
}

bool UnArchiveWorld(ByteReader &r) {
  return Marker(r, ARCHIVEBLOCK_WORLD, "World") && UnArchiveSectors(r) && UnArchiveLines(r);
}

bool UnArchivePolyObjects(ByteReader &r) {
  if (!Marker(r, ARCHIVEBLOCK_POBJS, "Pobjs")) return false;
  const INT32 count = r.s32();
  if (!r.ok()) return Corrupt();
  // Both machines build their polyobjects from the same map, so a different count means that the
  // records cannot be matched up.
  if (count != numPolyObjects) return P_ArchiveRefuse("P_UnArchivePolyObjects: polyobj count inconsistency");
  for (INT32 i = 0; i < count; i++) {
    polyobj_t *po = &PolyObjects[i];
    // Cleared before the thinker block is read, so no link from the level load remains.
    po->thinker = nullptr;
    const INT32 id = r.s32();
    const angle_t angle = r.u32();
    const fixed_t x = r.s32(), y = r.s32();
    if (!r.ok()) return Corrupt();
    // The id must lead back to this same entry. If not, the polyobject keeps its place, and as its
    // record has been read in full, the next one still lines up.
    if (Polyobj_GetForNum(id) != po) continue;
    Polyobj_MoveOnLoad(po, angle, x, y);
  }
  return true;
}

bool UnArchiveSpecials(ByteReader &r) {
  if (!Marker(r, ARCHIVEBLOCK_SPECIALS, "Specials")) return false;
  // The queue is rebuilt from index 0, wherever it stood in the server's ring.
  iquehead = iquetail = 0;
  for (;;) {
    const UINT32 index = r.u32();
    if (!r.ok()) return Corrupt();
    if (index == RESPAWNQUEUE_END) break;
    const tic_t time = r.u32();
    // One slot stays free: were all ITEMQUESIZE filled, the head would wrap round to the tail and
    // the queue would look empty.
    if (index >= nummapthings || iquehead >= ITEMQUESIZE - 1)
      return P_ArchiveRefuse("Bad $$$.sav at archive block Specials");
    itemrespawnque[iquehead] = &mapthings[index];
    itemrespawntime[iquehead] = time;
    iquehead++;
  }
  const INT32 sky = r.s32();
  const UINT8 weather = r.u8();
  if (!r.ok()) return Corrupt();
  if (weather > PRECIP_STORM_NOSTRIKES) return Corrupt("weather");
  if (sky != globallevelskynum) P_SetupLevelSky(sky, true);
  globalweather = static_cast<precipitation_t>(weather);
  if (globalweather) {
    // Makes the current weather differ from the new one, so that P_SwitchWeather sees a change
    // even when the level load already chose this weather.
    if (curWeather == globalweather) curWeather = PRECIP_NONE;
    P_SwitchWeather(globalweather);
  } else if (curWeather) {
    P_SwitchWeather(PRECIP_NONE);
  }
  return true;
}

// Leaves a level whose archive was refused half-way without thinkers, so
// nothing half-read ever runs.
void DropLevelThinkers() {
  // The objects are removed one by one while the thinker lists still hold them, and only then are
  // the lists reset. After that, the pointers kept in sectors, polyobjects, players and the two
  // flags must be cleared, since they would lead to things that are gone.
  P_ForEachMobj([](mobj_t *mo) { P_RemoveSavegameMobj(mo); });
  P_InitThinkers();
  for (INT32 i = 0; i < numsectors; i++)
    sectors[i].floorthinker = sectors[i].ceilingthinker = sectors[i].lightthinker = nullptr;
  for (INT32 i = 0; i < numPolyObjects; i++) PolyObjects[i].thinker = nullptr;
  for (player_t &p : players) {
    p.mo = nullptr;
    p.capsule = p.axis1 = p.axis2 = p.awayviewmobj = nullptr;
  }
  redflag = blueflag = nullptr;
  iquehead = iquetail = 0;
}

// The whole archive; false when it cannot be used.
bool LoadNetGame(ByteReader &r, bool *levelloaded) {
  // CV_LoadNetVars works on a bare pointer and moves it forward. The reader then skips the same
  // number of bytes to catch up.
  UINT8 *vars = const_cast<UINT8 *>(r.pos());
  if (!CV_LoadNetVars(&vars, r.end())) return P_ArchiveRefuse("Bad $$$.sav at archive block Netvars");
  r.skip(static_cast<size_t>(vars - r.pos()));
  if (!UnArchiveMiscHead(r)) return false;
  // Needs the map number, game state and random seed that UnArchiveMiscHead has just set. From its
  // success on, levelloaded tells P_LoadNetGame that a failure leaves a half-read level to clear.
  if (!P_SetupLevel(true)) return false;
  *levelloaded = true;
  if (!UnArchiveMiscTail(r) || !UnArchivePlayers(r)) return false;
  // The same condition as in P_SaveNetGame. It works because the game state has already been taken
  // from the archive, so both sides agree on whether these four blocks exist.
  if (gamestate == GS_LEVEL) {
    if (!UnArchiveWorld(r) || !UnArchivePolyObjects(r) || !P_NetUnArchiveThinkers(r) || !UnArchiveSpecials(r))
      return false;
    // Waits until all thinkers have been read, because a stored number may refer to an object that
    // comes later in the archive.
    P_RelinkPointers();
  }
  // The script section finds objects by the numbers the thinkers were read
  // with, so they are forgotten only after it.
  if (!LUA_UnArchive(r)) return P_ArchiveRefuse("Bad $$$.sav at archive block Lua");
  P_ClearArchiveRefs();
  // Reseeds after everything has been loaded, so random numbers drawn on the way do not carry over
  // into play.
  P_SetRandSeed(P_GetInitSeed());
  // The script part has no marker after it, so this byte is what shows that it was read to its
  // exact end.
  return r.u8() == ARCHIVE_END && r.ok();
}

}  // namespace

// Returns the number of bytes used, or 0 when the archive does not fit. The order of the blocks is
// the one LoadNetGame expects.
size_t P_SaveNetGame(UINT8 *buffer, size_t capacity) {
  ByteWriter w(buffer, capacity);
  const size_t varsize = CV_NetVarsSize();
  if (varsize > w.left()) return 0;
  // CV_SaveNetVars is given a pointer and no limit, so it writes into a buffer of the size it
  // asked for, and only the part it filled is copied.
  std::vector<UINT8> vars(varsize);
  UINT8 *p = vars.data();
  CV_SaveNetVars(&p);
  w.bytes(vars.data(), static_cast<size_t>(p - vars.data()));
  ArchiveMisc(w);
  // Has to come before the players, whose records already contain object numbers, and before the
  // thinkers and the script part, which use the same numbers.
  P_NumberMobjs();
  ArchivePlayers(w);
  if (gamestate == GS_LEVEL) {
    ArchiveWorld(w);
    ArchivePolyObjects(w);
    P_NetArchiveThinkers(w);
    ArchiveSpecials(w);
  }
  LUA_Archive(w);
  w.u8(ARCHIVE_END);
  // One test at the end covers all the blocks, so none of them checks for space itself.
  if (!w.ok()) {
    CONS_Alert(CONS_ERROR, "The game is too large to send to a joining player (%s bytes at most)\n",
               std::to_string(capacity).c_str());
    return 0;
  }
  return w.size();
}

boolean P_LoadNetGame(const UINT8 *buffer, size_t length) {
  // A message left from an earlier attempt would block any new one, because P_ArchiveRefuse keeps
  // the first.
  P_ArchiveClearRefusal();
  P_ClearArchiveRefs();
  ByteReader r(buffer, length);
  bool levelloaded = false;
  const bool ok = LoadNetGame(r, &levelloaded);
  if (!ok) {
    if (levelloaded) DropLevelThinkers();
    // A failed load may have returned before LoadNetGame reached its own call, and old object
    // numbers must not reach the next attempt.
    P_ClearArchiveRefs();
    if (!P_ArchiveRefusal().empty()) CONS_Alert(CONS_ERROR, "%s\n", P_ArchiveRefusal().c_str());
  }
  return ok;
}
