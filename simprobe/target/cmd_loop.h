/* What the command loops of the target code share (the KFL loader's
 * KOVREN_FL_Start and the library RAM code's double-buffer loop): the
 * control block the host fills, the rule that makes a block a command, the
 * order in which results are written, and the CRC both compute.
 *
 * A block is a command when its status is CL_PENDING and its type word is
 * not 0 (blocks the host has just set up carry type 0). The loop writes
 * result words 1 to 3 first and the status last, then follows word 36 to
 * the other block. */
#ifndef CMD_LOOP_H
#define CMD_LOOP_H

#include <stdint.h>

#define CL_PENDING 0x7FFFFFFE

typedef struct CL_BLOCK {
  uint32_t DataAddr;   /* 0: the command's data buffer */
  uint32_t DataSize;   /* 4 */
  uint32_t BaseAddr;   /* 8 */
  uint32_t Offset;     /* 12: the flash address is base + offset */
  uint32_t Length;     /* 16 */
  uint32_t Extra[3];   /* 20, 24, 28 */
  uint32_t StatusAddr; /* 32 */
  uint32_t OtherAddr;  /* 36: the other control block */
  int32_t  Status;     /* 40 */
  uint32_t Word1;      /* 44: the command type from the host, result word 1 afterwards */
  uint32_t Word2;      /* 48 */
  uint32_t Word3;      /* 52 */
} CL_BLOCK;

typedef struct CL_RESULT {
  int32_t  Status;
  uint32_t Word1, Word2, Word3;
} CL_RESULT;

/* Waits until the block holds a command; its type. */
static inline uint32_t CL_WaitCommand(volatile CL_BLOCK* b) {
  for (;;) {
    if (b->Status == CL_PENDING) {
      uint32_t Type = b->Word1;
      if (Type != 0) {
        return Type;
      }
    }
  }
}

/* Hands the result back (status last); the next block. */
static inline volatile CL_BLOCK* CL_Complete(volatile CL_BLOCK* b, const CL_RESULT* r) {
  b->Word1 = r->Word1;
  b->Word2 = r->Word2;
  b->Word3 = r->Word3;
  b->Status = r->Status;
  return (volatile CL_BLOCK*)b->OtherAddr;
}

/* Reflected CRC without inversions, from Crc over n bytes at p. */
static inline uint32_t CL_Crc(uint32_t Crc, const volatile uint8_t* p, uint32_t n, uint32_t Poly) {
  for (uint32_t i = 0; i < n; ++i) {
    Crc ^= p[i];
    for (int k = 0; k < 8; ++k) {
      Crc = (Crc & 1u) ? (Crc >> 1) ^ Poly : Crc >> 1;
    }
  }
  return Crc;
}

/* 1 when all n bytes at p are v. */
static inline int CL_IsFilled(const volatile uint8_t* p, uint32_t n, uint8_t v) {
  for (uint32_t i = 0; i < n; ++i) {
    if (p[i] != v) {
      return 0;
    }
  }
  return 1;
}

/* The offset of the first byte at p that is not v, or n. */
static inline uint32_t CL_FindNot(const volatile uint8_t* p, uint32_t n, uint8_t v) {
  uint32_t i = 0;
  while (i < n && p[i] == v) {
    ++i;
  }
  return i;
}

/* Blank check command: status 1 with word 2 = the first address at A
 * that is not v and word 3 = its value; the status stays 0 when blank. */
static inline void CL_BlankCheck(uint32_t A, uint32_t L, uint8_t v, CL_RESULT* r) {
  uint32_t i = CL_FindNot((const volatile uint8_t*)A, L, v);
  if (i < L) {
    r->Status = 1;
    r->Word2 = A + i;
    r->Word3 = *(const volatile uint8_t*)(A + i);
  }
}

/* CRC command over n items of Size bytes: the host's list of {offset from
 * A, ...} pairs becomes {state, CRC} pairs (state 1 and CRC 0 for an item
 * that holds only the erased byte). */
static inline void CL_CrcItems(uint32_t A, uint32_t Size, uint32_t n, uint32_t* paItem, uint32_t Poly, uint8_t Erased) {
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t* pItem = paItem + 2 * i;
    const volatile uint8_t* p = (const volatile uint8_t*)(A + pItem[0]);
    int IsErased = CL_IsFilled(p, Size, Erased);
    pItem[1] = IsErased ? 0 : CL_Crc(0, p, Size, Poly);
    pItem[0] = (uint32_t)IsErased;
  }
}

#endif
