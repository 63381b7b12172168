// The options menus: their tables, the entry rules, key rebinding for two
// local players, the joystick choice, switching sound and music on and
// off, the screenshot and movie items and erasing the game data.
#include <cstdio>
#include <cstring>

#include "console.h"
#include "cvar.h"
#include "d_clisrv.h"
#include "d_event.h"
#include "d_main.h"
#include "d_net.h"
#include "f_finale.h"
#include "g_game.h"
#include "g_gametype.h"
#include "g_gamedata.h"
#include "g_input.h"
#include "i_joy.h"
#include "i_sound.h"
#include "i_video.h"
#include "m_cond.h"
#include "m_menu_internal.h"
#include "m_options.h"
#include "p_setup.h"
#include "s_sound.h"
#include "screen.h"
#include "sounds.h"
#include "v_video.h"

// The menu's sound switches; the sound system reads them before it plays.
boolean sound_disabled = false;
// Read and flipped by M_ToggleDigital. Sound effects, digital music and MIDI music each have a
// switch of their own, so turning one off leaves the flags of the other two alone.
boolean digital_disabled = false;
// The MIDI switch: M_ToggleMIDI flips it, while digital music goes by digital_disabled.
boolean music_disabled = false;

// Set in SetupControls together with setupcontrols. Here it only picks the heading in
// M_DrawControl; the table that gets edited is chosen by setupcontrols, so the two must change
// together.
boolean setupcontrols_secondaryplayer = false;
// Index of the control being rebound. M_ChangeControl stores it before the message box opens,
// because M_ChangecontrolResponse receives only the key event and has no other way to learn the
// row.
INT32 controltochange = 0;
// What a confirmed erase clears: 0 for records, 1 for secrets, 2 for everything. M_EraseData sets
// it and M_EraseDataResponse reads it.
INT32 erasecontext = 0;
// One label per row of the joystick menu, 24 characters and the terminator each.
// M_SetupJoystickMenu refills them and M_DrawJoystick draws them.
char joystickInfo[8][25] = {};

namespace {

// Shorthands for the status word of a row. The low bits say what the row does and MI_STRING adds
// 0x20, so a submenu row is 0x20 | 0x06 = 0x26 and a variable row 0x20 | 0x08 = 0x28.
constexpr UINT16 SUB = MI_STRING | MI_SUBMENU;              // 0x26
constexpr UINT16 CALL = MI_STRING | MI_CALL;                // 0x20
constexpr UINT16 VAR = MI_STRING | MI_CVAR;                 // 0x28
constexpr UINT16 SLIDER = MI_STRING | MI_CVAR | MI_CV_SLIDER;  // 0x228
constexpr UINT16 TEXT = MI_STRING | MI_CVAR | MI_CV_STRING;    // 0x428
// 0xa28 contains every bit of SLIDER's 0x228, so a plain mask test for a slider also matches these
// rows. Code that must tell them apart has to compare the whole value.
constexpr UINT16 INVIS = MI_STRING | MI_CVAR | MI_CV_INVISSLIDER;  // 0xa28
constexpr UINT16 CTRL = MI_CONTROLSTRING;                   // 0x60

// Takes the row count from the array type, so a table can grow or shrink without a number to keep
// in step. It accepts a real array only; passing a pointer does not compile.
template <size_t N>
constexpr INT16 Count(const menuitem_t (&)[N]) {
  return static_cast<INT16>(N);
}

// Declared ahead because the tables below store pointers to these handlers, while the handlers in
// turn use the tables and the menus built from them.
void M_ChangeControl(INT32 choice);
void M_Setup1PControlsMenu(INT32 choice);
void M_Setup2PControlsMenu(INT32 choice);
void M_Setup1PJoystickMenu(INT32 choice);
void M_Setup2PJoystickMenu(INT32 choice);
void M_AssignJoystick(INT32 choice);
void M_ToggleSFX(INT32 choice);
void M_ToggleDigital(INT32 choice);
void M_ToggleMIDI(INT32 choice);
void M_ScreenshotOptions(INT32 choice);

}  // namespace

// Tables point at submenus and each menu points back at its table, so the menus are declared here
// and defined after all the tables.
extern menu_t OP_ControlsDef, OP_P1ControlsDef, OP_P2ControlsDef, OP_ControlListDef, OP_MoveControlsDef,
    OP_MPControlsDef, OP_CameraControlsDef, OP_MiscControlsDef, OP_MouseOptionsDef, OP_Mouse2OptionsDef,
    OP_Joystick1Def, OP_Joystick2Def, OP_JoystickSetDef, OP_DataOptionsDef, OP_ScreenshotOptionsDef,
    OP_EraseDataDef, OP_GameOptionsDef, OP_ServerOptionsDef, OP_NetgameOptionsDef, OP_GametypeOptionsDef;

// ---- The tables. Variable items name their variable; it is looked up
// when the menus open (see BindOptionVariables). ----

