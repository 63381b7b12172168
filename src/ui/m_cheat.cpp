// Cheats: the key sequences typed in the menus and the console commands that
// change the player for testing, with the development flag they hang on.
#include "m_cheat.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "command.h"
#include "console.h"
#include "d_event.h"
#include "d_net.h"
#include "d_player.h"
#include "g_demo.h"
#include "g_game.h"
#include "g_gamedata.h"
#include "g_gametype.h"
#include "i_joy.h"
#include "kdf_maincfg.h"
#include "m_cond.h"
#include "m_menu.h"
#include "m_menu_internal.h"
#include "m_misc.h"
#include "p_inter.h"
#include "p_mobj.h"
#include "p_mobjflags.h"
#include "p_user.h"
#include "s_sound.h"
#include "sounds.h"

INT32 cv_debug = 0;

// ---- Key sequences ----

namespace {

// Sequence bytes with a meaning of their own.
constexpr UINT8 SEQ_ANY = 0;    // any key; the typed key is stored here
constexpr UINT8 SEQ_SKIP = 1;   // the next byte is not compared
constexpr UINT8 SEQ_END = 255;  // the sequence is complete

// Typed keys are compared after their bits are shuffled, so that the
// sequences do not stand in the program as plain text.
constexpr UINT8 kBitOrder[8] = {5, 2, 7, 0, 6, 3, 1, 4};

constexpr UINT8 Scramble(UINT8 key) {
  UINT8 out = 0;
  for (int bit = 0; bit < 8; bit++)
    if (key & (1u << bit)) out = static_cast<UINT8>(out | (1u << kBitOrder[bit]));
  return out;
}

struct cheatseq_t {
  UINT8 *p;                // the cursor; null until first used
  UINT8 (*func)();         // run when the sequence completes
  UINT8 sequence[16];      // scrambled keys, ended by SEQ_END
};

// A sequence of plain keys in scrambled form, ended by SEQ_END.
template <size_t N>
constexpr cheatseq_t MakeCheat(UINT8 (*func)(), const UINT8 (&keys)[N]) {
  static_assert(N < 16, "a cheat sequence holds at most 15 keys");
  cheatseq_t c{nullptr, func, {}};
  for (size_t i = 0; i < N; i++) c.sequence[i] = Scramble(keys[i]);
  c.sequence[N] = SEQ_END;
  return c;
}

// No typed key may look like one of the sequence's own bytes.
constexpr bool KeysAreComparable(std::initializer_list<UINT8> keys) {
  for (UINT8 k : keys) {
    const UINT8 s = Scramble(k);
    if (s == SEQ_ANY || s == SEQ_SKIP || s == SEQ_END) return false;
  }
  return true;
}

UINT8 cheatf_ultimate();
UINT8 cheatf_warp();

constexpr UINT8 KEY_DOWN = 238, KEY_LEFT = 233, KEY_RIGHT = 235;

constexpr UINT8 kUltimateKeys[] = {'u', 'l', 't', 'i', 'm', 'a', 't', 'e'};
constexpr UINT8 kUltimateJoyKeys[] = {KEY_UPARROW, KEY_UPARROW, KEY_DOWN, KEY_DOWN, KEY_LEFT, KEY_RIGHT, KEY_ENTER};
constexpr UINT8 kWarpKeys[] = {'q', 'v', 'r', 'w', 'a', 'r', 'p'};
constexpr UINT8 kWarpJoyKeys[] = {KEY_LEFT, KEY_RIGHT, KEY_LEFT, KEY_RIGHT, KEY_UPARROW, KEY_DOWN, KEY_ENTER};
static_assert(KeysAreComparable({'u', 'l', 't', 'i', 'm', 'a', 'e', 'q', 'v', 'r', 'w', 'p', KEY_UPARROW, KEY_DOWN,
                                 KEY_LEFT, KEY_RIGHT, KEY_ENTER}));

// Writable: a wildcard byte keeps the key that was typed for it.
cheatseq_t cheat_ultimate = MakeCheat(cheatf_ultimate, kUltimateKeys);
cheatseq_t cheat_ultimate_joy = MakeCheat(cheatf_ultimate, kUltimateJoyKeys);
cheatseq_t cheat_warp = MakeCheat(cheatf_warp, kWarpKeys);
cheatseq_t cheat_warp_joy = MakeCheat(cheatf_warp, kWarpJoyKeys);

UINT8 cheat_xlate_table[256];

// True while a menu other than the ones listed is open.
bool OtherMenuOpen(const menu_t *a, const menu_t *b) {
  return menuactive && currentMenu != a && currentMenu != b;
}

UINT8 cheatf_ultimate() {
  if (OtherMenuOpen(&MainDef, &SP_LoadDef)) return 0;
  S_StartSound(nullptr, sfx_itemup);
  ultimate_selectable = !ultimate_selectable;
  // The load-game menu shows the slot that plays without saving.
  if (menuactive && currentMenu == &SP_LoadDef) M_ForceSaveSlotSelected(NOSAVESLOT);
  return 1;
}

// The unlockables the warp sequence opens, counted from 0.
constexpr INT32 kWarpUnlocks[] = {2, 3, 16};

UINT8 cheatf_warp() {
  if (modifiedgame || OtherMenuOpen(&MainDef, &MainDef)) return 0;
  S_StartSound(nullptr, sfx_itemup);
  G_SetGameModified(false);
  for (INT32 u : kWarpUnlocks) unlockables[u].unlocked = true;
  M_ClearMenus(true);
  M_StartControlPanel();
  return 1;
}

UINT8 cht_CheckCheat(cheatseq_t *cht, char key) {
  if (!cht->p) cht->p = cht->sequence;
  const UINT8 raw = static_cast<UINT8>(key);
  if (*cht->p == SEQ_ANY) {
    *cht->p++ = raw;
  } else if (cheat_xlate_table[raw] == *cht->p) {
    cht->p++;
  } else {
    cht->p = cht->sequence;
  }
  if (*cht->p == SEQ_SKIP) cht->p++;
  if (*cht->p == SEQ_END) {
    cht->p = cht->sequence;
    return cht->func();
  }
  return 0;
}

// Joystick buttons and hat directions that stand for menu keys.
INT32 JoyToMenuKey(INT32 key) {
  switch (key) {
    case KEY_JOY1:
    case KEY_JOY1 + 2: return KEY_ENTER;
    case KEY_HAT1: return KEY_UPARROW;
    case KEY_HAT1 + 1: return KEY_DOWN;
    case KEY_HAT1 + 2: return KEY_LEFT;
    case KEY_HAT1 + 3: return KEY_RIGHT;
    default: return -1;
  }
}

}  // namespace

