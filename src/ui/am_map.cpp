// The automap: a full-screen top-down line map of the level for level
// testers, with players as arrows and objects as small triangles, zoomed,
// panned or following the player.
//
// Positions are 16.16 fixed point, but held in 64 bits: the map's extent
// may exceed what 32 bits of fixed point hold between two far vertices, and
// a scale times a position overflows 32 bits on a large map.
#include "am_map.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "console.h"
#include "d_event.h"
#include "d_main.h"
#include "d_net.h"
#include "d_player.h"
#include "g_game.h"
#include "g_input.h"
#include "hw_main.h"
#include "i_system.h"
#include "i_video.h"
#include "p_blockmap.h"
#include "p_mobj.h"
#include "r_data.h"
#include "r_state.h"
#include "screen.h"
#include "tables.h"
#include "v_video.h"
#include "w_wad.h"
#include "z_zone.h"

boolean automapactive = false;
boolean am_recalc = false;

namespace {

// Keys of the map.
constexpr INT32 AM_KEY_TOGGLE = 9;  // Tab
constexpr INT32 AM_KEY_ZOOMOUT = '-';
constexpr INT32 AM_KEY_ZOOMIN = '=';
constexpr INT32 AM_KEY_GOBIG = '0';
constexpr INT32 AM_KEY_CLEARMARKS = 'c';
constexpr INT32 AM_KEY_FOLLOW = 'f';
constexpr INT32 AM_KEY_GRID = 'g';
constexpr INT32 AM_KEY_MARK = 'm';
constexpr INT32 AM_KEY_PANUP = 230, AM_KEY_PANDOWN = 238, AM_KEY_PANLEFT = 233, AM_KEY_PANRIGHT = 235;
constexpr INT32 KEY_LALT_CODE = 184, KEY_RALT_CODE = 185;

// Colours.
constexpr INT32 BACKGROUND = 31;
constexpr INT32 GRIDCOLORS = 24;
constexpr INT32 THINGCOLORS = 160;
constexpr INT32 XHAIRCOLORS = 16;

constexpr INT64 FRAC = FRACUNIT;
constexpr INT32 F_PANINC = 4;           // frame pixels per tic
constexpr INT64 M_ZOOMIN = 66846;       // about 1.02 per tic
constexpr INT64 M_ZOOMOUT = 64250;      // about 1 / 1.02
constexpr INT64 GRIDSTEP = 128 * FRAC;  // map units between grid lines
constexpr INT32 AM_NUMMARKPOINTS = 10;
constexpr INT64 NO_OLDLOC = 0x7FFFFFFF;

struct mpoint_t {
  INT64 x, y;
};
struct mline_t {
  mpoint_t a, b;
};
struct fpoint_t {
  INT64 x, y;
};
struct fline_t {
  fpoint_t a, b;
};

constexpr mline_t player_arrow[] = {
    {{-1048576, 0}, {1198372, 0}},
    {{1198372, 0}, {599186, 299593}},
    {{1198372, 0}, {599186, -299593}},
    {{-1048576, 0}, {-1348168, 299593}},
    {{-1048576, 0}, {-1348168, -299593}},
    {{-748983, 0}, {-1048576, 299593}},
    {{-748983, 0}, {-1048576, -299593}},
};
constexpr mline_t thintriangle_guy[] = {
    {{-32768, -45875}, {65536, 0}},
    {{65536, 0}, {-32768, 45875}},
    {{-32768, 45875}, {-32768, -45875}},
};

// ---- State ----

boolean stopped = true;
boolean bigstate = false;
boolean followplayer = true;
boolean grid = false;
INT32 lightlev = 0;
INT32 lastlevel = -1;

INT32 f_x, f_y, f_w, f_h;
UINT8 *fb;

INT64 m_x, m_y, m_x2, m_y2, m_w, m_h;
INT64 old_m_x, old_m_y, old_m_w, old_m_h;
INT64 min_x, min_y, max_x, max_y, max_w, max_h;
constexpr INT64 min_w = 32 * FRAC, min_h = 32 * FRAC;

INT64 scale_mtof = FRAC, scale_ftom = FRAC;
INT64 min_scale_mtof, max_scale_mtof;
mpoint_t m_paninc;
INT64 mtof_zoommul = FRAC, ftom_zoommul = FRAC;
mpoint_t f_oldloc;
tic_t amclock;

std::array<mpoint_t, AM_NUMMARKPOINTS> markpoints;
INT32 markpointnum = 0;
std::array<patch_t *, 10> marknums;

player_t *plr;

void AM_drawFline_soft(INT32 x1, INT32 y1, INT32 x2, INT32 y2, INT32 color);
void (*AM_drawFline)(INT32, INT32, INT32, INT32, INT32) = AM_drawFline_soft;

// ---- Scale arithmetic ----

// The reciprocal of a 16.16 scale, as the 32-bit fixed division gives it:
// a scale too small to divide by saturates.
INT64 Reciprocal(INT64 scale) {
  if (scale > 4) return std::min<INT64>((FRAC * FRAC) / scale, 0x7FFFFFFF);
  if (scale < -4) return std::max<INT64>((FRAC * FRAC) / scale, INT64{-0x7FFFFFFF} - 1);
  return scale < 0 ? INT64{-0x7FFFFFFF} - 1 : 0x7FFFFFFF;
}

// Map distance to whole frame pixels, and frame pixels to map distance.
INT64 MTOF(INT64 x) { return (x * scale_mtof) >> 32; }
INT64 FTOM(INT64 x) { return x * scale_ftom; }
INT64 CXMTOF(INT64 x) { return f_x + MTOF(x - m_x); }
INT64 CYMTOF(INT64 y) { return f_y + f_h - MTOF(y - m_y); }

// The player the map follows: the console player, else the first in game.
void AM_findFollowedPlayer() {
  plr = &players[consoleplayer];
  if (playeringame[consoleplayer]) return;
  plr = nullptr;
  for (INT32 i = 0; i < MAXPLAYERS; i++)
    if (playeringame[i]) {
      plr = &players[i];
      return;
    }
}

// The followed player's object, or null.
mobj_t *FollowedMobj() {
  if (!plr || !plr->mo || P_MobjWasRemoved(plr->mo)) return nullptr;
  return plr->mo;
}

void AM_activateNewScale() {
  m_x += m_w / 2;
  m_y += m_h / 2;
  m_w = FTOM(f_w);
  m_h = FTOM(f_h);
  m_x -= m_w / 2;
  m_y -= m_h / 2;
  m_x2 = m_x + m_w;
  m_y2 = m_y + m_h;
}

void AM_saveScaledValues() {
  old_m_x = m_x;
  old_m_y = m_y;
  old_m_w = m_w;
  old_m_h = m_h;
}

void AM_restoreScaledValues() {
  m_w = old_m_w;
  m_h = old_m_h;
  const mobj_t *mo = FollowedMobj();
  if (followplayer && mo) {
    m_x = mo->x - m_w / 2;
    m_y = mo->y - m_h / 2;
  } else {
    m_x = old_m_x;
    m_y = old_m_y;
  }
  m_x2 = m_x + m_w;
  m_y2 = m_y + m_h;
  scale_mtof = std::max<INT64>((INT64{f_w} << 32) / std::max<INT64>(m_w, 1), 1);
  scale_ftom = Reciprocal(scale_mtof);
}

void AM_minOutWindowScale() {
  scale_mtof = min_scale_mtof;
  scale_ftom = Reciprocal(scale_mtof);
  AM_activateNewScale();
}

void AM_maxOutWindowScale() {
  scale_mtof = max_scale_mtof;
  scale_ftom = Reciprocal(scale_mtof);
  AM_activateNewScale();
}

// The map's bounds and the scales that fit it. An extent below the
// smallest window counts as that window, so that a level of one vertex or
// of one line divides by no zero.
void AM_findMinMaxBoundaries() {
  min_x = min_y = INT64_MAX;
  max_x = max_y = INT64_MIN;
  for (INT32 i = 0; i < numvertexes; i++) {
    min_x = std::min<INT64>(min_x, vertexes[i].x);
    max_x = std::max<INT64>(max_x, vertexes[i].x);
    min_y = std::min<INT64>(min_y, vertexes[i].y);
    max_y = std::max<INT64>(max_y, vertexes[i].y);
  }
  max_w = max_x - min_x;
  max_h = max_y - min_y;
  const INT64 a = (INT64{f_w} << 32) / std::max(max_w, min_w);
  const INT64 b = (INT64{f_h} << 32) / std::max(max_h, min_h);
  max_scale_mtof = (INT64{f_h} << 32) / min_h;
  min_scale_mtof = std::clamp<INT64>(std::min(a, b), 1, max_scale_mtof);
}

void AM_changeWindowLoc() {
  if (m_paninc.x || m_paninc.y) {
    followplayer = false;
    f_oldloc.x = NO_OLDLOC;
  }
  m_x += m_paninc.x;
  m_y += m_paninc.y;
  if (m_x + m_w / 2 > max_x)
    m_x = max_x - m_w / 2;
  else if (m_x + m_w / 2 < min_x)
    m_x = min_x - m_w / 2;
  if (m_y + m_h / 2 > max_y)
    m_y = max_y - m_h / 2;
  else if (m_y + m_h / 2 < min_y)
    m_y = min_y - m_h / 2;
  m_x2 = m_x + m_w;
  m_y2 = m_y + m_h;
}

void AM_clearMarks() {
  for (mpoint_t &m : markpoints) m.x = -1;
  markpointnum = 0;
}

void AM_addMark() {
  markpoints[markpointnum] = {m_x + m_w / 2, m_y + m_h / 2};
  markpointnum = (markpointnum + 1) % AM_NUMMARKPOINTS;
}

// The tall digits of the marks, when the data set has them.
void AM_loadPics() {
  char name[24];
  for (INT32 i = 0; i < 10; i++) {
    std::snprintf(name, sizeof name, "STTNUM%d", static_cast<int>(i));
    marknums[i] = W_CheckNumForName(name) != LUMPERROR ? static_cast<patch_t *>(W_CachePatchName(name, ZT_STATIC))
                                                        : nullptr;
  }
}

// The frame, the drawer and the scales of a new level or screen size.
void AM_LevelInit() {
  am_recalc = false;
  f_x = f_y = 0;
  f_w = vid.width;
  f_h = vid.height;
  if (rendermode == render_soft)
    AM_drawFline = AM_drawFline_soft;
  else if (rendermode == render_opengl)
    AM_drawFline = HWR_drawAMline;
  else
    I_Error("Automap can't run without a render system");
  AM_loadPics();
  AM_clearMarks();
  AM_findMinMaxBoundaries();
  scale_mtof = std::min<INT64>(min_scale_mtof * 10 / 7, max_scale_mtof);
  scale_ftom = Reciprocal(scale_mtof);
}

void AM_initVariables() {
  automapactive = true;
  f_oldloc.x = NO_OLDLOC;
  fb = screens[0];
  m_w = FTOM(f_w);
  m_h = FTOM(f_h);
  amclock = 0;
  lightlev = 0;
  m_paninc = {0, 0};
  mtof_zoommul = ftom_zoommul = FRAC;
  AM_findFollowedPlayer();
  if (const mobj_t *mo = FollowedMobj()) {
    m_x = mo->x - m_w / 2;
    m_y = mo->y - m_h / 2;
  }
  AM_changeWindowLoc();
  AM_saveScaledValues();
}

// Opens the map; false when the level has nothing to show.
bool AM_Start() {
  if (numvertexes <= 0 || !vertexes) return false;
  bigstate = false;
  if (!stopped) AM_Stop();
  stopped = false;
  if (lastlevel != gamemap || am_recalc) {
    AM_LevelInit();
    lastlevel = gamemap;
  }
  AM_initVariables();
  return true;
}

void AM_changeWindowScale() {
  scale_mtof = (scale_mtof * mtof_zoommul) >> FRACBITS;
  scale_ftom = Reciprocal(scale_mtof);
  if (scale_mtof < min_scale_mtof)
    AM_minOutWindowScale();
  else if (scale_mtof > max_scale_mtof)
    AM_maxOutWindowScale();
  else
    AM_activateNewScale();
}

void AM_doFollowPlayer() {
  const mobj_t *mo = FollowedMobj();
  if (!mo || (f_oldloc.x == mo->x && f_oldloc.y == mo->y)) return;
  // Through the frame's scale and back, so that the centre sits on a pixel.
  m_x = FTOM(MTOF(mo->x)) - m_w / 2;
  m_y = FTOM(MTOF(mo->y)) - m_h / 2;
  m_x2 = m_x + m_w;
  m_y2 = m_y + m_h;
  f_oldloc = {mo->x, mo->y};
}

bool HandleOpenKeyDown(INT32 key) {
  switch (key) {
    case AM_KEY_TOGGLE:
      bigstate = false;
      AM_Stop();
      return true;
    case AM_KEY_ZOOMOUT:
      mtof_zoommul = M_ZOOMOUT;
      ftom_zoommul = M_ZOOMIN;
      return true;
    case AM_KEY_ZOOMIN:
      mtof_zoommul = M_ZOOMIN;
      ftom_zoommul = M_ZOOMOUT;
      return true;
    case AM_KEY_GOBIG:
      bigstate = !bigstate;
      if (bigstate) {
        AM_saveScaledValues();
        AM_minOutWindowScale();
      } else {
        AM_restoreScaledValues();
      }
      return true;
    case AM_KEY_CLEARMARKS: AM_clearMarks(); return true;
    case AM_KEY_FOLLOW:
      followplayer = !followplayer;
      f_oldloc.x = NO_OLDLOC;
      return true;
    case AM_KEY_GRID: grid = !grid; return true;
    case AM_KEY_MARK: AM_addMark(); return true;
    default: break;
  }
  if (followplayer) return false;
  switch (key) {
    case AM_KEY_PANUP: m_paninc.y = FTOM(F_PANINC); return true;
    case AM_KEY_PANDOWN: m_paninc.y = -FTOM(F_PANINC); return true;
    case AM_KEY_PANLEFT: m_paninc.x = -FTOM(F_PANINC); return true;
    case AM_KEY_PANRIGHT: m_paninc.x = FTOM(F_PANINC); return true;
    default: return false;
  }
}

void HandleOpenKeyUp(INT32 key) {
  switch (key) {
    case AM_KEY_ZOOMOUT:
    case AM_KEY_ZOOMIN:
      mtof_zoommul = ftom_zoommul = FRAC;
      break;
    case AM_KEY_PANUP:
    case AM_KEY_PANDOWN:
      if (!followplayer) m_paninc.y = 0;
      break;
    case AM_KEY_PANLEFT:
    case AM_KEY_PANRIGHT:
      if (!followplayer) m_paninc.x = 0;
      break;
    default: break;
  }
}

// ---- Drawing ----

// Bresenham's line on the software screen, both ends included. The ends
// are already clipped to the frame; a pixel outside it is skipped all the
// same, since a write there would land outside the buffer.
void AM_drawFline_soft(INT32 x1, INT32 y1, INT32 x2, INT32 y2, INT32 color) {
  auto plot = [color](INT32 x, INT32 y) {
    if (x < 0 || y < 0 || x >= f_w || y >= f_h) return;
    fb[static_cast<size_t>(y) * static_cast<size_t>(f_w) + static_cast<size_t>(x)] = static_cast<UINT8>(color);
  };
  const INT32 dx = x2 - x1, dy = y2 - y1;
  const INT32 ax = 2 * (dx < 0 ? -dx : dx), ay = 2 * (dy < 0 ? -dy : dy);
  const INT32 sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
  INT32 x = x1, y = y1;
  if (ax > ay) {
    INT32 d = ay - ax / 2;
    for (;;) {
      plot(x, y);
      if (x == x2) return;
      if (d >= 0) {
        y += sy;
        d -= ax;
      }
      x += sx;
      d += ay;
    }
  }
  INT32 d = ax - ay / 2;
  for (;;) {
    plot(x, y);
    if (y == y2) return;
    if (d >= 0) {
      x += sx;
      d -= ay;
    }
    y += sy;
    d += ax;
  }
}

enum : INT32 { LEFT = 1, RIGHT = 2, BOTTOM = 4, TOP = 8 };

INT32 FrameOutcode(const fpoint_t &p) {
  INT32 code = 0;
  if (p.y < 0)
    code |= TOP;
  else if (p.y >= f_h)
    code |= BOTTOM;
  if (p.x < 0)
    code |= LEFT;
  else if (p.x >= f_w)
    code |= RIGHT;
  return code;
}

INT32 MapOutcode(const mpoint_t &p) {
  INT32 code = 0;
  if (p.y > m_y2)
    code |= TOP;
  else if (p.y < m_y)
    code |= BOTTOM;
  if (p.x < m_x)
    code |= LEFT;
  else if (p.x > m_x2)
    code |= RIGHT;
  return code;
}

// Clips a map line to the window and maps it to frame pixels (Cohen and
// Sutherland); false when nothing of it is visible.
bool AM_clipMline(const mline_t &ml, fline_t &fl) {
  if (MapOutcode(ml.a) & MapOutcode(ml.b)) return false;
  fl.a = {CXMTOF(ml.a.x), CYMTOF(ml.a.y)};
  fl.b = {CXMTOF(ml.b.x), CYMTOF(ml.b.y)};
  INT32 out1 = FrameOutcode(fl.a), out2 = FrameOutcode(fl.b);
  // Each pass moves one end onto an edge; four edges end it.
  for (int pass = 0; pass < 8 && (out1 | out2); pass++) {
    if (out1 & out2) return false;
    const INT32 outside = out1 ? out1 : out2;
    const INT64 dx = fl.b.x - fl.a.x, dy = fl.a.y - fl.b.y;
    fpoint_t tmp{};
    if (outside & TOP) {
      tmp = {fl.a.x + dx * fl.a.y / dy, 0};
    } else if (outside & BOTTOM) {
      tmp = {fl.a.x + dx * (fl.a.y - (f_h - 1)) / dy, f_h - 1};
    } else if (outside & RIGHT) {
      tmp = {f_w - 1, fl.a.y + dy * (f_w - 1 - fl.a.x) / dx};
    } else {
      tmp = {0, fl.a.y + dy * fl.a.x / dx};
    }
    if (outside == out1) {
      fl.a = tmp;
      out1 = FrameOutcode(fl.a);
    } else {
      fl.b = tmp;
      out2 = FrameOutcode(fl.b);
    }
  }
  return !(out1 | out2);
}

void AM_drawMline(const mline_t &ml, INT32 color) {
  fline_t fl;
  if (AM_clipMline(ml, fl))
    AM_drawFline(static_cast<INT32>(fl.a.x), static_cast<INT32>(fl.a.y), static_cast<INT32>(fl.b.x),
                 static_cast<INT32>(fl.b.y), color);
}

// The first grid line at or after `start`, on the blockmap's lattice.
INT64 FirstGridLine(INT64 start, INT64 origin) {
  INT64 offset = (start - origin) % GRIDSTEP;
  if (offset < 0) offset += GRIDSTEP;
  return offset ? start + GRIDSTEP - offset : start;
}

void AM_drawGrid(INT32 color) {
  for (INT64 x = FirstGridLine(m_x, bmaporgx); x < m_x + m_w; x += GRIDSTEP)
    AM_drawMline({{x, m_y}, {x, m_y + m_h}}, color);
  for (INT64 y = FirstGridLine(m_y, bmaporgy); y < m_y + m_h; y += GRIDSTEP)
    AM_drawMline({{m_x, y}, {m_x + m_w, y}}, color);
}

bool Closed(const sector_t *s) { return s->floorheight == s->ceilingheight; }

// The colour of a line by its sectors, the no-climb variant second.
INT32 LineColor(const line_t &line) {
  const bool noclimb = line.flags & ML_NOCLIMB;
  const sector_t *front = line.frontsector, *back = line.backsector;
  auto pick = [noclimb](INT32 plain, INT32 climb) { return noclimb ? climb : plain; };
  if (!back || !front) return pick(136, 252);
  const bool fc = Closed(front), bc = Closed(back);
  if (fc != bc) return pick(128, 248);
  if (fc && bc) return pick(16, 204);
  if (front->floorheight != back->floorheight) return pick(48, 32);
  if (front->ceilingheight != back->ceilingheight) return pick(112, 176);
  return pick(16, 204);
}

void AM_drawWalls() {
  for (INT32 i = 0; i < numlines; i++) {
    const line_t &line = lines[i];
    if (!line.v1 || !line.v2) continue;
    AM_drawMline({{line.v1->x, line.v1->y}, {line.v2->x, line.v2->y}}, LineColor(line) + lightlev);
  }
}

void AM_drawLineCharacter(const mline_t *shape, size_t count, INT64 scale, angle_t angle, INT32 color, INT64 x,
                          INT64 y) {
  const INT64 c = finecosine[angle >> ANGLETOFINESHIFT], s = finesine[angle >> ANGLETOFINESHIFT];
  auto place = [&](mpoint_t p) {
    if (scale) p = {(p.x * scale) >> FRACBITS, (p.y * scale) >> FRACBITS};
    if (angle) p = {(p.x * c - p.y * s) >> FRACBITS, (p.x * s + p.y * c) >> FRACBITS};
    return mpoint_t{p.x + x, p.y + y};
  };
  for (size_t i = 0; i < count; i++) AM_drawMline({place(shape[i].a), place(shape[i].b)}, color);
}

void AM_drawPlayers() {
  constexpr size_t arrowlines = std::size(player_arrow);
  if (!multiplayer) {
    if (const mobj_t *mo = FollowedMobj()) AM_drawLineCharacter(player_arrow, arrowlines, 0, mo->angle, 0, mo->x, mo->y);
    return;
  }
  for (INT32 i = 0; i < MAXPLAYERS; i++) {
    const player_t &p = players[i];
    if (!playeringame[i] || p.spectator || !p.mo || P_MobjWasRemoved(p.mo)) continue;
    INT32 color = THINGCOLORS;
    if (p.skincolor) color = R_GetTranslationColormap(TC_DEFAULT, p.skincolor, GTC_CACHE)[168];
    AM_drawLineCharacter(player_arrow, arrowlines, 0, p.mo->angle, color + lightlev, p.mo->x, p.mo->y);
  }
}

void AM_drawThings(INT32 color) {
  for (INT32 i = 0; i < numsectors; i++)
    for (const mobj_t *t = sectors[i].thinglist; t; t = t->snext)
      AM_drawLineCharacter(thintriangle_guy, std::size(thintriangle_guy), 16 * FRAC, t->angle, color + lightlev, t->x,
                           t->y);
}

void AM_drawMarks() {
  for (INT32 i = 0; i < AM_NUMMARKPOINTS; i++) {
    if (markpoints[i].x == -1 || !marknums[i]) continue;
    const INT64 fx = CXMTOF(markpoints[i].x), fy = CYMTOF(markpoints[i].y);
    if (fx >= f_x && fx <= f_w - 5 && fy >= f_y && fy <= f_h - 6)
      V_DrawScaledPatch(static_cast<INT32>(fx), static_cast<INT32>(fy), V_NOSCALESTART | V_NOSCALEPATCH, marknums[i]);
  }
}

void AM_drawCrosshair(INT32 color) {
  if (!fb) return;
  const size_t at = (static_cast<size_t>(f_h + 1) * static_cast<size_t>(f_w)) / 2;
  if (vid.bpp == 1)
    fb[at] = static_cast<UINT8>(color);
  else if (vid.bpp == 2)
    reinterpret_cast<UINT16 *>(fb)[at] = static_cast<UINT16>(color);
}

void AM_clearFB(INT32 color) {
  if (rendermode == render_opengl) {
    HWR_clearAutomap();
    return;
  }
  std::memset(fb, color, static_cast<size_t>(f_w) * static_cast<size_t>(f_h) * static_cast<size_t>(vid.bpp));
}

}  // namespace

