// The intro: the makers' logo, then fifteen typed pages of the story, each
// over its pictures, with wipes between scenes and a few animated scenes.
// The ticker decides every change of scene, so that the intro lasts the
// same number of tics whether or not frames are drawn; the drawer draws
// and plays the wipes the ticker asked for.
#include <cstdlib>

#include "d_event.h"
#include "d_main.h"
#include "f_finale.h"
#include "f_finale_internal.h"
#include "f_wipe.h"
#include "g_game.h"
#include "kdf_maincfg.h"
#include "m_fixed.h"
#include "s_sound.h"
#include "screen.h"
#include "v_video.h"
#include "w_wad.h"
#include "z_zone.h"

namespace {

inline constexpr INT32 NUMINTROSCENES = 16;

// The pages. \xA5..\xA9 set the typing speed, \xB4..\xD2 pause (the byte
// minus 0xAF tics).
const char *const introtext[NUMINTROSCENES] = {
    " #",
    "\xA9""Far past the last lighthouse of the\n"
    "northern sea lies Cobalt Isle, where\n"
    "the rivers run warm and the hills\n"
    "hum quietly to themselves at night.#",
    "\xA9""Under those hills sleep seven\n"
    "emeralds. As long as they rest there,\n"
    "\xB8the isle stays green and wild.#",
    "\xA9""The fastest thing on the isle is\n"
    "Pelko, who runs the coast road every\n"
    "morning before the sun is fully up,\n"
    "\xBC""just to see whether he can beat it.#",
    "\xA9""One morning the sun lost the race to\n"
    "something else: a stone the size of\n"
    "a mountain, falling slowly out of\n"
    "the sky\xC0.\xB8.\xB8.#",
    "\xA9""It did not fall. It stopped, high\n"
    "over the bay, and unfolded.\n\n"
    "\xC8\xA8""On every radar of the isle a single\n"
    "word appeared: ARRIVED.#",
    "\xA9""Marshal\n"
    "Quorn had\n"
    "come for the\n"
    "emeralds,\n"
    "and he had\n"
    "brought an\n"
    "army made\n"
    "of tin and\n"
    "bad ideas.#",
    "\xA9""His robots poured over the meadows.\n"
    "Every animal they caught was sealed\n"
    "into a shell and set to work.\n"
    "\xC0The grass began to turn grey.#",
    "\xA9""From the cliffs, Rulta watched the\n"
    "machines dig. She counted them twice,\n"
    "\xB8then stopped counting.#",
    "\xA9""Drov did not watch. Drov was already\n"
    "gliding down the valley to find the\n"
    "one runner fast enough to help.#",
    "\xA7""Pelko heard the news, tightened his\n"
    "shoes and ran.\n"
    "\xD2""3\xD2 2\xD2 1\xD2 GO!#",
    "\xA9""Across the burning fields, past the\n"
    "dark pods of the Marshal's drills,\n"
    "the three of them met where the\n"
    "old road ends.#",
    "\xA9""Quorn was waiting for them.\n"
    "\xC0\xA8\"Seven emeralds,\" he said, \"and not\n"
    "one of you can stop me taking them.\"#",
    "\xA9""Rulta\n"
    "was not so\n"
    "sure. She had\n"
    "seen what the\n"
    "emeralds did\n"
    "to the grass\n"
    "when they\n"
    "were gone.#",
    "\xA9""Pelko\n"
    "just smiled,\n"
    "\xC0\xA7""and ran.#",
    "\xA9""Find the emeralds. Free the animals.\n"
    "Send the Marshal back into the sky.\n\n"
    "\xB4\xA8""The race is on.#",
};

// The length of each scene in tics: 8999 in all.
constexpr INT32 introscenetime[NUMINTROSCENES] = {262, 402, 542, 490, 630, 682, 673, 367,
                                                  560, 560, 577, 595, 577, 647, 560, 875};

// The closing pause on black before the title, in tics.
constexpr INT32 CLOSING_TICS = 70;

// The songs: the makers' jingle, the story and nothing else.
constexpr UINT32 MUS_OSBL = 1050;
constexpr UINT32 MUS_READ_M = 1037;

INT32 intro_scenenum = 0;
INT32 intro_curtime = 0;
INT32 roidtics = 256;
INT32 deplete = 160;
// Tics of the closing pause left (0: not in it).
INT32 closingleft = 0;

// What the ticker asks the next frame to present: a wipe to a colour
// (palette index, or -1 for none) and the start of a new scene.
INT32 wipe_to_colour = -1;
boolean scene_began = false;
// The picture changes inside a scene already wiped into.
INT32 midwipe_done = -1;

patch_t *Pic(const char *name) { return static_cast<patch_t *>(W_CachePatchName(name, ZT_PURGABLE)); }

void DrawAt(fixed_t x, fixed_t y, fixed_t scale, INT32 flags, const char *name) {
  V_DrawFixedPatch(x, y, scale, flags, Pic(name), nullptr);
}

void DrawPicture(INT32 x, const char *name, boolean half) {
  DrawAt(x << FRACBITS, 0, half ? FRACUNIT / 2 : FRACUNIT, 0, name);
}

// ---- The logo of scene 0 ----

// The logo's scale: a half on a 4:3 screen, less on wider ones, never 0.
fixed_t LogoScale() {
  if (vid.width <= 0 || vid.height <= 0) return FRACUNIT / 2;
  const INT64 aspect = (INT64{vid.width} << FRACBITS) / vid.height;
  const INT64 s = ((INT64{0x15555} - aspect) / 2 + FRACUNIT) / 2;
  return static_cast<fixed_t>(s < FRACUNIT / 16 ? FRACUNIT / 16 : s);
}

fixed_t Units(INT32 n) { return n << FRACBITS; }
fixed_t Of(INT32 n, fixed_t s) { return FixedMul(Units(n), s); }

void DrawFeedin(INT32 f, fixed_t s) {
  if (f < 50) {
    DrawAt(Units(160) - Of(560, s) / 2, Units(200) - Of(477, s), s, V_SNAPTOBOTTOM, "FEEDIN");
    return;
  }
  const fixed_t z = f < 80 ? FixedDiv(s, FRACUNIT + (Units(f - 50) / 15)) : s / 3;
  DrawAt(Units(160) + Of(560, s) - Of(560, z) - Of(560, s) / 2, Units(200) - Of(477, z), z, V_SNAPTOBOTTOM,
         "FEEDIN");
}

void DrawCar(INT32 f, fixed_t s) {
  const INT32 flags = V_SNAPTOLEFT | V_SNAPTOBOTTOM;
  const fixed_t y = Units(200) - Of(417, s);
  if (f < 142) {
    // It rolls in and brakes: x = 6.333 t - 6.333 t^2 / 120 - 189.
    const INT64 t = f - 84;
    const fixed_t x = static_cast<fixed_t>((19 * t * FRACUNIT) / 3 - (19 * t * t * FRACUNIT) / 360 - 189 * INT64{FRACUNIT});
    char tyre[16];
    std::snprintf(tyre, sizeof tyre, "TYRE%02d", (std::abs(f - 144) / 3) % 16);
    DrawAt(x, y, s, flags, "LOGOFAT1");
    DrawAt(x + Of(344, s), y + Of(292, s), s, flags, "LOGOFAT2");
    DrawAt(x + Of(178, s), y + Of(344, s), s, flags, tyre);
    DrawAt(x + Of(88, s), y + Of(238, s), s, flags, "LOGOFAT3");
    return;
  }
  const fixed_t lift = f >= 158 ? Units((f - 157) * (f - 157)) / 23 : 0;
  DrawAt(0, y, s, flags, "LOGOFAT1");
  DrawAt(Of(178, s), y + Of(344, s), s, flags, "TYRE00");
  DrawAt(Of(88, s), y + Of(238, s), s, flags, "LOGOFAT3");
  DrawAt(Of(344, s), y + Of(292, s) - lift, s, flags, "LOGOFAT2");
}

void DrawLogo() {
  const INT32 f = finalecount;
  if (f >= 180) {
    V_DrawFill(0, 0, BASEVIDWIDTH, BASEVIDHEIGHT, 31);
    V_DrawCreditString(Units(160 - V_CreditStringWidth("OSTRABEL") / 2), Units(80), 0, "OSTRABEL");
    V_DrawCreditString(Units(160 - V_CreditStringWidth("PRESENTS") / 2), Units(96), 0, "PRESENTS");
    return;
  }
  const fixed_t s = LogoScale();
  V_DrawFill(0, 0, BASEVIDWIDTH, BASEVIDHEIGHT, 2);
  if (f < 30) {
    const fixed_t x = Units(160) - Of(334, s) / 2, y = Units(100) - Of(358, s) / 2;
    DrawAt(x, y, s, 0, "WAHH1");
    if (f >= 7) DrawAt(x, y, s, 0, "WAHH2");
    if (f >= 11) DrawAt(x, y, s, 0, "WAHH3");
    if (f >= 15) DrawAt(x, y, s, 0, "WAHH4");
    return;
  }
  DrawFeedin(f, s);
  if (f >= 80) DrawCar(f, s);
}

// ---- The running hero of scene 10 ----

void DrawRun() {
  const char *flash = nullptr;
  if (timetonext >= 176 && timetonext <= 209) flash = finalecount % 4 ? "DARKPOD1" : "BRITPOD1";
  else if (timetonext >= 106 && timetonext <= 139) flash = finalecount % 4 ? "DARKPOD2" : "BRITPOD2";
  else if (timetonext >= 36 && timetonext <= 69) flash = finalecount % 4 ? "DARKPOD3" : "BRITPOD3";
  if (flash) {
    DrawPicture(0, flash, false);
    return;
  }
  F_SkyScroll(320);
  const boolean even = finalecount % 2 == 0;
  V_DrawScaledPatch(deplete, 8, 0, Pic(even ? "RUN1" : "RUN2"));
  V_DrawScaledPatch(deplete, 72, 0, Pic(even ? "SPINOUT1" : "SPINOUT2"));
  V_DrawFill(0, 112, BASEVIDWIDTH, BASEVIDHEIGHT - 112, 31);
}

// ---- Scenes ----

struct SceneLook {
  const char *pic;       // nullptr: drawn by code
  boolean half;
  INT32 x;
  INT32 textx, texty;
  // A change of picture inside the scene, wiped into: at this many tics.
  INT32 changeat;        // 0: none
  const char *changepic;
  boolean changehalf;
};

constexpr SceneLook looks[NUMINTROSCENES] = {
    {nullptr, false, 0, 8, 128, 0, nullptr, false},
    {"INTRO1", false, 0, 8, 128, 0, nullptr, false},
    {"INTRO2", true, 0, 8, 128, 0, nullptr, false},
    {"INTRO3", false, 0, 8, 128, 0, nullptr, false},
    {"INTRO4", false, 0, 8, 128, 0, nullptr, false},
    {"DRAT", true, 0, 8, 128, 175, "RADAR", false},
    {"INTRO6", false, 0, 180, 8, 0, nullptr, false},
    {"SGRASS1", false, 0, 8, 128, 210, "SGRASS5", false},
    {"WATCHING", true, 0, 8, 128, 0, nullptr, false},
    {"ZOOMING", true, 0, 8, 128, 0, nullptr, false},
    {nullptr, false, 0, 8, 128, 0, nullptr, false},
    {"INTRO5", false, 0, 8, 128, 0, nullptr, false},
    {"REVENGE", true, 0, 8, 128, 245, "CONFRONT", true},
    {"RULTASAD", true, 144, 8, 8, 0, nullptr, false},
    {"PELKODO1", true, 0, 224, 8, 245, "PELKODO2", true},
    {"INTRO7", true, 0, 8, 128, 0, nullptr, false},
};

void DrawScenePicture(const SceneLook &look) {
  const boolean changed = look.changeat && intro_curtime >= look.changeat;
  DrawPicture(look.x, changed ? look.changepic : look.pic, changed ? look.changehalf : look.half);
}

void DrawScene() {
  const SceneLook &look = looks[intro_scenenum];
  V_DrawFill(0, 0, BASEVIDWIDTH, BASEVIDHEIGHT, 31);
  if (intro_scenenum == 0) {
    DrawLogo();
  } else if (intro_scenenum == 10) {
    DrawRun();
  } else {
    DrawScenePicture(look);
  }
  if (intro_scenenum == 4 && roidtics >= 0) {
    char roid[16];
    std::snprintf(roid, sizeof roid, "ROID00%.2d", intro_curtime % 35);
    V_DrawScaledPatch(roidtics, 24, 0, Pic(roid));
  }
  if (intro_scenenum == 7 && intro_curtime > 245) {
    const char *overlay = intro_curtime <= 249 ? "SGRASS2" : intro_curtime <= 254 ? "SGRASS3" : "SGRASS4";
    V_DrawScaledPatch(123, 4, 0, Pic(overlay));
  }
  V_DrawString(look.textx, look.texty, 0, cutscene_disptext);
}

// A wipe from the frame on screen to a full fill of one colour.
void WipeToColour(INT32 colour) {
  F_WipeStartScreen();
  V_DrawFill(0, 0, BASEVIDWIDTH, BASEVIDHEIGHT, colour);
  F_WipeEndScreen();
  F_RunWipe(99, true);
}

// The wipe into a scene's second picture, the first frame it shows.
void WipeMidScene(const SceneLook &look) {
  F_WipeStartScreen();
  V_DrawFill(0, 0, BASEVIDWIDTH, BASEVIDHEIGHT, 31);
  DrawPicture(0, look.changepic, look.changehalf);
  V_DrawString(look.textx, look.texty, 0, cutscene_disptext);
  F_WipeEndScreen();
  F_RunWipe(99, true);
}

// The scene's time ran out: what follows it, decided on the tic.
void EndScene() {
  switch (intro_scenenum) {
    case 0:
      wipe_to_colour = 31;
      S_ChangeMusic(MUS_READ_M, false);
      break;
    case 3: roidtics = 256; break;
    case 10: wipe_to_colour = 0; break;
    case NUMINTROSCENES - 1:
      wipe_to_colour = 31;
      closingleft = CLOSING_TICS;
      return;
    default: break;
  }
  intro_scenenum++;
  F_NewCutscene(introtext[intro_scenenum]);
  timetonext = introscenetime[intro_scenenum];
  stoptimer = animtimer = 0;
  scene_began = true;
}

}  // namespace

