// Start-up preparation of the info tables: the free slots, the compressed
// start-up copies that RESETDATA restores, and the "translucency" option.
#include <lzf.h>

#include <array>
#include <cstdio>
#include <cstring>

#include "cvar.h"
#include "info.h"
#include "z_zone.h"

void *sprnamesbackup = nullptr;
void *statesbackup = nullptr;
void *mobjinfobackup = nullptr;
size_t sprnamesbackupsize = 0;
size_t statesbackupsize = 0;
size_t mobjinfobackupsize = 0;

void P_PatchInfoTables() {
  for (unsigned i = 1; i <= 256; ++i) {
    char *name = sprnames[SPR_FIRSTFREESLOT + i - 1];
    name[0] = 'F';
    name[1] = static_cast<char>('0' + i / 100);
    name[2] = static_cast<char>('0' + i / 10 % 10);
    name[3] = static_cast<char>('0' + i % 10);
    name[4] = '\0';
  }
  sprnames[NUMSPRITES][0] = '\0';
  std::memset(&states[S_FIRSTFREESLOT], 0, sizeof(state_t) * (NUMSTATES - S_FIRSTFREESLOT));
  std::memset(&mobjinfo[MT_FIRSTFREESLOT], 0, sizeof(mobjinfo_t) * (NUMMOBJTYPES - MT_FIRSTFREESLOT));
  for (int i = MT_FIRSTFREESLOT; i < NUMMOBJTYPES; ++i) mobjinfo[i].editornum = -1;
}

namespace {

// Keeps a copy of `size` bytes at `table`: LZF-compressed when that makes it
// smaller (the result length goes to *packedsize), else raw (*packedsize 0).
void *BackupTable(const void *table, size_t size, size_t *packedsize) {
  auto *block = static_cast<UINT8 *>(Z_Malloc(size, ZT_STATIC, nullptr));
  const unsigned packed = lzf_compress(table, static_cast<unsigned>(size), block, static_cast<unsigned>(size));
  *packedsize = packed;
  if (packed != 0) return Z_Realloc(block, packed, ZT_STATIC, nullptr);
  std::memcpy(block, table, size);
  return block;
}

void RestoreTable(void *table, size_t size, const void *backup, size_t packedsize) {
  if (!backup) return;
  if (packedsize == 0) {
    std::memcpy(table, backup, size);
    return;
  }
  // The copy was made from this very table, so it unpacks to exactly its
  // size; anything else means the block was damaged, and the table is left
  // as it stands rather than half overwritten.
  std::vector<UINT8> unpacked(size);
  const unsigned got = lzf_decompress(backup, static_cast<unsigned>(packedsize), unpacked.data(),
                                      static_cast<unsigned>(size));
  if (got == size) std::memcpy(table, unpacked.data(), size);
}

}  // namespace

void P_BackupTables() {
  if (sprnamesbackup) Z_Free(sprnamesbackup);
  if (statesbackup) Z_Free(statesbackup);
  if (mobjinfobackup) Z_Free(mobjinfobackup);
  sprnamesbackup = BackupTable(sprnames, sizeof sprnames, &sprnamesbackupsize);
  statesbackup = BackupTable(states, sizeof states, &statesbackupsize);
  mobjinfobackup = BackupTable(mobjinfo, sizeof mobjinfo, &mobjinfobackupsize);
}

void P_ResetData(INT32 flags) {
  if (flags & 0x1) RestoreTable(sprnames, sizeof sprnames, sprnamesbackup, sprnamesbackupsize);
  if (flags & 0x2) RestoreTable(states, sizeof states, statesbackup, statesbackupsize);
  if (flags & 0x4) RestoreTable(mobjinfo, sizeof mobjinfo, mobjinfobackup, mobjinfobackupsize);
}

// ---- The "translucency" option.

consvar_t cv_translucency = {"translucency", "On", CV_SAVE | CV_CALL, CV_OnOff, Translucency_OnChange};