namespace {

// Row numbers of OP_MainMenu. M_Options greys the server row through op_server, which is 5, so a
// row added or moved in the table needs the same change here.
enum { op_controls = 0, op_video, op_sound, op_data, op_game, op_server };

menuitem_t OP_MainMenu[] = {
    {SUB, nullptr, "Setup Controls...", &OP_ControlsDef, 10},
    {SUB, nullptr, "Video Options...", &OP_VideoOptionsDef, 30},
    {SUB, nullptr, "Sound Options...", &OP_SoundOptionsDef, 40},
    {SUB, nullptr, "Data Options...", &OP_DataOptionsDef, 50},
    {SUB, nullptr, "Game Options...", &OP_GameOptionsDef, 70},
    {SUB, nullptr, "Server Options...", &OP_ServerOptionsDef, 80},
};

// Variable rows leave their action null; M_BindOptionVariables fills it in through optionvars,
// which names each row by its number. Here "Controls per key" is row 2, so inserting a row above
// it means changing that entry too.
menuitem_t OP_ControlsMenu[] = {
    {SUB, nullptr, "Player 1 Controls...", &OP_P1ControlsDef, 10},
    {SUB, nullptr, "Player 2 Controls...", &OP_P2ControlsDef, 20},
    {VAR, nullptr, "Controls per key", nullptr, 40},
};

// The configuration row is a call, not a submenu, because both players share OP_ControlListDef:
// M_Setup1PControlsMenu has to select this player's key table before that menu opens.
menuitem_t OP_P1ControlsMenu[] = {
    {CALL, nullptr, "Control Configuration...", M_Setup1PControlsMenu, 10},
    {SUB, nullptr, "Mouse Options...", &OP_MouseOptionsDef, 20},
    {SUB, nullptr, "Joystick Options...", &OP_Joystick1Def, 30},
    {VAR, nullptr, "Camera", nullptr, 50},
    {VAR, nullptr, "Crosshair", nullptr, 60},
    {VAR, nullptr, "Analog Control", nullptr, 80},
};

menuitem_t OP_P2ControlsMenu[] = {
    {CALL, nullptr, "Control Configuration...", M_Setup2PControlsMenu, 10},
    {SUB, nullptr, "Second Mouse Options...", &OP_Mouse2OptionsDef, 20},
    {SUB, nullptr, "Second Joystick Options...", &OP_Joystick2Def, 30},
    {VAR, nullptr, "Camera", nullptr, 50},
    {VAR, nullptr, "Crosshair", nullptr, 60},
    {VAR, nullptr, "Analog Control", nullptr, 80},
};

// Shared by both players. SetupControls sets where going back from it leads and which key table
// its submenus edit.
menuitem_t OP_ControlListMenu[] = {
    {SUB, nullptr, "Movement Controls...", &OP_MoveControlsDef, 10},
    {SUB, nullptr, "Multiplayer Controls...", &OP_MPControlsDef, 20},
    {SUB, nullptr, "Camera Controls...", &OP_CameraControlsDef, 30},
    {SUB, nullptr, "Miscellaneous Controls...", &OP_MiscControlsDef, 40},
};

// In control rows the last field is the number of the control, which M_ChangeControl and
// M_DrawControl read as alphaKey. It is not a height as in the other tables, so M_DrawControl
// places the keys by row index.
menuitem_t OP_MoveControlsMenu[] = {
    {CTRL, nullptr, "Forward", M_ChangeControl, gc_forward},
    {CTRL, nullptr, "Reverse", M_ChangeControl, gc_backward},
    {CTRL, nullptr, "Turn Left", M_ChangeControl, gc_turnleft},
    {CTRL, nullptr, "Turn Right", M_ChangeControl, gc_turnright},
    {CTRL, nullptr, "Jump", M_ChangeControl, gc_jump},
    {CTRL, nullptr, "Spin", M_ChangeControl, gc_use},
    {CTRL, nullptr, "Strafe Left", M_ChangeControl, gc_strafeleft},
    {CTRL, nullptr, "Strafe Right", M_ChangeControl, gc_straferight},
};

// The first three and the last two are the first player's only.
enum { mp_talk = 0, mp_teamtalk, mp_scores };
// Weapon slots 2 to 7 are written as gc_wepslot1 + 1 to gc_wepslot1 + 6, so the seven slot
// controls must stay consecutive and in order in the control enumeration.
menuitem_t OP_MPControlsMenu[] = {
    {CTRL, nullptr, "Talk key", M_ChangeControl, gc_talkkey},
    {CTRL, nullptr, "Team-Talk key", M_ChangeControl, gc_teamkey},
    {CTRL, nullptr, "Rankings/Scores", M_ChangeControl, gc_scores},
    {CTRL, nullptr, "Toss Flag", M_ChangeControl, gc_tossflag},
    {CTRL, nullptr, "Next Weapon", M_ChangeControl, gc_weaponnext},
    {CTRL, nullptr, "Prev Weapon", M_ChangeControl, gc_weaponprev},
    {CTRL, nullptr, "Weapon Slot 1", M_ChangeControl, gc_wepslot1},
    {CTRL, nullptr, "Weapon Slot 2", M_ChangeControl, gc_wepslot1 + 1},
    {CTRL, nullptr, "Weapon Slot 3", M_ChangeControl, gc_wepslot1 + 2},
    {CTRL, nullptr, "Weapon Slot 4", M_ChangeControl, gc_wepslot1 + 3},
    {CTRL, nullptr, "Weapon Slot 5", M_ChangeControl, gc_wepslot1 + 4},
    {CTRL, nullptr, "Weapon Slot 6", M_ChangeControl, gc_wepslot1 + 5},
    {CTRL, nullptr, "Weapon Slot 7", M_ChangeControl, gc_wepslot1 + 6},
    {CTRL, nullptr, "Ring Toss", M_ChangeControl, gc_fire},
    {CTRL, nullptr, "Ring Toss Normal", M_ChangeControl, gc_firenormal},
};

menuitem_t OP_CameraControlsMenu[] = {
    {CTRL, nullptr, "Look Up", M_ChangeControl, gc_lookup},
    {CTRL, nullptr, "Look Down", M_ChangeControl, gc_lookdown},
    {CTRL, nullptr, "Rotate Camera L", M_ChangeControl, gc_camleft},
    {CTRL, nullptr, "Rotate Camera R", M_ChangeControl, gc_camright},
    {CTRL, nullptr, "Center View", M_ChangeControl, gc_centerview},
    {CTRL, nullptr, "Mouselook", M_ChangeControl, gc_mouseaiming},
    {CTRL, nullptr, "Reset Camera", M_ChangeControl, gc_camreset},
    {CTRL, nullptr, "Toggle Chasecam", M_ChangeControl, gc_camtoggle},
};

// Rows 3 and 4 of the table below, counted from 0. SetupControls changes their status by these
// numbers, so they must follow the order of the table.
enum { misc_pause = 3, misc_console };
menuitem_t OP_MiscControlsMenu[] = {
    {CTRL, nullptr, "Custom Action 1", M_ChangeControl, gc_custom1},
    {CTRL, nullptr, "Custom Action 2", M_ChangeControl, gc_custom2},
    {CTRL, nullptr, "Custom Action 3", M_ChangeControl, gc_custom3},
    {CTRL, nullptr, "Pause", M_ChangeControl, gc_pause},
    {CTRL, nullptr, "Console", M_ChangeControl, gc_console},
};

menuitem_t OP_MouseOptionsMenu[] = {
    {VAR, nullptr, "Use Mouse", nullptr, 10},
    {VAR, nullptr, "Always MouseLook", nullptr, 30},
    {VAR, nullptr, "Mouse Move", nullptr, 40},
    {VAR, nullptr, "Invert Mouse", nullptr, 50},
    {SLIDER, nullptr, "Mouse Speed", nullptr, 60},
};

// The serial port row has no counterpart in the first mouse's table, so the rows after it sit one
// further down: "Always MouseLook" is row 1 there and row 2 here. The entries in optionvars
// reflect that shift.
menuitem_t OP_Mouse2OptionsMenu[] = {
    {VAR, nullptr, "Use Mouse 2", nullptr, 10},
    {VAR, nullptr, "Second Mouse Serial Port", nullptr, 20},
    {VAR, nullptr, "Always MouseLook", nullptr, 30},
    {VAR, nullptr, "Mouse Move", nullptr, 40},
    {VAR, nullptr, "Invert Mouse", nullptr, 50},
    {SLIDER, nullptr, "Mouse Speed", nullptr, 60},
};

// Selecting a joystick is a call because the handler must note which player is choosing and
// refresh the device names before the shared OP_JoystickSetDef opens.
menuitem_t OP_Joystick1Menu[] = {
    {CALL, nullptr, "Select Joystick...", M_Setup1PJoystickMenu, 10},
    {VAR, nullptr, "Axis For Turning", nullptr, 30},
    {VAR, nullptr, "Axis For Moving", nullptr, 40},
    {VAR, nullptr, "Axis For Strafe", nullptr, 50},
    {VAR, nullptr, "Axis For Looking", nullptr, 60},
    {VAR, nullptr, "Axis For Firing", nullptr, 70},
    {VAR, nullptr, "Axis For NFiring", nullptr, 80},
};

menuitem_t OP_Joystick2Menu[] = {
    {CALL, nullptr, "Select Joystick...", M_Setup2PJoystickMenu, 10},
    {VAR, nullptr, "Axis For Turning", nullptr, 30},
    {VAR, nullptr, "Axis For Moving", nullptr, 40},
    {VAR, nullptr, "Axis For Strafe", nullptr, 50},
    {VAR, nullptr, "Axis For Looking", nullptr, 60},
    {VAR, nullptr, "Axis For Firing", nullptr, 70},
    {VAR, nullptr, "Axis For NFiring", nullptr, 80},
};

// The row number is what M_AssignJoystick stores in the player's variable, so row 0 means no
// joystick and row 3 means joystick 3. The rows have no text of their own; M_DrawJoystick draws
// the labels from joystickInfo.
menuitem_t OP_JoystickSetMenu[] = {
    {0, "None", nullptr, M_AssignJoystick, '0'}, {0, nullptr, nullptr, M_AssignJoystick, '1'},
    {0, nullptr, nullptr, M_AssignJoystick, '2'}, {0, nullptr, nullptr, M_AssignJoystick, '3'},
    {0, nullptr, nullptr, M_AssignJoystick, '4'}, {0, nullptr, nullptr, M_AssignJoystick, '5'},
    {0, nullptr, nullptr, M_AssignJoystick, '6'},
};

menuitem_t OP_SoundOptionsMenu[] = {
    {SLIDER, nullptr, "Sound Volume", nullptr, 10},
    {SLIDER, nullptr, "Music Volume", nullptr, 20},
    {SLIDER, nullptr, "MIDI Volume", nullptr, 30},
    {CALL, nullptr, "Toggle SFX", M_ToggleSFX, 50},
    {CALL, nullptr, "Toggle Digital Music", M_ToggleDigital, 60},
    {CALL, nullptr, "Toggle MIDI Music", M_ToggleMIDI, 70},
};

// Row numbers of the table below. M_Options uses data_erase to grey the erase row while a game is
// running.
enum { data_screenshot = 0, data_erase };
// The screenshot row is a call so that M_ScreenshotOptions can bring the rows that depend on other
// choices up to date before its menu opens.
menuitem_t OP_DataOptionsMenu[] = {
    {CALL, nullptr, "Screenshot Options...", M_ScreenshotOptions, 10},
    {SUB, nullptr, "Erase Data...", &OP_EraseDataDef, 30},
};

// Row numbers in the table below, used as half-open ranges: GIF rows run from shot_gif to
// shot_apng - 1 (9 and 10), APNG rows from shot_apng to shot_end - 1 (11 to 14). shot_end is also
// the number of rows, so adding a row moves these values.
enum { shot_folder = 1, shot_firstcapture = 9, shot_gif = 9, shot_apng = 11, shot_end = 15 };
// The GIF rows and the first two APNG rows both use the offsets 125 and 135. They do not collide
// because Moviemode_mode_Onchange shows at most one of the two groups.
menuitem_t OP_ScreenshotOptionsMenu[] = {
    {VAR, nullptr, "Storage Location", nullptr, 10},
    {TEXT, nullptr, "Custom Folder", nullptr, 20},
    {MI_HEADING, nullptr, "Screenshots (F8)", nullptr, 50},
    {VAR, nullptr, "Memory Level", nullptr, 60},
    {VAR, nullptr, "Compression Level", nullptr, 70},
    {VAR, nullptr, "Strategy", nullptr, 80},
    {VAR, nullptr, "Window Size", nullptr, 90},
    {MI_HEADING, nullptr, "Movie Mode (F9)", nullptr, 105},
    {VAR, nullptr, "Capture Mode", nullptr, 115},
    {VAR, nullptr, "Region Optimizing", nullptr, 125},
    {VAR, nullptr, "Downscaling", nullptr, 135},
    {VAR, nullptr, "Memory Level", nullptr, 125},
    {VAR, nullptr, "Compression Level", nullptr, 135},
    {VAR, nullptr, "Strategy", nullptr, 145},
    {VAR, nullptr, "Window Size", nullptr, 155},
};

void M_EraseData(INT32 choice);
// The order of the rows is the meaning of erasecontext and the index into the names in
// M_EraseData. The last label is split in two literals because a hex escape takes in every hex
// digit after it: without the split the E of "Erase" would become part of \x85.
menuitem_t OP_EraseDataMenu[] = {
    {CALL, nullptr, "Erase Record Data", M_EraseData, 10},
    {CALL, nullptr, "Erase Secrets Data", M_EraseData, 20},
    {CALL, nullptr, "\x85" "Erase ALL Data", M_EraseData, 40},
};

menuitem_t OP_GameOptionsMenu[] = {
    {TEXT, nullptr, "Master server", nullptr, 10},
    {VAR, nullptr, "Show HUD", nullptr, 40},
    {SLIDER, nullptr, "HUD Visibility", nullptr, 50},
    {VAR, nullptr, "Timer Display", nullptr, 60},
    {VAR, nullptr, "HUD Player Names", nullptr, 80},
    {VAR, nullptr, "Log Hazard Damage", nullptr, 90},
    {VAR, nullptr, "Console Back Color", nullptr, 100},
    {VAR, nullptr, "Console Text Size", nullptr, 110},
    {VAR, nullptr, "Uppercase Console", nullptr, 120},
    {VAR, nullptr, "Title Screen Demos", nullptr, 140},
};

menuitem_t OP_ServerOptionsMenu[] = {
    {SUB, nullptr, "General netgame options...", &OP_NetgameOptionsDef, 10},
    {SUB, nullptr, "Gametype options...", &OP_GametypeOptionsDef, 20},
    {SUB, nullptr, "Random Monitor Toggles...", &OP_MonitorToggleDef, 30},
    {TEXT, nullptr, "Server name", nullptr, 50},
    {VAR, nullptr, "Intermission Timer", nullptr, 80},
    {VAR, nullptr, "Advance to next map", nullptr, 90},
    {VAR, nullptr, "Max Players", nullptr, 110},
    {VAR, nullptr, "Allow players to join", nullptr, 120},
    {VAR, nullptr, "Allow WAD Downloading", nullptr, 130},
    {VAR, nullptr, "Attempts to Resynch", nullptr, 140},
};

menuitem_t OP_NetgameOptionsMenu[] = {
    {VAR, nullptr, "Time Limit", nullptr, 10},
    {VAR, nullptr, "Point Limit", nullptr, 18},
    {VAR, nullptr, "Overtime Tie-Breaker", nullptr, 26},
    {VAR, nullptr, "Special Ring Weapons", nullptr, 42},
    {VAR, nullptr, "Emeralds", nullptr, 50},
    {VAR, nullptr, "Item Boxes", nullptr, 58},
    {VAR, nullptr, "Item Respawn", nullptr, 66},
    {VAR, nullptr, "Item Respawn time", nullptr, 74},
    {VAR, nullptr, "Sudden Death", nullptr, 90},
    {VAR, nullptr, "Player respawn delay", nullptr, 98},
    {VAR, nullptr, "Force Skin #", nullptr, 114},
    {VAR, nullptr, "Restrict skin changes", nullptr, 122},
    {VAR, nullptr, "Autobalance Teams", nullptr, 138},
    {VAR, nullptr, "Scramble Teams on Map Change", nullptr, 146},
};

// Headings count as rows. The variables are therefore not numbered in sequence: "Number of Laps"
// is row 7, after the headings at 0, 3 and 6, and optionvars has to use that number.
menuitem_t OP_GametypeOptionsMenu[] = {
    {MI_HEADING, nullptr, "CO-OP", nullptr, 2},
    {VAR, nullptr, "Players for exit", nullptr, 10},
    {VAR, nullptr, "Starting Lives", nullptr, 18},
    {MI_HEADING, nullptr, "COMPETITION", nullptr, 34},
    {VAR, nullptr, "Item Boxes", nullptr, 42},
    {VAR, nullptr, "Countdown Time", nullptr, 50},
    {MI_HEADING, nullptr, "RACE", nullptr, 66},
    {VAR, nullptr, "Number of Laps", nullptr, 74},
    {VAR, nullptr, "Use Map Lap Counts", nullptr, 82},
    {MI_HEADING, nullptr, "MATCH", nullptr, 98},
    {VAR, nullptr, "Scoring Type", nullptr, 106},
    {MI_HEADING, nullptr, "TAG", nullptr, 122},
    {VAR, nullptr, "Hide Time", nullptr, 130},
    {MI_HEADING, nullptr, "CTF", nullptr, 146},
    {VAR, nullptr, "Flag Respawn Time", nullptr, 154},
};

// Some labels differ from the names of the variables bound to them: "Elemental Shield" steps
// tv_watershield, "Attraction Shield" tv_ringshield and "Armageddon Shield" tv_bombshield. Go by
// the row number when matching this table with optionvars.
menuitem_t OP_MonitorToggleMenu[] = {
    {INVIS, nullptr, "Recycler", nullptr, 20},
    {INVIS, nullptr, "Teleporters", nullptr, 30},
    {INVIS, nullptr, "Super Ring", nullptr, 40},
    {INVIS, nullptr, "Super Sneakers", nullptr, 50},
    {INVIS, nullptr, "Invincibility", nullptr, 60},
    {INVIS, nullptr, "Jump Shield", nullptr, 70},
    {INVIS, nullptr, "Elemental Shield", nullptr, 80},
    {INVIS, nullptr, "Attraction Shield", nullptr, 90},
    {INVIS, nullptr, "Force Shield", nullptr, 100},
    {INVIS, nullptr, "Armageddon Shield", nullptr, 110},
    {INVIS, nullptr, "1 Up", nullptr, 120},
    {INVIS, nullptr, "Morvax Box", nullptr, 130},
};

}  // namespace

