// Stand-ins for player control and interactions.
#include "d_player.h"
#include "p_user.h"

// The team scores start at 0.
UINT32 redscore = 0, bluescore = 0;
// ---- What the sector specials need of the damage and pick-up code (until
// it lands): no pain reaction, the shield simply goes, star posts stay.
void P_DoPlayerPain(player_t *, mobj_t *, mobj_t *) {}
void P_RemoveShield(player_t *player) { player->powers[pw_shield] = SH_NONE; }
void P_ResetStarposts() {}
