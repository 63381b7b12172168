// Stand-ins for game flow, saved games and records.
#include "g_game.h"



INT32 consoleplayer = 0;
char player_names[MAXPLAYERS][MAXPLAYERNAME + 1];


#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "g_input.h"




#include "f_finale.h"


player_t players[MAXPLAYERS];
boolean playeringame[MAXPLAYERS];
INT32 displayplayer = 0;
INT32 secondarydisplayplayer = 0;
boolean paused = false;

#include <cstdio>

INT16 cursaveslot = -1;

#include "d_ticcmd.h"





// ---- Game flow used by start-up, the main loop and the frame drawer.
#include <cstring>

#include "console.h"
#include "m_cond.h"
#include "y_inter.h"

boolean playerdeadview = false;




#include "cvar.h"

boolean botingame = false;

// The status overlay shows lives in the game types that count them.



// ---- What the level start needs of the game flow (until it lands): the
// records and switches at their start values; saves and ghosts are only
// noted.
#include <string>

#include "d_ticcmd.h"
#include "m_cond.h"
#include "p_setup.h"
#include "pending/calllog.h"
#include "g_level.h"
#include "g_state.h"

UINT8 botskin = 0, botcolor = 0;
boolean gamecomplete = false;