// MainDef is only the initial way back; M_Options replaces it with the menu that was open when the
// options were entered.
menu_t OP_MainDef = {"M_OPTTTL", Count(OP_MainMenu), &MainDef, OP_MainMenu, M_DrawGenericMenu, 60, 30, 0, nullptr};
menu_t OP_ControlsDef = {"M_CONTRO", Count(OP_ControlsMenu), &OP_MainDef, OP_ControlsMenu, M_DrawGenericMenu,
                         60, 30, 0, nullptr};
menu_t OP_P1ControlsDef = {"M_CONTRO", Count(OP_P1ControlsMenu), &OP_ControlsDef, OP_P1ControlsMenu,
                           M_DrawGenericMenu, 60, 30, 0, nullptr};
menu_t OP_P2ControlsDef = {"M_CONTRO", Count(OP_P2ControlsMenu), &OP_ControlsDef, OP_P2ControlsMenu,
                           M_DrawGenericMenu, 60, 30, 0, nullptr};
// The way back given here is replaced by SetupControls with the controls menu of the player being
// set up.
menu_t OP_ControlListDef = {"M_CONTRO", Count(OP_ControlListMenu), &OP_ControlsDef, OP_ControlListMenu,
                            M_DrawGenericMenu, 60, 30, 0, nullptr};