namespace {

struct transrange_t {
  statenum_t start, end;  // end 0: start alone
  transnum_t level;
};

constexpr transrange_t TRANS_RANGES[] = {
    {S_SMOKE1, S_SMOKE5, tr_trans50},
    {S_SPLASH1, S_NULL, tr_trans50},
    {S_SPLASH2, S_NULL, tr_trans70},
    {S_SPLASH3, S_NULL, tr_trans90},
    {S_DRIPA1, S_DRIPC2, tr_trans30},
    {S_BLUECRYSTAL1, S_NULL, tr_trans30},
    {S_JOLT, S_NULL, tr_trans50},
    {S_FLAME1, S_FLAME4, tr_trans50},
    {S_PARTICLE, S_NULL, tr_trans70},
    {S_FLAMEJETFLAME1, S_NULL, tr_trans50},
    {S_FLAMEJETFLAME2, S_NULL, tr_trans60},
    {S_FLAMEJETFLAME3, S_NULL, tr_trans70},
    {S_DARKPOD_GOOP1, S_DARKPOD_GOOP3, tr_trans50},
    {S_DARKPOD_GOOP4, S_NULL, tr_trans60},
    {S_DARKPOD_GOOP5, S_NULL, tr_trans70},
    {S_DARKPOD_GOOP6, S_NULL, tr_trans80},
    {S_DARKPOD_GOOP7, S_NULL, tr_trans90},
    {S_DREADNOUGHTFLAMESHOT_FLY1, S_DREADNOUGHTFLAMESHOT_DIE, tr_trans50},
    {S_DREADNOUGHTFLAMEREST, S_NULL, tr_trans50},
    {S_DREADNOUGHTTARGETRETICULE1, S_DREADNOUGHTTARGETRETICULE14, tr_trans50},
    {S_DREADNOUGHTTARGETDOT, S_NULL, tr_trans50},
    {S_FOG1, S_FOG14, tr_trans50},
    {S_ARMA1, S_ARMA16, tr_trans40},
    {S_WIND1, S_WIND8, tr_trans70},
    {S_MAGN1, S_MAGN12, tr_trans40},
    {S_FORC1, S_FORC20, tr_trans50},
    {S_ELEM1, S_ELEM12, tr_trans50},
    {S_PITY1, S_PITY10, tr_trans20},
    {S_SPRK1, S_NULL, tr_trans40},
    {S_SPRK2, S_SPRK4, tr_trans50},
    {S_SPRK5, S_SPRK7, tr_trans60},
    {S_SPRK8, S_SPRK10, tr_trans70},
    {S_SPRK11, S_SPRK13, tr_trans80},
    {S_SPRK14, S_SPRK16, tr_trans90},
    {S_SMALLBUBBLE, S_SMALLBUBBLE1, tr_trans50},
    {S_MEDIUMBUBBLE, S_MEDIUMBUBBLE1, tr_trans50},
    {S_LARGEBUBBLE, S_EXTRALARGEBUBBLE, tr_trans50},
    {S_SPLISH1, S_SPLISH9, tr_trans50},
    {S_TOKEN, S_MOVINGTOKEN, tr_trans50},
    {S_RAIN1, S_NULL, tr_trans50},
};

// The level the option last gave each state (-1: not yet, so the built-in
// row's level). A state whose level differs from it was changed by a
// definition lump, and switching the option on keeps that change.
std::array<INT8, S_FIRSTFREESLOT> lastlevel = [] {
  std::array<INT8, S_FIRSTFREESLOT> a{};
  a.fill(-1);
  return a;
}();

bool resettrans = false;

}  // namespace

void R_SetTrans(statenum_t start, statenum_t end, transnum_t transmap) {
  if (end <= start) end = start;
  for (INT32 s = start; s <= end; ++s) {
    UINT32 &frame = states[s].frame;
    const INT32 current = static_cast<INT32>((frame & FF_TRANSMASK) >> FF_TRANSSHIFT);
    if (resettrans) {
      frame &= ~FF_TRANSMASK;
      lastlevel[s] = 0;
      continue;
    }
    const INT32 expected =
        lastlevel[s] >= 0 ? lastlevel[s] : static_cast<INT32>((builtin_stateframes[s] & FF_TRANSMASK) >> FF_TRANSSHIFT);
    if (current != expected) continue;  // a definition lump chose this state's translucency
    frame = (frame & ~FF_TRANSMASK) | (static_cast<UINT32>(transmap) << FF_TRANSSHIFT);
    lastlevel[s] = static_cast<INT8>(transmap);
  }
}

void Translucency_OnChange() {
  resettrans = cv_translucency.value == 0;
  for (const transrange_t &r : TRANS_RANGES) R_SetTrans(r.start, r.end, r.level);
  resettrans = false;
}
