/*
 * MAILBOX: a fixed ring of equal items between one producer thread and one
 * consumer thread, without a lock. One slot always stays empty, so a ring
 * of N items holds N - 1. Each index has one writer; the item is copied
 * before its index is published (release) and read after the index was
 * seen (acquire).
 *
 *   MAILBOX Box;  MAILBOX_Init(&Box, aBuffer, sizeof(GUI_MAIL), 16);
 *   producer: if (MAILBOX_Put(&Box, &Mail) < 0) { full: retry later }
 *   consumer: while (MAILBOX_Get(&Box, &Mail) == 0) { ... }
 */
#ifndef MAILBOX_H
#define MAILBOX_H

#include <stdint.h>

#include <atomic>

typedef struct MAILBOX {
  uint8_t*              pBuffer;
  std::atomic<uint32_t> ReadIdx;   /* written by the consumer only */
  std::atomic<uint32_t> WriteIdx;  /* written by the producer only */
  uint32_t              ItemSize;
  uint32_t              NumItems;
} MAILBOX;

/* Empties the ring over the buffer of NumItems * ItemSize bytes; 0, or -1
 * for a null ring or buffer, or fewer than two items. */
int MAILBOX_Init(MAILBOX* pBox, void* pBuffer, uint32_t ItemSize, uint32_t NumItems);
/* Copies one item in: 0, or -1 when the ring is full. Producer only. */
int MAILBOX_Put(MAILBOX* pBox, const void* pItem);
/* Copies the oldest item out: 0, or -1 when the ring is empty. Consumer only. */
int MAILBOX_Get(MAILBOX* pBox, void* pItem);

#endif
