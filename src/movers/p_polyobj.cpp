// Polyobjects: level set-up (gathering, the id hash, the anchor move), the
// polyobject blockmap and subsector links, containment tests, and the two
// movement primitives with their effect on objects.
#include "p_polyobj.h"

#include <algorithm>
#include <vector>

#include "console.h"
#include "d_player.h"
#include "hardware/hw_bsp.h"
#include "i_system.h"
#include "m_bbox.h"
#include "m_misc.h"
#include "p_blockmap.h"
#include "p_map.h"
#include "p_maputl.h"
#include "p_mobj.h"
#include "p_mobjflags.h"
#include "p_mobjthink.h"
#include "p_sectoraction.h"
#include "p_specsearch.h"
#include "p_tick.h"
#include "r_defs.h"
#include "r_geometry.h"
#include "r_state.h"
#include "z_zone.h"

// Builds the level's polyobjects from map segs and keeps their geometry, collision and map links
// in step as they move. Set-up gathers the segs around each spawn spot, enters whole polyobjects
// in an id hash, shifts them from their anchor to the spot and links them into the blockmap. A
// move changes the vertices and lines first, then pushes objects away, and is undone if something
// blocks it; only a successful move updates the origin or angle and the links. The array is shared
// by look-ups, hash and child scans, which refer to its entries by index.
polyobj_t *PolyObjects = nullptr;
INT32 numPolyObjects = 0;

