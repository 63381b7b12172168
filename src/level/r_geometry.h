// Geometric queries of the map: angles and distances between points, the
// side of a partition or seg a point lies on, the subsector holding a point,
// and the projected scale of a wall. The play simulation uses them too, so
// every machine must get the same bits: only table look-ups, FixedMul,
// FixedDiv and SlopeDiv are used.
#pragma once

#include "r_defs.h"

angle_t R_PointToAngle(fixed_t x, fixed_t y);
angle_t R_PointToAngle2(fixed_t x1, fixed_t y1, fixed_t x2, fixed_t y2);
fixed_t R_PointToDist(fixed_t x, fixed_t y);
fixed_t R_PointToDist2(fixed_t x1, fixed_t y1, fixed_t x2, fixed_t y2);

// 0 on the front (right) side, 1 on the back.
INT32 R_PointOnSide(fixed_t x, fixed_t y, const node_t *node);
INT32 R_PointOnSegSide(fixed_t x, fixed_t y, const seg_t *line);

subsector_t *R_PointInSubsector(fixed_t x, fixed_t y);
// While on, R_PointInSubsector keeps its last answer and gives it again for
// the same point without walking the tree: the caller promises that the
// node tree stays as it is meanwhile (a tic's thinking). Switching either
// way forgets the kept answer.
void R_KeepLastSubsector(bool on);
// Notes for each blockmap cell where R_PointInSubsector's walk of the node
// tree may start for a point in it; once the level's nodes and blockmap are
// loaded (the notes go with the level's memory).
void R_MapCellNodes();
// As R_PointInSubsector, but null when the point lies behind one of the
// subsector's segs (outside the map); subsector 0 when the map has no nodes.
subsector_t *R_IsPointInSubsector(fixed_t x, fixed_t y);

// Scale of the wall being stored at a view angle; always within 256 .. 64.0.
fixed_t R_ScaleFromGlobalAngle(angle_t visangle);

// Sloped-plane helpers.
secplane_t *R_SecplaneFlipVert(secplane_t *plane);
boolean R_ArePlanesSame(const secplane_t *original, const secplane_t *other);
boolean R_ArePlanesDifferent(const secplane_t *original, const secplane_t *other);
fixed_t R_SecplanePointToDist(const secplane_t *plane, fixed_t x, fixed_t y, fixed_t z);
fixed_t R_SecplanePointToDist2(const secplane_t *plane, fixed_t x, fixed_t y, fixed_t z);
fixed_t R_SecplaneZatPoint(const secplane_t *plane, fixed_t x, fixed_t y);
fixed_t R_SecplaneZatPointDist(const secplane_t *plane, fixed_t x, fixed_t y, fixed_t dist);
fixed_t R_SecplaneChangeHeight(secplane_t *plane, fixed_t hdiff);
fixed_t R_SecplaneHeightDiff(const secplane_t *plane, fixed_t oldd);
