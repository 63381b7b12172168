// State of one OpenGL view shared by its walk, its walls and its planes.
#pragma once

#include "hardware/hw_defs.h"
#include "m_fixed.h"
#include "qtypes.h"
#include "tables.h"

struct sector_t;
struct seg_t;
struct side_t;
struct line_t;
struct extracolormap_t;
struct poly_t;
struct ffloor_t;

// The view position and angle for this renderer (16.16); dup_viewangle is
// turned for the extra walks.
extern fixed_t dup_viewx, dup_viewy, dup_viewz;
extern angle_t dup_viewangle;
// The view as floats.
extern float gr_viewx, gr_viewy, gr_viewz, gr_viewsin, gr_viewcos;
extern float gr_viewludsin, gr_viewludcos, gr_fovlud;
extern gltransform_t atransform;
// The transform of camera-facing quads and of the sky: the view's corners
// already turned, only the projection (and the flip) left to apply.
extern gltransform_t gr_spritetransform;

// What the walk is working on.
extern sector_t *gr_frontsector, *gr_backsector;
extern seg_t *gr_curline;
extern side_t *gr_sidedef;
extern line_t *gr_linedef;
// A sky plane was seen (or split screen): the sky must be drawn.
extern boolean drawsky;
// Stamp of every queued translucent wall and plane, in the order found.
extern INT32 drawcount;

// The control sector of a 3D floor, or null when its number is not one of
// the level's.
const sector_t *HWR_ControlSector(const ffloor_t *rover);

// Walls of the seg in gr_curline between two fractions of its length.
void HWR_StoreWallRange(double startfrac, double endfrac);

// A plane from a subsector polygon (the flat already current). With a
// control sector, its floor or ceiling offsets and angle scroll and turn
// the flat; without one gr_frontsector's do, or nothing when that is null.
void HWR_RenderPlane(const poly_t *polygon, fixed_t height, UINT32 flags, INT32 lightlevel, INT32 lumpnum,
                     const sector_t *control, UINT8 alpha, boolean fogplane, const extracolormap_t *colormap);
// Queues a translucent plane for the sorted pass.
void HWR_AddTransparentFloor(INT32 lumpnum, const poly_t *polygon, fixed_t height, INT32 lightlevel, UINT8 alpha,
                             const sector_t *control, UINT32 flags, boolean fogplane,
                             const extracolormap_t *colormap);
// Queues a translucent wall for the sorted pass.
void HWR_AddTransparentWall(const glvertex_t quad[4], const glsurface_t *surface, INT32 texnum, UINT32 flags,
                            boolean fogwall, INT32 lightlevel, const extracolormap_t *colormap);
// Whether anything waits for the sorted pass; the pass itself, which
// empties both queues.
boolean HWR_HasQueuedSurfaces();
void HWR_CreateDrawNodes();
// Empties both queues without drawing (a new view).
void HWR_ClearQueues();