// The control menus use M_DrawControl, which draws the generic menu first and then the bound keys.
// Its x of 24 serves as both margins: labels start there and the key names end the same distance
// from the right edge.
menu_t OP_MoveControlsDef = {"M_CONTRO", Count(OP_MoveControlsMenu), &OP_ControlListDef, OP_MoveControlsMenu,
                             M_DrawControl, 24, 40, 0, nullptr};
menu_t OP_MPControlsDef = {"M_CONTRO", Count(OP_MPControlsMenu), &OP_ControlListDef, OP_MPControlsMenu,
                           M_DrawControl, 24, 40, 0, nullptr};
menu_t OP_CameraControlsDef = {"M_CONTRO", Count(OP_CameraControlsMenu), &OP_ControlListDef, OP_CameraControlsMenu,
                               M_DrawControl, 24, 40, 0, nullptr};
menu_t OP_MiscControlsDef = {"M_CONTRO", Count(OP_MiscControlsMenu), &OP_ControlListDef, OP_MiscControlsMenu,
                             M_DrawControl, 24, 40, 0, nullptr};
menu_t OP_MouseOptionsDef = {"M_CONTRO", Count(OP_MouseOptionsMenu), &OP_P1ControlsDef, OP_MouseOptionsMenu,
                             M_DrawGenericMenu, 60, 30, 0, nullptr};
menu_t OP_Mouse2OptionsDef = {"M_CONTRO", Count(OP_Mouse2OptionsMenu), &OP_P2ControlsDef, OP_Mouse2OptionsMenu,
                              M_DrawGenericMenu, 60, 30, 0, nullptr};
menu_t OP_Joystick1Def = {"M_CONTRO", Count(OP_Joystick1Menu), &OP_P1ControlsDef, OP_Joystick1Menu,
                          M_DrawGenericMenu, 60, 30, 0, nullptr};
menu_t OP_Joystick2Def = {"M_CONTRO", Count(OP_Joystick2Menu), &OP_P2ControlsDef, OP_Joystick2Menu,
                          M_DrawGenericMenu, 60, 30, 0, nullptr};
// Both players use this one menu; the two joystick setup handlers set its way back before it
// opens.
menu_t OP_JoystickSetDef = {"M_CONTRO", Count(OP_JoystickSetMenu), &OP_Joystick1Def, OP_JoystickSetMenu,
                            M_DrawJoystick, 50, 40, 0, nullptr};
menu_t OP_SoundOptionsDef = {"M_SOUND", Count(OP_SoundOptionsMenu), &OP_MainDef, OP_SoundOptionsMenu,
                             M_DrawGenericMenu, 60, 30, 0, nullptr};
menu_t OP_DataOptionsDef = {"M_DATA", Count(OP_DataOptionsMenu), &OP_MainDef, OP_DataOptionsMenu,
                            M_DrawGenericMenu, 60, 30, 0, nullptr};
menu_t OP_ScreenshotOptionsDef = {"M_DATA", Count(OP_ScreenshotOptionsMenu), &OP_DataOptionsDef,
                                  OP_ScreenshotOptionsMenu, M_DrawGenericMenu, 30, 30, 0, nullptr};
menu_t OP_EraseDataDef = {"M_DATA", Count(OP_EraseDataMenu), &OP_DataOptionsDef, OP_EraseDataMenu,
                          M_DrawGenericMenu, 60, 30, 0, nullptr};
menu_t OP_GameOptionsDef = {"M_GAME", Count(OP_GameOptionsMenu), &OP_MainDef, OP_GameOptionsMenu,
                            M_DrawGenericMenu, 30, 30, 0, nullptr};
menu_t OP_ServerOptionsDef = {"M_SERVER", Count(OP_ServerOptionsMenu), &OP_MainDef, OP_ServerOptionsMenu,
                              M_DrawGenericMenu, 30, 30, 0, nullptr};
menu_t OP_NetgameOptionsDef = {"M_SERVER", Count(OP_NetgameOptionsMenu), &OP_ServerOptionsDef,
                               OP_NetgameOptionsMenu, M_DrawGenericMenu, 30, 30, 0, nullptr};
menu_t OP_GametypeOptionsDef = {"M_SERVER", Count(OP_GametypeOptionsMenu), &OP_ServerOptionsDef,
                                OP_GametypeOptionsMenu, M_DrawGenericMenu, 30, 30, 0, nullptr};
menu_t OP_MonitorToggleDef = {"M_SERVER", Count(OP_MonitorToggleMenu), &OP_ServerOptionsDef, OP_MonitorToggleMenu,
                              M_DrawMonitorToggles, 30, 30, 0, nullptr};

// ---- Variables by name ----