void F_StartIntro() {
  if (introtoplay) {
    // An undefined cutscene goes straight on to the title.
    F_StartCustomCutscene(introtoplay - 1, false, false);
    return;
  }
  F_EnterStoryScreen(GS_INTRO);
  F_NewCutscene(introtext[0]);
  intro_scenenum = 0;
  intro_curtime = 0;
  stoptimer = animtimer = finalecount = 0;
  roidtics = 256;
  deplete = 160;
  closingleft = 0;
  wipe_to_colour = -1;
  scene_began = false;
  midwipe_done = -1;
  keypressed = false;
  timetonext = introscenetime[0];
}

void F_IntroTicker() {
  if (closingleft > 0) {
    keypressed = false;
    if (--closingleft == 0) D_StartTitle();
    return;
  }
  finalecount++;
  if (finalecount % 3 == 0) roidtics--;
  timetonext--;
  intro_curtime = introscenetime[intro_scenenum] - timetonext;

  if (intro_scenenum == 0) {
    if (finalecount < 4) S_StopMusic();
    else if (finalecount == 4) S_ChangeMusic(MUS_OSBL, false);
  }
  if (intro_scenenum == 10) deplete = timetonext > 6 ? 160 : deplete - 32;
  if (animtimer) animtimer--;

  F_WriteText();
  keypressed = false;
  if (timetonext < 1) EndScene();
}

void F_IntroDrawer() {
  const boolean canwipe = F_CanWipe();
  if (wipe_to_colour >= 0) {
    if (canwipe) WipeToColour(wipe_to_colour);
    wipe_to_colour = -1;
  }
  if (closingleft > 0) {
    V_DrawFill(0, 0, BASEVIDWIDTH, BASEVIDHEIGHT, 31);
    return;
  }
  if (scene_began) {
    // The display loop plays the final intro wipe into the new scene.
    scene_began = false;
    midwipe_done = -1;
    if (canwipe) F_WipeStartScreen();
    wipegamestate = -1;
  }
  intro_curtime = introscenetime[intro_scenenum] - timetonext;
  const SceneLook &look = looks[intro_scenenum];
  if (look.changeat && intro_curtime >= look.changeat && midwipe_done != intro_scenenum) {
    midwipe_done = intro_scenenum;
    if (canwipe) WipeMidScene(look);
  }
  DrawScene();
}

boolean F_IntroResponder(event_t *ev) {
  if (ev->type != ev_keydown) return false;
  if (!F_IsSkipKey(F_StoryKey(ev->data1))) return false;
  if (keypressed) return false;
  keypressed = true;
  return true;
}