void cht_Init() {
  for (int i = 0; i < 256; i++) cheat_xlate_table[i] = Scramble(static_cast<UINT8>(i));
}

boolean cht_Responder(event_t *ev) {
  if (ev->type != ev_keydown) return false;
  INT32 key = ev->data1;
  if (key > 0xFF) {
    key = JoyToMenuKey(key);
    if (key < 0) return false;
  }
  const char ch = static_cast<char>(key);
  UINT8 ret = cht_CheckCheat(&cheat_ultimate, ch);
  ret |= cht_CheckCheat(&cheat_ultimate_joy, ch);
  ret |= cht_CheckCheat(&cheat_warp, ch);
  ret |= cht_CheckCheat(&cheat_warp_joy, ch);
  return ret != 0;
}

// ---- Console cheats ----

namespace {

constexpr const char *kNeedLevel = "You must be in a level to use this.\n";
constexpr const char *kNeedSingle = "This only works in single player.\n";

bool InLevel() {
  if (gamestate == GS_LEVEL && !demoplayback) return true;
  CONS_Printf("%s", kNeedLevel);
  return false;
}

bool SinglePlayer() {
  if (!netgame && !multiplayer) return true;
  CONS_Printf("%s", kNeedSingle);
  return false;
}

bool NotUltimate() {
  if (!ultimatemode) return true;
  CONS_Printf("You're too good to be cheating!\n");
  return false;
}

bool DevMode() {
  if (cv_debug) return true;
  CONS_Printf("DEVMODE must be enabled.\n");
  return false;
}

bool Earned() {
  if (cv_debug || M_SecretUnlocked(SECRET_PANDORA)) return true;
  CONS_Printf("You haven't earned this yet.\n");
  return false;
}

// The checks every development command makes, in their order.
bool DevChecks() { return DevMode() && InLevel() && SinglePlayer(); }
// The checks of the toggles.
bool ToggleChecks() { return InLevel() && SinglePlayer() && NotUltimate(); }

player_t &Me() { return players[consoleplayer]; }

// The console player's object, or null when it has none.
mobj_t *MyMobj() {
  mobj_t *mo = Me().mo;
  return mo && !P_MobjWasRemoved(mo) ? mo : nullptr;
}

void TogglePlayerFlag(UINT32 flag, const char *what) {
  if (!ToggleChecks()) return;
  Me().pflags ^= flag;
  CONS_Printf(what, (Me().pflags & flag) ? "On" : "Off");
  G_SetGameModified(multiplayer);
}

// The whole-number argument, or false (nothing changed) when it is not one.
bool ArgNumber(size_t arg, INT64 lo, INT64 hi, INT64 *out) { return M_ParseWhole(COM_Argv(arg), lo, hi, out); }

}  // namespace