namespace {

// An item of a table and the variable it steps. A variable another module
// has not registered (the OpenGL renderer's, before it starts) hides its
// row; the status the table gives is kept here to restore it later.
struct optionvar_t {
  // The menu whose table holds the row; the binding reaches the row through menuitems, so that
  // pointer must be set.
  menu_t *menu;
  // Row number from 0, counting headings and rows without a variable. It is used as an index
  // without a range check, so it must stay below the row count of the menu.
  INT32 item;
  // Passed to CV_FindVar on every binding. A name that matches no registered variable hides its
  // row and gives no other sign.
  const char *name;
  UINT16 status;  // filled on the first binding
};

// Must be kept in step with the tables: a wrong row number would put a variable into some other
// row, overwriting that row's action. Rows not listed here, such as submenus, calls and headings,
// keep what their table gives them through the binding.
optionvar_t optionvars[] = {
    {&OP_ControlsDef, 2, "controlperkey", 0},
    {&OP_P1ControlsDef, 3, "chasecam", 0}, {&OP_P1ControlsDef, 4, "crosshair", 0},
    {&OP_P1ControlsDef, 5, "useranalog", 0},
    {&OP_P2ControlsDef, 3, "chasecam2", 0}, {&OP_P2ControlsDef, 4, "crosshair2", 0},
    {&OP_P2ControlsDef, 5, "useranalog2", 0},
    {&OP_MouseOptionsDef, 0, "use_mouse", 0}, {&OP_MouseOptionsDef, 1, "alwaysmlook", 0},
    {&OP_MouseOptionsDef, 2, "mousemove", 0}, {&OP_MouseOptionsDef, 3, "invertmouse", 0},
    {&OP_MouseOptionsDef, 4, "mousesens", 0},
    {&OP_Mouse2OptionsDef, 0, "use_mouse2", 0}, {&OP_Mouse2OptionsDef, 1, "mouse2port", 0},
    {&OP_Mouse2OptionsDef, 2, "alwaysmlook2", 0}, {&OP_Mouse2OptionsDef, 3, "mousemove2", 0},
    {&OP_Mouse2OptionsDef, 4, "invertmouse2", 0}, {&OP_Mouse2OptionsDef, 5, "mousesens2", 0},
    {&OP_Joystick1Def, 1, "joyaxis_turn", 0}, {&OP_Joystick1Def, 2, "joyaxis_move", 0},
    {&OP_Joystick1Def, 3, "joyaxis_side", 0}, {&OP_Joystick1Def, 4, "joyaxis_look", 0},
    {&OP_Joystick1Def, 5, "joyaxis_fire", 0}, {&OP_Joystick1Def, 6, "joyaxis_firenormal", 0},
    {&OP_Joystick2Def, 1, "joyaxis2_turn", 0}, {&OP_Joystick2Def, 2, "joyaxis2_move", 0},
    {&OP_Joystick2Def, 3, "joyaxis2_side", 0}, {&OP_Joystick2Def, 4, "joyaxis2_look", 0},
    {&OP_Joystick2Def, 5, "joyaxis2_fire", 0}, {&OP_Joystick2Def, 6, "joyaxis2_firenormal", 0},
    {&OP_VideoOptionsDef, 2, "fullscreen", 0}, {&OP_VideoOptionsDef, 3, "gamma", 0},
    {&OP_VideoOptionsDef, 4, "drawdist", 0}, {&OP_VideoOptionsDef, 5, "drawdist_zelkin", 0},
    {&OP_VideoOptionsDef, 6, "drawdist_precip", 0}, {&OP_VideoOptionsDef, 7, "precipdensity", 0},
    {&OP_VideoOptionsDef, 8, "showfps", 0}, {&OP_VideoOptionsDef, 9, "homremoval", 0},
    {&OP_VideoOptionsDef, 10, "vid_wait", 0},
    {&OP_OpenGLOptionsDef, 0, "gr_fov", 0}, {&OP_OpenGLOptionsDef, 1, "scr_depth", 0},
    {&OP_OpenGLOptionsDef, 2, "gr_filtermode", 0}, {&OP_OpenGLOptionsDef, 3, "gr_anisotropicmode", 0},
    {&OP_OpenGLFogDef, 0, "gr_fog", 0}, {&OP_OpenGLFogDef, 2, "gr_fogdensity", 0},
    {&OP_OpenGLFogDef, 3, "gr_softwarefog", 0},
    {&OP_OpenGLColorDef, 0, "gr_gammared", 0}, {&OP_OpenGLColorDef, 1, "gr_gammagreen", 0},
    {&OP_OpenGLColorDef, 2, "gr_gammablue", 0},
    {&OP_SoundOptionsDef, 0, "soundvolume", 0}, {&OP_SoundOptionsDef, 1, "digmusicvolume", 0},
    {&OP_SoundOptionsDef, 2, "midimusicvolume", 0},
    {&OP_ScreenshotOptionsDef, 0, "screenshot_option", 0}, {&OP_ScreenshotOptionsDef, 1, "screenshot_folder", 0},
    {&OP_ScreenshotOptionsDef, 3, "png_memory_level", 0}, {&OP_ScreenshotOptionsDef, 4, "png_compress_level", 0},
    {&OP_ScreenshotOptionsDef, 5, "png_strategy", 0}, {&OP_ScreenshotOptionsDef, 6, "png_window_size", 0},
    {&OP_ScreenshotOptionsDef, 8, "moviemode_mode", 0}, {&OP_ScreenshotOptionsDef, 9, "gif_optimize", 0},
    {&OP_ScreenshotOptionsDef, 10, "gif_downscale", 0}, {&OP_ScreenshotOptionsDef, 11, "apng_memory_level", 0},
    {&OP_ScreenshotOptionsDef, 12, "apng_compress_level", 0}, {&OP_ScreenshotOptionsDef, 13, "apng_strategy", 0},
    {&OP_ScreenshotOptionsDef, 14, "apng_window_size", 0},
    {&OP_GameOptionsDef, 0, "masterserver", 0}, {&OP_GameOptionsDef, 1, "showhud", 0},
    {&OP_GameOptionsDef, 2, "translucenthud", 0}, {&OP_GameOptionsDef, 3, "timerres", 0},
    {&OP_GameOptionsDef, 4, "seenames", 0}, {&OP_GameOptionsDef, 5, "hazardlog", 0},
    {&OP_GameOptionsDef, 6, "con_backcolor", 0}, {&OP_GameOptionsDef, 7, "con_textsize", 0},
    {&OP_GameOptionsDef, 8, "allcaps", 0}, {&OP_GameOptionsDef, 9, "rollingdemos", 0},
    {&OP_ServerOptionsDef, 3, "servername", 0}, {&OP_ServerOptionsDef, 4, "inttime", 0},
    {&OP_ServerOptionsDef, 5, "advancemap", 0}, {&OP_ServerOptionsDef, 6, "maxplayers", 0},
    {&OP_ServerOptionsDef, 7, "allowjoin", 0}, {&OP_ServerOptionsDef, 8, "downloading", 0},
    {&OP_ServerOptionsDef, 9, "resynchattempts", 0},
    {&OP_NetgameOptionsDef, 0, "timelimit", 0}, {&OP_NetgameOptionsDef, 1, "pointlimit", 0},
    {&OP_NetgameOptionsDef, 2, "overtime", 0}, {&OP_NetgameOptionsDef, 3, "specialrings", 0},
    {&OP_NetgameOptionsDef, 4, "powerstones", 0}, {&OP_NetgameOptionsDef, 5, "matchboxes", 0},
    {&OP_NetgameOptionsDef, 6, "respawnitem", 0}, {&OP_NetgameOptionsDef, 7, "respawnitemtime", 0},
    {&OP_NetgameOptionsDef, 8, "suddendeath", 0}, {&OP_NetgameOptionsDef, 9, "respawndelay", 0},
    {&OP_NetgameOptionsDef, 10, "forceskin", 0}, {&OP_NetgameOptionsDef, 11, "restrictskinchange", 0},
    {&OP_NetgameOptionsDef, 12, "autobalance", 0}, {&OP_NetgameOptionsDef, 13, "scrambleonchange", 0},
    {&OP_GametypeOptionsDef, 1, "playersforexit", 0}, {&OP_GametypeOptionsDef, 2, "startinglives", 0},
    {&OP_GametypeOptionsDef, 4, "competitionboxes", 0}, {&OP_GametypeOptionsDef, 5, "countdowntime", 0},
    {&OP_GametypeOptionsDef, 7, "numlaps", 0}, {&OP_GametypeOptionsDef, 8, "usemaplaps", 0},
    {&OP_GametypeOptionsDef, 10, "matchscoring", 0}, {&OP_GametypeOptionsDef, 12, "hidetime", 0},
    {&OP_GametypeOptionsDef, 14, "flagtime", 0},
    {&OP_MonitorToggleDef, 0, "tv_recycler", 0}, {&OP_MonitorToggleDef, 1, "tv_teleporter", 0},
    {&OP_MonitorToggleDef, 2, "tv_superring", 0}, {&OP_MonitorToggleDef, 3, "tv_supersneaker", 0},
    {&OP_MonitorToggleDef, 4, "tv_invincibility", 0}, {&OP_MonitorToggleDef, 5, "tv_jumpshield", 0},
    {&OP_MonitorToggleDef, 6, "tv_watershield", 0}, {&OP_MonitorToggleDef, 7, "tv_ringshield", 0},
    {&OP_MonitorToggleDef, 8, "tv_forceshield", 0}, {&OP_MonitorToggleDef, 9, "tv_bombshield", 0},
    {&OP_MonitorToggleDef, 10, "tv_1up", 0}, {&OP_MonitorToggleDef, 11, "tv_morvax", 0},
};

// Tells whether the statuses in optionvars have been saved. It goes from false to true once and is
// not reset.
bool boundonce = false;

}  // namespace