namespace {

// Free blockmap link nodes, reused before allocating new ones.
polymaplink_t *bmap_freelist = nullptr;

constexpr INT32 SECSPEC_TOUCH = 4;
constexpr UINT32 PO_NOCLIMBFLAG = 0x400;
constexpr UINT32 PO_EFFECT4FLAGS = 0x30;

// Grows a zone array of pointers or records to hold one more entry: four
// first, then twice as many.
template <typename T>
void Grow(T *&array, size_t count, size_t &capacity) {
  // One doubling is always enough because callers add a single entry at a time. The array may move
  // in memory, so the pointer is updated through the reference.
  if (count < capacity) return;
  capacity = capacity ? capacity * 2 : 4;
  array = static_cast<T *>(Z_Realloc(array, capacity * sizeof(T), ZT_LEVEL, nullptr));
}

bool SamePoint(const vertex_t *a, const vertex_t *b) { return a->x == b->x && a->y == b->y; }

void Polyobj_addVertex(polyobj_t *po, vertex_t *v) {
  // Compares pointers, not coordinates: neighbouring segs share a vertex, and moving it twice in
  // one step would tear the outline.
  for (size_t i = 0; i < po->numVerts; i++)
    if (po->vertList[i] == v) return;
  // The three vertex arrays share one capacity. Grow changes this local copy, and a difference
  // from the stored value shows that the other two arrays must grow as well.
  size_t capacity = po->vertCapacity;
  Grow(po->vertList, po->numVerts, capacity);
  if (capacity != po->vertCapacity) {
    po->baseVerts = static_cast<vertex_t *>(Z_Realloc(po->baseVerts, capacity * sizeof(vertex_t), ZT_LEVEL, nullptr));
    po->prevVerts = static_cast<vertex_t *>(Z_Realloc(po->prevVerts, capacity * sizeof(vertex_t), ZT_LEVEL, nullptr));
    po->vertCapacity = capacity;
  }
  po->vertList[po->numVerts] = v;
  // Holds map coordinates for now; MoveToSpawnSpot makes it relative to the origin, which is the
  // form Polyobj_rotate needs.
  po->baseVerts[po->numVerts] = *v;
  po->prevVerts[po->numVerts] = *v;
  po->numVerts++;
}

void Polyobj_addLine(polyobj_t *po, line_t *line) {
  // A line split into several segs arrives here once for each, but must be listed once, or its box
  // would be shifted repeatedly in a move.
  for (size_t i = 0; i < po->numPolyLines; i++)
    if (po->lineList[i] == line) return;
  Grow(po->lineList, po->numPolyLines, po->lineCapacity);
  po->lineList[po->numPolyLines++] = line;
  line->polyobj = po;
}

void Polyobj_addSeg(polyobj_t *po, seg_t *seg) {
  Grow(po->segList, po->numSegs, po->segCapacity);
  po->segList[po->numSegs++] = seg;
  // Claims the seg. FreeSeg and AddBackSegs test this field, so no seg is added twice; this
  // function itself does not check.
  seg->polyseg = po;
  Polyobj_addVertex(po, seg->v1);
  Polyobj_addVertex(po, seg->v2);
  Polyobj_addLine(po, seg->linedef);
}

// Adds the back-side segs of the line that are not in the polyobject yet;
// they are never drawn on their own.
void AddBackSegs(polyobj_t *po, const line_t *line) {
  for (INT32 i = 0; i < numsegs; i++) {
    seg_t *seg = &segs[i];
    if (seg->linedef != line || seg->side != 1 || seg->polyseg) continue;
    seg->dontrenderme = 1;
    Polyobj_addSeg(po, seg);
  }
}

// A seg may join a polyobject only when no polyobject holds it yet.
bool FreeSeg(const seg_t *seg) { return !seg->polyseg; }

// The front-side seg that continues the outline from the vertex, or null.
seg_t *NextOutlineSeg(const vertex_t *from) {
  for (INT32 i = 0; i < numsegs; i++) {
    seg_t *seg = &segs[i];
    // Compares coordinates, because two vertices at the same spot need not be the same record.
    // When several segs fit, the first in map order is taken.
    if (seg->side == 0 && FreeSeg(seg) && SamePoint(seg->v1, from)) return seg;
  }
  return nullptr;
}

UINT32 FlagsFromLine(const line_t *line) {
  UINT32 flags = POF_DEFAULT;
  if (line->flags & ML_EFFECT1) flags |= PO_FRONTONLY;
  // With both flags cleared the polyobject neither pushes nor carries objects, since
  // Polyobj_clipThings and CarryRiders return at once.
  if (line->flags & ML_EFFECT2) flags &= ~static_cast<UINT32>(PO_SOLIDSIDES | PO_SOLIDPLANES);
  if (line->flags & ML_EFFECT3) flags |= PO_STOPBYPUSHABLE;
  if (line->flags & ML_EFFECT4) flags |= PO_EFFECT4FLAGS;
  if (line->flags & ML_NOCLIMB) flags |= PO_NOCLIMBFLAG;
  return flags;
}

// The first-line method: the outline starting at a line with special 20
// whose information line names this polyobject. False when none does.
bool FindSegsFromFirstLine(polyobj_t *po) {
  for (INT32 i = 0; i < numsegs; i++) {
    seg_t *first = &segs[i];
    // The outline runs along the front sides; a back-side seg never starts it.
    if (first->side != 0 || !FreeSeg(first) || first->linedef->special != POLYOBJ_START_LINE) continue;
    INT32 id = 0, parent = 0, light = 0;
    Polyobj_GetInfo(first->linedef->tag, &id, &parent, &light);
    if (id != po->id) continue;

    po->flags = FlagsFromLine(first->linedef);
    const bool frontonly = po->flags & PO_FRONTONLY;
    Polyobj_addSeg(po, first);
    if (!frontonly) AddBackSegs(po, first->linedef);
    // Follows the outline from end to start until it meets the first vertex again. Each seg found
    // is claimed at once, so the search cannot return it again and the loop ends even on a faulty
    // map.
    for (seg_t *cur = first; !SamePoint(cur->v2, first->v1);) {
      cur = NextOutlineSeg(cur->v2);
      if (!cur) {
        CONS_Debug(DBG_POLYOBJ, "Polyobject %d is not closed\n", po->id);
        po->broken = true;
        break;
      }
      Polyobj_addSeg(po, cur);
      if (!frontonly) AddBackSegs(po, cur->linedef);
    }
    // A polyobject naming itself as parent gets none. The result is true even for an open outline,
    // so the ordered-line method is not tried on a polyobject already marked broken.
    po->parent = parent == po->id ? -1 : parent;
    return true;
  }
  return false;
}

// The ordered-line method: every line with special 21 whose information
// line names this polyobject, highest order number first. Equal numbers keep
// the map's seg order, so that every machine orders them alike.
void FindSegsFromOrderedLines(polyobj_t *po) {
  struct Ordered {
    seg_t *seg;
    INT32 order;
    INT32 index;
    INT32 light;
  };
  std::vector<Ordered> found;
  for (INT32 i = 0; i < numsegs; i++) {
    seg_t *seg = &segs[i];
    if (!FreeSeg(seg) || seg->linedef->special != POLYOBJ_EXPLICIT_LINE) continue;
    INT32 id = 0, order = 0, light = 0;
    // This method reads the information sector differently: the second value is the line's order
    // and the third, the light level, names the parent. Lines with an order of 0 or less are left
    // out.
    Polyobj_GetInfo(seg->linedef->tag, &id, &order, &light);
    if (id == po->id && order > 0) found.push_back({seg, order, i, light});
  }
  if (found.empty()) {
    CONS_Debug(DBG_POLYOBJ, "Polyobject %d is empty\n", po->id);
    po->broken = true;
    return;
  }
  std::sort(found.begin(), found.end(), [](const Ordered &a, const Ordered &b) {
    return a.order != b.order ? a.order > b.order : a.index < b.index;
  });
  po->flags = POF_DEFAULT;
  // Segs are added in sorted order, so the line with the highest order becomes the first in the
  // line list, and its back sector the control sector. The parent comes from the same entry.
  for (const Ordered &o : found) Polyobj_addSeg(po, o.seg);
  const INT32 parent = static_cast<UINT16>(found.front().light);
  po->parent = parent == po->id ? -1 : parent;
}

// The unsigned remainder gives a valid index for negative ids too: with ten polyobjects, -1 falls
// into bucket 5. The count must not be zero.
UINT32 Bucket(INT32 id) { return static_cast<UINT32>(id) % static_cast<UINT32>(numPolyObjects); }

void HashInsert(polyobj_t *po) {
  const INT32 index = static_cast<INT32>(po - PolyObjects);
  // Each array entry serves both as a polyobject and as the head of the bucket with its index.
  // With ten polyobjects, ids 3 and 13 share bucket 3; inserting 13 second puts it in front, and
  // its hashNext leads to 3.
  polyobj_t &bucket = PolyObjects[Bucket(po->id)];
  po->hashNext = bucket.hashFirst;
  bucket.hashFirst = index;
}

void Polyobj_spawnPolyObj(polyobj_t *po, mobj_t *spot) {
  // The id is read from the angle field of the map thing, cut to 16 bits as in MoveToSpawnSpot, so
  // that spot and anchor agree. An object without a map thing gets -1.
  po->id = spot->spawnpoint ? static_cast<INT16>(spot->spawnpoint->angle) : -1;
  po->damage = spot->info->editornum == POLYOBJ_SPAWNCRUSH_DOOMEDNUM ? 3 : 0;
  po->thrust = FRACUNIT;
  po->flags = 0;
  po->parent = -1;
  po->origin.x = spot->x;
  po->origin.y = spot->y;
  // A second polyobject with an id already built takes none of its lines.
  if (Polyobj_GetForNum(po->id)) {
    CONS_Debug(DBG_POLYOBJ, "Polyobject id conflict: %d\n", po->id);
    po->broken = true;
    return;
  }
  if (!FindSegsFromFirstLine(po)) FindSegsFromOrderedLines(po);
  // A broken polyobject never enters the hash, so look-ups by id do not find it. It stays in the
  // array, where Polyobj_GetChild can still return it.
  if (po->broken) return;
  CONS_Debug(DBG_POLYOBJ, "PO ID: %d; Num verts: %s\n", po->id, sizeu1(po->numVerts));
  HashInsert(po);
}

void MoveToSpawnSpot(mobj_t *anchor) {
  const INT32 id = anchor->spawnpoint ? static_cast<INT16>(anchor->spawnpoint->angle) : -1;
  polyobj_t *po = Polyobj_GetForNum(id);
  if (!po) {
    CONS_Debug(DBG_POLYOBJ, "Bad polyobject %d for anchor point\n", id);
    return;
  }
  if (po->broken) return;
  // The subsector link doubles as the mark of a finished anchor move, because the link is made at
  // the end of it. A second anchor would shift the lines again.
  if (po->inSubsector) {
    CONS_Debug(DBG_POLYOBJ, "Polyobj %d has more than one anchor\n", id);
    return;
  }
  const fixed_t ax = anchor->spawnpoint->x * FRACUNIT, ay = anchor->spawnpoint->y * FRACUNIT;
  // The outline is drawn around the anchor and belongs at the spawn spot. With the anchor at x
  // 1000 and the spot at 100, dx is 900: a vertex at 1032 moves to 132, and its base x becomes 32.
  const fixed_t dx = ax - po->origin.x, dy = ay - po->origin.y;
  for (size_t i = 0; i < po->numPolyLines; i++) {
    line_t *line = po->lineList[i];
    line->bbox[BOXTOP] -= dy;
    line->bbox[BOXBOTTOM] -= dy;
    line->bbox[BOXLEFT] -= dx;
    line->bbox[BOXRIGHT] -= dx;
  }
  for (size_t i = 0; i < po->numVerts; i++) {
    vertex_t *v = po->vertList[i];
    v->x -= dx;
    v->y -= dy;
    po->baseVerts[i].x = v->x - po->origin.x;
    po->baseVerts[i].y = v->y - po->origin.y;
  }
  Polyobj_attachToSubsec(po);
}

// ---- The blockmap links ----

// The cell of a coordinate, counted from the origin without overflowing
// however far apart the two lie.
INT32 CellOf(fixed_t coord, fixed_t origin) {
  // Cells are 128 units wide. The shift rounds down, so a point just left of the origin lies in
  // cell -1 and not in 0; callers leave out such cells with CellInMap.
  return static_cast<INT32>((INT64{coord} - INT64{origin}) >> (FRACBITS + 7));
}

bool CellInMap(INT32 x, INT32 y) { return x >= 0 && y >= 0 && x < bmapwidth && y < bmapheight; }

polymaplink_t *NewLink() {
  if (bmap_freelist) {
    // A reused node still holds its old values, so the caller must set all its fields.
    polymaplink_t *link = bmap_freelist;
    bmap_freelist = link->next;
    return link;
  }
  return static_cast<polymaplink_t *>(Z_Malloc(sizeof(polymaplink_t), ZT_LEVEL, nullptr));
}

// ---- Pushing objects out of moved lines ----

constexpr INT32 PUSHED = 1, BLOCKED = 2;

void Extent(const polyobj_t *po, fixed_t &bottom, fixed_t &top) {
  const sector_t *ctl = Polyobj_ControlSector(po);
  // Without a control sector the polyobject has no height limits and blocks over the full range.
  bottom = ctl ? ctl->floorheight : INT32_MIN;
  top = ctl ? ctl->ceilingheight : INT32_MAX;
}

void PushAway(polyobj_t *po, line_t *line, mobj_t *mo) {
  // The line's direction less 90 degrees points to its front. A line running north, at 90 degrees,
  // pushes towards 0, which is east.
  const angle_t normal = R_PointToAngle2(line->v1->x, line->v1->y, line->v2->x, line->v2->y) - ANGLE_90;
  const INT32 fa = static_cast<INT32>(normal >> ANGLETOFINESHIFT);
  const fixed_t pushx = FixedMul(po->thrust, finecosine[fa]);
  const fixed_t pushy = FixedMul(po->thrust, finesine[fa]);
  mo->momx += pushx;
  mo->momy += pushy;
  vertex_t closest{};
  P_ClosestPointOnLine(mo->x, mo->y, line, &closest);
  // The object must be unlinked at its old position and linked again at the new one, or the
  // blockmap and sector lists would no longer match its coordinates.
  P_UnsetThingPosition(mo);
  // Places the object a radius and the push away from the nearest point of the line. With a radius
  // of 16 and a push of 1 unit to the east, it ends 17 units from the line, with the same push
  // added to its momentum.
  mo->x = closest.x + FixedMul(mo->radius, finecosine[fa]) + pushx;
  mo->y = closest.y + FixedMul(mo->radius, finesine[fa]) + pushy;
  P_SetThingPosition(mo);
  if (po->damage && (mo->flags & MF_SHOOTABLE)) {
    P_CheckPosition(mo, mo->x + pushx, mo->y + pushy);
    mo->floorz = tmfloorz;
    mo->ceilingz = tmceilingz;
  }
}

// The objects whose centres lie in the cells of the box, in cell order.
std::vector<mobj_t *> ObjectsNear(fixed_t left, fixed_t right, fixed_t bottom, fixed_t top) {
  // Collects the objects before any is handled, because PushAway relinks them and would change the
  // very lists being walked. The result is empty when there is no blockmap.
  std::vector<mobj_t *> found;
  if (!blocklinks) return found;
  const blockspan_t xs = P_BlockSpanX(left, right);
  const blockspan_t ys = P_BlockSpanY(bottom, top);
  for (INT32 by = ys.first; by <= ys.last; by++)
    for (INT32 bx = xs.first; bx <= xs.last; bx++)
      for (mobj_t *mo = blocklinks[by * bmapwidth + bx]; mo; mo = mo->bnext) found.push_back(mo);
  return found;
}

INT32 Polyobj_clipThings(polyobj_t *po, line_t *line) {
  if (!(po->flags & (PO_SOLIDSIDES | PO_SOLIDPLANES))) return 0;
  fixed_t pobottom, potop;
  Extent(po, pobottom, potop);
  sector_t *ctl = Polyobj_ControlSector(po);
  INT32 hits = 0;
  // Objects are listed by the cell of their centre, so the search is widened by the largest radius
  // to find those that only reach the line with their edge.
  for (mobj_t *mo : ObjectsNear(line->bbox[BOXLEFT] - MAXRADIUS, line->bbox[BOXRIGHT] + MAXRADIUS,
                                line->bbox[BOXBOTTOM] - MAXRADIUS, line->bbox[BOXTOP] + MAXRADIUS)) {
    if (!(mo->flags & MF_SOLID) && !mo->player) continue;
    if (mo->flags & MF_NOCLIP) continue;
    // Compares with strict overlap in height: an object standing exactly on top is not pushed, but
    // left to CarryRiders. The sum is taken in 64 bits, as it could overflow near the top of the
    // range.
    if (INT64{mo->z} + mo->height <= pobottom || mo->z >= potop) continue;
    fixed_t box[4];
    box[BOXTOP] = mo->y + mo->radius;
    box[BOXBOTTOM] = mo->y - mo->radius;
    box[BOXLEFT] = mo->x - mo->radius;
    box[BOXRIGHT] = mo->x + mo->radius;
    // The side test below treats the line as endless, so objects beyond its ends are ruled out by
    // their boxes first. Boxes that merely touch do not count.
    if (box[BOXRIGHT] <= line->bbox[BOXLEFT] || box[BOXLEFT] >= line->bbox[BOXRIGHT] ||
        box[BOXTOP] <= line->bbox[BOXBOTTOM] || box[BOXBOTTOM] >= line->bbox[BOXTOP])
      continue;
    // A result of -1 means that the line runs through the box; an object wholly on one side is
    // left alone.
    if (P_BoxOnLineSide(box, line) != -1) continue;
    if ((mo->flags & MF_PUSHABLE) && (po->flags & PO_STOPBYPUSHABLE))
      hits |= BLOCKED;
    else
      PushAway(po, line, mo);
    if (mo->player && !(po->flags & PO_NOTOUCHSPECIAL) && ctl && (ctl->specialflags & SECSPEC_TOUCH))
      P_ProcessSpecialSector(mo->player, mo->subsector ? mo->subsector->sector : nullptr, ctl);
    hits |= PUSHED;
  }
  return hits;
}

bool ClipAllLines(polyobj_t *po) {
  bool blocked = false;
  // Goes through all lines even after one is blocked. Objects are therefore pushed along the whole
  // outline, and stay pushed when the caller takes the move back.
  for (size_t i = 0; i < po->numPolyLines; i++)
    if (Polyobj_clipThings(po, po->lineList[i]) & BLOCKED) blocked = true;
  return blocked;
}

void ShiftVertsAndLines(polyobj_t *po, fixed_t dx, fixed_t dy) {
  for (size_t i = 0; i < po->numVerts; i++) {
    po->vertList[i]->x += dx;
    po->vertList[i]->y += dy;
  }
  // A straight shift leaves the lines' deltas and slopes as they are, so moving the boxes is
  // enough and Polyobj_rotateLine is not needed.
  for (size_t i = 0; i < po->numPolyLines; i++) {
    line_t *line = po->lineList[i];
    line->bbox[BOXTOP] += dy;
    line->bbox[BOXBOTTOM] += dy;
    line->bbox[BOXLEFT] += dx;
    line->bbox[BOXRIGHT] += dx;
  }
}

// Carries the objects standing on the polyobject's top (a reversed
// object: hanging from its bottom) by the move.
void CarryRiders(polyobj_t *po, fixed_t dx, fixed_t dy) {
  if (!(po->flags & (PO_SOLIDSIDES | PO_SOLIDPLANES))) return;
  const sector_t *ctl = Polyobj_ControlSector(po);
  if (!ctl || !blocklinks) return;
  // Each object once per move, marked in a list of our own so that no
  // field an object's own actions use is overwritten.
  std::vector<mobj_t *> carried;
  // These are still the cells of the position before the move, as Relink runs afterwards.
  for (INT32 by = po->blockCells[BOXBOTTOM]; by <= po->blockCells[BOXTOP]; by++) {
    for (INT32 bx = po->blockCells[BOXLEFT]; bx <= po->blockCells[BOXRIGHT]; bx++) {
      if (!CellInMap(bx, by)) continue;
      std::vector<mobj_t *> here;
      // P_TryMove relinks the object it moves, so each cell is copied before its objects are
      // carried. One carried into a cell visited later is caught by the list above.
      for (mobj_t *mo = blocklinks[by * bmapwidth + bx]; mo; mo = mo->bnext) here.push_back(mo);
      for (mobj_t *mo : here) {
        if (std::find(carried.begin(), carried.end(), mo) != carried.end()) continue;
        if (!(mo->flags & MF_SOLID) && !mo->player) continue;
        if (mo->flags & MF_NOCLIP) continue;
        const bool flipped = mo->eflags & MFE_VERTICALFLIP;
        const bool onit = flipped ? mo->z + mo->height == ctl->floorheight : mo->z == ctl->ceilingheight;
        if (!onit || !P_MobjInsidePolyobj(po, mo)) continue;
        carried.push_back(mo);
        P_TryMove(mo, mo->x + dx, mo->y + dy, true);
      }
    }
  }
}

void Relink(polyobj_t *po) {
  // Removal comes first because it relies on the cells stored at the last link, which linking
  // overwrites. Attaching also recomputes the centroid from the moved vertices, and waypoint rides
  // take their position from it.
  Polyobj_removeFromBlockmap(po);
  Polyobj_removeFromSubsec(po);
  Polyobj_linkToBlockmap(po);
  Polyobj_attachToSubsec(po);
  // The OpenGL renderer draws the segs from float copies of their ends.
  HWR_UpdatePolyobjSegEnds(po);
}

}  // namespace

