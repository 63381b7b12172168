// Sector node lists: every object linked into sectors keeps the list of
// sectors its box touches, and every sector the list of objects touching it,
// through nodes that sit in both lists. Nodes are recycled through free
// lists and lists are rebuilt in place, so steady movement allocates nothing.
#include <algorithm>
#include <cstring>

#include "p_celllines.h"
#include "p_map.h"
#include "p_maputl.h"
#include "p_mobj.h"
#include "p_precip.h"
#include "p_tick.h"
#include "r_state.h"
#include "z_zone.h"

msecnode_t *headsecnode = nullptr;
precipsecnode_t *headprecipsecnode = nullptr;
msecnode_t *sector_list = nullptr;
precipsecnode_t *precipsector_list = nullptr;
precipmobj_t *tmprecipthing = nullptr;
fixed_t preciptmbbox[4];
const mobj_t *linefreething = nullptr;
fixed_t linefreebox[4];

void P_Initsecnode() {
  // The nodes died with the level's memory.
  headsecnode = nullptr;
  headprecipsecnode = nullptr;
}

namespace {

// Takes a node from a free list (chained through sectornext) or from the
// zone; either way it starts zero-filled.
template <typename Node>
Node *GetNode(Node *&freelist) {
  Node *node = freelist;
  if (node) {
    freelist = node->sectornext;
    std::memset(node, 0, sizeof *node);
  } else {
    node = static_cast<Node *>(Z_Calloc(sizeof(Node), ZT_LEVEL, nullptr));
  }
  return node;
}

// Adds thing's node for sector s to the list headed by nextnode, or reuses
// the one already there; head is the sector's own list of touching nodes.
template <typename Node, typename Thing>
Node *AddNode(sector_t *s, Thing *thing, Node *nextnode, Node *&head, Node *&freelist) {
  for (Node *node = nextnode; node; node = node->thingnext) {
    if (node->sector == s) {
      node->thing = thing;  // still in use
      return nextnode;
    }
  }
  Node *node = GetNode(freelist);
  node->visited = false;
  node->sector = s;
  node->thing = thing;
  node->thingprev = nullptr;
  node->thingnext = nextnode;
  if (nextnode) nextnode->thingprev = node;
  node->sectorprev = nullptr;
  node->sectornext = head;
  if (head) head->sectorprev = node;
  head = node;
  return node;
}

template <typename Node>
Node *DelNode(Node *node, Node *&head, Node *&freelist) {
  if (!node) return nullptr;
  Node *const tp = node->thingprev;
  Node *const tn = node->thingnext;
  if (tp) tp->thingnext = tn;
  if (tn) tn->thingprev = tp;
  Node *const sp = node->sectorprev;
  Node *const sn = node->sectornext;
  if (sp)
    sp->sectornext = sn;
  else
    head = sn;
  if (sn) sn->sectorprev = sp;
  node->sectornext = freelist;
  freelist = node;
  return tn;
}

// Deletes every node still marked stale (thing cleared) from a list.
template <typename Node, typename Del>
void DropStaleNodes(Node *&list, Del del) {
  Node *node = list;
  while (node) {
    if (!node->thing) {
      if (node == list) list = node->thingnext;
      node = del(node);
    } else {
      node = node->thingnext;
    }
  }
}

boolean BoxCrossesLine(const fixed_t *box, const line_t *ld) {
  // A box that only shares an edge with the line's box does not touch it.
  if (box[BOXRIGHT] <= ld->bbox[BOXLEFT] || box[BOXLEFT] >= ld->bbox[BOXRIGHT] ||
      box[BOXTOP] <= ld->bbox[BOXBOTTOM] || box[BOXBOTTOM] >= ld->bbox[BOXTOP])
    return false;
  return P_BoxOnLineSide(box, ld) == -1;
}

void IterateBoxLines(const fixed_t *box, boolean (*func)(line_t *)) {
  const blockspan_t xs = P_BlockSpanX(box[BOXLEFT], box[BOXRIGHT]);
  const blockspan_t ys = P_BlockSpanY(box[BOXBOTTOM], box[BOXTOP]);
  for (INT32 bx = xs.first; bx <= xs.last; ++bx)
    for (INT32 by = ys.first; by <= ys.last; ++by) P_BlockLinesInBox(bx, by, box, func);
}

}  // namespace