// Looks up each variable again on every call, so a row that was hidden for lack of its variable
// comes back once the variable is registered, and the other way round.
void M_BindOptionVariables() {
  for (optionvar_t &ov : optionvars) {
    menuitem_t &item = ov.menu->menuitems[ov.item];
    // Saved on the first pass only. Later the row may already be MI_HIDDEN, and saving that would
    // keep it hidden even after its variable appeared.
    if (!boundonce) ov.status = item.status;
    consvar_t *cv = CV_FindVar(ov.name);
    // An empty action is what ShowItem later recognises as a missing variable, so action and
    // status are set from the same lookup.
    item.itemaction = cv ? itemaction_t(cv) : itemaction_t();
    item.status = cv ? ov.status : MI_HIDDEN;
  }
  // Set after the loop, not inside it: otherwise only the first entry would have its status saved,
  // and the others would be restored to 0.
  boundonce = true;
  // The capture items follow the choices they depend on.
  Screenshot_option_Onchange();
  // Has to come after the loop, which has just given the GIF and APNG rows back their visible
  // status together; this hides the group that does not apply.
  Moviemode_mode_Onchange();
}

// ---- Entering ----

void M_Options(INT32) {
  // Done on each entry, so variables registered since the menus were last open are picked up.
  M_BindOptionVariables();
  // The server settings can be reached outside a game, by the server itself, and by the player who
  // holds admin rights. For any other player in a game the row is greyed.
  OP_MainMenu[op_server].status = (!Playing() || server || adminplayer == consoleplayer) ? SUB : MI_GREYED;
  // Erasing can clear the records and start the intro, so the row is greyed for as long as
  // Playing() holds.
  OP_DataOptionsMenu[data_erase].status = Playing() ? MI_GREYED : SUB;
  OP_VideoOptionsMenu[op_video_opengl].status = rendermode == render_opengl ? SUB : MI_HIDDEN;
  // Read before the switch to the next menu, so that going back returns to the menu the options
  // were opened from.
  OP_MainDef.prevMenu = currentMenu;
  M_SetupNextMenu(&OP_MainDef);
}

// ---- Controls ----

namespace {

// Points the shared control menus at one player. M_ChangecontrolResponse writes and M_DrawControl
// reads through setupcontrols, so this must run before those menus open, or they would work on the
// table of whoever was set up last.
void SetupControls(bool secondary) {
  setupcontrols_secondaryplayer = secondary;
  setupcontrols = secondary ? gamecontrolbis : gamecontrol;
  OP_ControlListDef.prevMenu = secondary ? &OP_P2ControlsDef : &OP_P1ControlsDef;
  // Keeps the cursor row of the menu being left, so that it can be restored on the way back.
  currentMenu->lastOn = itemOn;
  // What only the first player can do: talking, the rankings, pausing and
  // the console.
  const UINT16 status = secondary ? static_cast<UINT16>(MI_SPACE | MI_TRANSTEXT2) : CTRL;
  // Written for both players, not just the second: the tables are shared, so setting up player 1
  // after player 2 must turn these rows back into control rows. While they have the other status,
  // M_DrawControl prints no key beside them.
  for (INT32 item : {mp_talk, mp_teamtalk, mp_scores}) OP_MPControlsMenu[item].status = status;
  for (INT32 item : {misc_pause, misc_console}) OP_MiscControlsMenu[item].status = status;
  M_SetupNextMenu(&OP_ControlListDef);
}

void M_Setup1PControlsMenu(INT32) { SetupControls(false); }
void M_Setup2PControlsMenu(INT32) { SetupControls(true); }

// Mouse and joystick buttons of both players: a second press of a bound
// button binds its double click.
bool HasDoubleClick(INT32 key) {
  // Two half-open ranges of 40 codes, one for each player. For a code outside them, pressing a key
  // that is already bound changes nothing.
  return (key >= KEY_MOUSE1 && key < KEY_MOUSE1 + 40) || (key >= KEY_2MOUSE1 && key < KEY_2MOUSE1 + 40);
}

// Static storage, so the text outlives M_ChangeControl and is still valid while the box is open.
// The fixed wording takes 35 characters, which leaves 60 for the label; snprintf cuts anything
// longer.
char changecontrolmessage[96];

// Only opens the box; the binding is made in M_ChangecontrolResponse. MM_EVENTHANDLER goes with a
// callback that takes the whole event, which is what lets it tell presses from releases and see
// mouse and joystick codes.
void M_ChangeControl(INT32 choice) {
  const menuitem_t &item = currentMenu->menuitems[choice];
  controltochange = item.alphaKey;
  std::snprintf(changecontrolmessage, sizeof changecontrolmessage, "Hit the new key for\n%s\nESC for Cancel",
                item.text ? item.text : "");
  M_StartMessage(changecontrolmessage, M_ChangecontrolResponse, MM_EVENTHANDLER);
}

}  // namespace

