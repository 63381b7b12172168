// Controls and key bindings: held keys and motion from input events, double
// clicks, the 40 game controls with two keys per local player, key names,
// the setcontrol commands and the game's own keys.
#include "d_netcmd.h"
#include "g_input.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <string>
#include <vector>

#include "am_map.h"
#include "command.h"
#include "console.h"
#include "cvar.h"
#include "d_event.h"
#include "d_main.h"
#include "d_net.h"
#include "f_finale.h"
#include "g_demo.h"
#include "g_game.h"
#include "g_gametype.h"
#include "g_state.h"
#include "g_ticcmd.h"
#include "hu_stuff.h"
#include "m_menu.h"
#include "p_camchase.h"
#include "st_stuff.h"

// Turns input events into held-key flags, motion values and double-click keys, and ties keys to
// game controls through one table of two keys per control for each local player. G_Responder
// offers an event to the view key, the menu, the title demo and the current screen in that order,
// and only what is left reaches G_MapEventsToControls and the game's own keys. Key 0 means unbound
// throughout. One table of key names serves both reading and printing, so saved bindings can be
// read back by the setcontrol commands.
INT32 gamecontrol[NUM_GAMECONTROLS][2];
INT32 gamecontrolbis[NUM_GAMECONTROLS][2];
boolean gamekeydown[NUMINPUTS] = {};
INT32 mousex = 0, mousey = 0, mlooky = 0, mouse2x = 0, mouse2y = 0, mlook2y = 0;
INT32 joyxmove[4] = {}, joyymove[4] = {}, joy2xmove[4] = {}, joy2ymove[4] = {};
dclick_t mousedclicks[8] = {}, joydclicks[48] = {}, mouse2dclicks[8] = {}, joy2dclicks[48] = {};

// Indexed by control number, so the order must follow the gc_ constants. Saved settings hold these
// names, and renaming one breaks them.
const char *const gamecontrolname[NUM_GAMECONTROLS] = {
    "nothing",  "forward",    "backward",  "strafeleft", "straferight", "turnleft",    "turnright",
    "weaponnext", "weaponprev", "weapon1", "weapon2",    "weapon3",     "weapon4",     "weapon5",
    "weapon6",  "weapon7",    "weapon8",   "weapon9",    "weapon10",    "fire",        "firenormal",
    "tossflag", "use",        "camtoggle", "camleft",    "camright",    "camreset",    "lookup",
    "lookdown", "centerview", "mouseaiming", "talkkey",  "teamtalkkey", "scores",      "jump",
    "console",  "pause",      "custom1",   "custom2",    "custom3"};