// ---- Set-up and look-up ----

void Polyobj_GetInfo(INT16 tag, INT32 *polyID, INT32 *parentID, INT32 *potrans) {
  // The information line's front sector holds the values: a floor height of 5 units means id 5,
  // the special is the second value and the light level the third. A missing line or front sector
  // stops the game. Each output pointer may be null.
  const INT32 i = P_FindSpecialLineFromTag(POLYINFO_SPECIALNUM, tag, -1);
  if (i < 0) I_Error("Polyobject (tag: %d) needs line %d for information.\n", tag, POLYINFO_SPECIALNUM);
  const sector_t *info = lines[i].frontsector;
  if (!info) I_Error("Polyobject (tag: %d) needs line %d for information.\n", tag, POLYINFO_SPECIALNUM);
  if (polyID) *polyID = info->floorheight >> FRACBITS;
  if (parentID) *parentID = info->special;
  if (potrans) *potrans = info->lightlevel;
}

polyobj_t *Polyobj_GetForNum(INT32 id) {
  if (!PolyObjects || numPolyObjects <= 0) return nullptr;
  // The chain ends at an index outside the array; set-up uses the polyobject count as that end
  // mark.
  INT32 i = PolyObjects[Bucket(id)].hashFirst;
  while (i >= 0 && i < numPolyObjects && PolyObjects[i].id != id) i = PolyObjects[i].hashNext;
  return i >= 0 && i < numPolyObjects ? &PolyObjects[i] : nullptr;
}

