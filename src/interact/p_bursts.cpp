// What a hurt, killed or tossing player throws out of its body: rings,
// weapon panels and ammo, emeralds and the flag.
#include <algorithm>

#include "console.h"
#include "cvar.h"
#include "d_netcmd.h"
#include "d_player.h"
#include "g_game.h"
#include "m_misc.h"
#include "m_random.h"
#include "p_inter.h"
#include "p_inter_internal.h"
#include "p_mobj.h"
#include "p_setup.h"
#include "p_user.h"

namespace {

// A ring weapon: its bit, ammo power, panel and ammo type, in throwing order.
struct weaponrow_t {
  INT32 bit;  // 0: no panel
  powertype_t power;
  mobjtype_t panel;
  mobjtype_t ammo;
};
// Both weapon bursts search this table from the top on every pass, so its order is the throwing
// order. The infinity row has bit 0, which the panel search skips; its ammo is still thrown by
// P_PlayerWeaponAmmoBurst.
constexpr weaponrow_t WEAPONS[] = {
    {RW_BOUNCE, pw_bouncering, MT_BOUNCEPICKUP, MT_BOUNCERING},
    {RW_RAIL, pw_railring, MT_RAILPICKUP, MT_RAILRING},
    {RW_AUTO, pw_automaticring, MT_AUTOPICKUP, MT_AUTOMATICRING},
    {0, pw_infinityring, MT_NULL, MT_INFINITYRING},
    {RW_EXPLODE, pw_explosionring, MT_EXPLODEPICKUP, MT_EXPLOSIONRING},
    {RW_SCATTER, pw_scatterring, MT_SCATTERPICKUP, MT_SCATTERRING},
    {RW_GRENADE, pw_grenadering, MT_GRENADEPICKUP, MT_GRENADERING},
};

constexpr INT32 RING_WEAPON_BITS = 0x3F;

// True when the body is confined to a plane. The flingers then leave momy alone, so that nothing
// is thrown out of that plane.
bool Flat(const mobj_t *mo) { return P_LevelIs(TOL_2D) || (mo->flags2 & MF2_TWOD); }

// The body's facing as a fine angle.
UINT32 Facing(const mobj_t *body) { return body->angle >> ANGLETOFINESHIFT; }

// Spawns a thrown object at the body; under reversed gravity its top sits
// at the body's top.
mobj_t *SpawnAtBody(mobj_t *body, mobjtype_t type, fixed_t z) {
  // The caller's z is replaced here. The height comes from mobjinfo because the object does not
  // exist yet: a 16 unit object on a 48 unit body starts 32 units above the body's z.
  if (body->eflags & MFE_VERTICALFLIP) z = body->z + body->height - mobjinfo[type].height;
  return P_SpawnMobj(body->x, body->y, z, type);
}

// Sets the present and the destination scale together, so the object does not drift to another
// size. It must run before Fling, which reads the object's scale.
void TakeBodyScale(mobj_t *mo, const mobj_t *body) {
  mo->destscale = body->scale;
  P_SetScale(mo, body->scale);
}

// Horizontal speed along a fine angle, scaled by the object's own scale.
void Fling(mobj_t *mo, const mobj_t *body, UINT32 fa, fixed_t speed) {
  // Callers pass a facing plus an offset, which can run past the end of the sine tables; the mask
  // wraps it round the circle.
  fa &= FINEMASK;
  const fixed_t scaled = FixedMul(speed, mo->scale);
  mo->momx = FixedMul(finecosine[fa], scaled);
  if (!Flat(body)) mo->momy = FixedMul(finesine[fa], scaled);
}

// The weapon objects' common set-up: they fall, never come back and stay
// 420 tics.
void PrepareWeaponDrop(mobj_t *mo, mobj_t *body) {
  mo->flags2 |= MF2_DONTRESPAWN;
  mo->flags &= ~(MF_NOGRAVITY | MF_NOCLIPHEIGHT);
  // 420 tics are 12 seconds.
  mo->fuse = 420;
  P_SetTarget(&mo->target, body);
  TakeBodyScale(mo, body);
}

// The k-th weapon throw: fanned out from the facing, every odd one higher.
void ThrowWeapon(mobj_t *mo, mobj_t *body, INT32 k, fixed_t speed, fixed_t up) {
  // 512 fine steps are 22.5 degrees: throw 0 goes straight ahead, throw 4 at a right angle to the
  // facing.
  Fling(mo, body, 512u * static_cast<UINT32>(k) + Facing(body), speed);
  P_SetObjectMomZ(mo, up, false);
  if (k & 1) P_SetObjectMomZ(mo, up, true);
}

}  // namespace