namespace {


struct keyname_t {
  INT32 keynum;
  std::string name;
};

// Keys count from first, names from 1: with first 264, key 264 is JOY1 and key 295 is JOY32.
void AddNumbered(std::vector<keyname_t> &table, INT32 first, const char *prefix, INT32 count) {
  for (INT32 i = 0; i < count; i++) table.push_back({first + i, prefix + std::to_string(i + 1)});
}

// Four hats of four directions: "HATUP" .. "HATRIGHT", then with 2, 3, 4.
void AddHats(std::vector<keyname_t> &table, INT32 first, const char *prefix) {
  // The order of dirs fixes the key numbers: with first 296, the second hat's LEFT is 296 + 4 + 2
  // = 302, named HATLEFT2.
  static const char *const dirs[4] = {"UP", "DOWN", "LEFT", "RIGHT"};
  for (INT32 hat = 0; hat < 4; hat++)
    for (INT32 d = 0; d < 4; d++)
      table.push_back({first + hat * 4 + d,
                       std::string(prefix) + "HAT" + dirs[d] + (hat ? std::to_string(hat + 1) : std::string())});
}

// The second mouse's first two buttons are swapped in name.
void AddSecondMouse(std::vector<keyname_t> &table, INT32 first, const char *prefix) {
  table.push_back({first, std::string(prefix) + "SEC_MOUSE2"});
  table.push_back({first + 1, std::string(prefix) + "SEC_MOUSE1"});
  for (INT32 i = 2; i < 8; i++) table.push_back({first + i, std::string(prefix) + "SEC_MOUSE" + std::to_string(i + 1)});
}

// Some keys have two names, such as LSHIFT and SHIFT for 182. Both can be typed, but
// G_KeynumToString takes the first row found, so the name wanted for saving has to come first.
std::vector<keyname_t> BuildKeyNames() {
  std::vector<keyname_t> t = {
      {32, "SPACE"},      {186, "CAPS LOCK"},  {13, "ENTER"},       {9, "TAB"},           {27, "ESCAPE"},
      {8, "BACKSPACE"},   {197, "NUMLOCK"},    {198, "SCROLLLOCK"}, {219, "LEFTWIN"},     {220, "RIGHTWIN"},
      {221, "MENU"},      {182, "LSHIFT"},     {183, "RSHIFT"},     {182, "SHIFT"},       {157, "LCTRL"},
      {158, "RCTRL"},     {157, "CTRL"},       {184, "LALT"},       {185, "RALT"},        {184, "ALT"},
      {228, "KEYPAD /"},  {199, "KEYPAD 7"},   {200, "KEYPAD 8"},   {201, "KEYPAD 9"},    {202, "KEYPAD -"},
      {203, "KEYPAD 4"},  {204, "KEYPAD 5"},   {205, "KEYPAD 6"},   {206, "KEYPAD +"},    {207, "KEYPAD 1"},
      {208, "KEYPAD 2"},  {209, "KEYPAD 3"},   {210, "KEYPAD 0"},   {211, "KEYPAD ."},    {229, "HOME"},
      {230, "UP ARROW"},  {231, "PGUP"},       {233, "LEFT ARROW"}, {235, "RIGHT ARROW"}, {237, "END"},
      {238, "DOWN ARROW"}, {239, "PGDN"},      {240, "INS"},        {241, "DEL"}};
  for (INT32 i = 0; i < 10; i++) t.push_back({187 + i, "F" + std::to_string(i + 1)});
  t.push_back({215, "F11"});
  t.push_back({216, "F12"});
  t.push_back({96, "TILDE"});
  t.push_back({255, "PAUSE/BREAK"});

  AddNumbered(t, KEY_MOUSE1, "MOUSE", 8);
  AddSecondMouse(t, KEY_2MOUSE1, "");
  t.push_back({480, "Wheel 1 UP"});
  t.push_back({481, "Wheel 1 Down"});
  t.push_back({482, "Wheel 2 UP"});
  t.push_back({483, "Wheel 2 Down"});
  AddNumbered(t, 264, "JOY", 32);
  AddHats(t, 296, "");
  AddNumbered(t, KEY_DBLMOUSE1, "DBLMOUSE", 8);
  AddSecondMouse(t, KEY_DBL2MOUSE1, "DBL");
  AddNumbered(t, KEY_DBLJOY1, "DBLJOY", 32);
  AddHats(t, KEY_DBLJOY1 + 32, "DBL");
  AddNumbered(t, 376, "SEC_JOY", 32);
  AddHats(t, 408, "SEC_");
  AddNumbered(t, KEY_DBL2JOY1, "DBLSEC_JOY", 32);
  AddHats(t, KEY_DBL2JOY1 + 32, "DBLSEC_");
  return t;
}

const std::vector<keyname_t> &KeyNames() {
  // Built at the first call and not changed after, so the name pointers that G_KeynumToString
  // hands out stay valid.
  static const std::vector<keyname_t> table = BuildKeyNames();
  return table;
}

// The key number of a name, or -1 when the name is no key: a printable
// character, a table name, or any three characters and a decimal number
// of 0..483 ("KEY0" is unbound).
INT32 ParseKeyName(const char *keystr) {
  const size_t len = std::strlen(keystr);
  if (len == 1 && keystr[0] >= 33 && keystr[0] <= 122) return keystr[0];
  for (const keyname_t &row : KeyNames())
    if (!strcasecmp(keystr, row.name.c_str())) return row.keynum;
  // Three characters and one to three digits keep num at 999 or less, so it cannot overflow. The
  // table was searched first, so JOY1 gives 264 and not 1.
  if (len < 4 || len > 6) return -1;
  INT32 num = 0;
  for (size_t i = 3; i < len; i++) {
    if (keystr[i] < '0' || keystr[i] > '9') return -1;
    num = num * 10 + (keystr[i] - '0');
  }
  return num < NUMINPUTS ? num : -1;
}

// The factor grows with the square of the setting: 10 gives about 1.01 and 20 about 3.74.
float MouseFactor(INT32 sensitivity) {
  return static_cast<float>(sensitivity * sensitivity) / 110.0f + 0.1f;
}

void UpdateAxes(INT32 (&xmove)[4], INT32 (&ymove)[4], const event_t *ev) {
  // data1 picks one of four axis pairs, and JOYAXIS_UNCHANGED keeps the old value of an axis the
  // event does not report.
  if (ev->data1 < 0 || ev->data1 > 3) return;
  if (ev->data2 != JOYAXIS_UNCHANGED) xmove[ev->data1] = ev->data2;
  if (ev->data3 != JOYAXIS_UNCHANGED) ymove[ev->data1] = ev->data3;
}

// Treats a double click as a key of its own. Each call recomputes these entries, so a double-click
// key stays down only until the next event is mapped.
void UpdateDoubleClicks(INT32 firstkey, INT32 firstdbl, dclick_t *records, INT32 count) {
  for (INT32 i = 0; i < count; i++)
    gamekeydown[firstdbl + i] = G_CheckDoubleClick(gamekeydown[firstkey + i], &records[i]);
}

boolean KeyIsControl(const INT32 (*table)[2], INT32 control, INT32 key) {
  return key != 0 && (table[control][0] == key || table[control][1] == key);
}

// Whether the viewer may watch the candidate when cycling views.
boolean MayWatch(const player_t *viewer, INT32 candidate) {
  if (!playeringame[candidate] || players[candidate].spectator) return false;
  const player_t *c = &players[candidate];
  if (G_GametypeHasTeams()) return !viewer->ctfteam || viewer->ctfteam == c->ctfteam;
  // The order matters: the tag types also have spectators and ring weapons, so they must be
  // settled before the general rule below would limit them to spectators.
  if (gametype == GT_HIDEANDSEEK) return !(viewer->pflags & PF_TAGIT);
  if (gametype == GT_TAG)
    return viewer->spectator || (viewer->pflags & PF_TAGIT) == (c->pflags & PF_TAGIT);
  if (G_GametypeHasSpectators() && G_RingSlingerGametype()) return viewer->spectator;
  return true;
}

// F12 in a net game without split screen: the next player who may be
// watched, or the console player.
void CycleViewpoint() {
  const player_t *viewer = &players[consoleplayer];
  INT32 next = displayplayer;
  // Reaching the console player ends the search unconditionally, so the loop finishes even when
  // nobody may be watched.
  do {
    next = (next + 1) % MAXPLAYERS;
    if (next == consoleplayer) break;
  } while (!MayWatch(viewer, next));
  displayplayer = next;
  if (singledemo) ST_changeDemoView();
  CONS_Printf("Viewpoint: %s\n", player_names[displayplayer]);
}

// True means the event is used up, and G_Responder then does not record it as a held or released
// key.
boolean StateResponder(event_t *ev) {
  switch (gamestate) {
    case GS_LEVEL: return HU_Responder(ev) || AM_Responder(ev);
    case GS_INTERMISSION: return HU_Responder(ev);
    case GS_CONTINUING: return F_ContinueResponder(ev);
    case GS_CREDITS:
      if (HU_Responder(ev)) return true;
      if (F_CreditResponder(ev)) {
        F_StartGameEvaluation();
        return true;
      }
      return false;
    case GS_EVALUATION:
    case GS_GAMEEND: return true;
    case GS_INTRO:
      if (F_IntroResponder(ev)) {
        D_StartTitle();
        return true;
      }
      return false;
    case GS_CUTSCENE:
      if (HU_Responder(ev)) return true;
      if (F_CutsceneResponder(ev)) {
        D_StartTitle();
        return true;
      }
      return false;
    default: return false;
  }
}

void ToggleCamera(INT32 &delay, consvar_t &chasecam) {
  // Presses during the delay are ignored, so a repeating key does not flip the camera back and
  // forth.
  if (delay) return;
  delay = 5;
  CV_SetValue(&chasecam, chasecam.value ? 0 : 1);
}

boolean GameKeyDown(INT32 key) {
  if (KeyIsControl(gamecontrol, gc_pause, key)) {
    if (!pausedelay) {
      pausedelay = 5;
      COM_ImmedExecute("pause");
    } else {
      // A press within the delay starts it afresh, so a held key that repeats does not toggle the
      // pause again.
      pausedelay = 5;
    }
    return true;
  }
  if (KeyIsControl(gamecontrol, gc_camtoggle, key)) ToggleCamera(camtoggledelay, cv_chasecam);
  if (KeyIsControl(gamecontrolbis, gc_camtoggle, key)) ToggleCamera(camtoggledelay2, cv_chasecam2);
  return true;
}

// Checks the names before changing anything, so a mistake leaves both tables as they were. Without
// a second name the second slot is set to 0, which removes an old second key.
void SetControl(INT32 (*table)[2], const char *command) {
  const size_t argc = COM_Argc();
  if (argc != 3 && argc != 4) {
    CONS_Printf("%s <controlname> <keyname> [<2nd keyname>]: set controls for player %d\n", command,
                table == gamecontrol ? 1 : 2);
    return;
  }
  INT32 control = -1;
  for (INT32 i = 0; i < NUM_GAMECONTROLS; i++)
    if (!strcasecmp(COM_Argv(1), gamecontrolname[i])) control = i;
  if (control < 0) {
    CONS_Printf("Control '%s' unknown\n", COM_Argv(1));
    return;
  }
  const INT32 first = ParseKeyName(COM_Argv(2));
  const INT32 second = argc == 4 ? ParseKeyName(COM_Argv(3)) : 0;
  // An unknown name leaves the binding as it is rather than unbinding it.
  for (size_t arg = 2; arg < argc; arg++) {
    if (ParseKeyName(COM_Argv(arg)) < 0) {
      CONS_Alert(CONS_WARNING, "Key '%s' unknown\n", COM_Argv(arg));
      return;
    }
  }
  // Has to run before the two writes below: with one control per key it clears the key from every
  // slot of both tables, and would wipe a binding just stored.
  G_CheckDoubleUsage(first);
  table[control][0] = first;
  table[control][1] = second;
}

}  // namespace


