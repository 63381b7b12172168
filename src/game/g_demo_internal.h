// What the replay, ghost and Metal modules share: the open replay buffer,
// the header layout and the tic codings.
#pragma once

#include <string>
#include <vector>

#include "d_ticcmd.h"
#include "m_cursor.h"
#include "m_fixed.h"
#include "qtypes.h"
#include "tables.h"

struct mobj_t;

// ---- The open replay (recording or playback) ----

// The whole replay in memory; demo_p is the read or write position (null
// when no replay is open) and demoend the end of the data or capacity.
extern std::vector<UINT8> demobuffer;
extern UINT8 *demo_p;
extern UINT8 *demoend;
extern UINT8 demoflags;
// The previous tic's ticcmd: the base of the difference coding.
extern ticcmd_t oldcmd;

// Allocates the recording buffer (1 MiB, or -maxdemo KiB) and sets the
// file name: name + extension, under the user's directory when relative.
void G_PrepareRecordingBuffer(const char *name, const char *extension);
// Ends a recording: appends the end marker, fills the digest and writes
// the file whole. True when the file was written.
bool G_FinishRecording();

// ---- Header layout ----

inline constexpr UINT8 DEMOVERSION = 201;
inline constexpr UINT8 DEMOSUBVERSION = 8;
inline constexpr UINT16 DEMOFORMAT = 9;
inline constexpr size_t DEMO_MAGIC_SIZE = 12;
inline constexpr size_t DEMO_CHECKSUM_OFFSET = 16;
inline constexpr size_t DEMO_BODY_OFFSET = 32;  // the digest covers from here to the end
inline constexpr size_t DEMO_NAME_SIZE = 16;
extern const UINT8 demoheader[DEMO_MAGIC_SIZE];

// The biggest ticcmd tic (change byte and every field) and ghost tic
// without hits; a hit record takes 26 bytes more.
inline constexpr size_t MAXTICCMDSIZE = 9;
inline constexpr size_t MAXGHOSTTICSIZE = 24;
inline constexpr size_t GHOSTHITSIZE = 26;

// A replay header as read.
struct replayheader_t {
  UINT8 version = 0, subversion = 0;
  UINT16 format = 0;
  UINT8 checksum[16] = {};
  char type[5] = {};  // "PLAY" or "METL"
  UINT16 map = 0;
  UINT8 flags = 0;
  UINT32 time = 0xFFFFFFFF, score = 0;
  UINT16 rings = 0;
  UINT32 seed = 0;
  char name[DEMO_NAME_SIZE + 1] = {}, skin[DEMO_NAME_SIZE + 1] = {}, color[DEMO_NAME_SIZE + 1] = {};
  UINT8 charability = 0, charability2 = 0, actionspd = 0, mindash = 0, maxdash = 0, normalspeed = 0,
        runspeed = 0, thrustfactor = 0, accelstart = 0, acceleration = 0;
  fixed_t jumpfactor = 0;
};

// What reading a header found.
enum class ReplayHeaderStatus {
  ok,
  notreplay,    // wrong magic
  badformat,    // a format other than 8 or 9
  wrongtype,    // not "PLAY" (or "METL" where asked)
  truncated,    // the data ends inside the header
};

// Writes the magic, this game's versions and format, room for the digest
// and the four-letter type ("PLAY" or "METL").
void G_WriteReplayStart(ByteWriter &w, const char *type);
// Reads the magic, versions, format and digest; the reader then stands at
// the type field.
ReplayHeaderStatus G_ReadReplayStart(ByteReader &r, replayheader_t *h);
// Reads a whole "PLAY" header up to the network variables, where the
// reader then stands.
ReplayHeaderStatus G_ReadReplayHeader(ByteReader &r, replayheader_t *h);
// Skips the network-variable block within the data; false when it is cut
// short.
bool G_SkipNetVars(ByteReader &r);
// A map number that names a level of the loaded files.
bool G_ReplayMapExists(UINT16 map);

// ---- Loading a replay for playback or as a ghost ----

// The part of a name after its last '/' or '\', for messages.
std::string G_ReplayShortName(const char *name);
// Reads a replay file, or a lump when the name has no extension, whole
// into *out. A relative file name not found is looked for once more in
// fallbackdir when that is not null. Shows the failure and returns false.
bool G_LoadReplayData(const char *name, std::vector<UINT8> *out, const char *fallbackdir);

// After a tic played back: ends the playback at the end marker, or where
// the data ends without one.
void G_CheckPlaybackEnd();

// ---- Tic codings ----

// Reads one ticcmd tic into *cmd (the previous tic's values as base); false
// for a change byte with undefined bits or a tic cut short.
bool G_ReadTiccmdTic(ByteReader &r, ticcmd_t *cmd);

// The tracked state of one ghost track, shared by the playback check, the
// ghosts and the Metal race.
struct ghosttrack_t {
  fixed_t x = 0, y = 0, z = 0;
  INT16 stepx = 0, stepy = 0, stepz = 0;
  UINT8 angle = 0, frame = 0, sprite = 0;
  UINT8 color = 0;
  fixed_t scale = 0;
  UINT8 events = 0;  // the event byte of the last tic read
  UINT8 changes = 0;  // the change byte of the last tic read
};

// One object hit in a ghost tic.
struct ghosthit_t {
  UINT32 type;
  INT16 health;
  fixed_t x, y, z;
  angle_t angle;
};

// A 16.16 position plus a step of 1/256 units, wrapping around as the
// recorded position does.
fixed_t G_TrackAdd(fixed_t a, INT32 step);
// Appends the position and angle of one body tic to a ghost or Metal tic:
// a whole position when the move does not fit a step, else the steps that
// changed. The track follows what was written; the change bits are
// returned.
UINT8 G_WriteTrackMove(ByteWriter &w, ghosttrack_t *t, const mobj_t *body);
// Reads what G_WriteTrackMove wrote for the change bits into the track.
void G_ReadTrackMove(ByteReader &r, ghosttrack_t *t, UINT8 changes);

// Ghost tic change bits and event bits.
enum : UINT8 { GZT_XYZ = 0x01, GZT_MOMXY = 0x02, GZT_MOMZ = 0x04, GZT_ANGLE = 0x08, GZT_FRAME = 0x10, GZT_EXTRA = 0x20 };
enum : UINT8 {
  EZT_THOK = 0x01,
  EZT_SPIN = 0x02,
  EZT_REV = 0x03,
  EZT_THOKMASK = 0x03,
  EZT_COLOR = 0x04,
  EZT_FLIP = 0x08,
  EZT_SCALE = 0x10,
  EZT_HIT = 0x20,
  EZT_SPRITE = 0x40,
};

// Reads one ghost tic into the track; the hits go to *hits when it is not
// null. False when the tic is cut short or malformed (a hit count beyond
// the data).
bool G_ReadGhostTic(ByteReader &r, ghosttrack_t *t, std::vector<ghosthit_t> *hits);

// Resets the ghost recorder for a new recording from the body (null: none).
void G_ResetGhostRecorder(mobj_t *body);
// Empties the ghost list (the objects stay).
void G_DropGhosts();
