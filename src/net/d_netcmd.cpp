// The game's vocabulary: every console command and variable of the game,
// registered once at start-up, and the net-command handlers bound to their
// identifiers. What the commands do lives in d_netgame and d_netplayer.
#include "d_netcmd.h"

#include <charconv>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "command.h"
#include "console.h"
#include "cvar.h"
#include "d_clisrv.h"
#include "d_main.h"
#include "d_net.h"
#include "d_netban.h"
#include "d_netcmd_internal.h"
#include "d_netgame.h"
#include "d_netplayer.h"
#include "g_game.h"
#include "g_ticcmd.h"
#include "g_gametype.h"
#include "g_input.h"
#include "i_cdaudio.h"
#include "i_joy.h"
#include "i_sound.h"
#include "i_system.h"
#include "i_video.h"
#include "info.h"
#include "lua_script.h"
#include "m_cheat.h"
#include "m_config.h"
#include "m_menu.h"
#include "m_anigif.h"
#include "m_screenshot.h"
#include "mserv.h"
#include "p_tick.h"
#include "r_data.h"
#include "r_main.h"
#include "s_sound.h"
#include "screen.h"
#include "v_video.h"

// ---- Value tables ----

const CV_PossibleValue_t gametype_cons_t[] = {
    {GT_COOP, "Co-op"},       {GT_COMPETITION, "Competition"}, {GT_RACE, "Race"},
    {GT_MATCH, "Match"},      {GT_TEAMMATCH, "Team Match"},    {GT_TAG, "Tag"},
    {GT_HIDEANDSEEK, "Hide and Seek"}, {GT_CTF, "CTF"},         {0, nullptr}};

namespace {

// The colour names as a value table; the last row ends it.
void FillColorTable(CV_PossibleValue_t *table) {
  // Each row's value is its own index, so a colour variable's number can be used directly to index
  // Color_Names. The table passed in needs room for MAXSKINCOLORS + 1 rows; the extra one is for
  // the terminator.
  for (INT32 i = 0; i < MAXSKINCOLORS; i++) table[i] = {i, Color_Names[i]};
  // The null name marks the end, not the zero beside it: 0 is also the value of the first real
  // row.
  table[MAXSKINCOLORS] = {0, nullptr};
}

}  // namespace

// Filled again by D_RegisterClientCommands; filled at program start as well,
// so that code run before the registration (tests of other modules among
// it) never meets an empty table.
CV_PossibleValue_t Color_cons_t[MAXSKINCOLORS + 1] = {};
// The variable exists for its initialiser: the comma operator runs the fill, drops its void result
// and yields true. Color_cons_t has a constant initialiser, so its zeroes are in place before this
// runs and cannot wipe the names afterwards. Color_Names has to be readable this early too, before
// main starts.
[[maybe_unused]] static const bool colortablefilled = (FillColorTable(Color_cons_t), true);

