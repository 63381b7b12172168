// The credits: a list of roles and names scrolling up over drifting
// pictures after the last level, or from the extras menu.
#include "console.h"
#include "d_event.h"
#include "d_net.h"
#include "f_finale.h"
#include "f_finale_internal.h"
#include "g_game.h"
#include "g_gamedata.h"
#include "g_saveslot.h"
#include "kdf_maincfg.h"
#include "m_fixed.h"
#include "m_menu.h"
#include "s_sound.h"
#include "screen.h"
#include "v_video.h"
#include "w_wad.h"
#include "z_zone.h"

namespace {

constexpr UINT32 MUS_CREDIT = 1048;
// The list waits this long before it moves.
constexpr INT32 CREDITS_WAIT = 2 * TICRATE;
// Tics the list stays still at its end before the evaluation.
constexpr INT32 CREDITS_LINGER = 175;

// A line whose first byte is 1 is a heading; an empty line is a gap.
#define H "\1"
constexpr const char *credits[] = {
    H "Ostrabel", H "Staff", "",
    H "Game Design", "Ilka Varnhout", "Tomas \"Quill\" Brekker", "Odile Senn", "",
    H "Programming", "Marten Hollowell", "Yusra Dalkeith", "Pim \"Lattice\" Orrin", "Keziah Wold", "Bastian Frey",
    "Calla Moorfield", "Rune Ostergaard", "Imre \"Bitrot\" Szalai", "Nadia Corvell", "Ezra Lindqvist", "",
    H "Programming", H "Assistance", "Fenna Rook", "Dario Velloso", "June \"Patchwork\" Aldane", "Halvard Brun",
    "Oona Pikett", "Lev Marchetti", "Saoirse Quaid", "Tobiah Wren", "Greta Holm", "Anselm \"Cog\" Vey", "",
    H "Sprite Artists", "Mira Castellane", "Jory Penhallow", "Wen \"Smudge\" Talbot", "Ines Harrowgate",
    "Corin Blaydes", "Liesel Amberly", "Noor Vantreight", "Ambrose Kettle", "",
    H "Texture Artists", "Philippa Dunmore", "Arvid \"Grout\" Selby", "Esme Carrow", "Rasmus Tollan", "",
    H "Music and Sound", H "Production", "Delphine Ashgrove", "Otto \"Reverb\" Kessler", "Marisol Tench",
    "Kit Farrant", "Vesna Orlov", "Hugo Pellingham", "Tamsin Grail", "Eero Halko", "Beatrix Nolde",
    "Cosmo \"Loop\" Ridley", "Yara Sedgwick", "Ludo Marsh", "Petra Linnane", "",
    H "Level Design", "Gideon Fairweather", "Anouk Brisbane", "Teodor \"Ramp\" Voss", "Hester Quill",
    "Silas Abernathy", "Maren Coldwater", "Jiro Tallis", "Ottilie Frane", "Barnaby Croft", "Wilhelmina Spry",
    "Caspian Rowe", "Agathe Lindell", "Felix \"Ledge\" Amory", "Rosalind Peel", "Ivo Stenhouse",
    "Clementine Hale", "Magnus Orchard", "Sunniva Drake", "",
    H "Testing", "Lorcan Fisk", "Edda Bramwell", "Quentin \"Crash\" Mayhew", "Isolde Pryce", "Ansel Whitlock",
    "Verity Lambe", "Osric Tamblyn", "Fleur Annesley", "",
    H "Special Thanks", "The Tallow Lane Lua Circle", "The Brightwater Level Archive",
    "Everyone at the Northgate Game Jam", "The Quillwort Fixed-Point Club", "Our families, for their patience",
    "",
    H "Thank you", H "for playing!", nullptr};
#undef H

// The pictures that drift up beside the list, in 320 x 200 units.
struct CreditPic {
  INT32 x, y;
  const char *name;
};
constexpr CreditPic credits_pics[] = {
    {8, 280, "CREDIT01"},    {4, 480, "CREDIT13"},   {250, 680, "CREDIT12"},  {8, 880, "CREDIT03"},
    {248, 1080, "CREDIT11"}, {8, 1280, "CREDIT04"},  {112, 1480, "CREDIT10"}, {240, 1680, "CREDIT05"},
    {120, 1880, "CREDIT06"}, {8, 2080, "CREDIT07"},  {8, 2280, "CREDIT08"},   {112, 2480, "CREDIT09"},
    {0, 0, nullptr}};

constexpr INT32 GAP_HEIGHT = 80, HEADING_HEIGHT = 30, NAME_HEIGHT = 12;

INT32 LineHeight(const char *line) {
  if (line[0] == '\0') return GAP_HEIGHT;
  return line[0] == 1 ? HEADING_HEIGHT : NAME_HEIGHT;
}

// The height of the whole list in 320 x 200 units.
constexpr INT32 ListHeight() {
  INT32 h = 0;
  for (const char *const *line = credits; *line; line++)
    h += (*line)[0] == '\0' ? GAP_HEIGHT : (*line)[0] == 1 ? HEADING_HEIGHT : NAME_HEIGHT;
  return h;
}

// The list's top (16.16), moving up 5/8 of a unit per tic.
INT64 ListTop() { return (INT64{80} << FRACBITS) - ((INT64{animtimer} * 5) << FRACBITS) / 8; }

// A spin press of the server's or the administrator's player in this tic:
// how a net game skips the credits, the same on every machine.
boolean NetSkipPressed() {
  static boolean held = false;
  boolean now = false;
  for (INT32 i : {serverplayer, adminplayer})
    if (i >= 0 && i < MAXPLAYERS && playeringame[i] && (players[i].cmd.buttons & BT_USE)) now = true;
  const boolean pressed = now && !held;
  held = now;
  return pressed;
}

}  // namespace