void Command_CheatNoClip_f() { TogglePlayerFlag(PF_NOCLIP, "No Clipping %s\n"); }
void Command_CheatGod_f() { TogglePlayerFlag(PF_GODMODE, "Sissy Mode %s\n"); }
void Command_CheatNoTarget_f() { TogglePlayerFlag(PF_INVIS, "SEP Field %s\n"); }

void Command_Scale_f() {
  if (!DevChecks()) return;
  // The double is checked before it becomes a fixed-point number: a huge
  // or non-numeric value must not reach the conversion.
  char *end = nullptr;
  const char *text = COM_Argv(1);
  const double value = std::strtod(text, &end);
  const bool parsed = COM_Argc() >= 2 && end != text && *end == '\0' && std::isfinite(value);
  const INT64 scale = parsed && std::fabs(value) <= 1000.0 ? static_cast<INT64>(value * FRACUNIT) : 0;
  // 0.01 and a little over 100 in fixed point, truncated.
  constexpr INT64 kMinScale = 655, kMaxScale = 6554624;
  if (scale < kMinScale || scale > kMaxScale) {
    CONS_Printf("scale <value> (0.01-100.0): set player scale size\n");
    return;
  }
  if (mobj_t *mo = MyMobj()) mo->destscale = static_cast<fixed_t>(scale);
  CONS_Printf("Scale set to %s\n", text);
}

void Command_Gravflip_f() {
  if (!DevChecks()) return;
  if (mobj_t *mo = MyMobj()) mo->flags2 ^= MF2_OBJECTFLIP;
}

void Command_Hurtme_f() {
  if (!DevChecks()) return;
  INT64 damage = 0;
  if (COM_Argc() < 2 || !ArgNumber(1, INT32_MIN, INT32_MAX, &damage)) {
    CONS_Printf("hurtme <damage>: Damage yourself by a specific amount\n");
    return;
  }
  if (mobj_t *mo = MyMobj()) P_DamageMobj(mo, nullptr, nullptr, static_cast<INT32>(damage));
}

namespace {

bool IsAbility(INT64 v) { return v >= CA_NONE && v <= CA_AIRDRILL; }
bool IsAbility2(INT64 v) { return v >= CA2_NONE && v <= CA2_MULTIABILITY; }

}  // namespace

void Command_Charability_f() {
  if (!DevChecks()) return;
  INT64 which = 0, value = 0;
  const bool ok = COM_Argc() >= 3 && ArgNumber(1, 1, 2, &which) && ArgNumber(2, 0, 255, &value) &&
                  (which == 1 ? IsAbility(value) : IsAbility2(value));
  if (!ok) {
    CONS_Printf("charability <1/2> <value>: change character abilities\n");
    return;
  }
  if (which == 1)
    Me().charability = static_cast<UINT8>(value);
  else
    Me().charability2 = static_cast<UINT8>(value);
}

