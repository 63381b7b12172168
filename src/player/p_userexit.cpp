// The start of a player's level exit.
#include "console.h"
#include "cvar.h"
#include "d_net.h"
#include "d_netcmd.h"
#include "d_player.h"
#include "g_game.h"
#include "g_gametype.h"
#include "p_inter.h"
#include "p_setup.h"
#include "p_user.h"

namespace {

// Tics the exit animation runs: racers wait for the others first.
constexpr tic_t EXIT_RACING = 105, EXIT_EVERYONE_DONE = 99, EXIT_NORMAL = 100;
// The second countdown ends the level eight seconds after the first.
constexpr tic_t EXIT_GRACE = 8 * TICRATE;

}  // namespace

void P_DoPlayerExit(player_t *player) {
  if (player->exiting) return;
  if (!cv_allowexitlevel.value && !G_PlatformGametype()) return;

  if (gametype == GT_COMPETITION || gametype == GT_RACE) {
    const tic_t wait = static_cast<tic_t>(cv_countdowntime.value) * TICRATE;
    if (!countdown) countdown = wait + 1;
    player->exiting = EXIT_RACING;
    if (!countdown2) countdown2 = wait + EXIT_GRACE + 1;
    if (P_CheckRacers()) player->exiting = EXIT_EVERYONE_DONE;
  } else {
    player->exiting = EXIT_NORMAL;
  }

  player->pflags &= ~static_cast<UINT32>(PF_GLIDING);
  player->climbing = 0;
  player->powers[pw_underwater] = player->powers[pw_spacetime] = 0;
  P_RestoreMusic(player);
  if (netgame && !circuitmap) CONS_Printf("%s has completed the level.\n", player_names[player - players]);
}