// Throws emeralds, weapon panels, ammo and then rings, and makes the next burst faster. It does
// not lower the ring count; the callers do that afterwards, because the body's health is read
// here.
void P_PlayerRingBurst(player_t *player, INT32 num_rings) {
  if (!player || !player->mo) return;
  mobj_t *body = player->mo;
  // Health is the ring count plus one, so 1 means there are no rings to throw. Otherwise at most
  // 32 are thrown, except while falling out of the flight mode, when the whole number asked for is
  // used.
  if (body->health <= 1) num_rings = 0;
  else if (!(player->pflags & PF_ZELKINFALL)) num_rings = std::min(num_rings, 32);
  num_rings = std::max(num_rings, 0);

  P_PlayerEmeraldBurst(player, false);
  // Panels go before ammo: each panel takes its share out of the ammo powers, and the ammo burst
  // then empties whatever is left.
  if (player->ringweapons) P_PlayerWeaponPanelBurst(player);
  P_PlayerWeaponAmmoBurst(player);
  // The bursts above spawn objects, and the body is read again below, so stop if it was removed
  // meanwhile.
  if (P_MobjWasRemoved(body)) return;

  // The ring type's reactiontime holds the number of the type to throw, hence the validity test
  // before it is cast.
  const INT32 ringtype = mobjinfo[P_LevelIs(TOL_RETRO) ? MT_COIN : MT_RING].reactiontime;
  const bool falling = player->pflags & PF_ZELKINFALL;
  // Quick repeated losses throw faster: 1 + losstime / 350.
  const fixed_t hurry = FixedDiv(static_cast<fixed_t>(std::min<tic_t>(player->losstime, INT32_MAX / 2)), 350) + FRACUNIT;
  if (P_ValidMobjType(ringtype)) {
    // With four rings the offsets from the facing are -768, -256, 256 and 768 fine steps, so the
    // fan is centred. Rings i and i + 16 share a direction and differ in speed.
    for (INT32 i = 0; i < num_rings; i++) {
      mobj_t *ring = SpawnAtBody(body, static_cast<mobjtype_t>(ringtype), body->z);
      if (!ring) continue;
      ring->fuse = falling ? 700 : 280;
      P_SetTarget(&ring->target, body);
      TakeBodyScale(ring, body);

      // Fanned 22.5 degrees apart around the facing; a second circle from
      // the seventeenth ring on. Unsigned and masked: the sum is negative
      // for the first rings of a large burst.
      const UINT32 fa = (Facing(body) + 512u * static_cast<UINT32>(i) - 256u * static_cast<UINT32>(num_rings) + 256u) & FINEMASK;
      fixed_t speed, up;
      if (falling) {
        // 4096 is a sixteenth of a unit, so each ring flies slightly faster than the one before
        // and a large burst opens as a spiral.
        speed = 2 * FRACUNIT + i * 4096;
        up = 8 * FRACUNIT;
      } else {
        speed = FixedMul((i < 16 ? 2 : 3) * FRACUNIT, hurry);
        up = FixedMul((i < 16 ? 3 : 4) * FRACUNIT, hurry);
        if (i & 1) up *= 2;
      }
      Fling(ring, body, fa, speed);
      P_SetObjectMomZ(ring, up, false);
      if (body->eflags & MFE_VERTICALFLIP) ring->momz = -ring->momz;
    }
  }

  // Read by the next burst as one more FRACUNIT of hurry: after a first burst from zero, an
  // immediate second one throws at double speed.
  player->losstime += 350;
  if (P_IsObjectOnGround(body)) player->pflags &= ~PF_ZELKINFALL;
}