polyobj_t *Polyobj_GetChild(polyobj_t *po, INT32 *start) {
  if (!po || !PolyObjects) return nullptr;
  while (*start >= 0 && *start < numPolyObjects) {
    // The cursor moves past the child before it is returned, so the next call goes on behind it.
    // Callers start at 0 and repeat until null.
    polyobj_t *child = &PolyObjects[(*start)++];
    if (child->parent == po->id) return child;
  }
  return nullptr;
}

sector_t *Polyobj_ControlSector(const polyobj_t *po) {
  // The back sector of the first line gives the polyobject its floor and ceiling. It may be null,
  // and callers have to allow for that.
  return po && po->numPolyLines ? po->lineList[0]->backsector : nullptr;
}

void Polyobj_InitLevel() {
  // These pointers refer to memory of the previous level's zone and are dropped before anything
  // can follow them. With no spawn spots the count stays 0 and look-ups return null.
  bmap_freelist = nullptr;
  PolyObjects = nullptr;
  numPolyObjects = 0;
  std::vector<mobj_t *> spots, anchors;
  P_ForEachMobj([&](mobj_t *mo) {
    if (!mo->info) return;
    const INT32 num = mo->info->editornum;
    if (num == POLYOBJ_SPAWN_DOOMEDNUM || num == POLYOBJ_SPAWNCRUSH_DOOMEDNUM) spots.push_back(mo);
    else if (num == POLYOBJ_ANCHOR_DOOMEDNUM) anchors.push_back(mo);
  });
  if (spots.empty()) return;
  numPolyObjects = static_cast<INT32>(spots.size());
  PolyObjects = static_cast<polyobj_t *>(Z_Calloc(spots.size() * sizeof(polyobj_t), ZT_LEVEL, nullptr));
  // The end marks are set in all entries before the first spawn, because HashInsert and look-ups
  // may use any entry as a bucket.
  for (INT32 i = 0; i < numPolyObjects; i++) PolyObjects[i].hashFirst = PolyObjects[i].hashNext = numPolyObjects;
  for (INT32 i = 0; i < numPolyObjects; i++) {
    if (PolyObjects[i].numSegs) {
      CONS_Debug(DBG_POLYOBJ, "Polyobj %d has more than one spawn spot\n", PolyObjects[i].id);
      continue;
    }
    Polyobj_spawnPolyObj(&PolyObjects[i], spots[static_cast<size_t>(i)]);
  }
  // Anchors wait until all polyobjects are in the hash, since they find theirs by id. Blockmap
  // links come last, when the vertices stand in their final places.
  for (mobj_t *anchor : anchors) MoveToSpawnSpot(anchor);
  for (INT32 i = 0; i < numPolyObjects; i++) Polyobj_linkToBlockmap(&PolyObjects[i]);
}

