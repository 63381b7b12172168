// The singly linked queue.
#include "m_queue.h"

#include <cstdlib>

// Chains caller records behind an embedded head node, so that inserting into an empty queue, where
// tail is &head, needs no special case.
void M_QueueInit(mqueue_t *queue) {
  queue->head.next = nullptr;
  queue->tail = queue->cursor = &queue->head;
}

void M_QueueInsert(mqueueitem_t *item, mqueue_t *queue) {
  item->next = nullptr;
  queue->tail->next = item;
  queue->tail = item;
}

mqueueitem_t *M_QueueIterator(mqueue_t *queue) {
  if (queue->cursor == nullptr) return nullptr;
  queue->cursor = queue->cursor->next;
  return queue->cursor;
}

void M_QueueResetIterator(mqueue_t *queue) { queue->cursor = &queue->head; }

void M_QueueFree(mqueue_t *queue) {
  for (mqueueitem_t *item = queue->head.next; item != nullptr;) {
    // The link is read before free releases the record that holds it.
    mqueueitem_t *next = item->next;
    std::free(item);
    item = next;
  }
  M_QueueInit(queue);
}