boolean F_PrizesCount() { return (!modifiedgame || savemoddata) && !netgame && !multiplayer; }

void F_StartCredits() {
  G_SetGamestate(GS_CREDITS);
  M_ClearMenus(true);
  if (F_PrizesCount() && cursaveslot >= 0) G_SaveGame(static_cast<UINT32>(cursaveslot));
  if (creditscutscene) {
    F_StartCustomCutscene(creditscutscene - 1, false, false);
    return;
  }
  F_EnterStoryScreen(GS_CREDITS);
  S_StopMusic();
  S_ChangeMusic(MUS_CREDIT, false);
  finalecount = animtimer = 0;
  timetonext = CREDITS_WAIT;
}

void F_CreditTicker() {
  if (netgame && NetSkipPressed()) {
    F_StartGameEvaluation();
    return;
  }
  if (timetonext)
    timetonext--;
  else
    animtimer++;
  if (finalecount && --finalecount == 0) {
    F_StartGameEvaluation();
    return;
  }
  // Once the end of the list has come up to the middle of the screen, the
  // list stops and the evaluation follows a while later.
  const INT64 end = ListTop() + (INT64{ListHeight()} << FRACBITS);
  if (end <= (INT64{120} << FRACBITS) && finalecount == 0) {
    timetonext = CREDITS_LINGER + 1;
    finalecount = CREDITS_LINGER;
  }
}

void F_CreditDrawer() {
  V_DrawFill(0, 0, BASEVIDWIDTH, BASEVIDHEIGHT, 31);
  for (const CreditPic *pic = credits_pics; pic->name; pic++) {
    const INT64 y = (INT64{pic->y} << FRACBITS) - (static_cast<UINT64>(animtimer) << 18) / 5;
    if (y < INT32_MIN || y > INT32_MAX) continue;
    V_DrawFixedPatch(pic->x << FRACBITS, static_cast<fixed_t>(y), FRACUNIT / 2, 0,
                     static_cast<patch_t *>(W_CachePatchName(pic->name, ZT_PURGABLE)), nullptr);
  }

  INT64 y = ListTop();
  for (const char *const *line = credits; *line; line++) {
    const char *text = *line;
    const INT64 top = y >> FRACBITS;
    if (text[0] == 1 && top > -20)
      V_DrawCreditString((160 - (V_CreditStringWidth(text + 1) >> 1)) << FRACBITS, static_cast<fixed_t>(y), 0,
                         text + 1);
    else if (text[0] != '\0' && text[0] != 1 && top > -10)
      V_DrawStringAtFixed(32 << FRACBITS, static_cast<fixed_t>(y), V_ALLOWLOWERCASE, text);
    y += INT64{LineHeight(text)} << FRACBITS;
    // The next line would start below the screen.
    if (((y * vid.dupy) >> FRACBITS) > vid.height) break;
  }
}

boolean F_CreditResponder(event_t *ev) {
  // A net game skips only through the tic stream (see the ticker).
  if (netgame) return false;
  if (!timesBeaten && !multiplayer) return false;
  if (ev->type != ev_keydown) return false;
  if (!F_IsSkipKey(F_StoryKey(ev->data1))) return false;
  keypressed = true;
  return true;
}
