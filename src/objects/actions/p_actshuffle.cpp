// The multiplayer shuffle monitors: the teleporter swaps where the players
// stand, the recycler hands each player another one's power-ups.
#include <array>
#include <vector>

#include "d_net.h"
#include "d_player.h"
#include "g_game.h"
#include "g_gametype.h"
#include "lua_script.h"
#include "m_random.h"
#include "p_enemy.h"
#include "p_map.h"
#include "p_maputl.h"
#include "p_shields.h"
#include "p_teleport.h"
#include "p_tick.h"
#include "s_sound.h"

namespace {

// The hanging states travel with a position.
constexpr UINT32 HANGBITS = PF_ROPEHANG | PF_ITEMHANG | PF_MACESPIN;

// The mo test must stay ahead of the health test, which reads through it. The other helpers here
// use p->mo unchecked and rely on this filter.
boolean TakesPart(INT32 i) {
  const player_t *p = &players[i];
  return playeringame[i] && p->mo && p->mo->health > 0 && p->playerstate == PST_LIVE && !p->exiting &&
         !p->powers[pw_super] && !p->spectator;
}

// Slots come out in ascending order without duplicates, so a place in this list can serve as the
// index for rotation.
std::vector<INT32> Participants() {
  std::vector<INT32> list;
  for (INT32 i = 0; i < MAXPLAYERS; i++)
    if (TakesPart(i)) list.push_back(i);
  return list;
}

// The shift of a random rotation of n participants: the first nonzero of
// up to 256 draws taken modulo n, else 0.
INT32 RandomShift(INT32 n) {
  for (INT32 tries = 0; tries < 256; tries++) {
    // With n of 3, a draw of 6 gives 0 and is thrown away, while 7 gives 1 and is returned. n must
    // be above 0. A shift of 0 would hand everyone their own things back.
    const INT32 s = P_Random() % n;
    if (s) return s;
  }
  return 0;
}

// Powers that always stay with their owner.
constexpr boolean PowerStays(INT32 power) {
  return power == pw_flashing || power == pw_rultafly || power == pw_underwater || power == pw_spacetime ||
         power == pw_extralife || power == pw_super || power == pw_nocontrol;
}

// The tracer is a bare pointer that holds no reference, so whoever keeps a place_t while tracers
// are being reassigned must raise the reference count.
struct place_t {
  fixed_t x, y, z;
  angle_t angle;
  UINT32 hang;
  fixed_t speed;
  mobj_t *tracer;
  INT16 starpostx, starposty, starpostz;
  INT32 starpostnum;
  tic_t starposttime;
  angle_t starpostangle;
  INT32 flags2;
};

place_t SavePlace(const player_t *p) {
  const mobj_t *mo = p->mo;
  // The values are matched to place_t by position only, so a change to the field order there must
  // be repeated here.
  return {mo->x,          mo->y,          mo->z,          mo->angle,       p->pflags & HANGBITS,
          p->speed,       mo->tracer,     p->starpostx,   p->starposty,    p->starpostz,
          p->starpostnum, p->starposttime, p->starpostangle, mo->flags2};
}

// Speed, tracer and hanging bits are not passed on; A_MixUp hands those over separately.
void MoveTo(player_t *p, const place_t &to) {
  P_MixUp(p->mo, to.x, to.y, to.z, to.angle, to.starpostx, to.starposty, to.starpostz, to.starpostnum,
          to.starposttime, to.starpostangle, to.flags2);
}

// Other pflags are kept. Calling this after MoveTo makes sure the bits end up as saved, whatever
// the move does to them.
void SetHang(player_t *p, UINT32 hang) { p->pflags = (p->pflags & ~HANGBITS) | hang; }

}  // namespace