boolean G_ControlDown(const INT32 (*table)[2], INT32 control) {
  for (INT32 k = 0; k < 2; k++) {
    const INT32 key = table[control][k];
    if (key > 0 && key < NUMINPUTS && gamekeydown[key]) return true;
  }
  return false;
}

INT32 G_KeyStringtoNum(const char *keystr) {
  const INT32 key = ParseKeyName(keystr);
  return key < 0 ? 0 : key;
}

// A printable key or an unnamed one is returned in a static buffer that the next such call
// overwrites, so use or copy the result before calling again.
const char *G_KeynumToString(INT32 keynum) {
  static char keynamestr[16];
  if (keynum >= 33 && keynum <= 122 && keynum != 96) {
    keynamestr[0] = static_cast<char>(keynum);
    keynamestr[1] = '\0';
    return keynamestr;
  }
  for (const keyname_t &row : KeyNames())
    if (row.keynum == keynum) return row.name.c_str();
  std::snprintf(keynamestr, sizeof keynamestr, "KEY%d", keynum);
  return keynamestr;
}

// Counts accepted presses and returns true on the second. time counts calls, not tics: after an
// accepted change resets it, the next two calls ignore the state, and more than 20 calls without
// another change forget the first press.
boolean G_CheckDoubleClick(UINT8 state, dclick_t *dt) {
  // From a fresh record, calls 1 and 2 only raise time to 2. A press at call 3 is accepted and
  // sets time to 0, a release can count from call 6, and a second press from call 9, which returns
  // true.
  if (state == dt->state || dt->time <= 1) {
    // Saturates: a wrapped count would read as a fresh change and swallow
    // the next press.
    if (dt->time < UINT8_MAX) dt->time++;
    if (dt->time > 20) {
      dt->clicks = 0;
      dt->state = 0;
    }
    return false;
  }
  dt->state = state;
  if (state) dt->clicks++;
  if (dt->clicks == 2) {
    dt->clicks = 0;
    return true;
  }
  dt->time = 0;
  return false;
}

