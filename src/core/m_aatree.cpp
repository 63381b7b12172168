// AA tree: insertion keeps the tree balanced with the skew and split
// rotations; lookups and walks never change it.
#include "m_aatree.h"

#include "z_zone.h"

aatree_t *M_AATreeAlloc(UINT32 flags) {
  auto *aatree = static_cast<aatree_t *>(Z_Malloc(sizeof(aatree_t), ZT_STATIC, nullptr));
  aatree->root = nullptr;
  aatree->flags = flags;
  return aatree;
}

namespace {

// Lets go of a zone-owned value that its node is about to stop holding.
void ReleaseOwnedValue(aatree_node_t *node) {
  if (node->value == nullptr) return;
  memblock_t *block = Ptr2Memblock(node->value, "M_AATree");
  if (block->user != &node->value) return;  // someone else owns it now
  if (block->tag >= ZT_PURGABLE)
    Z_Free(node->value);  // a purgeable block must have an owner; nobody else can reach it
  else
    Z_SetUser(node->value, nullptr);
}

void StoreValue(aatree_t *aatree, aatree_node_t *node, void *value) {
  if ((aatree->flags & AATREE_ZUSER) && value != nullptr) {
    if (node->value != value) ReleaseOwnedValue(node);
    Z_SetUser(value, &node->value);
  } else {
    if (aatree->flags & AATREE_ZUSER) ReleaseOwnedValue(node);
    node->value = value;
  }
}

void FreeNodes(aatree_t *aatree, aatree_node_t *node) {
  if (node == nullptr) return;
  FreeNodes(aatree, node->left);
  FreeNodes(aatree, node->right);
  if (aatree->flags & AATREE_ZUSER) ReleaseOwnedValue(node);
  Z_Free(node);
}

}  // namespace

void M_AATreeFree(aatree_t *aatree) {
  FreeNodes(aatree, aatree->root);
  Z_Free(aatree);
}

namespace {

// The left child has the node's level: rotate right.
aatree_node_t *Skew(aatree_node_t *node) {
  aatree_node_t *left = node->left;
  if (left == nullptr || left->level != node->level) return node;
  node->left = left->right;
  left->right = node;
  return left;
}

// The right child's right child has the node's level: rotate left and raise.
aatree_node_t *Split(aatree_node_t *node) {
  aatree_node_t *right = node->right;
  if (right == nullptr || right->right == nullptr || right->right->level != node->level) return node;
  node->right = right->left;
  right->left = node;
  right->level++;
  return right;
}

aatree_node_t *Insert(aatree_t *aatree, aatree_node_t *node, INT32 key, void *value) {
  if (node == nullptr) {
    node = static_cast<aatree_node_t *>(Z_Malloc(sizeof(aatree_node_t), ZT_STATIC, nullptr));
    *node = {1, key, nullptr, nullptr, nullptr};
    StoreValue(aatree, node, value);
    return node;
  }
  if (key < node->key) {
    node->left = Insert(aatree, node->left, key, value);
  } else if (key > node->key) {
    node->right = Insert(aatree, node->right, key, value);
  } else {
    StoreValue(aatree, node, value);
    return node;
  }
  return Split(Skew(node));
}

}  // namespace

void M_AATreeSet(aatree_t *aatree, INT32 key, void *value) {
  aatree->root = Insert(aatree, aatree->root, key, value);
}

void *M_AATreeGet(aatree_t *aatree, INT32 key) {
  for (aatree_node_t *node = aatree->root; node != nullptr;) {
    if (node->key == key) return node->value;
    node = node->key < key ? node->right : node->left;
  }
  return nullptr;
}

namespace {

void IterateNodes(aatree_node_t *node, aatree_iter_t callback) {
  if (node == nullptr) return;
  IterateNodes(node->left, callback);
  callback(node->key, node->value);
  IterateNodes(node->right, callback);
}

}  // namespace

void M_AATreeIterate(aatree_t *aatree, aatree_iter_t callback) { IterateNodes(aatree->root, callback); }