// ---- Links ----

void Polyobj_linkToBlockmap(polyobj_t *po) {
  if (po->broken || po->inBlockmap || !po->numVerts || !polyblocklinks) return;
  fixed_t box[4];
  M_ClearBox(box);
  for (size_t i = 0; i < po->numVerts; i++) M_AddToBox(box, po->vertList[i]->x, po->vertList[i]->y);
  // The cells are stored because removal must visit the same ones after the vertices have moved.
  po->blockCells[BOXTOP] = CellOf(box[BOXTOP], bmaporgy);
  po->blockCells[BOXBOTTOM] = CellOf(box[BOXBOTTOM], bmaporgy);
  po->blockCells[BOXLEFT] = CellOf(box[BOXLEFT], bmaporgx);
  po->blockCells[BOXRIGHT] = CellOf(box[BOXRIGHT], bmaporgx);
  for (INT32 y = po->blockCells[BOXBOTTOM]; y <= po->blockCells[BOXTOP]; y++) {
    for (INT32 x = po->blockCells[BOXLEFT]; x <= po->blockCells[BOXRIGHT]; x++) {
      if (!CellInMap(x, y)) continue;
      polymaplink_t *link = NewLink();
      polymaplink_t **head = &polyblocklinks[y * bmapwidth + x];
      link->po = po;
      link->next = *head;
      // The back link holds the address of the pointer that leads to this node, the cell's head or
      // the previous node's next, so a node can be unlinked without treating the head separately.
      link->prev = head;
      if (*head) (*head)->prev = &link->next;
      *head = link;
    }
  }
  po->inBlockmap = true;
}