namespace {

// These tables come in two shapes. Rows called "MIN" and "MAX" give the two ends of a range, here
// 1 to 300; other tables list each permitted value with its name. Both shapes end at the row with
// a null name, so a table without that row would be read past its end.
constexpr CV_PossibleValue_t respawnitemtime_cons_t[] = {{1, "MIN"}, {300, "MAX"}, {0, nullptr}};
constexpr CV_PossibleValue_t flagtime_cons_t[] = {{0, "MIN"}, {300, "MAX"}, {0, nullptr}};
constexpr CV_PossibleValue_t pointlimit_cons_t[] = {{0, "MIN"}, {999999990, "MAX"}, {0, nullptr}};
constexpr CV_PossibleValue_t numlaps_cons_t[] = {{0, "MIN"}, {50, "MAX"}, {0, nullptr}};
constexpr CV_PossibleValue_t autobalance_cons_t[] = {{0, "MIN"}, {4, "MAX"}, {0, nullptr}};
// Used by both "teamscramble" and "scrambleonchange", so a number means the same kind of scramble
// in either one. A new row becomes a choice for both variables.
constexpr CV_PossibleValue_t teamscramble_cons_t[] = {{0, "Off"}, {1, "Random"}, {2, "Points"}, {0, nullptr}};
// Shared by "hidetime" and "countdowntime".
constexpr CV_PossibleValue_t hidetime_cons_t[] = {{15, "MIN"}, {9999, "MAX"}, {0, nullptr}};
constexpr CV_PossibleValue_t inttime_cons_t[] = {{0, "MIN"}, {3600, "MAX"}, {0, nullptr}};
constexpr CV_PossibleValue_t advancemap_cons_t[] = {{0, "Off"}, {1, "Next"}, {2, "Random"}, {0, nullptr}};
constexpr CV_PossibleValue_t playersforexit_cons_t[] = {{0, "One"}, {1, "All"}, {0, nullptr}};
constexpr CV_PossibleValue_t timelimit_cons_t[] = {{0, "MIN"}, {30, "MAX"}, {0, nullptr}};
constexpr CV_PossibleValue_t playbackspeed_cons_t[] = {{1, "MIN"}, {10, "MAX"}, {0, nullptr}};
// Differs from matchboxes_cons_t in row 2, "Teleports" here and "Non-Random" there. The numbers
// are therefore not interchangeable between the two variables, although 0, 1 and 3 agree.
constexpr CV_PossibleValue_t competitionboxes_cons_t[] = {
    {0, "Normal"}, {1, "Random"}, {2, "Teleports"}, {3, "None"}, {0, nullptr}};
constexpr CV_PossibleValue_t matchboxes_cons_t[] = {
    {0, "Normal"}, {1, "Random"}, {2, "Non-Random"}, {3, "None"}, {0, nullptr}};
// One range for all the "tv_" variables below; their common default of 5 lies inside it. Changing
// an end here changes it for the whole group.
constexpr CV_PossibleValue_t chances_cons_t[] = {{0, "MIN"}, {9, "MAX"}, {0, nullptr}};
constexpr CV_PossibleValue_t startinglives_cons_t[] = {{1, "MIN"}, {99, "MAX"}, {0, nullptr}};
constexpr CV_PossibleValue_t matchscoring_cons_t[] = {{0, "Normal"}, {1, "Classic"}, {0, nullptr}};
constexpr CV_PossibleValue_t pause_cons_t[] = {{0, "Server"}, {1, "All"}, {0, nullptr}};
constexpr CV_PossibleValue_t respawntime_cons_t[] = {{0, "MIN"}, {30, "MAX"}, {0, nullptr}};
// The upper end is a plain number and does not follow MAXPLAYERS, so a change to that constant has
// to be carried over here by hand.
constexpr CV_PossibleValue_t maxplayers_cons_t[] = {{2, "MIN"}, {32, "MAX"}, {0, nullptr}};
constexpr CV_PossibleValue_t maxsend_cons_t[] = {{0, "MIN"}, {51200, "MAX"}, {0, nullptr}};
constexpr CV_PossibleValue_t nettimeout_cons_t[] = {{5, "MIN"}, {2100, "MAX"}, {0, nullptr}};

constexpr CV_PossibleValue_t seenames_cons_t[] = {
    {0, "Off"}, {1, "Colorless"}, {2, "Team"}, {3, "Ally/Foe"}, {0, nullptr}};
constexpr CV_PossibleValue_t timetic_cons_t[] = {{0, "Normal"}, {1, "Tics"}, {2, "Centiseconds"}, {0, nullptr}};
// The guest ghost has its own table below because it offers no "Show All". Values 0 and 1 mean the
// same in both.
constexpr CV_PossibleValue_t ghost_cons_t[] = {{0, "Hide"}, {1, "Show"}, {2, "Show All"}, {0, nullptr}};
constexpr CV_PossibleValue_t ghost2_cons_t[] = {{0, "Hide"}, {1, "Show"}, {0, nullptr}};
constexpr CV_PossibleValue_t crosshair_cons_t[] = {{0, "Off"}, {1, "Cross"}, {2, "Angle"}, {3, "Point"}, {0, nullptr}};
// The sign carries the direction: a negative value is the same axis as its positive twin, with a
// trailing "-" in the name, so 3 is "Z-Axis" and -3 is "Z-Axis-". The rows are not in numeric
// order, so a row's position says nothing about its value: 3 stands in the sixth row. A new axis
// needs both of its rows.
constexpr CV_PossibleValue_t joyaxis_cons_t[] = {
    {0, "None"},      {1, "X-Axis"},   {2, "Y-Axis"},   {-1, "X-Axis-"},  {-2, "Y-Axis-"},  {3, "Z-Axis"},
    {4, "X-Rudder"},  {-3, "Z-Axis-"}, {-4, "X-Rudder-"}, {5, "Y-Rudder"}, {6, "Z-Rudder"}, {-5, "Y-Rudder-"},
    {-6, "Z-Rudder-"}, {7, "U-Axis"},  {8, "V-Axis"},   {-7, "U-Axis-"},  {-8, "V-Axis-"},  {0, nullptr}};
// The names are the device paths themselves. Value 0 is the gpm device, and from 1 on the value is
// one more than the serial port's number: 3 is /dev/ttyS2.
constexpr CV_PossibleValue_t mouse2port_cons_t[] = {{0, "/dev/gpmdata"}, {1, "/dev/ttyS0"}, {2, "/dev/ttyS1"},
                                                    {3, "/dev/ttyS2"},   {4, "/dev/ttyS3"}, {0, nullptr}};
// Starts at 1, so zero matches no row. That is why cv_controlperkey has to spell out its starting
// value of 1 instead of leaving the field out.
constexpr CV_PossibleValue_t controlperkey_cons_t[] = {{1, "One"}, {2, "Several"}, {0, nullptr}};
constexpr CV_PossibleValue_t usemouse_cons_t[] = {{0, "Off"}, {1, "On"}, {2, "Force"}, {0, nullptr}};
constexpr CV_PossibleValue_t mousesens_cons_t[] = {{1, "MIN"}, {100, "MAX"}, {0, nullptr}};
constexpr CV_PossibleValue_t speed_cons_t[] = {{1, "MIN"}, {128, "MAX"}, {0, nullptr}};
// The range 0 to 15 covers every combination of four flag bits. The limit of 4095 in the next
// table is likewise the largest number that fits in twelve bits.
constexpr CV_PossibleValue_t opflags_cons_t[] = {{0, "MIN"}, {15, "MAX"}, {0, nullptr}};
constexpr CV_PossibleValue_t mapthingnum_cons_t[] = {{0, "MIN"}, {4095, "MAX"}, {0, nullptr}};

// Short names that keep the definitions below on one line. They are combined with the other CV_
// flags by a bitwise or.
constexpr INT32 NET = CV_NETVAR;
constexpr INT32 CHEAT = CV_CHEAT;

}  // namespace

// ---- Server variables, in the order they are registered ----

