// The status overlay's own pieces, shared by its drawer files.
#pragma once

#include <cstddef>

#include "m_fixed.h"
#include "qtypes.h"

// The level's title card while the level is a few tics old.
void ST_drawLevelTitle();
// Position and state read-outs for the "debug" bits 1, 2, 4 and 0x200.
void ST_drawDebugInfo();

// Where the three pieces of the title card are at a tic of the level: the
// x of "ZONE", the x of the title and the y of the subtitle.
struct titlecardpos_t {
  INT32 zonex, titlex, subtitley;
};
titlecardpos_t ST_TitleCardPosition(tic_t tic);

struct mobj_t;

// The countdown's seconds and the blinking "OVERTIME!" of ring-slinger games.
void ST_drawCountdown();
// Tag and hide-and-seek: the hide time or time limit and the player's role.
void ST_drawTagBanner();
// The two flag icons, who carries them and the return time of a dropped one.
void ST_drawCTFHUD();
// The special stage's ring target and time left, or its time-up sign.
void ST_drawSpecialStageHUD();
// The hunt targets' icons by distance, with the beep of the nearest.
void ST_drawEmeraldRadar();
// The same for the map's uncollected emblems ("itemfinder").
void ST_drawEmblemFinder();
// "Viewpoint:" and the name of the player whose view is shown.
void ST_drawViewpoint();
// The digit of the drowning countdown above the player's head.
void ST_drawDrowning();

// What the radar shows of a target at a distance: the icon 1 (far) to 6
// (near) and the beep interval in tics, 0 for none.
struct radarsignal_t {
  INT32 icon;
  tic_t beep;
};
radarsignal_t ST_RadarSignal(fixed_t distance);

struct player_t;
// The name of the player in sight, over the view's centre ("seenames").
void ST_drawSeenames();
// The colour flag the "seenames" setting gives the seen player's name.
INT32 ST_SeenameColour(const player_t *viewer, const player_t *seen);
// The line a dead player of a game type without levels to finish sees
// while waiting to come back: the seconds until respawning is allowed, then
// "Press Jump to respawn."; false when no such line applies.
boolean ST_RespawnLine(const player_t *p, char *text, size_t size);
// Where the respawn line is drawn: centred, on the row the watching line
// of the last life takes, since only one of the two ever shows.
inline constexpr INT32 RESPAWNLINE_Y = 132;
// The net game's lines for the console player: watching others after the
// last life, hiding, and how a spectator joins.
void ST_drawNetMessages();

struct patch_t;
// A picture of the HUD by name, or null when no loaded file has it.
patch_t *ST_HudPic(const char *name);

// Score and time, drawn by the normal display and by the Zelkin display
// in race and competition.
void ST_drawScore();
void ST_drawTime();
// The weapon rings, the selector and the emerald pips of ring-slinger games.
void ST_drawMatchHUD();
// Shield, invincibility and sneakers icons down the right edge, from
// POWERICON_TOP, one row of POWERICON_STEP each.
inline constexpr INT32 POWERICON_TOP = 48, POWERICON_STEP = 20;
void ST_drawPowerIcons();
// The gravity boots' icon at GRAVBOOTSICO.
void ST_drawGravityBoots();
// The whole display of a Zelkin-mode map, in place of score, time, rings
// and lives.
void ST_drawZelkinHUD();
