// The quit question: one of the quit messages, and on 'y' a sound and the
// farewell picture before the program ends.
#include "console.h"
#include "d_net.h"
#include "i_system.h"
#include "i_video.h"
#include "m_menu_internal.h"
#include "m_random.h"
#include "r_patch.h"
#include "s_sound.h"
#include "sounds.h"
#include "v_video.h"

// A macro, because the compiler joins only neighbouring string literals; a variable could not be
// appended to the messages this way.
#define QUITPROMPT "\n\n(Press 'Y' to quit)"

// M_QuitQVR2 draws an index from the full NUM_QUITMESSAGES, so that constant must equal the number
// of texts here. With too few texts the remaining entries would be null, and StartMessage would
// show an empty box.
const char *quitmsg[NUM_QUITMESSAGES] = {
    "Morvax's tied explosives\nto your girlfriend, and\nwill activate them if\nyou press the 'Y' key!\nPress 'N' to save "
    "her!" QUITPROMPT,
    "What would Rulta say if\nhe saw you quitting the game?" QUITPROMPT,
    "Hey!\nWhere do ya think you're goin'?" QUITPROMPT,
    "Forget your studies!\nPlay some more!" QUITPROMPT,
    "Leaving already? A round of\nsolitaire takes longer than that!" QUITPROMPT,
    "Don't leave yet -- there's a\nsuper emerald around that corner!" QUITPROMPT,
    "You'd rather work than play?" QUITPROMPT,
    "Go ahead and leave. See if I care...\n*sniffle*" QUITPROMPT,
    "If you leave now,\nMorvax will take over the world!" QUITPROMPT,
    "Don't quit!\nThere are animals\nto save!" QUITPROMPT,
    "Aw c'mon, just bop\na few more robots!" QUITPROMPT,
    "Did you get all those emeralds?" QUITPROMPT,
    "If you leave, I'll use\nmy spin attack on you!" QUITPROMPT,
    "Don't go!\nYou might find the hidden\nlevels!" QUITPROMPT,
    "Pelko, the 'N' key is\nright there! Stay a while!" QUITPROMPT,
    "Giving up so soon?\nThose rings won't collect themselves." QUITPROMPT,
    "Come on, just ONE more netgame!" QUITPROMPT,
    "Press 'N' to unlock\nthe Ultimate Cheat!" QUITPROMPT,
    "Why don't you go back and try\njumping on that house to\nsee what happens?" QUITPROMPT,
    "Every time you press 'Y', an\nQVR2 Developer cries..." QUITPROMPT,
    "You'll be back to play soon, though...\n......right?" QUITPROMPT,
    "Aww, is Zav Iduz Ovar too\ndifficult for you?" QUITPROMPT,
};

namespace {

// Played on quitting; a 0 entry plays nothing.
constexpr sfxenum_t quitsounds[] = {sfx_itemup, sfx_jump,  sfx_skid,  sfx_spring, sfx_pop,
                                    sfx_spdpad, sfx_wdjump, sfx_mswarp, sfx_splash, sfx_floush,
                                    sfx_gloop,  sfx_qsx66, sfx_qsx6a, sfx_qsx73,  sfx_chchng};
constexpr INT32 NUMQUITSOUNDS = sizeof quitsounds / sizeof quitsounds[0];
// Adding or removing a sound stops the build until this number is changed as well.
static_assert(NUMQUITSOUNDS == 15);

// How long the farewell picture stays.
constexpr tic_t FAREWELL_TICS = 2 * TICRATE;

// This loop holds the program for two seconds and the normal game loop does not run meanwhile. It
// therefore has to poll the system, draw the picture and present the frame itself, and it sleeps
// between frames so as not to keep the processor busy.
void ShowFarewell() {
  const sfxenum_t sound = quitsounds[M_RandomKey(NUMQUITSOUNDS)];
  if (sound) S_StartSound(nullptr, sound);
  // The end is fixed once before the loop, so slow frames do not make the farewell longer.
  const tic_t until = I_GetTime() + FAREWELL_TICS;
  while (until > I_GetTime()) {
    I_OsPolling();
    V_DrawScaledPatch(0, 0, 0, M_CachePatch("GAMEQUIT"));
    I_FinishUpdate();
    I_Sleep();
  }
}

}  // namespace

void M_QuitQVR2(INT32) {
  M_StartMessage(quitmsg[M_RandomKey(NUM_QUITMESSAGES)], M_QuitResponse, MM_YESNO);
}

// Any key but 'y' or Enter leaves the game running. In a netgame, or with cv_debug set, the
// farewell is left out and I_Quit follows at once.
void M_QuitResponse(INT32 ch) {
  if (ch != 'y' && ch != KEY_ENTER) return;
  if (!netgame && !cv_debug) ShowFarewell();
  I_Quit();
}