void G_MapEventsToControls(event_t *ev) {
  switch (ev->type) {
    case ev_keydown:
    case ev_keyup:
      if (ev->data1 >= 0 && ev->data1 < NUMINPUTS) gamekeydown[ev->data1] = ev->type == ev_keydown;
      break;
    case ev_mouse: {
      const float factor = MouseFactor(cv_mousesens.value);
      mousex = static_cast<INT32>(ev->data2 * factor);
      mousey = mlooky = static_cast<INT32>(ev->data3 * factor);
      break;
    }
    case ev_mouse2: {
      const float factor = MouseFactor(cv_mousesens2.value);
      mouse2x = static_cast<INT32>(ev->data2 * factor);
      mouse2y = mlook2y = static_cast<INT32>(ev->data3 * factor);
      break;
    }
    case ev_joystick: UpdateAxes(joyxmove, joyymove, ev); break;
    case ev_joystick2: UpdateAxes(joy2xmove, joy2ymove, ev); break;
    default: break;
  }
  // Runs after the switch so that it sees the key state this event has just set, and for events of
  // every type, since the double-click timer counts these calls.
  UpdateDoubleClicks(KEY_MOUSE1, KEY_DBLMOUSE1, mousedclicks, 8);
  UpdateDoubleClicks(264, KEY_DBLJOY1, joydclicks, 48);
  UpdateDoubleClicks(KEY_2MOUSE1, KEY_DBL2MOUSE1, mouse2dclicks, 8);
  UpdateDoubleClicks(376, KEY_DBL2JOY1, joy2dclicks, 48);
}

