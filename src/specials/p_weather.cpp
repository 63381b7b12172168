// Weather switching. Drops of the old kind are changed in place: rain turns
// into snow and back, hidden weather keeps its drops hidden, and only
// clearing the weather removes them. Snow frames come from the
// unsynchronised generator; no peer needs to agree on them.
#include "p_weather.h"

#include "console.h"
#include "info.h"
#include "m_random.h"
#include "p_mobj.h"
#include "p_precip.h"
#include "p_tick.h"

namespace {

bool IsRainKind(INT32 w) { return w == PRECIP_STORM || w == PRECIP_RAIN || w == PRECIP_STORM_NOSTRIKES; }
bool IsHiddenKind(INT32 w) { return w == PRECIP_BLANK || w == PRECIP_STORM_NORAIN; }

// Calls f(drop) for every drop whose thinker is one of the given ones.
template <typename F>
void ForEachDrop(thinkfunc_t a, thinkfunc_t b, F &&f) {
  for (thinker_t *th = thinkercap.next, *next; th != &thinkercap; th = next) {
    next = th->next;
    if (th->function == a || th->function == b) f(reinterpret_cast<precipmobj_t *>(th));
  }
}

void TakeState(precipmobj_t *drop, statenum_t st) {
  state_t *state = &states[st];
  drop->state = state;
  drop->tics = state->tics;
  drop->sprite = state->sprite;
  drop->frame = state->frame;
}

void BecomeRain(precipmobj_t *drop) {
  const mobjinfo_t &info = mobjinfo[MT_RAIN];
  drop->flags = info.flags;
  TakeState(drop, static_cast<statenum_t>(info.spawnstate));
  drop->momz = info.speed;
  drop->precipflags &= ~PCF_INVISIBLE;
  drop->thinker.function = P_RainThinker;
}

void BecomeSnow(precipmobj_t *drop) {
  const mobjinfo_t &info = mobjinfo[MT_SNOWFLAKE];
  drop->flags = info.flags;
  const INT32 look = M_Random();
  const INT32 variant = look < 64 ? 2 : look < 144 ? 1 : 0;
  TakeState(drop, static_cast<statenum_t>(info.spawnstate + variant));
  drop->momz = info.speed;
  drop->precipflags &= ~PCF_INVISIBLE;
  drop->thinker.function = P_SnowThinker;
}

void Hide(precipmobj_t *drop) {
  drop->precipflags |= PCF_INVISIBLE;
  drop->thinker.function = P_NullPrecipThinker;
}

void Clear(INT32 was) {
  if (was == PRECIP_NONE) return;
  ForEachDrop(P_RainThinker, P_SnowThinker, P_RemovePrecipMobj);
  curWeather = PRECIP_NONE;
}

// The new kind is set before any drop spawns, so the spawner makes drops
// of the new kind.
void Become(INT32 weathernum, INT32 was) {
  curWeather = static_cast<precipitation_t>(weathernum);
  if (was == PRECIP_NONE) P_SpawnPrecipitation();
}

}  // namespace

void P_SwitchWeather(INT32 weathernum) {
  const INT32 was = curWeather;
  if (weathernum < PRECIP_NONE || weathernum > PRECIP_STORM_NOSTRIKES) {
    CONS_Debug(DBG_ACTIONS, "P_SwitchWeather: Unknown weather type %d.\n", weathernum);
    curWeather = PRECIP_NONE;
    return;
  }
  if (weathernum == PRECIP_NONE) {
    Clear(was);
    return;
  }
  if (IsRainKind(weathernum)) {
    if (was == PRECIP_SNOW || IsHiddenKind(was)) ForEachDrop(P_SnowThinker, P_NullPrecipThinker, BecomeRain);
    Become(weathernum, was);
    return;
  }
  if (weathernum == PRECIP_SNOW) {
    if (was == PRECIP_SNOW) return;
    if (was != PRECIP_NONE) ForEachDrop(P_RainThinker, P_NullPrecipThinker, BecomeSnow);
    Become(weathernum, was);
    return;
  }
  // A hidden kind.
  if (was == weathernum) return;
  if (IsRainKind(was) || was == PRECIP_SNOW) ForEachDrop(P_RainThinker, P_SnowThinker, Hide);
  Become(weathernum, was);
}
