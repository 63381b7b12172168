// Animated textures and flats: runs of consecutively numbered frames,
// defined by ANIMATED and ANIMDEFS lumps or, when no loaded file has
// either, by the built-in table; stepped each tic from leveltime alone.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "qtypes.h"

// One definition: a run from startname to endname, speed tics per frame.
// Also the 23-byte record of an ANIMATED lump (istexture, endname,
// startname, speed little-endian), read field by field.
struct animdef_t {
  UINT8 istexture;  // 0 flat, 255 ends the table, anything else texture
  char endname[9];
  char startname[9];
  INT32 speed;
};

inline constexpr UINT8 ANIMDEF_END = 255;
inline constexpr size_t ANIMATED_RECORD_SIZE = 23;

// One run found in the loaded data.
struct anim_t {
  UINT8 istexture;
  INT32 picnum;   // last frame: texture number, or flat lump number
  INT32 basepic;  // first frame
  INT32 numpics;
  INT32 speed;
  char startname[9], endname[9];
};

// The definitions in use, closed by an end record; maxanims counts them.
extern const animdef_t *animdefs;
extern size_t maxanims;
// The runs, closed by an entry whose istexture is ANIMDEF_END at lastanim.
extern anim_t *anims;
extern anim_t *lastanim;

// Builds animdefs and anims from the loaded files. Bad data is fatal.
void P_InitPicAnims();
// Appends the definitions of one ANIMDEFS lump; count grows with them.
void P_ParseANIMDEFSLump(INT32 wadnum, INT32 lumpnum, INT32 *count);
// Parses one definition after its kind token (of the text being read
// through M_GetToken).
void P_ParseAnimationDefintion(INT32 istexture, INT32 *count);
// Gives the level's flats the animation of the run they belong to.
void P_SetupLevelFlatAnims();
// Shows each texture and flat run's frame for leveltime.
void P_AnimateSurfaces();

// The readers under the two lump kinds. They append to out and return
// true, or return false with the reason in *error and out as it was.
boolean P_ReadANIMATEDLump(std::span<const UINT8> lump, std::vector<animdef_t> &out, std::string *error);
boolean P_ReadANIMDEFSText(std::span<const char> text, std::vector<animdef_t> &out, std::string *error);
