// The main loop: paces the game at 35 tics a second, runs the tics that are
// due, decides when a frame is drawn, and keeps sound and CD audio going.
// A dedicated server also reads console commands from its terminal here.
#include <SDL.h>

#include <poll.h>
#include <unistd.h>

#include <limits>
#include <string>

#include "command.h"
#include "console.h"
#include "d_clisrv.h"
#include "d_main.h"
#include "d_net.h"
#include "f_finale.h"
#include "f_wipe.h"
#include "g_game.h"
#include "i_cdaudio.h"
#include "i_system.h"
#include "i_video.h"
#include "m_argv.h"
#include "m_screenshot.h"
#include "p_camchase.h"
#include "p_camera.h"
#include "s_sound.h"
#include "screen.h"
#include "v_video.h"
#include "w_wad.h"
#include "z_zone.h"

namespace {

// A stall longer than this counts as a single tic, so that the game does
// not try to catch up in one burst.
inline constexpr tic_t MAX_CATCHUP_TICS = 8;
// Frames keep coming while no tic runs for this long (a stalled net game).
inline constexpr tic_t RENDER_TIMEOUT_TICS = 2;

// ---- Console commands from the terminal of a dedicated server ----

std::string terminal_line;
bool terminal_open = true;

// Queues every complete line typed on standard input, without waiting.
void ReadTerminalCommands() {
  while (terminal_open) {
    pollfd input = {STDIN_FILENO, POLLIN, 0};
    if (poll(&input, 1, 0) <= 0 || !(input.revents & (POLLIN | POLLHUP))) return;
    char chunk[256];
    const ssize_t got = read(STDIN_FILENO, chunk, sizeof chunk);
    if (got <= 0) {
      // End of input: nothing more will come, and polling it again would
      // report it ready on every pass.
      terminal_open = false;
      return;
    }
    for (ssize_t i = 0; i < got; i++) {
      if (chunk[i] == '\n' || chunk[i] == '\r') {
        if (!terminal_line.empty()) COM_BufAddText((terminal_line + "\n").c_str());
        terminal_line.clear();
      } else if (terminal_line.size() < 1024) {
        terminal_line += chunk[i];
      }
    }
  }
}

// ---- Pacing ----

// Rests until the next tic is due. The configured sleep comes first; the
// rest of the wait is spent in short sleeps, so that no setting of
// "cpusleep" keeps a core busy while nothing is to be done.
void WaitForNextTic(tic_t now) {
  I_Sleep();
  while (I_GetTime() == now && !I_QuitSignalPending()) SDL_Delay(1);
}

void DrawStartupScreen() {
  con_startup = false;
  SCR_SetMode();
  SCR_Recalc();

  const char *rule = "===========================================================================\n";
  CONS_Printf("%s", rule);
  CONS_Printf("                   We hope you enjoy this game as\n");
  CONS_Printf("                     much as we did making it!\n");
  CONS_Printf("                            ...wait. =P\n");
  CONS_Printf("%s", rule);

  COM_ImmedExecute("cls;version");

  if (rendermode == render_soft && W_CheckNumForName("CONSBACK") != LUMPERROR) {
    V_DrawFixedPatch(0, 0, FRACUNIT, 0, static_cast<patch_t *>(W_CachePatchName("CONSBACK", ZT_LOCKEDCACHE)),
                     nullptr);
  }
  I_FinishUpdate();
}

void AfterFrame() {
  if (moviemode) M_SaveFrame();
  if (takescreenshot) M_DoScreenShot();
}

// In a stalled net game the chase cameras keep following their players.
void MoveChaseCameras() {
  if (!(gamestate == GS_LEVEL && netgame)) return;
  if (splitscreen && camera2.chase) P_MoveChaseCamera(&players[secondarydisplayplayer], &camera2, false);
  if (camera.chase) P_MoveChaseCamera(&players[displayplayer], &camera, false);
}

// Development mode reports how long the game ran, in tics, on the way out.
void ReportTicsRun() { CONS_Printf("Game ran for %u tics\n", static_cast<unsigned>(gametic)); }

}  // namespace

void D_QVR2Loop() {
  if (dedicated) server = true;
  if (M_CheckParm("-oldcard")) COM_BufAddText("gr_oldcardcompatibility on\n");

  CONS_Printf("I_StartupKeyboard()...\n");
  I_StartupKeyboard();
  if (devparm) I_AddExitFunc(ReportTicsRun);

  tic_t oldtime = I_GetTime();
  DrawStartupScreen();
  tic_t rendertimeout = std::numeric_limits<tic_t>::max();

  for (;;) {
    I_CheckQuitSignal();
    if (dedicated) ReadTerminalCommands();

    if (lastwipetic) {
      oldtime = lastwipetic;
      lastwipetic = 0;
    }

    const tic_t now = I_GetTime();
    tic_t realtics = now - oldtime;

    if (!realtics && !singletics) {
      WaitForNextTic(now);
      oldtime = now;
      continue;
    }
    if (realtics > MAX_CATCHUP_TICS) realtics = 1;

    TryRunTics(realtics);

    if (lastdraw || singletics || gametic > rendergametic) {
      rendergametic = gametic;
      rendertimeout = now + RENDER_TIMEOUT_TICS;
      D_Display();
      AfterFrame();
    } else if (rendertimeout < now) {
      MoveChaseCameras();
      D_Display();
      AfterFrame();
    }

    S_UpdateSounds();
    oldtime = now;
    I_UpdateCD();
  }
}