boolean G_Responder(event_t *ev) {
  if (gamestate == GS_LEVEL && ev->type == ev_keydown && ev->data1 == KEY_F12) {
    if (!splitscreen && netgame) {
      CycleViewpoint();
      return true;
    }
    // In split screen or outside a net game F12 returns the view to the console player and the
    // event carries on below.
    displayplayer = consoleplayer;
  }

  if (gameaction == GA_NONE && !singledemo &&
      ((demoplayback && !modeattacking && !titledemo) || gamestate == GS_TITLESCREEN)) {
    if (ev->type == ev_keydown && ev->data1 != 301) {
      M_StartControlPanel();
      return true;
    }
    return false;
  }

  if (titledemo) {
    if (F_IntroResponder(ev)) {
      G_CheckDemoStatus();
      return true;
    }
    return false;
  }

  if (StateResponder(ev)) return true;

  G_MapEventsToControls(ev);

  switch (ev->type) {
    case ev_keydown: return GameKeyDown(ev->data1);
    case ev_joystick:
    case ev_joystick2:
    case ev_mouse: return true;
    default: return false;
  }
}

void G_ClearControlKeys(INT32 (*setupcontrols)[2], INT32 control) {
  if (control < 0 || control >= NUM_GAMECONTROLS) return;
  setupcontrols[control][0] = 0;
  setupcontrols[control][1] = 0;
}

