// An AA tree (a balanced binary search tree) keyed by integers, kept in
// zone memory. Keys are never removed one by one; the whole tree is freed.
#pragma once

#include "qtypes.h"

struct aatree_node_t {
  INT32 level;  // 1 for a leaf
  INT32 key;
  void *value;
  aatree_node_t *left;   // smaller keys
  aatree_node_t *right;  // greater keys
};

struct aatree_t {
  aatree_node_t *root;
  UINT32 flags;
};

using aatree_iter_t = void (*)(INT32 key, void *value);

// Flag bit of M_AATreeAlloc: every stored value is a zone block whose owner
// slot becomes the node's value field, so a purged value reads as NULL.
inline constexpr UINT32 AATREE_ZUSER = 1;

aatree_t *M_AATreeAlloc(UINT32 flags);
// Frees the nodes and the tree, not the values. Under AATREE_ZUSER, values
// still owned by their node are let go of first (purgeable ones are freed,
// being unreachable once the tree is gone), so no block keeps an owner slot
// inside a freed node.
void M_AATreeFree(aatree_t *aatree);
// Inserts or replaces.
void M_AATreeSet(aatree_t *aatree, INT32 key, void *value);
// NULL when the key is absent.
void *M_AATreeGet(aatree_t *aatree, INT32 key);
// Calls the callback for every node in ascending key order.
void M_AATreeIterate(aatree_t *aatree, aatree_iter_t callback);
