// A singly linked first-in first-out queue of caller records. A record
// takes part by starting with an mqueueitem_t; records come from the
// system allocator (malloc) and the queue frees them with free.
#pragma once

struct mqueueitem_t {
  mqueueitem_t *next;
};

struct mqueue_t {
  mqueueitem_t head;     // head.next is the first item
  mqueueitem_t *tail;    // the last item, or &head when empty
  mqueueitem_t *cursor;  // iterator position; &head before the first item
};

void M_QueueInit(mqueue_t *queue);
// Appends the item (its next link is cleared).
void M_QueueInsert(mqueueitem_t *item, mqueue_t *queue);
// The next item in insertion order; NULL at the end and after it.
mqueueitem_t *M_QueueIterator(mqueue_t *queue);
void M_QueueResetIterator(mqueue_t *queue);
// Frees every item with free() and leaves the queue empty.
void M_QueueFree(mqueue_t *queue);
