// Stand-ins for game flow, saved games and records.
#include "g_game.h"

gamestate_t gamestate = GS_NONE;
gameaction_t gameaction = GA_NONE;

// The game does not react to input yet.
boolean G_Responder(event_t *ev) { return false; }

UINT32 totalplaytime = 0;

boolean demorecording = false;
boolean metalrecording = false;
void G_CheckDemoStatus() {}
void G_StopMetalRecording() {}
void G_SaveGameData() {}

INT16 gametype = 0;
INT32 consoleplayer = 0;
char player_names[MAXPLAYERS][MAXPLAYERNAME + 1];

void G_Controldefault() {}
void G_SaveKeySetting(FILE *) {}
