// Map records shared by the level loader, the play code and the renderers.
// The loader fixes every field's value at load; the subsystems named in the
// comments fill and use the rest.
//
// A few fields are known under two names (the loader's and the specials' or
// renderer's); those are anonymous unions of two members of one type, so
// both names reach the same storage.
#pragma once

#include "m_bbox.h"
#include "m_fixed.h"
#include "p_tick.h"
#include "tables.h"

struct sector_t;
struct line_t;
struct side_t;
struct polyobj_t;
struct ffloor_t;
struct msecnode_t;
struct precipsecnode_t;
struct mobj_t;
struct precipmobj_t;
struct extracolormap_t;
struct lightentry_t;

struct vertex_t {
  fixed_t x, y, z;
};

// A point that sounds come from: shaped like the start of a map object
// (thinker header, then position), so the sound code can treat it as one.
struct degenmobj_t {
  thinker_t thinker;  // never linked; all zero
  fixed_t x, y, z;
};

// Line flag bits (LINEDEFS flags word).
enum : UINT16 {
  ML_IMPASSIBLE = 0x1,
  ML_BLOCKMONSTERS = 0x2,
  ML_TWOSIDED = 0x4,
  ML_DONTPEGTOP = 0x8,
  ML_DONTPEGBOTTOM = 0x10,
  ML_EFFECT1 = 0x20,
  ML_NOCLIMB = 0x40,
  ML_EFFECT2 = 0x80,
  ML_EFFECT3 = 0x100,
  ML_EFFECT4 = 0x200,
  ML_EFFECT5 = 0x400,
  ML_NOPELKO = 0x800,
  ML_NORULTA = 0x1000,
  ML_NODROV = 0x2000,
  ML_BOUNCY = 0x4000,
  ML_TFERLINE = 0x8000,
};

// A side number of 0xFFFF means the line has no such side.
inline constexpr UINT16 NO_SIDEDEF = 0xFFFF;

// How a line runs, for the quick side tests.
enum slopetype_t : INT32 {
  ST_HORIZONTAL = 0,
  ST_VERTICAL = 1,
  ST_POSITIVE = 2,
  ST_NEGATIVE = 3,
};

struct line_t {
  vertex_t *v1, *v2;
  fixed_t dx, dy;  // v2 - v1
  UINT16 flags;    // ML_ bits
  INT16 special;
  INT16 tag;
  UINT16 sidenum[2];  // front, back; NO_SIDEDEF for none
  fixed_t bbox[4];    // BOXTOP, BOXBOTTOM, BOXLEFT, BOXRIGHT
  slopetype_t slopetype;
  sector_t *frontsector;
  sector_t *backsector;  // null without a second side
  INT32 validcount;      // visit stamp
  INT32 firsttag, nexttag;  // tag hash chain (line numbers), -1 at load
  polyobj_t *polyobj;       // the polyobject the line belongs to, or null
  char *text;               // special 443: the hook name(s), else null
};

struct side_t {
  fixed_t textureoffset;
  fixed_t rowoffset;
  // Texture numbers (0: none), or for some line specials other numbers.
  INT32 toptexture, bottomtexture, midtexture;
  sector_t *sector;
  INT16 special;    // the special of the line that uses this side
  INT16 repeatcnt;  // middle texture repeats on a two-sided line
  char *text;       // special 443: the joined texture names
};

// A seg: the part of a linedef that bounds one subsector.
struct seg_t {
  vertex_t *v1, *v2;
  INT32 side;  // 0 front, 1 back
  fixed_t offset;
  angle_t angle;
  side_t *sidedef;
  line_t *linedef;
  sector_t *frontsector;
  sector_t *backsector;  // null for a one-sided line
  float length;          // map units; set only for the OpenGL renderer
  float flength;         // OpenGL renderer's scratch
  void *pv1, *pv2;       // OpenGL renderer's float vertices, null at load
  polyobj_t *polyseg;    // the polyobject the seg belongs to, or null
  INT32 dontrenderme;    // set on back-side segs of polyobject lines
};

// A convex leaf of the BSP tree: a run of segs in one sector.
struct subsector_t {
  sector_t *sector;
  INT16 numlines;
  UINT16 firstline;
  polyobj_t *polyList;  // polyobjects whose centre is in this subsector
  void *splats;         // renderer's, null at load
  INT32 validcount;
};

// Bit 15 of a node child marks a subsector number.
inline constexpr UINT16 NF_SUBSECTOR = 0x8000;