consvar_t cv_itemrespawntime = {"respawnitemtime", "30", NET | CHEAT, respawnitemtime_cons_t, nullptr, 30};
// The fields are the console name, the default as text, the flags, the value table, the change
// handler and the default as a number. The last has to agree with the text: "On" is 1 here, and
// "30" is 30 in the definition above. Definitions that leave it out start at zero, which fits
// defaults such as "Off", "No" or "0". Whoever changes a default has to change both forms.
consvar_t cv_itemrespawn = {"respawnitem", "On", NET, CV_OnOff, nullptr, 1};
consvar_t cv_flagtime = {"flagtime", "30", NET | CHEAT, flagtime_cons_t, nullptr, 30};
consvar_t cv_suddendeath = {"suddendeath", "Off", NET | CHEAT, CV_OnOff};
consvar_t cv_friendlyfire = {"friendlyfire", "Off", NET, CV_OnOff};
// In these definitions a change handler and CV_CALL go together: each variable with one has the
// other. Add or remove them as a pair.
consvar_t cv_pointlimit = {"pointlimit", "0", CV_CALL | NET | CV_NOINIT, pointlimit_cons_t, PointLimit_OnChange};
consvar_t cv_numlaps = {"numlaps", "4", CV_CALL | NET | CV_NOINIT, numlaps_cons_t, NumLaps_OnChange, 4};
consvar_t cv_usemapnumlaps = {"usemaplaps", "Yes", NET, CV_YesNo, nullptr, 1};
// Flags of 0 set this one apart from its neighbours: it is not a net variable, so each machine has
// its own setting. The same goes for "playbackspeed", "downloading" and "runscripts".
consvar_t cv_hazardlog = {"hazardlog", "Yes", 0, CV_YesNo, nullptr, 1};
consvar_t cv_autobalance = {"autobalance", "0", CV_CALL | NET, autobalance_cons_t, AutoBalance_OnChange};
consvar_t cv_teamscramble = {"teamscramble", "Off", CV_CALL | NET | CV_NOINIT, teamscramble_cons_t,
                             TeamScramble_OnChange};
// Takes the same choices as "teamscramble" but has no handler, so setting it starts nothing by
// itself; the value matters when other code reads it.
consvar_t cv_scrambleonchange = {"scrambleonchange", "Off", NET, teamscramble_cons_t};
consvar_t cv_touchtag = {"touchtag", "Off", NET, CV_OnOff};
consvar_t cv_hidetime = {"hidetime", "30", CV_CALL | NET, hidetime_cons_t, Hidetime_OnChange, 30};
consvar_t cv_inttime = {"inttime", "20", NET, inttime_cons_t, nullptr, 20};
consvar_t cv_advancemap = {"advancemap", "Next", NET, advancemap_cons_t, nullptr, 1};
consvar_t cv_playersforexit = {"playersforexit", "One", NET, playersforexit_cons_t};
consvar_t cv_timelimit = {"timelimit", "0", CV_CALL | NET | CV_NOINIT, timelimit_cons_t, TimeLimit_OnChange};
consvar_t cv_playbackspeed = {"playbackspeed", "1", 0, playbackspeed_cons_t, nullptr, 1};
// The default is -1 in both forms. Leaving out the number would start the variable at 0, which is
// a different value from the default. There is no value table, so the permitted values are not
// listed here.
consvar_t cv_forceskin = {"forceskin", "-1", CV_CALL | NET | CHEAT, nullptr, ForceSkin_OnChange, -1};
consvar_t cv_downloading = {"downloading", "On", 0, CV_OnOff, nullptr, 1};
consvar_t cv_specialrings = {"specialrings", "On", NET, CV_OnOff, nullptr, 1};
consvar_t cv_powerstones = {"powerstones", "On", NET, CV_OnOff, nullptr, 1};
consvar_t cv_competitionboxes = {"competitionboxes", "Random", NET | CHEAT, competitionboxes_cons_t, nullptr, 1};
consvar_t cv_matchboxes = {"matchboxes", "Normal", NET | CHEAT, matchboxes_cons_t};
// From here to "tv_morvax" the variables share flags, table and default, so they all start out
// equal at 5.
consvar_t cv_recycler = {"tv_recycler", "5", NET | CHEAT, chances_cons_t, nullptr, 5};
consvar_t cv_teleporters = {"tv_teleporter", "5", NET | CHEAT, chances_cons_t, nullptr, 5};
consvar_t cv_superring = {"tv_superring", "5", NET | CHEAT, chances_cons_t, nullptr, 5};
consvar_t cv_supersneakers = {"tv_supersneaker", "5", NET | CHEAT, chances_cons_t, nullptr, 5};
consvar_t cv_invincibility = {"tv_invincibility", "5", NET | CHEAT, chances_cons_t, nullptr, 5};
consvar_t cv_jumpshield = {"tv_jumpshield", "5", NET | CHEAT, chances_cons_t, nullptr, 5};
consvar_t cv_watershield = {"tv_watershield", "5", NET | CHEAT, chances_cons_t, nullptr, 5};
consvar_t cv_ringshield = {"tv_ringshield", "5", NET | CHEAT, chances_cons_t, nullptr, 5};
consvar_t cv_forceshield = {"tv_forceshield", "5", NET | CHEAT, chances_cons_t, nullptr, 5};
consvar_t cv_bombshield = {"tv_bombshield", "5", NET | CHEAT, chances_cons_t, nullptr, 5};
consvar_t cv_1up = {"tv_1up", "5", NET | CHEAT, chances_cons_t, nullptr, 5};
consvar_t cv_morvaxbox = {"tv_morvax", "5", NET | CHEAT, chances_cons_t, nullptr, 5};
consvar_t cv_ringslinger = {"ringslinger", "No", CV_CALL | NET | CV_NOSHOWHELP | CHEAT, CV_YesNo,
                            Ringslinger_OnChange};
