// Stand-ins for game flow, saved games and records.
#include "g_game.h"
#include "g_saveslot.h"





#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "g_input.h"




#include "f_finale.h"



#include <cstdio>


#include "d_ticcmd.h"





// ---- Game flow used by start-up, the main loop and the frame drawer.
#include <cstring>

#include "console.h"
#include "m_cond.h"
#include "y_inter.h"





#include "cvar.h"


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