msecnode_t *P_AddSecnode(sector_t *s, mobj_t *thing, msecnode_t *nextnode) {
  return AddNode(s, thing, nextnode, s->touching_thinglist, headsecnode);
}

msecnode_t *P_DelSecnode(msecnode_t *node) {
  if (!node) return nullptr;
  return DelNode(node, node->sector->touching_thinglist, headsecnode);
}

msecnode_t *P_DelSeclist(msecnode_t *node) {
  while (node) node = P_DelSecnode(node);
  return nullptr;
}

boolean PIT_GetSectors(line_t *ld) {
  if (!BoxCrossesLine(tmbbox, ld)) return true;
  sector_list = P_AddSecnode(ld->frontsector, tmthing, sector_list);
  if (ld->backsector) sector_list = P_AddSecnode(ld->backsector, tmthing, sector_list);
  return true;
}

void P_CreateSecNodeList(mobj_t *thing, fixed_t x, fixed_t y) {
  for (msecnode_t *node = sector_list; node; node = node->thingnext) node->thing = nullptr;

  // Mostly called for the object under check, which then stays tmthing:
  // the holds taken and given back around the search would cancel out.
  const boolean other = tmthing != thing;
  mobj_t *saved = nullptr;
  if (other) P_SetTarget(&saved, tmthing);
  const fixed_t savedx = tmx;
  const fixed_t savedy = tmy;

  if (other) P_SetTarget(&tmthing, thing);
  tmflags = thing->flags;
  tmx = x;
  tmy = y;
  P_SetBox(tmbbox, x, y, thing->radius);

  ++validcount;
  if (thing != linefreething || !std::equal(tmbbox, tmbbox + 4, linefreebox)) IterateBoxLines(tmbbox, PIT_GetSectors);

  // The sector of the object's centre is always in the list.
  if (thing->subsector) sector_list = P_AddSecnode(thing->subsector->sector, thing, sector_list);

  DropStaleNodes(sector_list, P_DelSecnode);

  if (other) {
    P_SetTarget(&tmthing, saved);
    P_SetTarget(&saved, nullptr);
  }
  tmx = savedx;
  tmy = savedy;
  if (tmthing) P_SetBox(tmbbox, tmx, tmy, tmthing->radius);
}

// ---- Precipitation twins

precipsecnode_t *P_AddPrecipSecnode(sector_t *s, precipmobj_t *thing, precipsecnode_t *nextnode) {
  return AddNode(s, thing, nextnode, s->touching_preciplist, headprecipsecnode);
}

precipsecnode_t *P_DelPrecipSecnode(precipsecnode_t *node) {
  if (!node) return nullptr;
  return DelNode(node, node->sector->touching_preciplist, headprecipsecnode);
}

void P_DelPrecipSeclist(precipsecnode_t *node) {
  while (node) node = P_DelPrecipSecnode(node);
}

boolean PIT_GetPrecipSectors(line_t *ld) {
  if (!BoxCrossesLine(preciptmbbox, ld)) return true;
  precipsector_list = P_AddPrecipSecnode(ld->frontsector, tmprecipthing, precipsector_list);
  if (ld->backsector) precipsector_list = P_AddPrecipSecnode(ld->backsector, tmprecipthing, precipsector_list);
  return true;
}

void P_CreatePrecipSecNodeList(precipmobj_t *thing, fixed_t x, fixed_t y) {
  for (precipsecnode_t *node = precipsector_list; node; node = node->thingnext) node->thing = nullptr;

  precipmobj_t *const saved = tmprecipthing;
  tmprecipthing = thing;
  // Drops are tested as small 4-unit squares whatever their size.
  P_SetBox(preciptmbbox, x, y, 2 * FRACUNIT);

  ++validcount;
  IterateBoxLines(preciptmbbox, PIT_GetPrecipSectors);

  if (thing->subsector)
    precipsector_list = P_AddPrecipSecnode(thing->subsector->sector, thing, precipsector_list);

  DropStaleNodes(precipsector_list, P_DelPrecipSecnode);
  tmprecipthing = saved;
}
