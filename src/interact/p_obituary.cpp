// P_HitDeathMessages: the one-line obituary of a hit or a kill in a net game.
#include <cstdio>

#include "console.h"
#include "cvar.h"
#include "d_net.h"
#include "d_netcmd.h"
#include "d_player.h"
#include "g_game.h"
#include "g_gametype.h"
#include "p_inter.h"
#include "p_inter_internal.h"
#include "p_mobj.h"
#include "p_specdetect.h"

namespace {

// A player's name in its team colour.
struct coloredname_t {
  char text[25];
};

coloredname_t ColoredName(const player_t *player) {
  coloredname_t name{};
  const char *before = "", *after = "";
  if (player->ctfteam == 1) before = "\x85";
  else if (player->ctfteam == 2) before = "\x84";
  if (player->ctfteam == 1 || player->ctfteam == 2) after = "\x80";
  snprintf(name.text, sizeof name.text, "%s%s%s", before, player_names[player - players], after);
  return name;
}

// The first section's special under the player, as hazards report it; the
// body is lowered by its fall for the test.
INT32 HazardUnderfoot(player_t *player) {
  mobj_t *body = player->mo;
  const fixed_t oldz = body->z;
  body->z -= body->momz + 1;
  INT32 found = 0;
  for (const INT32 special : {2, 3, 4, 6, 7, 12}) {
    if (P_PlayerTouchingSectorSpecial(player, 1, special)) {
      found = special;
      break;
    }
  }
  body->z = oldz;
  return found;
}

// The text of a player's hit by the inflictor; the form takes the prefix,
// the attacker, the verb and the victim.
const char *PlayerHitText(const mobj_t *inflictor, const player_t *attacker) {
  if (!inflictor) return "%s%s %s %s.\n";  // a script's hit names no weapon
  if (inflictor->flags & MF_PUSHABLE) return "%s%s's playtime with heavy objects %s %s.\n";
  switch (inflictor->type) {
    case MT_THROWNINFINITY: return "%s%s's infinity ring %s %s.\n";
    case MT_SPINFIRE: return "%s%s's elemental fire trail %s %s.\n";
    case MT_PLAYER:
      if ((attacker->powers[pw_shield] & SH_NOSTACK) == SH_BOMB) return "%s%s's armageddon blast %s %s.\n";
      if (attacker->powers[pw_invulnerability]) return "%s%s's invincibility aura %s %s.\n";
      if (attacker->powers[pw_super]) return "%s%s's super aura %s %s.\n";
      return "%s%s's tagging hand %s %s.\n";
    case MT_REDRING:
      return (inflictor->flags2 & MF2_RAILRING) ? "%s%s's rail ring %s %s.\n" : "%s%s's thrown ring %s %s.\n";
    case MT_THROWNBOUNCE: return "%s%s's bounce ring %s %s.\n";
    case MT_THROWNAUTOMATIC: return "%s%s's automatic ring %s %s.\n";
    case MT_THROWNSCATTER: return "%s%s's scatter ring %s %s.\n";
    case MT_THROWNEXPLOSION: return "%s%s's explosion ring %s %s.\n";
    case MT_THROWNGRENADE: return "%s%s's grenade ring %s %s.\n";
    default: return "%s%s %s %s.\n";
  }
}

// A hazard's line: the text, and whether it speaks of the dead only (then
// with the name alone).
struct hazardline_t {
  const char *text = nullptr;
  bool deathonly = false;
};

hazardline_t SectorHazardLine(player_t *player, bool dead) {
  switch (HazardUnderfoot(player)) {
    case 2: return {"%s was %s by chemical water.\n"};
    case 3: return {"%s was %s by molten lava.\n"};
    case 4: return {"%s was %s by electricity.\n"};
    case 6:
    case 7:
      if (dead) return {"%s fell into a bottomless pit.\n", true};
      break;
    case 12:
      if (dead) return {"%s asphyxiated in space.\n", true};
      break;
    default: break;
  }
  if (!dead) return {"%s was %s by an environmental hazard.\n"};
  return {"%s died.\n", true};
}

hazardline_t ObjectHazardLine(const mobj_t *source) {
  if (P_SpikeSource(source)) return {"%s was %s by spikes.\n"};
  if (P_MarkerSource(source, MARKER_CRUSHED)) return {"%s was crushed.\n", true};
  if (P_MarkerSource(source, MARKER_DROWNED)) return {"%s drowned.\n", true};
  if (source->type == MT_NULL) return {};
  if (source->type == MT_MORVAXBOX || source->type == MT_MORVAXICO)
    return {"%s was %s by Morvax's nefarious TV magic.\n"};
  return {"%s was %s by an environmental hazard.\n"};
}

}  // namespace

void P_HitDeathMessages(player_t *player, mobj_t *inflictor, mobj_t *source) {
  if (!player || !player->mo || !netgame || G_PlatformGametype()) return;
  const bool dead = player->health <= 0;
  const char *verb = dead ? "killed" : "hit";
  const coloredname_t victim = ColoredName(player);

  if (P_IsPlayerMobj(source)) {
    const player_t *attacker = source->player;
    const bool late = attacker->health <= 0 && attacker != player && inflictor &&
                      (inflictor->flags2 & MF2_BEYONDTHEGRAVE);
    const coloredname_t name = ColoredName(attacker);
    CONS_Printf(PlayerHitText(inflictor, attacker), late ? "The late " : "", name.text, verb, victim.text);
    return;
  }

  const hazardline_t line = source ? ObjectHazardLine(source) : SectorHazardLine(player, dead);
  if (!line.text || !(dead || cv_hazardlog.value)) return;
  if (line.deathonly) {
    if (dead) CONS_Printf(line.text, victim.text);
    return;
  }
  CONS_Printf(line.text, victim.text, verb);
}