consvar_t cv_startinglives = {"startinglives", "3", NET | CHEAT, startinglives_cons_t, nullptr, 3};
// Borrows the range of "hidetime", 15 to 9999, but has no handler of its own. Widening that table
// for one variable widens it for the other.
consvar_t cv_countdowntime = {"countdowntime", "60", NET | CHEAT, hidetime_cons_t, nullptr, 60};
consvar_t cv_runscripts = {"runscripts", "Yes", 0, CV_YesNo, nullptr, 1};
consvar_t cv_match_scoring = {"matchscoring", "Normal", NET | CHEAT, matchscoring_cons_t};
consvar_t cv_overtime = {"overtime", "Yes", NET, CV_YesNo, nullptr, 1};
consvar_t cv_pause = {"pausepermission", "Server", NET, pause_cons_t};
consvar_t cv_mute = {"mute", "Off", CV_CALL | NET, CV_OnOff, Mute_OnChange};
consvar_t cv_allowexitlevel = {"allowexitlevel", "No", NET, CV_YesNo};
consvar_t cv_restrictskinchange = {"restrictskinchange", "Yes", NET | CHEAT, CV_YesNo, nullptr, 1};
consvar_t cv_allowteamchange = {"allowteamchange", "Yes", NET, CV_YesNo, nullptr, 1};
consvar_t cv_respawntime = {"respawndelay", "3", NET | CHEAT, respawntime_cons_t, nullptr, 3};
consvar_t cv_killingdead = {"killingdead", "Off", NET, CV_OnOff};
// From here on several settings carry CV_SAVE in place of NET: they belong to the machine that
// hosts and are not net variables.
consvar_t cv_maxplayers = {"maxplayers", "8", CV_SAVE, maxplayers_cons_t, nullptr, 8};
consvar_t cv_maxsend = {"maxsend", "1024", CV_SAVE, maxsend_cons_t, nullptr, 1024};
consvar_t cv_nettimeout = {"nettimeout", "525", CV_SAVE | CV_CALL, nettimeout_cons_t, NetTimeout_OnChange, 525};
consvar_t cv_skipmapcheck = {"skipmapcheck", "Off", CV_SAVE, CV_OnOff};
consvar_t cv_maxping = {"maxping", "0", CV_SAVE, CV_Unsigned};
consvar_t cv_allowseenames = {"allowseenames", "Yes", NET, CV_YesNo, nullptr, 1};
consvar_t cv_dummyconsvar = {"dummyconsvar", "Off", CV_CALL | CV_NOSHOWHELP, CV_OnOff, DummyConsvar_OnChange};

// ---- Client variables ----