void Command_Charspeed_f() {
  if (!DevChecks()) return;
  player_t &p = Me();
  struct SpeedField {
    const char *name;
    fixed_t *whole;  // set in whole units
    UINT8 *byte;     // set as a byte
  };
  const SpeedField fields[] = {{"normalspeed", &p.normalspeed, nullptr}, {"runspeed", &p.runspeed, nullptr},
                               {"thrustfactor", nullptr, &p.thrustfactor}, {"accelstart", nullptr, &p.accelstart},
                               {"acceleration", nullptr, &p.acceleration}, {"actionspd", &p.actionspd, nullptr}};
  if (COM_Argc() >= 3) {
    for (const SpeedField &f : fields) {
      if (std::strcmp(COM_Argv(1), f.name)) continue;
      INT64 value = 0;
      // A speed beyond 32767 units does not fit the fixed-point field.
      if (f.whole && ArgNumber(2, -32767, 32767, &value)) {
        *f.whole = static_cast<fixed_t>(value * FRACUNIT);
        return;
      }
      if (f.byte && ArgNumber(2, 0, 255, &value)) {
        *f.byte = static_cast<UINT8>(value);
        return;
      }
      break;
    }
  }
  CONS_Printf(
      "charspeed <normalspeed/runspeed/thrustfactor/accelstart/acceleration/actionspd> <value>: set character speed\n");
}

void Command_Savecheckpoint_f() {
  if (!DevChecks()) return;
  mobj_t *mo = MyMobj();
  if (!mo) return;
  player_t &p = Me();
  p.starposttime = p.realtime;
  p.starpostx = static_cast<INT16>(mo->x >> FRACBITS);
  p.starposty = static_cast<INT16>(mo->y >> FRACBITS);
  p.starpostz = static_cast<INT16>(mo->floorz >> FRACBITS);
  p.starpostangle = mo->angle;
  CONS_Printf("Temporary checkpoint created at %d, %d, %d\n", p.starpostx, p.starposty, p.starpostz);
}

void Command_Getallemeralds_f() {
  if (!SinglePlayer() || !NotUltimate() || !Earned()) return;
  emeralds = 127;
  CONS_Printf("You now have all 7 emeralds.\n");
}

void Command_Resetemeralds_f() {
  if (!SinglePlayer() || !Earned()) return;
  emeralds = 0;
  CONS_Printf("Emeralds reset to zero.\n");
}

namespace {

// The shared checks of the ring, life and continue setters and their number.
bool SetterArgument(INT64 *n) {
  if (!InLevel() || !SinglePlayer() || !NotUltimate() || !Earned()) return false;
  if (COM_Argc() < 2) return false;
  return ArgNumber(1, INT32_MIN, INT32_MAX, n);
}

}  // namespace

void Command_Setrings_f() {
  INT64 n = 0;
  if (!SetterArgument(&n)) return;
  mobj_t *mo = MyMobj();
  if (!mo) return;
  player_t &p = Me();
  mo->health = 1;
  p.health = 1;
  P_GivePlayerRings(&p, static_cast<INT32>(n));
  // Rings set by hand do not count towards the game's total.
  if (!(useZelkinSS && G_IsSpecialStage(gamemap))) {
    const INT64 total = INT64{p.totalring} - n;
    p.totalring = static_cast<INT16>(total < INT16_MIN ? INT16_MIN : total > INT16_MAX ? INT16_MAX : total);
  }
  G_SetGameModified(multiplayer);
}

void Command_Setlives_f() {
  INT64 n = 0;
  if (!SetterArgument(&n)) return;
  Me().lives = 0;
  P_GivePlayerLives(&Me(), static_cast<INT32>(n));
  G_SetGameModified(multiplayer);
}

void Command_Setcontinues_f() {
  INT64 n = 0;
  if (!SetterArgument(&n)) return;
  Me().continues = static_cast<INT8>(n < 0 ? 0 : n > 99 ? 99 : n);
  G_SetGameModified(multiplayer);
}

void Command_Devmode_f() {
  if (!SinglePlayer() || !NotUltimate()) return;
  INT64 flags = 0;
  if (COM_Argc() < 2 || !M_ParseWhole(COM_Argv(1), INT32_MIN, UINT32_MAX, &flags, true)) {
    CONS_Printf("devmode <flags>: enable debugging tools and info, prepend with 0x to use hexadecimal\n");
    return;
  }
  cv_debug = static_cast<INT32>(static_cast<UINT32>(flags));
  G_SetGameModified(multiplayer);
}
