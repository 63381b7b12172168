// The ring-slinger game types' weapon display: the red or infinity ring,
// the six weapon rings with their ammo, the selector on the current weapon
// and the emerald pips of the emeralds the player holds.
#include <cstdio>

#include "d_net.h"
#include "d_player.h"
#include "g_game.h"
#include "p_inter.h"
#include "screen.h"
#include "st_internal.h"
#include "st_pics.h"
#include "st_stuff.h"
#include "hu_stuff.h"
#include "v_video.h"

namespace {

// One ring of the weapon row: its ammo power, its bit in the held weapons
// (0: needs none), its weapon slot and the left of its place.
struct weaponring_t {
  INT32 power, bit, slot, x;
  patch_t *const *pic;
};

bool HasRings() { return stplyr->health > 1; }

void DrawSelector(INT32 x) {
  if (curweap) V_DrawScaledPatch(x, STRINGY(splitscreen ? 158 : 160), V_SNAPTOLEFT, curweap);
}

void DrawWeaponRing(const weaponring_t &w) {
  const INT32 y = STRINGY(162);
  const INT32 ammo = stplyr->powers[w.power];
  const bool held = w.bit == 0 || (stplyr->ringweapons & w.bit);
  patch_t *pic = *w.pic;
  if (!ammo) {
    if (held && pic) V_DrawScaledPatch(w.x + 8, y, V_SNAPTOLEFT | V_50TRANS, pic);
    return;
  }
  const bool usable = held && HasRings();
  if (pic) V_DrawScaledPatch(w.x + 8, y, V_SNAPTOLEFT | (usable ? 0 : V_80TRANS), pic);
  // The count sits across the ring's lower half.
  INT32 flags = V_SNAPTOLEFT | (usable ? V_20TRANS : V_50TRANS);
  if (ammo >= rw_maximums[w.power - pw_infinityring]) flags |= V_YELLOWMAP;
  char text[8];
  std::snprintf(text, sizeof text, "%d", ammo);
  if (ammo >= 100) V_DrawThinString(w.x + 9, y + 8, flags, text);
  else V_DrawString(w.x + 8, y + 8, flags, text);
  if (stplyr->currentweapon == w.slot) DrawSelector(w.x + 6);
}

// Emerald i (bit 1 << i) has its own place in a ring around the seventh.
void DrawEmeraldPips() {
  struct Pip {
    INT32 emerald, x, y;
  };
  static constexpr Pip PIPS[] = {{0, 28, 136}, {1, 40, 144}, {5, 16, 144}, {2, 40, 160},
                                 {4, 16, 160}, {3, 28, 168}, {6, 28, 152}};
  for (const Pip &p : PIPS)
    if ((stplyr->powers[pw_emeralds] & (1 << p.emerald)) && tinyemeraldpics[p.emerald])
      V_DrawScaledPatch(p.x, STRINGY(p.y), V_SNAPTOLEFT, tinyemeraldpics[p.emerald]);
}

}  // namespace

void ST_drawMatchHUD() {
  if (stplyr->powers[pw_infinityring]) {
    DrawWeaponRing({pw_infinityring, 0, 0, 90, &infnind});
  } else {
    if (ringind) V_DrawScaledPatch(98, STRINGY(162), V_SNAPTOLEFT | (HasRings() ? 0 : V_80TRANS), ringind);
    if (stplyr->currentweapon == 0) DrawSelector(96);
  }
  const weaponring_t RINGS[] = {
      {pw_automaticring, RW_AUTO, WEP_AUTO, 110, &autoind},       {pw_bouncering, RW_BOUNCE, WEP_BOUNCE, 130, &bnceind},
      {pw_scatterring, RW_SCATTER, WEP_SCATTER, 150, &scatind},   {pw_grenadering, RW_GRENADE, WEP_GRENADE, 170, &grenind},
      {pw_explosionring, RW_EXPLODE, WEP_EXPLODE, 190, &bombind}, {pw_railring, RW_RAIL, WEP_RAIL, 210, &railind},
  };
  for (const weaponring_t &w : RINGS) DrawWeaponRing(w);
  DrawEmeraldPips();
}
