// The power icons of the drawn player: the shield, invincibility and
// sneakers down the right edge, and the gravity boots.
#include "d_net.h"
#include "d_player.h"
#include "g_game.h"
#include "p_tick.h"
#include "screen.h"
#include "st_internal.h"
#include "st_stuff.h"
#include "v_video.h"

namespace {

// A running-out power blinks through its last three seconds.
bool Shown(UINT16 left) { return left > 3 * TICRATE || (leveltime & 1); }

const char *ShieldIcon(UINT16 shield) {
  if (shield & SH_FORCE) return "BLTVB0";
  switch (shield & 0xFF) {
    case SH_JUMP: return "WHTVB0";
    case SH_ATTRACT: return "YLTVB0";
    case SH_ELEMENTAL: return "ELTVB0";
    case SH_BOMB: return "BKTVB0";
    case SH_PITY: return "GRTVB0";
    default: return nullptr;
  }
}

// The icons take fixed rows from the top of the right edge, so that one
// running out does not move the others.
void DrawIcon(INT32 row, const char *name) {
  patch_t *pic = name ? ST_HudPic(name) : nullptr;
  if (!pic) return;
  if (splitscreen)
    V_DrawFixedPatch(312 << FRACBITS, STRINGY(POWERICON_TOP + row * POWERICON_STEP) << FRACBITS, FRACUNIT / 2,
                     V_SNAPTORIGHT | V_HUDTRANS, pic, nullptr);
  else
    V_DrawScaledPatch(304, POWERICON_TOP + row * POWERICON_STEP, V_SNAPTORIGHT | V_HUDTRANS, pic);
}

}  // namespace

void ST_drawPowerIcons() {
  const UINT16 shield = stplyr->powers[pw_shield];
  // The force shield blinks once it has only its last hit left.
  const bool lasthit = (shield & SH_FORCE) && !(shield & 0xFF);
  if (!lasthit || (leveltime & 1)) DrawIcon(0, ShieldIcon(shield));
  const UINT16 invincible = stplyr->powers[pw_invulnerability];
  if (invincible && Shown(invincible)) DrawIcon(1, "PINVB0");
  const UINT16 sneakers = stplyr->powers[pw_sneakers];
  if (sneakers && Shown(sneakers)) DrawIcon(2, "SHTVB0");
}

void ST_drawGravityBoots() {
  const UINT16 left = stplyr->powers[pw_gravityboots];
  if (!left || !Shown(left)) return;
  if (patch_t *pic = ST_HudPic("GBTVB0")) {
    const hudinfo_t &at = hudinfo[HUD_GRAVBOOTSICO];
    V_DrawScaledPatch(SCX(at.x), SCY(at.y), V_NOSCALESTART | V_SNAPTORIGHT | V_HUDTRANS, pic);
  }
}
