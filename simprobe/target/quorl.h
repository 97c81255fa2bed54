/*
 * quorl.h: the Quorl control block, the record through which a target
 * program and the probe exchange bytes over ring buffers in target RAM.
 * Target code fills one in at run time; the probe library searches RAM
 * for it (QUORLTERMINAL_Control) and reads and writes the rings. Target
 * code and the simulated library include this one header, so both sides
 * share its layout; every field is 32 bits wide, little endian on the
 * targets here.
 *
 *   static QUORL_BLOCK(1, 1) gQuorl;            // one up and one down channel
 *   ... fill gQuorl.aChannel[0] and [1], NumUp = NumDown = 1, then last:
 *   QUORL_SetId(gQuorl.Header.acId);            // now the probe finds it
 *
 * Rules the probe holds a block to (a block that breaks one counts as not
 * there, and is never read past):
 * - it starts on a 4-byte boundary in RAM, with the id "QuorlCB" and nine
 *   NULs in its 16 id bytes; the id is written last, so that a block that
 *   is being set up is never found half-written;
 * - NumUp and NumDown are 0..256; the up channels (target -> host) come
 *   first, then the down channels (host -> target);
 * - every name and buffer pointer points into RAM, each buffer lies wholly
 *   in RAM and each name ends with a NUL within 32 bytes.
 *
 * Each ring has Size bytes and holds at most Size - 1 (one byte stays
 * free, so WrOff == RdOff means empty). The writer (target for up, host
 * for down) copies bytes in at WrOff, wrapping at Size, then advances
 * WrOff; the reader takes bytes from RdOff and advances RdOff. An offset
 * outside 0..Size-1 makes the probe refuse that channel (-1).
 */
#ifndef QUORL_H
#define QUORL_H

#include <stddef.h>
#include <stdint.h>

#define QUORL_ID           "QuorlCB"  /* then NULs up to 16 bytes */
#define QUORL_ID_SIZE      16
#define QUORL_MAX_CHANNELS 256         /* per direction */
#define QUORL_NAME_MAX     32          /* a name's NUL lies within this many bytes */

/* One channel (24 bytes). */
typedef struct QUORL_CHANNEL {
  uint32_t Name;             /* address of its NUL-terminated name */
  uint32_t Buffer;           /* address of its ring */
  uint32_t Size;             /* bytes of the ring */
  volatile uint32_t WrOff;   /* next byte the writer fills */
  volatile uint32_t RdOff;   /* next byte the reader takes */
  uint32_t Flags;            /* 0 */
} QUORL_CHANNEL;

/* The head of a block (24 bytes); NumUp + NumDown channels follow it. */
typedef struct QUORL_HEADER {
  char    acId[QUORL_ID_SIZE];
  int32_t NumUp;
  int32_t NumDown;
} QUORL_HEADER;

/* A block with room for a given number of channels. */
#define QUORL_BLOCK(NUM_UP, NUM_DOWN)                \
  struct {                                           \
    QUORL_HEADER  Header;                            \
    QUORL_CHANNEL aChannel[(NUM_UP) + (NUM_DOWN)];   \
  }

/* Offsets the probe reads by. */
#define QUORL_OFF_NUM_UP    16
#define QUORL_OFF_NUM_DOWN  20
#define QUORL_OFF_CHANNELS  24
#define QUORL_OFF_NAME      0   /* within a channel */
#define QUORL_OFF_BUFFER    4
#define QUORL_OFF_SIZE      8
#define QUORL_OFF_WROFF     12
#define QUORL_OFF_RDOFF     16
#define QUORL_OFF_FLAGS     20

#ifdef __cplusplus
#define QUORL_ASSERT(c) static_assert(c, "Quorl layout: " #c)
#else
#define QUORL_ASSERT(c) _Static_assert(c, "Quorl layout: " #c)
#endif
QUORL_ASSERT(sizeof(QUORL_CHANNEL) == 24);
QUORL_ASSERT(sizeof(QUORL_HEADER) == QUORL_OFF_CHANNELS);
QUORL_ASSERT(offsetof(QUORL_HEADER, NumUp) == QUORL_OFF_NUM_UP);
QUORL_ASSERT(offsetof(QUORL_HEADER, NumDown) == QUORL_OFF_NUM_DOWN);
QUORL_ASSERT(offsetof(QUORL_CHANNEL, Buffer) == QUORL_OFF_BUFFER);
QUORL_ASSERT(offsetof(QUORL_CHANNEL, Size) == QUORL_OFF_SIZE);
QUORL_ASSERT(offsetof(QUORL_CHANNEL, WrOff) == QUORL_OFF_WROFF);
QUORL_ASSERT(offsetof(QUORL_CHANNEL, RdOff) == QUORL_OFF_RDOFF);
QUORL_ASSERT(offsetof(QUORL_CHANNEL, Flags) == QUORL_OFF_FLAGS);

/* Writes the id: the step that makes a filled-in block visible. */
static inline void QUORL_SetId(volatile char* pId) {
  static const char acId[QUORL_ID_SIZE] = QUORL_ID;
  for (int i = 0; i < QUORL_ID_SIZE; ++i) {
    pId[i] = acId[i];
  }
}

#endif