void Polyobj_removeFromBlockmap(polyobj_t *po) {
  if (!po->inBlockmap || !polyblocklinks) return;
  for (INT32 y = po->blockCells[BOXBOTTOM]; y <= po->blockCells[BOXTOP]; y++) {
    for (INT32 x = po->blockCells[BOXLEFT]; x <= po->blockCells[BOXRIGHT]; x++) {
      if (!CellInMap(x, y)) continue;
      for (polymaplink_t *link = polyblocklinks[y * bmapwidth + x]; link; link = link->next) {
        if (link->po != po) continue;
        *link->prev = link->next;
        if (link->next) link->next->prev = link->prev;
        link->po = nullptr;
        link->next = bmap_freelist;
        bmap_freelist = link;
        // The loop has to stop here: the node's next now leads into the free list. A polyobject
        // has at most one link in a cell, so nothing is missed.
        break;
      }
    }
  }
  po->inBlockmap = false;
}

void Polyobj_attachToSubsec(polyobj_t *po) {
  if (po->broken || po->inSubsector || !po->numVerts) return;
  const fixed_t n = static_cast<fixed_t>(po->numVerts) * FRACUNIT;
  po->centroid.x = po->centroid.y = 0;
  for (size_t i = 0; i < po->numVerts; i++) {
    // Divides each coordinate before adding, as a plain sum could overflow: four vertices at 20000
    // units add up to 80000, beyond the fixed-point limit of about 32768.
    po->centroid.x += FixedDiv(po->vertList[i]->x, n);
    po->centroid.y += FixedDiv(po->vertList[i]->y, n);
  }
  subsector_t *sub = R_PointInSubsector(po->centroid.x, po->centroid.y);
  if (!sub) return;
  // Puts the polyobject at the head of the subsector's list, with the same kind of back link as in
  // the blockmap.
  po->subsectorLink.next = sub->polyList;
  if (sub->polyList) sub->polyList->subsectorLink.prev = &po->subsectorLink.next;
  po->subsectorLink.prev = &sub->polyList;
  sub->polyList = po;
  po->inSubsector = true;
}