// A BSP node: a partition line through (x, y) along (dx, dy), with the
// bounding box and child of each side (0 front/right, 1 back/left).
struct node_t {
  fixed_t x, y;
  fixed_t dx, dy;
  fixed_t bbox[2][4];
  UINT16 children[2];
};

// A plane a x + b y + c z + d = 0 in 16.16; invc is 1 / c.
struct secplane_t {
  fixed_t a, b, c, d, invc;
};

// A sector of the level, in record order. Values the loader gives each
// field are noted where they are not 0 / null.
struct sector_t {
  fixed_t floorheight, ceilingheight;
  INT32 floorpic, ceilingpic;  // indices into levelflats
  INT16 lightlevel;
  INT16 special;  // four 4-bit sections
  INT16 tag;
  INT32 nexttag, firsttag;  // tag hash chain (sector numbers), -1 at load
  union {
    degenmobj_t soundorg;  // centre of the sector's lines; z = floorheight
    degenmobj_t soundorigin;
  };
  INT32 validcount;
  mobj_t *thinglist;  // objects whose centre is in the sector (through snext)

  // The movers and light changer working on the sector.
  void *floorthinker, *ceilingthinker, *lightthinker;

  fixed_t floorxoffs, flooryoffs, ceilingxoffs, ceilingyoffs;
  angle_t floorangle, ceilingangle;

  // Sector numbers, -1 for none.
  union {
    INT32 fakeheightsec;  // control sector whose heights and flats are shown
    INT32 heightsec;
  };
  INT32 floorlightfrom, ceilinglightfrom;

  INT32 crumblephase;

  // Extra colormap numbers (indices into extra_colormaps), -1 for none.
  INT32 colormapbelow;
  union {
    INT32 extra_colormap;
    INT32 colormapnum;
  };
  INT32 colormapabove;

  union {
    msecnode_t *touching_thinglist;  // nodes of the objects touching it
    msecnode_t *touchinglist;
  };
  size_t linecount;
  union {
    line_t **linelist;
    line_t **lines;
  };

  // 3D floors: the last line that named this sector as control sector,
  // the 3D floors standing in it, and in a control sector the sectors it
  // is shown in (outside level memory; freed at the next level start).
  line_t *tagline;
  ffloor_t *ffloors;
  size_t *attached;
  INT32 *attachedsolid;
  size_t numattached;
  size_t maxattached;  // 1 at load

  // The renderer's light list.
  lightentry_t *lightlist;
  INT32 lightcount;
  union {
    boolean moved;  // heights changed; true at load
    boolean lightsdirty;
  };
  union {
    extracolormap_t *colormap_record;  // OpenGL: set by specials 63 / 606
    extracolormap_t *extracolormap;
  };

  // Gravity (sector specials).
  fixed_t *gravitysource;  // floor height that sets this sector's gravity
  boolean verticalflip;
  INT32 specialflags;  // 1 at load

  line_t *cullline;  // a line that culls 3D-floor planes
  fixed_t floorspeed, ceilingspeed;

  // OpenGL renderer's outline data.
  boolean is_pseudo;
  boolean has_virtual_floor;
  fixed_t virtual_floor;
  boolean has_virtual_ceiling;
  fixed_t virtual_ceiling;
  void *line_chain;
  void *enclosing_list;
  double perimeter;  // -1.0 until computed

  precipmobj_t *preciplist;  // precipitation in the sector (through snext)
  precipsecnode_t *touching_preciplist;
};

// 3D floor flag bits.
enum : UINT32 {
  FOF_EXISTS = 0x1,
  FOF_BLOCKPLAYER = 0x2,
  FOF_BLOCKOTHERS = 0x4,
  FOF_SOLID = 0x6,
  FOF_RENDERSIDES = 0x8,
  FOF_RENDERPLANES = 0x10,
  FOF_RENDERALL = 0x18,
  FOF_SWIMMABLE = 0x20,
  FOF_NOSHADE = 0x40,
  FOF_CUTSOLIDS = 0x80,
  FOF_CUTEXTRA = 0x100,
  FOF_CUTLEVEL = 0x180,
  FOF_CUTSPRITES = 0x200,
  FOF_BOTHPLANES = 0x400,
  FOF_EXTRA = 0x800,
  FOF_TRANSLUCENT = 0x1000,
  FOF_FOG = 0x2000,
  FOF_INVERTPLANES = 0x4000,
  FOF_ALLSIDES = 0x8000,
  FOF_INVERTSIDES = 0x10000,
  FOF_DOUBLESHADOW = 0x20000,
  FOF_FLOATBOB = 0x40000,
  FOF_NORETURN = 0x80000,
  FOF_CRUMBLE = 0x100000,
  FOF_SHATTERBOTTOM = 0x200000,
  FOF_RETRO = 0x400000,
  FOF_BUSTUP = 0x800000,
  FOF_QUICKSAND = 0x1000000,
  FOF_PLATFORM = 0x2000000,
  FOF_REVERSEPLATFORM = 0x4000000,
  FOF_INTANGIBLEFLATS = 0x6000000,
  FOF_SHATTER = 0x8000000,
  FOF_SPINBUST = 0x10000000,
  FOF_ONLYCLIMBER = 0x20000000,
  FOF_RIPPLE = 0x40000000,
  FOF_COLORMAPONLY = 0x80000000,
};