consvar_t cv_splats = {"splats", "On", CV_SAVE, CV_OnOff, nullptr, 1};
// "Pelko" is the fallback. TakeLoginNameAsDefault puts the system's user name in its place before
// registration when there is one; the second player's "Rulta" is left alone.
consvar_t cv_playername = {"name", "Pelko", CV_SAVE | CV_CALL | CV_NOINIT, nullptr, Name_OnChange};
// 8 must be the index of "Blue" in Color_Names, because FillColorTable numbers the colours by
// position. Reordering that list means correcting this number and the 14 of "Orange" in
// cv_playercolor2.
consvar_t cv_playercolor = {"color", "Blue", CV_CALL | CV_NOINIT, Color_cons_t, Color_OnChange, 8};
consvar_t cv_skin = {"skin", "pelko", CV_CALL | CV_NOINIT, nullptr, Skin_OnChange};
consvar_t cv_playername2 = {"name2", "Rulta", CV_SAVE | CV_CALL | CV_NOINIT, nullptr, Name2_OnChange};
consvar_t cv_playercolor2 = {"color2", "Orange", CV_CALL | CV_NOINIT, Color_cons_t, Color2_OnChange, 14};
consvar_t cv_skin2 = {"skin2", "rulta", CV_CALL | CV_NOINIT, nullptr, Skin2_OnChange};
consvar_t cv_seenames = {"seenames", "Ally/Foe", CV_SAVE, seenames_cons_t, nullptr, 3};
consvar_t cv_rollingdemos = {"rollingdemos", "On", CV_SAVE, CV_OnOff, nullptr, 1};
consvar_t cv_netstat = {"netstat", "Off", 0, CV_OnOff};
consvar_t cv_timetic = {"timerres", "Normal", 0, timetic_cons_t};
consvar_t cv_itemfinder = {"itemfinder", "Off", CV_CALL, CV_OnOff, ItemFinder_OnChange};
consvar_t cv_ghost_bestscore = {"ghost_bestscore", "Show", CV_SAVE, ghost_cons_t, nullptr, 1};
consvar_t cv_ghost_besttime = {"ghost_besttime", "Show", CV_SAVE, ghost_cons_t, nullptr, 1};
consvar_t cv_ghost_bestrings = {"ghost_bestrings", "Show", CV_SAVE, ghost_cons_t, nullptr, 1};
consvar_t cv_ghost_last = {"ghost_last", "Show", CV_SAVE, ghost_cons_t, nullptr, 1};
consvar_t cv_ghost_guest = {"ghost_guest", "Show", CV_SAVE, ghost2_cons_t, nullptr, 1};
consvar_t cv_crosshair = {"crosshair", "Cross", CV_SAVE, crosshair_cons_t, nullptr, 1};
consvar_t cv_crosshair2 = {"crosshair2", "Cross", CV_SAVE, crosshair_cons_t, nullptr, 1};
consvar_t cv_alwaysfreelook = {"alwaysmlook", "On", CV_SAVE, CV_OnOff, nullptr, 1};
consvar_t cv_alwaysfreelook2 = {"alwaysmlook2", "Off", CV_SAVE, CV_OnOff};
// 3 is the value of "Z-Axis" in joyaxis_cons_t, not its row. The second player's axes further down
// start with the same assignments.
consvar_t cv_sideaxis = {"joyaxis_side", "Z-Axis", CV_SAVE, joyaxis_cons_t, nullptr, 3};
consvar_t cv_turnaxis = {"joyaxis_turn", "X-Axis", CV_SAVE, joyaxis_cons_t, nullptr, 1};
consvar_t cv_moveaxis = {"joyaxis_move", "Y-Axis", CV_SAVE, joyaxis_cons_t, nullptr, 2};
consvar_t cv_lookaxis = {"joyaxis_look", "None", CV_SAVE, joyaxis_cons_t};
consvar_t cv_fireaxis = {"joyaxis_fire", "None", CV_SAVE, joyaxis_cons_t};
consvar_t cv_firenaxis = {"joyaxis_firenormal", "None", CV_SAVE, joyaxis_cons_t};
consvar_t cv_sideaxis2 = {"joyaxis2_side", "Z-Axis", CV_SAVE, joyaxis_cons_t, nullptr, 3};
consvar_t cv_turnaxis2 = {"joyaxis2_turn", "X-Axis", CV_SAVE, joyaxis_cons_t, nullptr, 1};
consvar_t cv_moveaxis2 = {"joyaxis2_move", "Y-Axis", CV_SAVE, joyaxis_cons_t, nullptr, 2};
consvar_t cv_lookaxis2 = {"joyaxis2_look", "None", CV_SAVE, joyaxis_cons_t};
consvar_t cv_fireaxis2 = {"joyaxis2_fire", "None", CV_SAVE, joyaxis_cons_t};
consvar_t cv_firenaxis2 = {"joyaxis2_firenormal", "None", CV_SAVE, joyaxis_cons_t};
consvar_t cv_mouse2port = {"mouse2port", "/dev/gpmdata", CV_SAVE, mouse2port_cons_t};
consvar_t cv_mouse2opt = {"mouse2opt", "0", CV_SAVE};
consvar_t cv_controlperkey = {"controlperkey", "One", CV_SAVE, controlperkey_cons_t, nullptr, 1};
// The handler is the platform's mouse start-up routine itself, so a change of the variable calls
// it directly. The second mouse and the joysticks are set up in the same way.
consvar_t cv_usemouse = {"use_mouse", "On", CV_SAVE | CV_CALL, usemouse_cons_t, I_StartupMouse, 1};
consvar_t cv_usemouse2 = {"use_mouse2", "Off", CV_SAVE | CV_CALL, usemouse_cons_t, I_StartupMouse2};
consvar_t cv_invertmouse = {"invertmouse", "Off", CV_SAVE, CV_OnOff};
consvar_t cv_invertmouse2 = {"invertmouse2", "Off", CV_SAVE, CV_OnOff};
consvar_t cv_mousesens = {"mousesens", "35", CV_SAVE, mousesens_cons_t, nullptr, 35};
consvar_t cv_mousesens2 = {"mousesens2", "35", CV_SAVE, mousesens_cons_t, nullptr, 35};
consvar_t cv_mousemove = {"mousemove", "On", CV_SAVE, CV_OnOff, nullptr, 1};
consvar_t cv_mousemove2 = {"mousemove2", "On", CV_SAVE, CV_OnOff, nullptr, 1};
consvar_t cv_usejoystick = {"use_joystick", "0", CV_SAVE | CV_CALL, nullptr, I_InitJoystick};
consvar_t cv_usejoystick2 = {"use_joystick2", "0", CV_SAVE | CV_CALL, nullptr, I_InitJoystick2};
consvar_t cv_joyscale = {"joyscale", "1", CV_SAVE | CV_CALL, nullptr, I_JoyScale, 1};
consvar_t cv_joyscale2 = {"joyscale2", "1", CV_SAVE | CV_CALL, nullptr, I_JoyScale2, 1};
consvar_t cv_cdupdate = {"cd_update", "1", CV_SAVE, nullptr, nullptr, 1};
consvar_t cv_soundtest = {"soundtest", "0", CV_CALL, nullptr, SoundTest_OnChange};
consvar_t cv_speed = {"op_speed", "16", CV_NOTINNET, speed_cons_t, nullptr, 16};
consvar_t cv_opflags = {"op_flags", "0", CV_NOTINNET, opflags_cons_t};
consvar_t cv_mapthingnum = {"op_mapthingnum", "0", CV_NOTINNET, mapthingnum_cons_t};

// ---- Helpers shared by the net-command modules ----

