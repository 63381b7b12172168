// KDF cutscenes: scenes of pictures shown one after another over a typed
// page, with music and a fade between scenes. A cutscene plays as the
// intro, as the credits, after a level or before one.
#include <cstring>

#include "console.h"
#include "d_main.h"
#include "d_net.h"
#include "d_netgame.h"
#include "f_finale.h"
#include "f_finale_internal.h"
#include "f_wipe.h"
#include "g_game.h"
#include "g_gametype.h"
#include "g_level.h"
#include "g_state.h"
#include "kdf_maincfg.h"
#include "s_sound.h"
#include "screen.h"
#include "v_video.h"
#include "w_wad.h"
#include "y_inter.h"
#include "z_zone.h"

namespace {

INT32 cutnum = 0;
INT32 scenenum = 0;
INT32 picnum = 0;
INT32 picxpos = 0, picypos = 0;
INT32 pictime = 0;
INT32 textxpos = 0, textypos = 0;
// A new scene began and its fade has not been drawn yet. It stays set
// until a frame draws it, so that a frame after catch-up tics still fades.
boolean dofadenow = false;
boolean cutsceneover = false;
boolean runningprecutscene = false;
boolean precutresetplayer = false;

const scene_t &CurrentScene() { return cutscenes[cutnum]->scene[scenenum]; }

boolean CutsceneDefined(INT32 n) { return n >= 0 && n < MAXCUTSCENES && cutscenes[n] != nullptr; }

// A picture name of up to eight characters, terminated.
void PictureName(const scene_t &scene, INT32 pic, char (&out)[9]) {
  std::memcpy(out, scene.picname[pic], 8);
  out[8] = '\0';
}

void ShowPicture(const scene_t &scene, INT32 pic) {
  picnum = pic;
  picxpos = scene.xcoord[pic];
  picypos = scene.ycoord[pic];
  pictime = animtimer = scene.picduration[pic];
}

void StartScene(const scene_t &scene) {
  F_NewCutscene(scene.text);
  ShowPicture(scene, 0);
  textxpos = scene.textxpos;
  textypos = scene.textypos;
}

// What follows a cutscene, once it ended or when it cannot play: the
// evaluation after the credits' cutscene, the title after the intro's, the
// level a pre-level cutscene stood before, else the next level or the end
// of the game.
void GoOnAfter(INT32 n, boolean precutscene, boolean resetplayers) {
  if (precutscene) {
    G_DoLoadLevel(resetplayers);
  } else if (creditscutscene && n == creditscutscene - 1) {
    F_StartGameEvaluation();
  } else if (introtoplay && n == introtoplay - 1) {
    D_StartTitle();
  } else if (nextmap < ENDTARGET_FIRST) {
    G_NextLevel();
  } else {
    Y_EndGame();
  }
}

// Any player allowed to hurry the cutscene on (everyone alone; the
// server's or the administrator's player in a net game) holds spin.
boolean HurryHeld() {
  for (INT32 i = 0; i < MAXPLAYERS; i++) {
    if (!playeringame[i]) continue;
    if (netgame && i != serverplayer && i != adminplayer) continue;
    if (players[i].cmd.buttons & BT_USE) return true;
  }
  return false;
}

void NextScene() {
  if (scenenum + 1 >= cutscenes[cutnum]->numscenes) {
    F_EndCutScene();
    return;
  }
  scenenum++;
  timetonext = stoptimer = 0;
  const scene_t &scene = CurrentScene();
  if (scene.musicslot != 0) S_ChangeMusic(scene.musicslot, scene.musicloop);
  dofadenow = true;
  StartScene(scene);
}

}  // namespace

void F_StartCustomCutscene(INT32 n, boolean precutscene, boolean resetplayers) {
  // A cutscene that does not exist (its number out of range, or never
  // defined) ends before it starts: whatever follows it goes on.
  if (!CutsceneDefined(n) || cutscenes[n]->numscenes < 1) {
    GoOnAfter(n, precutscene, resetplayers);
    return;
  }
  F_EnterStoryScreen(GS_CUTSCENE);
  cutsceneover = false;
  runningprecutscene = precutscene;
  precutresetplayer = resetplayers;
  cutnum = n;
  scenenum = 0;
  keypressed = false;
  finalecount = timetonext = stoptimer = 0;
  dofadenow = false;
  cutscene_boostspeed = false;
  const scene_t &scene = CurrentScene();
  StartScene(scene);
  if (scene.musicslot != 0)
    S_ChangeMusic(scene.musicslot, scene.musicloop);
  else
    S_StopMusic();
}

void F_CutsceneTicker() {
  if (cutsceneover || !CutsceneDefined(cutnum)) return;
  finalecount++;
  cutscene_boostspeed = false;

  if (HurryHeld()) {
    keypressed = false;
    cutscene_boostspeed = true;
    if (timetonext) timetonext = 2;
  }

  const scene_t &scene = CurrentScene();
  if (animtimer && --animtimer <= 0) {
    const INT32 next = picnum + 1;
    if (picnum >= MAXCUTSCENEPICS - 1 || scene.picname[next][0] == '\0')
      timetonext = 2;
    else
      ShowPicture(scene, next);
  }

  if (timetonext) timetonext--;
  stoptimer++;
  if (stoptimer > 2 && timetonext == 1) {
    NextScene();
    return;
  }
  if (!timetonext && !F_WriteText()) timetonext = 176;
}

void F_CutsceneDrawer() {
  if (!CutsceneDefined(cutnum)) return;
  const scene_t &scene = CurrentScene();
  const boolean fade = dofadenow && F_CanWipe();
  dofadenow = false;
  if (fade) {
    F_WipeStartScreen();
    if (scene.fadecolor) {
      V_DrawFill(0, 0, BASEVIDWIDTH, BASEVIDHEIGHT, scene.fadecolor);
      F_WipeEndScreen();
      F_RunWipe(scene.fadeinid, true);
      F_WipeStartScreen();
    }
  }

  V_DrawFill(0, 0, BASEVIDWIDTH, BASEVIDHEIGHT, 31);
  if (scene.picname[picnum][0] != '\0') {
    char name[9];
    PictureName(scene, picnum, name);
    const fixed_t scale = scene.pichires[picnum] ? FRACUNIT / 2 : FRACUNIT;
    V_DrawFixedPatch(picxpos << FRACBITS, picypos << FRACBITS, scale, 0,
                     static_cast<patch_t *>(W_CachePatchName(name, ZT_PURGABLE)), nullptr);
  }
  if (fade) {
    F_WipeEndScreen();
    F_RunWipe(scene.fadeoutid, true);
  }
  V_DrawString(textxpos, textypos, 0, cutscene_disptext);
}

void F_EndCutScene() {
  cutsceneover = true;
  if (runningprecutscene) {
    // The level this cutscene stood before: every machine changes to it
    // through the server.
    if (server) D_MapChange(gamemap, gametype, ultimatemode, precutresetplayer, 0, true, false);
    return;
  }
  GoOnAfter(cutnum, false, false);
}

boolean F_CutsceneResponder(event_t *ev) {
  if (introtoplay && cutnum == introtoplay - 1) return F_IntroResponder(ev);
  return false;
}