void Polyobj_removeFromSubsec(polyobj_t *po) {
  if (!po->inSubsector) return;
  *po->subsectorLink.prev = po->subsectorLink.next;
  if (po->subsectorLink.next) po->subsectorLink.next->subsectorLink.prev = po->subsectorLink.prev;
  po->subsectorLink.next = nullptr;
  po->subsectorLink.prev = nullptr;
  po->inSubsector = false;
}

// ---- Moving ----

void Polyobj_rotateLine(line_t *ld) {
  // Derives everything a line stores about its ends from the two vertices. It must run after any
  // change that is not a plain shift of both ends.
  ld->dx = ld->v2->x - ld->v1->x;
  ld->dy = ld->v2->y - ld->v1->y;
  ld->bbox[BOXLEFT] = std::min(ld->v1->x, ld->v2->x);
  ld->bbox[BOXRIGHT] = std::max(ld->v1->x, ld->v2->x);
  ld->bbox[BOXBOTTOM] = std::min(ld->v1->y, ld->v2->y);
  ld->bbox[BOXTOP] = std::max(ld->v1->y, ld->v2->y);
  if (!ld->dx)
    ld->slopetype = ST_VERTICAL;
  else if (!ld->dy)
    ld->slopetype = ST_HORIZONTAL;
  else
    ld->slopetype = FixedDiv(ld->dy, ld->dx) > 0 ? ST_POSITIVE : ST_NEGATIVE;
}

