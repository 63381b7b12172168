// The status overlay's team test, shared with chat.
#include "st_stuff.h"

#include "d_player.h"
#include "g_game.h"

boolean ST_SameTeam(player_t *a, player_t *b) {
  if (!G_RingSlingerGametype()) return true;
  if (a->spectator && b->spectator) return true;
  if (G_GametypeHasTeams()) return a->ctfteam == b->ctfteam;
  if (G_TagGametype()) return ((a->pflags & PF_TAGIT) != 0) == ((b->pflags & PF_TAGIT) != 0);
  return false;
}