const char *D_PlayerName(INT32 playernum) {
  // Lets a message name a sender whose number has not been checked yet: -1 or MAXPLAYERS gives "?"
  // instead of a read outside player_names. Only the range is tested, not whether the slot is in
  // use. The text is not copied, so the result follows later changes to that name.
  return playernum >= 0 && playernum < MAXPLAYERS ? player_names[playernum] : "?";
}

// Every machine that runs this prints the warning, but only the server queues the kick, so one
// offence does not bring a kick from each machine. The format must hold exactly one %s, which
// receives the player's name.
void D_IllegalCommand(const char *fmt, INT32 playernum) {
  CONS_Alert(CONS_WARNING, fmt, D_PlayerName(playernum));
  // The range is tested before the number is squeezed into one byte; without that, -1 would go out
  // as player 255.
  if (server && playernum >= 0 && playernum < MAXPLAYERS) {
    // The same layout as SendKick in d_netban.cpp without a reason text: the player's number, then
    // the reason code.
    const UINT8 kick[2] = {static_cast<UINT8>(playernum), KICK_SYNCHFAILURE};
    SendNetXCmd(XD_KICK, kick, sizeof kick);
  }
}

// For a command whose bytes do not add up, such as a login or verification that is cut short.
// Unlike D_IllegalCommand it queues no kick itself but reports the command through
// NetXCmd_Malformed. The format again takes one %s.
void D_MalformedCommand(const char *fmt, INT32 playernum) {
  CONS_Alert(CONS_WARNING, fmt, D_PlayerName(playernum));
  NetXCmd_Malformed();
}

// Asks about the sender of a net command, while D_IsServerOrAdmin below asks about the machine it
// runs on. Handlers need this one, since they run for commands that came from other players. The
// number is not range-checked here, so pass that of a real player.
bool D_FromServerOrAdmin(INT32 playernum) { return playernum == serverplayer || playernum == adminplayer; }

// For console commands, before anything is sent. The test for a negative adminplayer keeps "no
// admin" from matching a consoleplayer that is negative as well.
bool D_IsServerOrAdmin() { return server || (adminplayer >= 0 && adminplayer == consoleplayer); }

// Accepts the text only if all of it is one decimal number within min and max, both included. On
// failure it returns false and leaves *out as it was, so a caller's starting value survives. With
// the limits 0 and 31, "7" and "+7" give 7, while "", "7x", " 7" and "32" are refused.
bool D_ParseInt(std::string_view text, INT32 min, INT32 max, INT32 *out) {
  INT32 value = 0;
  const char *first = text.data(), *last = text.data() + text.size();
  // std::from_chars does not take a leading plus sign, so it is stepped over here. The test for
  // empty text comes first because there is no character to look at then. A lone "+" leaves
  // nothing to parse and fails below.
  if (first != last && *first == '+') ++first;
  const auto [ptr, ec] = std::from_chars(first, last, value);
  // Three separate refusals: ec reports text without digits or a number too large for INT32, ptr
  // short of last means characters were left over, and the rest is the caller's range. atoi would
  // take "7x" as 7.
  if (ec != std::errc() || ptr != last || value < min || value > max) return false;
  *out = value;
  return true;
}

// ---- Registration ----