void M_ChangecontrolResponse(event_t *ev) {
  // The release of the key that opened the box, and every other release,
  // are not a choice.
  if (ev->type != ev_keydown) return;
  const INT32 key = ev->data1;
  // Escape or a code out of range skips the binding but still closes the box below. Zero is
  // refused because it marks an empty slot, and controltochange is checked because it is about to
  // index the key table.
  if (key != KEY_ESCAPE && key > 0 && key < NUMINPUTS && controltochange >= 0 &&
      controltochange < NUM_GAMECONTROLS) {
    // A reference into the player's own table, so the assignments below take effect at once with
    // no copying back.
    INT32(&keys)[2] = setupcontrols[controltochange];
    if (keys[0] != key && keys[1] != key) {
      // The first free slot, or the first key when both are taken.
      INT32 slot = (keys[0] == 0) + (keys[1] == 0);
      if (slot > 1) {
        slot = 0;
        keys[1] = 0;
      }
      // Called while the new key is not yet in its slot, so it looks at the bindings as they were.
      // Calling it after the assignment would let it find the very binding being made.
      G_CheckDoubleUsage(key);
      keys[slot] = key;
    } else if (HasDoubleClick(key)) {
      // The test above has shown that one of the two slots holds the key, so if it is not the
      // first it must be the second.
      INT32 &bound = keys[0] == key ? keys[0] : keys[1];
      // Replaces the single press by its double-click code instead of taking another slot. The
      // first player's offset serves both ranges, so the second player's double-click codes must
      // lie equally far after their buttons.
      bound = key + (KEY_DBLMOUSE1 - KEY_MOUSE1);
    }
  }
  // Reached after any key press, whether it was bound, refused or Escape, so the box never waits
  // for a second one.
  M_StopMessage(0);
}

// Adds the bound keys to the generic menu. Both slots filled give "A or B", one filled gives that
// key alone, and none gives "---".
void M_DrawControl() {
  M_DrawGenericMenu();
  M_CentreText(30, setupcontrols_secondaryplayer ? "SET CONTROLS FOR SECONDARY PLAYER"
                                                 : "PRESS ENTER TO CHANGE, BACKSPACE TO CLEAR");
  for (INT32 i = 0; i < currentMenu->numitems; i++) {
    const menuitem_t &item = currentMenu->menuitems[i];
    // Skips the rows SetupControls has taken from the second player, and any number that would
    // read past the end of the key table.
    if (item.status != MI_CONTROLSTRING || item.alphaKey >= NUM_GAMECONTROLS) continue;
    const INT32 *keys = setupcontrols[item.alphaKey];
    char text[64];
    if (keys[0] && keys[1]) {
      // The first name is copied into the buffer before G_KeynumToString is called again, so the
      // result does not depend on whether the two calls return different strings.
      std::snprintf(text, sizeof text, "%s or ", G_KeynumToString(keys[0]));
      // The limit of strncat does not count the terminator, hence the extra - 1. Names too long
      // for the 64 bytes are cut.
      std::strncat(text, G_KeynumToString(keys[1]), sizeof text - std::strlen(text) - 1);
    } else if (keys[0] || keys[1]) {
      // Either slot may be the filled one, so the second is used when the first is empty.
      std::snprintf(text, sizeof text, "%s", G_KeynumToString(keys[0] ? keys[0] : keys[1]));
    } else {
      std::snprintf(text, sizeof text, "---");
    }
    // Rows are 8 units apart by index, hidden or skipped ones included: row 3 is drawn 24 below
    // the top of the menu.
    V_DrawRightAlignedString(BASEVIDWIDTH - currentMenu->x, currentMenu->y + 8 * i, V_YELLOWMAP, text);
  }
}

// ---- Joysticks ----

namespace {

// The player whose joystick is being chosen. Both setup handlers set it before the menu opens, and
// PlayerJoystickVar then uses it for drawing and for assigning.
bool joystickfor2 = false;

void M_Setup1PJoystickMenu(INT32) {
  joystickfor2 = false;
  OP_JoystickSetDef.prevMenu = &OP_Joystick1Def;
  M_SetupJoystickMenu(0);
}

void M_Setup2PJoystickMenu(INT32) {
  joystickfor2 = true;
  OP_JoystickSetDef.prevMenu = &OP_Joystick2Def;
  M_SetupJoystickMenu(0);
}

// Can be null when the variable is not registered, so both callers test the result before using
// it.
consvar_t *PlayerJoystickVar() { return CV_FindVar(joystickfor2 ? "use_joystick2" : "use_joystick"); }

void M_AssignJoystick(INT32 choice) {
  // The row number goes in unchanged; choosing the row for joystick 2 stores 2, and row 0 stores 0
  // for none.
  if (consvar_t *cv = PlayerJoystickVar()) CV_SetValue(cv, choice);
}

}  // namespace

// Refills every label before opening the menu, so the list shows the devices counted at that
// moment. It relies on joystickfor2 and the way back having been set by the caller.
void M_SetupJoystickMenu(INT32) {
  const INT32 count = I_NumJoys();
  std::snprintf(joystickInfo[0], sizeof joystickInfo[0], "None");
  for (INT32 i = 1; i < 8; i++) {
    // Joysticks are numbered from 1 because row 0 is "None". With two present, rows 1 and 2 ask
    // for a name and the rest become "Unavailable", as does a device with a null or empty name.
    const char *name = i <= count ? I_GetJoyName(i) : nullptr;
    // A longer name is cut: each row holds 24 characters.
    std::snprintf(joystickInfo[i], sizeof joystickInfo[i], "%.24s", name && name[0] ? name : "Unavailable");
  }
  M_SetupNextMenu(&OP_JoystickSetDef);
}

void M_DrawJoystick() {
  M_DrawGenericMenu();
  const consvar_t *cv = PlayerJoystickVar();
  for (INT32 i = 0; i < 8; i++) {
    // Each row takes 16 units for its border. With the menu's y of 40, row 2 is drawn at 72.
    const INT32 y = currentMenu->y + 16 * i;
    M_DrawSaveLoadBorder(currentMenu->x, y);
    // Green marks the joystick now assigned to the player being set up. Without the variable no
    // row is marked.
    const INT32 flags = cv && cv->value == i ? static_cast<INT32>(V_GREENMAP) : 0;
    V_DrawString(currentMenu->x, y, flags, joystickInfo[i]);
  }
}

// ---- Sound and music ----