void P_PlayerWeaponPanelBurst(player_t *player) {
  if (!player || !player->mo) return;
  mobj_t *body = player->mo;
  // Counted before the loop, because the loop clears the bits as it goes.
  const INT32 throws = M_CountBits(static_cast<UINT32>(player->ringweapons & RING_WEAPON_BITS), 6);
  for (INT32 k = 0; k < throws; k++) {
    const weaponrow_t *row = nullptr;
    for (const weaponrow_t &w : WEAPONS)
      if (w.bit && (player->ringweapons & w.bit)) {
        row = &w;
        break;
      }
    if (!row) break;
    // Cleared before the spawn, so the next pass finds another weapon even when this panel could
    // not be spawned.
    player->ringweapons &= ~row->bit;
    mobj_t *panel = SpawnAtBody(body, row->panel, body->z);
    if (!panel) continue;
    // Never more than the ammo the player had.
    UINT16 &ammo = player->powers[row->power];
    // With 20 in the panel's reactiontime, a player holding 12 loses all 12, while one holding 50
    // keeps 30 for the ammo burst. The panel carries the amount taken in its own reactiontime.
    const INT32 held = std::max(0, mobjinfo[row->panel].reactiontime);
    const INT32 taken = std::min<INT32>(held, ammo);
    ammo = static_cast<UINT16>(ammo - taken);
    panel->reactiontime = taken;
    PrepareWeaponDrop(panel, body);
    ThrowWeapon(panel, body, k, 3 * FRACUNIT, 4 * FRACUNIT);
  }
}

void P_PlayerWeaponAmmoBurst(player_t *player) {
  if (!player || !player->mo) return;
  mobj_t *body = player->mo;
  // There is no count here; the loop ends when the search finds every listed power at zero.
  for (INT32 k = 0;; k++) {
    const weaponrow_t *row = nullptr;
    for (const weaponrow_t &w : WEAPONS)
      if (player->powers[w.power]) {
        row = &w;
        break;
      }
    if (!row) break;
    const INT32 amount = player->powers[row->power];
    // Must be zeroed before the spawn can fail, or the continue below would find the same row
    // forever.
    player->powers[row->power] = 0;
    mobj_t *ammo = SpawnAtBody(body, row->ammo, body->z);
    if (!ammo) continue;
    // The dropped object carries its ammo amount as health.
    ammo->health = amount;
    PrepareWeaponDrop(ammo, body);
    ThrowWeapon(ammo, body, k, 2 * FRACUNIT, 3 * FRACUNIT);
  }
}

