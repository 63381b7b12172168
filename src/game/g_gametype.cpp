// The game-type predicates.
#include "g_gametype.h"

#include "console.h"
#include "d_net.h"
#include "d_netcmd.h"
#include "cvar.h"
#include "g_game.h"
#include "g_state.h"
#include "kdf_maincfg.h"
#include "p_setup.h"

// Answers questions about the game type by comparing one shared number, gametype, with the type
// constants. Some tests list their types, while others rely on the order: any value above GT_RACE
// counts as a spectator and ring weapon type, so a new constant's number decides those answers.
// The level bits come from the type passed in, not from gametype.
INT16 gametype = GT_COOP;

boolean G_GametypeHasTeams() { return gametype == GT_TEAMMATCH || gametype == GT_CTF; }

boolean G_TagGametype() { return gametype == GT_TAG || gametype == GT_HIDEANDSEEK; }

boolean G_GametypeHasSpectators() { return gametype > GT_RACE; }

boolean G_RingSlingerGametype() { return gametype > GT_RACE || cv_ringslinger.value; }

boolean G_GametypeUsesLives() {
  return (gametype == GT_COOP || gametype == GT_COMPETITION) && !modeattacking && !(maptol & TOL_ZELKIN);
}

boolean G_PlatformGametype() { return gametype == GT_COOP || gametype == GT_COMPETITION || gametype == GT_RACE; }

boolean G_IsSpecialStage(INT32 mapnum) {
  // Zelkin attack (2) plays special stages as such; record attack (1) not.
  return gametype == GT_COOP && modeattacking != 1 && mapnum >= sstage_start && mapnum <= sstage_end;
}

UINT16 G_GametypeLevelBit(INT32 pgametype) {
  switch (pgametype) {
    case GT_COOP: return TOL_COOP;
    case GT_COMPETITION: return TOL_COMPETITION;
    case GT_RACE: return TOL_RACE;
    case GT_MATCH:
    case GT_TEAMMATCH: return TOL_MATCH;
    case GT_TAG:
    case GT_HIDEANDSEEK: return TOL_TAG;
    case GT_CTF: return TOL_CTF;
    default: return 0;
  }
}

INT32 G_TOLFlag(INT32 pgametype) {
  if (!multiplayer) return TOL_SP;
  // A bit of 0 means no such type, so only then does control reach the error below.
  if (const UINT16 bit = G_GametypeLevelBit(pgametype)) return bit;
  CONS_Alert(CONS_ERROR, "Unknown gametype! %d\n", pgametype);
  return 0x7FFF;
}