boolean Polyobj_moveXY(polyobj_t *po, fixed_t dx, fixed_t dy) {
  if (!po || po->broken) return false;
  ShiftVertsAndLines(po, dx, dy);
  // Collision is tested with the lines already in their new place. If a pushable object blocks
  // them, the opposite shift restores the old place; origin and links have not been touched by
  // then.
  if (ClipAllLines(po)) {
    ShiftVertsAndLines(po, -dx, -dy);
    return false;
  }
  po->origin.x += dx;
  po->origin.y += dy;
  CarryRiders(po, dx, dy);
  Relink(po);
  return true;
}

namespace {

void RecomputeLines(polyobj_t *po) {
  for (size_t i = 0; i < po->numPolyLines; i++) Polyobj_rotateLine(po->lineList[i]);
}

}  // namespace

boolean Polyobj_rotate(polyobj_t *po, angle_t delta) {
  if (!po || po->broken) return false;
  // The sum wraps at a full turn, as angles are unsigned. Only the table index loses the low bits;
  // the stored angle keeps them, so slow turns still add up.
  const INT32 fa = static_cast<INT32>((po->angle + delta) >> ANGLETOFINESHIFT);
  const fixed_t c = finecosine[fa], s = finesine[fa];
  for (size_t i = 0; i < po->numVerts; i++) {
    vertex_t *v = po->vertList[i];
    po->prevVerts[i] = *v;
    const vertex_t &b = po->baseVerts[i];
    // Turns the base position about the origin by the total angle, not the last position by the
    // step, so rounding errors do not pile up. A base of 32, 0 at 90 degrees lands 32 units north
    // of the origin.
    v->x = FixedMul(b.x, c) - FixedMul(b.y, s) + po->origin.x;
    v->y = FixedMul(b.x, s) + FixedMul(b.y, c) + po->origin.y;
  }
  RecomputeLines(po);
  if (ClipAllLines(po)) {
    // Puts back the vertices saved above and rebuilds the lines from them. Seg angles and the
    // polyobject's angle change only below, after success, and need no undoing.
    for (size_t i = 0; i < po->numVerts; i++) *po->vertList[i] = po->prevVerts[i];
    RecomputeLines(po);
    return false;
  }
  for (size_t i = 0; i < po->numSegs; i++) po->segList[i]->angle += delta;
  po->angle += delta;
  Relink(po);
  return true;
}

void Polyobj_MoveOnLoad(polyobj_t *po, angle_t angle, fixed_t x, fixed_t y) {
  if (!po || po->broken) return;
  // The angle is added to the current one, so it equals the final angle only for a polyobject that
  // has not turned yet. The move is a difference from the origin, which turning leaves in place.
  Polyobj_rotate(po, angle);
  Polyobj_moveXY(po, x - po->origin.x, y - po->origin.y);
}

// ---- Containment ----

boolean P_PointInsidePolyobj(polyobj_t *po, fixed_t x, fixed_t y) {
  // Side 0 is the front, and the outline faces outwards, so a point is inside when it is behind
  // every line. That suits convex outlines; in one with a dent, points in front of an extended
  // line count as outside.
  for (size_t i = 0; i < po->numPolyLines; ++i)
    if (P_PointOnLineSide(x, y, po->lineList[i]) == 0) return false;
  return true;
}

boolean P_BBoxInsidePolyobj(polyobj_t *po, fixed_t *bbox) {
  // Only a box wholly in front of some line is outside. A box that straddles a line still passes,
  // so an object partly over the edge can still be carried.
  for (size_t i = 0; i < po->numPolyLines; ++i)
    if (P_BoxOnLineSide(bbox, po->lineList[i]) == 0) return false;
  return true;
}

namespace {

void MobjBox(const mobj_t *mo, fixed_t *box) {
  box[BOXTOP] = mo->y + mo->radius;
  box[BOXBOTTOM] = mo->y - mo->radius;
  box[BOXLEFT] = mo->x - mo->radius;
  box[BOXRIGHT] = mo->x + mo->radius;
}

}  // namespace

boolean P_MobjInsidePolyobj(polyobj_t *po, mobj_t *mo) {
  fixed_t box[4];
  MobjBox(mo, box);
  return P_BBoxInsidePolyobj(po, box);
}

boolean P_MobjTouchingPolyobj(polyobj_t *po, mobj_t *mo) {
  fixed_t box[4];
  MobjBox(mo, box);
  // A single line with corners of the box on both sides is enough; a box wholly behind all lines
  // is inside but does not touch.
  for (size_t i = 0; i < po->numPolyLines; ++i)
    if (P_BoxOnLineSide(box, po->lineList[i]) == -1) return true;
  return false;
}