void P_PlayerEmeraldBurst(player_t *player, boolean toss) {
  if (!player || !player->mo) return;
  mobj_t *body = player->mo;
  const INT32 count = M_CountBits(static_cast<UINT32>(player->powers[pw_emeralds] & 0x7F), 7);
  if (!count) return;
  const bool flipped = body->eflags & MFE_VERTICALFLIP;
  const fixed_t gemheight = mobjinfo[MT_FLINGEMERALD].height;
  for (INT32 k = 0; k < count; k++) {
    // Finds the lowest emerald still held; its bit is cleared before the spawn, so each pass
    // handles a different one.
    INT32 number = 0;
    while (number < 7 && !(player->powers[pw_emeralds] & (1 << number))) number++;
    if (number == 7) break;
    const UINT16 bit = static_cast<UINT16>(1 << number);
    player->powers[pw_emeralds] &= static_cast<UINT16>(~bit);

    // A toss leaves from the top of the body, a burst from its middle. Under reversed gravity the
    // gem's own height is subtracted, so a tossed gem has its top at the body's z.
    fixed_t z = toss ? body->z + body->height : body->z + body->height / 2;
    if (flipped) z = toss ? body->z - gemheight : body->z + body->height / 2 - gemheight;
    mobj_t *gem = P_SpawnMobj(body->x, body->y, z, MT_FLINGEMERALD);
    if (!gem) continue;
    gem->health = 1;
    gem->flags2 |= MF2_DONTRESPAWN | MF2_SLIDEPUSH;
    gem->flags &= ~(MF_NOGRAVITY | MF_NOCLIPHEIGHT);
    // The bit is stored, not the number: emerald 2 gives 4. The state below needs the seven gem
    // states to be consecutive.
    gem->threshold = bit;
    P_SetTarget(&gem->target, body);
    gem->fuse = 420;
    P_SetMobjState(gem, static_cast<statenum_t>(S_GEMG1 + number));

    // A toss sends every gem along the facing. A burst spreads them round the circle: three gems
    // lie 85 * 32 = 2720 fine steps apart, just under 120 degrees.
    const UINT32 fa = toss ? Facing(body) : static_cast<UINT32>(k * (255 / count) * 32);
    const fixed_t speed = FixedMul((toss ? 8 : 4) * FRACUNIT, body->scale);
    gem->momx = FixedMul(finecosine[fa & FINEMASK], speed);
    if (!Flat(body)) gem->momy = FixedMul(finesine[fa & FINEMASK], speed);
    P_SetObjectMomZ(gem, 3 * FRACUNIT, false);
    // A gem that is itself marked as flipped keeps the speed it was given; only an unmarked one is
    // turned round here.
    if (flipped && !(gem->eflags & MFE_VERTICALFLIP)) gem->momz = -gem->momz;
  }
  if (toss) player->tossdelay = 70;
}

// A player without a body drops no flag object, but the message is still printed and gotflag is
// still cleared.
void P_PlayerFlagBurst(player_t *player, boolean toss) {
  if (!player || !(player->gotflag & (GF_REDFLAG | GF_BLUEFLAG))) return;
  mobj_t *body = player->mo;
  const bool red = player->gotflag & GF_REDFLAG;
  if (body) {
    const mobjtype_t type = red ? MT_REDFLAG : MT_BLUEFLAG;
    mobj_t *flag = SpawnAtBody(body, type, body->z);
    if (flag) {
      const fixed_t speed = FixedMul(6 * FRACUNIT, body->scale);
      if (toss) {
        P_InstaThrust(flag, body->angle, speed);
      } else {
        // This index is not masked, so it relies on P_Random giving at most 255: 255 * 32 = 8160
        // stays inside the circle of 8192 steps.
        const UINT32 fa = static_cast<UINT32>(P_Random()) * 32;
        flag->momx = FixedMul(finecosine[fa], speed);
        if (!Flat(body)) flag->momy = FixedMul(finesine[fa], speed);
      }
      const fixed_t up = FixedMul(8 * FRACUNIT, body->scale);
      flag->momz = (body->eflags & MFE_VERTICALFLIP) ? -up : up;
      // The flag keeps its team's map spot, and the team's global pointer is moved to the new
      // object below.
      flag->spawnpoint = red ? rflagpoint : bflagpoint;
      flag->fuse = cv_flagtime.value * TICRATE;
      P_SetTarget(&flag->target, body);
      if (red) redflag = flag;
      else blueflag = flag;
    }
  }
  CONS_Printf(toss ? "%s tossed the %s flag.\n" : "%s dropped the %s flag.\n", player_names[player - players],
              red ? "red" : "blue");
  player->gotflag = 0;
  if (toss) player->tossdelay = 70;
}