void G_CheckDoubleUsage(INT32 keynum) {
  // Works only when each key may serve one control; key 0 is left alone because it marks the empty
  // slots.
  if (cv_controlperkey.value != 1 || !keynum) return;
  for (INT32 i = 0; i < NUM_GAMECONTROLS; i++) {
    for (INT32 k = 0; k < 2; k++) {
      if (gamecontrol[i][k] == keynum) gamecontrol[i][k] = 0;
      if (gamecontrolbis[i][k] == keynum) gamecontrolbis[i][k] = 0;
    }
  }
}

void G_ClearHeldInput() {
  std::memset(gamekeydown, 0, sizeof gamekeydown);
  for (INT32 i = 0; i < 4; i++) joyxmove[i] = joyymove[i] = joy2xmove[i] = joy2ymove[i] = 0;
  mousex = mousey = mlooky = 0;
  mouse2x = mouse2y = mlook2y = 0;
}

void G_Controldefault() {
  std::memset(gamecontrol, 0, sizeof gamecontrol);
  std::memset(gamecontrolbis, 0, sizeof gamecontrolbis);
  auto bind = [](INT32 control, INT32 first, INT32 second = 0) {
    gamecontrol[control][0] = first;
    gamecontrol[control][1] = second;
  };
  bind(gc_forward, 230, 'w');
  bind(gc_backward, 238, 's');
  bind(gc_strafeleft, 'a');
  bind(gc_straferight, 'd');
  bind(gc_turnleft, 233);
  bind(gc_turnright, 235);
  bind(gc_weaponnext, 'e');
  bind(gc_weaponprev, 'q');
  // Needs gc_wepslot1 to gc_wepslot9 to be consecutive: i = 8 binds slot 9 to '9', and slot 10
  // takes '0' separately.
  for (INT32 i = 0; i < 9; i++) bind(gc_wepslot1 + i, '1' + i);
  bind(gc_wepslot10, '0');
  bind(gc_fire, 158, KEY_MOUSE1);
  bind(gc_firenormal, 'c');
  bind(gc_tossflag, '\'');
  bind(gc_use, 'x');
  bind(gc_camtoggle, 'v');
  bind(gc_camleft, '[');
  bind(gc_camright, ']');
  bind(gc_camreset, 'r');
  bind(gc_lookup, 231);
  bind(gc_lookdown, 239);
  bind(gc_centerview, 237);
  bind(gc_talkkey, 't');
  bind(gc_teamkey, 'y');
  bind(gc_scores, 9);
  bind(gc_jump, 'z', KEY_MOUSE1 + 1);
  bind(gc_console, 96);
  bind(gc_pause, 255);
}

void G_SaveKeySetting(FILE *f) {
  auto write = [f](const INT32 (*table)[2], const char *command) {
    // Starts at 1 to skip "nothing". Names are quoted because some contain spaces, such as UP
    // ARROW.
    for (INT32 i = 1; i < NUM_GAMECONTROLS; i++) {
      // An unbound first key is written as KEY0, which ParseKeyName reads back as 0. The second
      // name is fetched only after the first is printed, as both may share the static buffer.
      std::fprintf(f, "%s \"%s\" \"%s\"", command, gamecontrolname[i], G_KeynumToString(table[i][0]));
      if (table[i][1]) std::fprintf(f, " \"%s\"", G_KeynumToString(table[i][1]));
      std::fprintf(f, "\n");
    }
  };
  write(gamecontrol, "setcontrol");
  write(gamecontrolbis, "setcontrol2");
}

void Command_Setcontrol_f() { SetControl(gamecontrol, "setcontrol"); }
void Command_Setcontrol2_f() { SetControl(gamecontrolbis, "setcontrol2"); }