namespace {

// Works in two ways. If sound was never started (nosound), it starts the system and ends up
// enabled; otherwise it just flips sound_disabled.
void M_ToggleSFX(INT32) {
  if (nosound) {
    nosound = false;
    I_StartupSound();
    if (!sound_started) return;
    // Hands the freshly started system the volumes currently held by the three volume variables.
    S_Init(cv_soundvolume.value, cv_digmusicvolume.value, cv_midimusicvolume.value);
    // Cleared explicitly, so the switch agrees with the message whatever it was before.
    sound_disabled = false;
    M_StartMessage("SFX Enabled\n", nullptr, MM_NOTHING);
    return;
  }
  sound_disabled = !sound_disabled;
  // The switch is consulted when a sound is about to start, so sounds already playing have to be
  // stopped here.
  if (sound_disabled) S_StopSounds();
  M_StartMessage(sound_disabled ? "SFX Disabled\n" : "SFX Enabled\n", nullptr, MM_NOTHING);
}

// The song the toggles play when they start a music system.
constexpr UINT32 TOGGLE_MUSIC = 1038;

// Takes the same two ways as M_ToggleSFX, with nodigimusic deciding between starting the system
// and flipping the switch.
void M_ToggleDigital(INT32) {
  if (nodigimusic) {
    nodigimusic = false;
    I_InitDigMusic();
    if (!sound_started) return;
    digital_disabled = false;
    // Ends whatever is playing before the newly started system is given its song.
    S_StopMusic();
    S_ChangeMusic(TOGGLE_MUSIC, false);
    M_StartMessage("Digital Music Enabled\n", nullptr, MM_NOTHING);
    return;
  }
  digital_disabled = !digital_disabled;
  // Switching off stops the song at once. Switching back on only clears the flag; no song is
  // started on this path.
  if (digital_disabled) S_StopMusic();
  M_StartMessage(digital_disabled ? "Digital Music Disabled\n" : "Digital Music Enabled\n", nullptr, MM_NOTHING);
}

// The MIDI counterpart of M_ToggleDigital, deciding by nomidimusic. Only the path that starts the
// system asks for a song.
void M_ToggleMIDI(INT32) {
  if (nomidimusic) {
    nomidimusic = false;
    I_InitMIDIMusic();
    if (!sound_started) return;
    music_disabled = false;
    S_ChangeMusic(TOGGLE_MUSIC, false);
    M_StartMessage("MIDI Music Enabled\n", nullptr, MM_NOTHING);
    return;
  }
  music_disabled = !music_disabled;
  if (music_disabled) S_StopMusic();
  M_StartMessage(music_disabled ? "MIDI Music Disabled\n" : "MIDI Music Enabled\n", nullptr, MM_NOTHING);
}

}  // namespace

// ---- Screenshots and movies ----

namespace {

// Lets the callbacks below run before the variable is registered: the fallback of 0 they pass
// matches none of their choices, so the dependent rows stay hidden.
INT32 VariableValue(const char *name, INT32 fallback) {
  const consvar_t *cv = CV_FindVar(name);
  return cv ? cv->value : fallback;
}

// Shows the item with the status its table gives, unless its variable is
// missing.
void ShowItem(menuitem_t &item, UINT16 status) {
  // Looks at the action M_BindOptionVariables stored. Until that has run the action is empty, so a
  // callback that fires earlier leaves the row hidden, and the next opening of the options puts it
  // right.
  item.status = item.itemaction.Cvar() ? status : MI_HIDDEN;
}

// Works out the dependent rows again just before the menu opens, so they match the current values
// however those were changed.
void M_ScreenshotOptions(INT32) {
  Screenshot_option_Onchange();
  Moviemode_mode_Onchange();
  M_SetupNextMenu(&OP_ScreenshotOptionsDef);
}

}  // namespace

// The folder name matters only when the storage location is 3, the custom choice; for any other
// value its row is hidden.
void Screenshot_option_Onchange() {
  menuitem_t &folder = OP_ScreenshotOptionsMenu[shot_folder];
  if (VariableValue("screenshot_option", 0) == 3) ShowItem(folder, TEXT);
  else folder.status = MI_HIDDEN;
}

// Hides rows 9 to 14 first and then shows one group, so nothing is left over from the previous
// mode. Mode 2 shows rows 9 and 10, mode 1 rows 11 to 14, and any other mode none.
void Moviemode_mode_Onchange() {
  for (INT32 i = shot_firstcapture; i < shot_end; i++) OP_ScreenshotOptionsMenu[i].status = MI_HIDDEN;
  switch (VariableValue("moviemode_mode", 0)) {
    case 2:
      for (INT32 i = shot_gif; i < shot_apng; i++) ShowItem(OP_ScreenshotOptionsMenu[i], VAR);
      break;
    case 1:
      for (INT32 i = shot_apng; i < shot_end; i++) ShowItem(OP_ScreenshotOptionsMenu[i], VAR);
      break;
    default: break;
  }
}

// ---- Erasing the game data ----

namespace {

// Static for the same reason as changecontrolmessage: the text is still needed after M_EraseData
// has returned.
char erasemessage[128];

// Asks for confirmation and erases nothing itself. The choice is left in erasecontext, since the
// response is handed only the key.
void M_EraseData(INT32 choice) {
  static const char *const what[] = {"Record Attack data", "Secrets data", "ALL game data"};
  // Limits the value to the three names above, as it indexes that array; a row outside 0 to 2
  // counts as 0, the record data.
  erasecontext = choice < 0 || choice > 2 ? 0 : choice;
  std::snprintf(erasemessage, sizeof erasemessage, "Are you sure you want to erase\n%s?\n\n(Press 'Y' to confirm)\n",
                what[erasecontext]);
  M_StartMessage(erasemessage, M_EraseDataResponse, MM_YESNO);
}

}  // namespace

// Goes ahead on a lower-case y or Enter. Any other key returns before anything is cleared and
// leaves the menus open.
void M_EraseDataResponse(INT32 ch) {
  if (ch != 'y' && ch != KEY_ENTER) return;
  // Context 2 passes this test and the next one, so erasing everything runs both clears and then
  // also resets the play time.
  if (erasecontext == 0 || erasecontext == 2) G_ClearRecords();
  if (erasecontext == 1 || erasecontext == 2) M_ClearSecrets();
  if (erasecontext == 2) {
    totalplaytime = 0;
    // Comes after all the clearing, so the intro starts with the data already gone.
    F_StartIntro();
  }
  // Closes the menus after every confirmed erase, whichever data was chosen.
  M_ClearMenus(true);
}

// ---- Shortcuts ----

void M_OptionsShortcut(INT32 key) {
  // The panel has to be open first, because M_Options takes currentMenu as the way back.
  M_StartControlPanel();
  // The panel may not have opened; in that case no menu is set up.
  if (!menuactive) return;
  M_Options(0);
  // M_Options has already run, so the variables are bound and going back from the sound menu leads
  // to the main options. A key other than F4 or F5 stays on the main options.
  if (key == KEY_F4) M_SetupNextMenu(&OP_SoundOptionsDef);
  else if (key == KEY_F5) M_VideoModeMenu(0);
}

// ---- The game type of the server and map-change menus ----

void Newgametype_OnChange() {
  // The next map is adjusted only while the menus are open; a change of game type at any other
  // time leaves it alone.
  if (!menuactive) return;
  const INT32 map = cv_nextmap.value;
  // Map numbers start at 1 and mapheaderinfo at 0, so this test must come before the map - 1 index
  // below: a map of 0 would read element -1.
  if (!P_ValidMapNumber(map)) return;
  // A valid map may not have a header yet. It is allocated here because its typeoflevel is read
  // right after.
  if (!mapheaderinfo[map - 1]) P_AllocMapHeader(static_cast<INT16>(map - 1));
  // The game type as a bit of typeoflevel; a map fits when its header has that bit set.
  const UINT16 bit = G_GametypeLevelBit(cv_newgametype.value);
  if (!(mapheaderinfo[map - 1]->typeoflevel & bit)) {
    // Searches from the start for the first map that fits. If index 7 is the first match, the next
    // map becomes 8; if none matches, it becomes map 1.
    INT32 first = 1;
    for (INT32 i = 0; i < NUMMAPS; i++)
      if (mapheaderinfo[i] && (mapheaderinfo[i]->typeoflevel & bit)) {
        // Back from the array index to the map number, which is what cv_nextmap holds.
        first = i + 1;
        break;
      }
    CV_SetValue(&cv_nextmap, first);
  }
  // Lands on a map of the current level list.
  CV_AddValue(&cv_nextmap, -1);
  // Undoes the step down just before it. The two belong together: one alone would leave the choice
  // shifted by a map.
  CV_AddValue(&cv_nextmap, 1);
}
