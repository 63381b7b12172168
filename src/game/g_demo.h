// Replays: recording the console player's ticcmds (with the body's ghost
// track) into a replay file, playing replays back, timing runs, and the
// comparison of record-attack runs.
#pragma once

#include <string>

#include "qtypes.h"

struct ticcmd_t;

// Header flags: ghost data follows each tic; the attack mode in bits 1-2.
enum : UINT8 { DF_GHOST = 0x01, DF_RECORDATTACK = 0x02, DF_ZELKINATTACK = 0x04, DF_ATTACKMASK = 0x06 };
inline constexpr INT32 DF_ATTACKSHIFT = 1;

// The replay end marker; a change byte never has this bit.
inline constexpr UINT8 DEMOMARKER = 0x80;

// Prepares a recording: the buffer and the file name (name + ".lmp"; a
// relative name goes under the user's directory). The header is written
// when the level starts.
void G_RecordDemo(const char *name);
// Writes the header for the console player; only the first call writes.
void G_BeginRecording();
// Appends / reads one tic of the console player.
void G_WriteDemoTiccmd(ticcmd_t *cmd, INT32 playernum);
void G_ReadDemoTiccmd(ticcmd_t *cmd, INT32 playernum);
// Fills a record-attack recording's result fields once.
void G_SetDemoTime(UINT32 ptime, UINT32 pscore, UINT16 prings);
// Compares a saved record-attack replay with a new one: bit 1 better time,
// 2 better score, 4 more rings; 255 when the old one is unusable.
UINT8 G_CmpDemoTime(const char *oldname, const char *newname);
// Queues the playback of a replay file or lump.
void G_DeferedPlayDemo(const char *name);
// Starts playing a replay file (a name with an extension) or lump.
void G_DoPlayDemo(const char *defdemoname);
// Starts a timing run of a replay.
void G_TimeDemo(const char *name);
// A timing run's level has loaded.
void G_DoneLevelLoad();
// Ends a playback.
void G_StopDemo();
// Ends whatever replay activity runs; true when there was one.
boolean G_CheckDemoStatus();

// True when the text may stand as one element of a file path (a skin
// name, a folder): not empty, no separators, no "..", no control bytes,
// no quotes, not made only of dots.
bool G_IsSafePathPart(const char *part);

// Recording and playback switches.
extern boolean demorecording, demoplayback, titledemo, timingdemo, singledemo;
extern boolean demo_start, demosynced;
// The file name of the recording.
extern std::string demoname;
// The format of the replay playing.
extern UINT16 demoversion;

// Timing runs of replays draw nothing (nodrawers), or draw their frames
// without presenting them (noblit).
extern boolean nodrawers;
extern boolean noblit;