void AM_Stop() {
  automapactive = false;
  stopped = true;
}

boolean AM_Responder(event_t *ev) {
  if (!devparm && !cv_debug) return false;
  if (!automapactive) {
    // The map shows every player: it stays closed in a net game.
    if (netgame || ev->type != ev_keydown || ev->data1 != AM_KEY_TOGGLE) return false;
    if (gamekeydown[KEY_LALT_CODE] || gamekeydown[KEY_RALT_CODE]) return false;
    return AM_Start();
  }
  if (ev->type == ev_keydown) return HandleOpenKeyDown(ev->data1);
  if (ev->type == ev_keyup) HandleOpenKeyUp(ev->data1);
  return false;
}

void AM_Ticker() {
  if (!cv_debug) AM_Stop();
  if (dedicated || !automapactive) return;
  amclock++;
  if (followplayer) AM_doFollowPlayer();
  if (ftom_zoommul != FRAC) AM_changeWindowScale();
  if (m_paninc.x || m_paninc.y) AM_changeWindowLoc();
}

void AM_Drawer() {
  if (!automapactive) return;
  // The screen may have been set up again since the map opened.
  if (rendermode == render_soft) fb = screens[0];
  if (rendermode == render_soft && !fb) return;
  // A frame sized for another mode would reach past the screen: the frame is
  // taken again at the next opening.
  if (f_w != vid.width || f_h != vid.height) {
    am_recalc = true;
    AM_Stop();
    return;
  }
  AM_clearFB(BACKGROUND);
  if (grid) AM_drawGrid(GRIDCOLORS);
  AM_drawWalls();
  AM_drawPlayers();
  AM_drawThings(THINGCOLORS);
  if (rendermode == render_soft) AM_drawCrosshair(XHAIRCOLORS);
  AM_drawMarks();
}
