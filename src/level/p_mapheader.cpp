// Level headers: defaults, the start-up pass over the per-map definition
// lumps, and the grade tables of the flight special mode.
#include <cstdlib>
#include <cstring>

#include "console.h"
#include "g_game.h"
#include "kdf_main.h"
#include "p_setup.h"
#include "w_wad.h"
#include "z_zone.h"

// Owns the table of per-map headers and the grade thresholds attached to them. The table is
// indexed from 0 while map numbers start at 1, so map n sits at n - 1. A null entry means no
// header has been made yet, and P_InitMapHeaders uses that to pick the maps whose definition lump
// is still to be read. Grade rows go in through P_AddGradesForMare and are read back by map
// number.
mapheader_t *mapheaderinfo[NUMMAPS] = {};

namespace {

constexpr int GRADESPERMARE = 6;

}  // namespace

void P_DeleteGrades(INT16 i) {
  mapheader_t *h = mapheaderinfo[i];
  if (!h) return;
  if (h->grades) Z_Free(h->grades);
  h->grades = nullptr;
  h->numgradedmares = 0;
}

// An existing header is reset in place, so pointers to it stay valid.
void P_AllocMapHeader(INT16 i) {
  if (!P_ValidMapIndex(i)) return;
  if (!mapheaderinfo[i]) {
    mapheaderinfo[i] = static_cast<mapheader_t *>(Z_Malloc(sizeof(mapheader_t), ZT_STATIC, nullptr));
    // Z_Malloc does not clear the block, and P_DeleteGrades below would otherwise free a garbage
    // pointer.
    mapheaderinfo[i]->grades = nullptr;
  }
  mapheader_t *h = mapheaderinfo[i];
  h->levelname[0] = '\0';
  h->subtitle[0] = '\0';
  h->actnum = 0;
  h->typeoflevel = 0;
  // Index 0 is map 1, so its default next level is 2 and its music slot 1.
  h->nextlevel = static_cast<INT16>(i + 2);
  h->musicslot = static_cast<INT16>(i + 1);
  h->musicslottrack = 0;
  h->forcecharacter[0] = '\0';
  h->weather = 0;
  h->skynum = 1;
  h->skybox_scalex = h->skybox_scaley = h->skybox_scalez = 16;
  h->interscreen[0] = '#';
  h->runkdf[0] = '#';
  h->scriptname[0] = '#';
  h->precutscenenum = 0;
  h->cutscenenum = 0;
  h->countdowntime = 0;
  h->palette = 0xFFFF;
  h->numlaps = 4;
  h->unlockrequired = 255;
  h->levelselect = 0;
  h->bonustype = 0;
  h->levelflags = 0;
  h->menuflags = 0;
  P_DeleteGrades(i);
}

void P_InitMapHeaders() {
  for (INT16 n = 1; n <= NUMMAPS; n++) {
    // A header that exists already came from an add-on's definitions, which
    // were read when its file was loaded: the map's own lump must not
    // replace it.
    if (mapheaderinfo[n - 1]) continue;
    char name[9] = {};
    std::strncpy(name, G_BuildMapName(n), 5);
    name[5] = 'D';
    const lumpnum_t lump = W_CheckNumForName(name);
    if (lump != LUMPERROR && W_LumpLength(lump) > 0) KDF_LoadLump(lump);
  }
  // The current map gets a default header when no lump supplied one.
  if (P_ValidMapNumber(gamemap) && !mapheaderinfo[gamemap - 1]) P_AllocMapHeader(static_cast<INT16>(gamemap - 1));
}

// The header must already exist; it is not checked here.
void P_AddGradesForMare(INT16 i, UINT8 mare, char *text) {
  mapheader_t *h = mapheaderinfo[i];
  CONS_Debug(DBG_SETUP, "Map %d Mare %d: ", i + 1, mare + 1);
  if (h->numgradedmares < mare + 1) {
    const size_t oldrows = h->numgradedmares;
    h->numgradedmares = static_cast<UINT8>(mare + 1);
    h->grades = static_cast<UINT32 *>(
        Z_Realloc(h->grades, sizeof(UINT32) * GRADESPERMARE * h->numgradedmares, ZT_STATIC, nullptr));
    // Growing from 1 row to 4 clears rows 1 to 3, so mares skipped over hold zeros rather than
    // garbage.
    std::memset(h->grades + oldrows * GRADESPERMARE, 0, sizeof(UINT32) * GRADESPERMARE * (h->numgradedmares - oldrows));
  }
  UINT32 *row = h->grades + static_cast<size_t>(mare) * GRADESPERMARE;
  const char *p = text;
  for (int k = 0; k < GRADESPERMARE; k++) {
    // "100,200" fills 100 and 200; after the last comma p is null and the other four grades get
    // the highest value.
    if (p) {
      row[k] = static_cast<UINT32>(std::atoi(p));
      CONS_Debug(DBG_SETUP, "%u ", row[k]);
      p = std::strchr(p, ',');
      if (p) p++;
    } else {
      row[k] = 0xFFFFFFFFu;
    }
  }
  CONS_Debug(DBG_SETUP, "\n");
}

UINT8 P_GetGrade(UINT32 score, INT16 map, UINT8 mare) {
  const mapheader_t *h = P_MapHeaderOf(map);
  if (!h || !h->grades || mare >= h->numgradedmares) return 0;
  const UINT32 *row = h->grades + static_cast<size_t>(mare) * GRADESPERMARE;
  // With 100, 200 and four unset entries, a score of 150 gives grade 1.
  UINT8 grade = 0;
  for (int k = 0; k < GRADESPERMARE; k++)
    if (row[k] <= score) grade++;
  return grade;
}

boolean P_HasGrades(INT16 map, UINT8 mare) {
  const mapheader_t *h = P_MapHeaderOf(map);
  if (!h || !h->grades) return false;
  return mare == 0 || mare <= h->numgradedmares;
}

UINT32 P_GetScoreForGrade(INT16 map, UINT8 mare, UINT8 grade) {
  if (grade < 1 || grade > GRADESPERMARE || !P_HasGrades(map, mare)) return 0;
  const mapheader_t *h = P_MapHeaderOf(map);
  if (mare >= h->numgradedmares) return 0;
  // Grades count from 1: mare 1, grade 3 reads entry 6 + 2 = 8.
  return h->grades[static_cast<size_t>(mare) * GRADESPERMARE + grade - 1];
}