void A_MixUp(mobj_t *actor) {
  if (LUA_CallAction("A_MixUp", actor)) return;
  if (!multiplayer || gametype == GT_RACE || gametype == GT_HIDEANDSEEK) return;

  std::array<boolean, MAXPLAYERS> moved{};
  const std::vector<INT32> list = Participants();
  const INT32 n = static_cast<INT32>(list.size());
  if (n < 2) return;

  if (n == 2) {
    player_t *a = &players[list[0]], *b = &players[list[1]];
    // Exchange the followers and speeds.
    mobj_t *tracer = a->mo->tracer;
    // The extra reference keeps the first player's old tracer counted while neither player points
    // at it, between the two P_SetTarget calls.
    if (tracer) tracer->thinker.references++;
    P_SetTarget(&a->mo->tracer, b->mo->tracer);
    P_SetTarget(&b->mo->tracer, tracer);
    if (tracer) tracer->thinker.references--;
    std::swap(a->speed, b->speed);

    const UINT32 ahang = a->pflags & HANGBITS, bhang = b->pflags & HANGBITS;
    // Both places must be saved before either player moves; otherwise the second would be sent
    // back to where it already stands.
    const place_t aplace = SavePlace(a);
    const place_t bplace = SavePlace(b);
    MoveTo(a, bplace);
    MoveTo(b, aplace);
    SetHang(a, bhang);
    SetHang(b, ahang);
    moved[list[0]] = moved[list[1]] = true;
  } else {
    std::vector<place_t> saved;
    // Everything is saved up front, since the loop below overwrites places that later players
    // still have to receive.
    for (INT32 i : list) saved.push_back(SavePlace(&players[i]));
    for (place_t &s : saved)
      if (s.tracer) s.tracer->thinker.references++;  // held until every place is given out
    const INT32 shift = RandomShift(n);
    for (INT32 k = 0; k < n; k++) {
      player_t *p = &players[list[k]];
      // With four players and a shift of 3, the player at index 2 takes the place of index (3 + 2)
      // % 4 = 1. One shared shift means that no place is given out twice.
      const place_t &from = saved[(shift + k) % n];
      p->speed = from.speed;
      P_SetTarget(&p->mo->tracer, from.tracer);
      MoveTo(p, from);
      SetHang(p, from.hang);
      moved[list[k]] = true;
    }
    for (place_t &s : saved)
      if (s.tracer) s.tracer->thinker.references--;
  }

  for (INT32 i = 0; i < MAXPLAYERS; i++) {
    // TakesPart is asked again because the moves may have changed a player's state since the list
    // was made.
    if (!moved[i] || !TakesPart(i)) continue;
    mobj_t *mo = players[i].mo;
    P_SetThingPosition(mo);
    if (mo->subsector && mo->subsector->sector) {
      mo->floorz = mo->subsector->sector->floorheight;
      mo->ceilingz = mo->subsector->sector->ceilingheight;
    }
    // The positions are checked in a separate pass, so each check sees everyone already in their
    // new place.
    P_CheckPosition(mo, mo->x, mo->y);
  }
  S_StartSound(nullptr, sfx_mixup);
}

void A_RecyclePowers(mobj_t *actor) {
  if (LUA_CallAction("A_RecyclePowers", actor)) return;
  if (!multiplayer) return;

  const std::vector<INT32> list = Participants();
  const INT32 n = static_cast<INT32>(list.size());
  if (n < 2) return;

  struct kit_t {
    UINT16 powers[NUMPOWERS];
    INT32 ringweapons, currentweapon;
  };
  // The kits are copies, so a player's powers can be overwritten while others still wait to
  // receive the old ones.
  std::vector<kit_t> saved;
  for (INT32 i : list) {
    kit_t kit;
    std::copy(std::begin(players[i].powers), std::end(players[i].powers), kit.powers);
    kit.ringweapons = players[i].ringweapons;
    kit.currentweapon = players[i].currentweapon;
    saved.push_back(kit);
  }

  // Two players simply exchange; more take the kit of the player a random
  // number of places along.
  const INT32 shift = n == 2 ? 1 : RandomShift(n);
  for (INT32 k = 0; k < n; k++) {
    player_t *p = &players[list[k]];
    // With five players and a shift of 2, the player at index 4 receives the kit of index 1.
    const kit_t &from = saved[(shift + k) % n];
    for (INT32 power = 0; power < NUMPOWERS - 1; power++)
      if (!PowerStays(power)) p->powers[power] = from.powers[power];
    p->ringweapons = from.ringweapons;
    p->currentweapon = from.currentweapon;
    if (n > 2) {
      // The orb is spawned only after the powers are copied, so that it belongs to the shield just
      // received.
      P_SpawnShieldOrb(p);
      P_FlashPal(p, PAL_RECYCLE, 10);
    }
  }
  if (n == 2) {
    for (INT32 k = 0; k < 2; k++) P_SpawnShieldOrb(&players[list[k]]);
    for (INT32 k = 0; k < 2; k++) P_FlashPal(&players[list[k]], PAL_RECYCLE, 10);
  }

  // Music is restored after all kits are in place, because it has to fit the powers the local
  // players now hold.
  for (INT32 i : list)
    if (P_IsLocalPlayer(&players[i])) P_RestoreMusic(&players[i]);
  S_StartSound(nullptr, sfx_gravch);
}