// One 3D floor in one target sector. Heights and flats point into the
// control sector, so they always read its current values.
struct ffloor_t {
  fixed_t *topheight;
  INT32 *toppic;
  INT16 *toplight;
  fixed_t *topxoffs;
  fixed_t *topyoffs;
  angle_t *topangle;

  fixed_t *bottomheight;
  INT32 *bottompic;
  fixed_t *bottomxoffs;
  fixed_t *bottomyoffs;
  angle_t *bottomangle;

  INT32 controlsec;  // index of the control sector in sectors
  UINT32 flags;      // FOF_ bits
  line_t *masterline;
  sector_t *target;
  ffloor_t *next;
  ffloor_t *prev;
  INT32 lightindex;
  INT32 alpha;  // 0..256; 255 when not translucent
  tic_t culltic;
};

// Polyobject flag bits.
enum : UINT32 {
  PO_SOLIDSIDES = 0x1,
  PO_SOLIDPLANES = 0x2,
  PO_HASHEIGHT = 0x4,
  PO_DRAWSIDES = 0x8,
  PO_STOPBYPUSHABLE = 0x200,
  PO_FRONTONLY = 0x800,
  PO_NOTOUCHSPECIAL = 0x1000,
  POF_DEFAULT = 0xF,
};

// Membership in a subsector's polyobject list.
struct polylink_t {
  polyobj_t *next;
  polyobj_t **prev;  // the next pointer that points at this polyobject
};

struct polyobj_t {
  polylink_t subsectorLink;
  INT32 id;
  INT32 hashFirst;  // head of the id hash chain of this bucket
  INT32 hashNext;
  INT32 parent;  // id of the polyobject it follows, -1 none

  size_t numSegs, segCapacity;
  seg_t **segList;

  size_t numVerts, vertCapacity;
  vertex_t *baseVerts;  // relative to the spawn spot
  vertex_t *prevVerts;  // scratch copy
  vertex_t **vertList;  // the map vertices it moves

  size_t numPolyLines, lineCapacity;
  line_t **lineList;

  degenmobj_t origin;  // rotation centre (position fields only)
  vertex_t centroid;
  fixed_t viewDist;
  angle_t angle;
  boolean inSubsector;
  INT32 blockCells[4];  // top, bottom, left, right
  boolean inBlockmap;
  INT32 validcount;
  INT32 damage;
  fixed_t thrust;
  UINT32 flags;  // PO_ bits
  thinker_t *thinker;
  boolean broken;
  INT32 translucency;
};

// Polyobject blockmap cell link.
struct polymaplink_t {
  polymaplink_t *next;
  polymaplink_t **prev;
  polyobj_t *po;
};

// Map-thing option bits.
enum : UINT16 {
  MTF_OBJECTFLIP = 0x2,
  MTF_OBJECTSPECIAL = 0x4,
  MTF_AMBUSH = 0x8,
};
inline constexpr int ZSHIFT = 4;  // the height in the options, shifted

// A thing's spawn record from the level.
struct mapthing_t {
  INT16 x, y;   // map units
  INT16 angle;  // degrees
  UINT16 type;  // low 12 bits of the THINGS type word
  UINT16 options;
  INT16 z;          // map units, the floor height under the thing
  UINT8 extrainfo;  // high 4 bits of the THINGS type word
  mobj_t *mobj;     // the object spawned from it
};

// One distinct flat of the level.
struct levelflat_t {
  char name[9];  // upper case
  INT32 lumpnum;
  // Animation (sector specials).
  INT32 baselumpnum;
  INT32 animseq;
  INT32 numpics;
  INT32 speed;
};