namespace {

// Net commands of parts not built yet warn once per command and drop the
// rest of their area, so that their sender is not kicked for an unknown id.
void RegisterServerNetCommands() {
  // Each handler gets a cursor into the command bytes, their end and the sender's number, as
  // Got_Login shows. It has to move the cursor past its own payload, also when it ignores the
  // command, or the commands behind it would be read from the wrong place.
  RegisterNetXCmd(XD_NAMEANDCOLOR, Got_NameAndColor);
  RegisterNetXCmd(XD_WEAPONPREF, Got_WeaponPref);
  RegisterNetXCmd(XD_MAP, Got_Mapcmd);
  RegisterNetXCmd(XD_EXITLEVEL, Got_ExitLevelcmd);
  RegisterNetXCmd(XD_ADDFILE, Got_Addfilecmd);
  RegisterNetXCmd(XD_REQUESTADDFILE, Got_RequestAddfilecmd);
  RegisterNetXCmd(XD_PAUSE, Got_Pause);
  RegisterNetXCmd(XD_SUICIDE, Got_Suicide);
  RegisterNetXCmd(XD_RUNKDF, Got_RunKDFcmd);
  RegisterNetXCmd(XD_LUACMD, Got_Luacmd);
  // Bound although a real login goes to SV_GotLogin in a packet of its own. The handler steps over
  // the 16 digest bytes, so that commands after a stray login are still read correctly.
  RegisterNetXCmd(XD_LOGIN, Got_Login);
  // The last step of a login: the server queues this command after a correct digest or after
  // "verify", and each machine that runs it records the new adminplayer.
  RegisterNetXCmd(XD_VERIFICATION, Got_Verification);
  RegisterNetXCmd(XD_MOTD, Got_MotD_f);
  RegisterNetXCmd(XD_TEAMCHANGE, Got_Teamchange);
  RegisterNetXCmd(XD_CLEARSCORES, Got_Clearscores);
}

void RegisterServerConsoleCommands() {
  // The names are registered without regard to who may use them. "password" and "verify" check for
  // themselves that they run on the server and otherwise print a refusal, so a client sees a
  // reason instead of an unknown command.
  COM_AddCommand("password", Command_Changepassword_f);
  COM_AddCommand("login", Command_Login_f);
  COM_AddCommand("verify", Command_Verify_f);
  COM_AddCommand("motd", Command_MotD_f);
  COM_AddCommand("serverchangeteam", Command_ServerTeamChange_f);
  COM_AddCommand("clearscores", Command_Clearscores_f);
  COM_AddCommand("map", Command_Map_f);
  COM_AddCommand("exitgame", Command_ExitGame_f);
  COM_AddCommand("retry", Command_Retry_f);
  COM_AddCommand("exitlevel", Command_ExitLevel_f);
  COM_AddCommand("showmap", Command_Showmap_f);
  COM_AddCommand("mapmd5", Command_Mapmd5_f);
  COM_AddCommand("addfile", Command_Addfile);
  COM_AddCommand("listwad", Command_ListWADS_f);
  COM_AddCommand("runkdf", Command_RunKDF);
  COM_AddCommand("pause", Command_Pause);
  COM_AddCommand("suicide", Command_Suicide);
  COM_AddCommand("gametype", Command_ShowGametype_f);
  COM_AddCommand("jumptoaxis", Command_JumpToAxis_f);
  COM_AddCommand("version", Command_Version_f);
  COM_AddCommand("mod_details", Command_ModDetails_f);
  COM_AddCommand("quit", Command_Quit_f);
  COM_AddCommand("saveconfig", Command_SaveConfig_f);
  COM_AddCommand("loadconfig", Command_LoadConfig_f);
  COM_AddCommand("changeconfig", Command_ChangeConfig_f);
  COM_AddCommand("isgamemodified", Command_Isgamemodified_f);
  COM_AddCommand("showscores", Command_ShowScores_f);
  COM_AddCommand("showtime", Command_ShowTime_f);
  COM_AddCommand("cheats", Command_Cheats_f);
}

void RegisterServerVariables() {
  // The variables are passed by address, as registration has to work on the objects themselves and
  // not on copies. The lists here follow the order of the definitions above; keep the two in step
  // when adding a variable.
  for (consvar_t *v : {&cv_itemrespawntime, &cv_itemrespawn, &cv_flagtime, &cv_suddendeath, &cv_friendlyfire,
                       &cv_pointlimit, &cv_numlaps, &cv_usemapnumlaps, &cv_hazardlog, &cv_autobalance,
                       &cv_teamscramble, &cv_scrambleonchange, &cv_touchtag, &cv_hidetime, &cv_inttime,
                       &cv_advancemap, &cv_playersforexit, &cv_timelimit, &cv_playbackspeed, &cv_forceskin,
                       &cv_downloading, &cv_specialrings, &cv_powerstones, &cv_competitionboxes,
                       &cv_matchboxes, &cv_recycler, &cv_teleporters, &cv_superring, &cv_supersneakers,
                       &cv_invincibility, &cv_jumpshield, &cv_watershield, &cv_ringshield, &cv_forceshield,
                       &cv_bombshield, &cv_1up, &cv_morvaxbox, &cv_ringslinger, &cv_startinglives,
                       &cv_countdowntime, &cv_runscripts, &cv_match_scoring, &cv_overtime, &cv_pause, &cv_mute})
    CV_RegisterVar(v);
  // Sits between two groups of variables, as "ping" does further down, which is why the list is
  // split into three loops.
  RegisterNetXCmd(XD_RANDOMSEED, Got_RandomSeed);
  for (consvar_t *v : {&cv_allowexitlevel, &cv_restrictskinchange, &cv_allowteamchange, &cv_respawntime,
                       &cv_killingdead, &cv_maxplayers, &cv_maxsend})
    CV_RegisterVar(v);
  COM_AddCommand("ping", Command_Ping_f);
  for (consvar_t *v : {&cv_nettimeout, &cv_skipmapcheck, &cv_sleep, &cv_maxping, &cv_allowseenames,
                       &cv_dummyconsvar})
    CV_RegisterVar(v);
}

void RegisterClientCommandsFirst() {
  COM_AddCommand("numthinkers", Command_Numthinkers_f);
  COM_AddCommand("countmobjs", Command_CountMobjs_f);
  COM_AddCommand("changeteam", Command_Teamchange_f);
  COM_AddCommand("changeteam2", Command_Teamchange2_f);
  COM_AddCommand("playdemo", Command_Playdemo_f);
  COM_AddCommand("timedemo", Command_Timedemo_f);
  COM_AddCommand("stopdemo", Command_Stopdemo_f);
  COM_AddCommand("playintro", Command_Playintro_f);
  COM_AddCommand("resetcamera", Command_ResetCamera_f);
  COM_AddCommand("setcontrol", Command_Setcontrol_f);
  COM_AddCommand("setcontrol2", Command_Setcontrol2_f);
  COM_AddCommand("screenshot", M_ScreenShot);
  COM_AddCommand("startmovie", Command_StartMovie_f);
  COM_AddCommand("stopmovie", Command_StopMovie_f);
}

// The login name outlives the system's buffer: the next call overwrites it.
char loginname[MAXPLAYERNAME + 1];

void TakeLoginNameAsDefault() {
  // Without a user name, whether null or empty, the built-in default stays in force.
  const char *user = I_GetUserName();
  if (!user || !*user) return;
  // Cuts a long user name to MAXPLAYERNAME characters and still ends it with a zero byte. The "%s"
  // keeps a percent sign in the name from being read as a format.
  std::snprintf(loginname, sizeof loginname, "%s", user);
  // The variable keeps this pointer and not the characters, so the buffer has to last as long as
  // the variable does. A local array in this function would leave it dangling.
  cv_playername.defaultvalue = loginname;
}

void RegisterClientVariables() {
  for (consvar_t *v : {&cv_screenshot_option, &cv_screenshot_folder, &cv_moviemode, &cv_zlib_level,
                       &cv_zlib_memory, &cv_zlib_strategy, &cv_zlib_window_bits, &cv_zlib_levela,
                       &cv_zlib_memorya, &cv_zlib_strategya, &cv_zlib_window_bitsa, &cv_apng_delay,
                       &cv_gif_optimize, &cv_gif_downscale, &cv_splats})
    CV_RegisterVar(v);
  // Has to come before the loop below, which registers cv_playername: the login name must already
  // be its default by then.
  TakeLoginNameAsDefault();
  for (consvar_t *v : {&cv_playername, &cv_playercolor, &cv_skin, &cv_playername2, &cv_playercolor2, &cv_skin2,
                       &cv_seenames, &cv_rollingdemos, &cv_netstat, &cv_timetic, &cv_itemfinder,
                       &cv_ghost_bestscore, &cv_ghost_besttime, &cv_ghost_bestrings, &cv_ghost_last,
                       &cv_ghost_guest})
    CV_RegisterVar(v);
  COM_AddCommand("displayplayer", Command_Displayplayer_f);
  COM_AddCommand("tunes", Command_Tunes_f);
  for (consvar_t *v : {&cv_resetmusic, &cv_usegamma, &cv_crosshair, &cv_crosshair2, &cv_alwaysfreelook,
                       &cv_alwaysfreelook2, &cv_sideaxis, &cv_sideaxis2, &cv_turnaxis, &cv_turnaxis2,
                       &cv_moveaxis, &cv_moveaxis2, &cv_lookaxis, &cv_lookaxis2, &cv_fireaxis, &cv_fireaxis2,
                       &cv_firenaxis, &cv_firenaxis2, &cv_mouse2port, &cv_mouse2opt, &cv_controlperkey,
                       &cv_usemouse, &cv_usemouse2, &cv_invertmouse, &cv_invertmouse2, &cv_mousesens,
                       &cv_mousesens2, &cv_mousemove, &cv_mousemove2, &cv_usejoystick, &cv_usejoystick2,
                       &cv_joyscale, &cv_joyscale2, &cv_analog, &cv_analog2, &cv_useranalog, &cv_useranalog2,
                       &cv_soundvolume, &cv_digmusicvolume, &cv_midimusicvolume, &cv_numChannels, &cd_volume,
                       &cv_cdupdate, &cv_fullscreen, &cv_scr_depth, &cv_scr_width,
                       &cv_scr_height, &cv_translucency, &cv_soundtest})
    CV_RegisterVar(v);
  COM_AddCommand("objectplace", Command_ObjectPlace_f);
  COM_AddCommand("writethings", Command_Writethings_f);
  for (consvar_t *v : {&cv_speed, &cv_opflags, &cv_mapthingnum}) CV_RegisterVar(v);
}

void RegisterCheatCommands() {
  // Registered as part of the client's set, so a dedicated server does not know these names.
  COM_AddCommand("noclip", Command_CheatNoClip_f);
  COM_AddCommand("god", Command_CheatGod_f);
  COM_AddCommand("notarget", Command_CheatNoTarget_f);
  COM_AddCommand("getallemeralds", Command_Getallemeralds_f);
  COM_AddCommand("resetemeralds", Command_Resetemeralds_f);
  COM_AddCommand("setrings", Command_Setrings_f);
  COM_AddCommand("setlives", Command_Setlives_f);
  COM_AddCommand("setcontinues", Command_Setcontinues_f);
  COM_AddCommand("devmode", Command_Devmode_f);
  COM_AddCommand("savecheckpoint", Command_Savecheckpoint_f);
  COM_AddCommand("scale", Command_Scale_f);
  COM_AddCommand("gravflip", Command_Gravflip_f);
  COM_AddCommand("hurtme", Command_Hurtme_f);
  COM_AddCommand("charability", Command_Charability_f);
  COM_AddCommand("charspeed", Command_Charspeed_f);
  COM_AddCommand("teleport", Command_Teleport_f);
  COM_AddCommand("rteleport", Command_RTeleport_f);
  COM_AddCommand("skynum", Command_Skynum_f);
}

}  // namespace

// Runs on every kind of machine, dedicated or not, and does not look at the dedicated flag.
// Clients need these registrations as well: they run the same net commands and hold the same net
// variables.
void D_RegisterServerCommands() {
  RegisterServerNetCommands();
  RegisterServerConsoleCommands();
  AddMServCommands();
  RegisterServerVariables();
}

void D_RegisterClientCommands() {
  // Comes before the early return, so that a dedicated server has a full table too, and before
  // cv_playercolor and cv_playercolor2 are registered with it. The rows are rewritten in place, so
  // the pointers those variables hold stay valid.
  FillColorTable(Color_cons_t);
  // The flag must have its final value before this call. On a dedicated server nothing below is
  // registered: no player names, controls, sound or video settings, and no cheats.
  if (dedicated) return;

  RegisterClientCommandsFirst();
  RegisterClientVariables();
  RegisterCheatCommands();
}

void Command_Version_f() {
  // __DATE__ and __TIME__ are fixed when this source file is compiled. A build that recompiles
  // other files but not this one goes on showing the earlier time.
  CONS_Printf("Quorvath 2 %s (%s %s %s)\n", "v2.1.8", __DATE__, __TIME__, comprevision);
}

void Command_Quit_f() { I_Quit(); }
