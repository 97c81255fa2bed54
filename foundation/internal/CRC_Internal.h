/*
 * Tables and folding constants of one CRC polynomial, shared by the CRC
 * files. A record is filled completely before it is published and never
 * changes afterwards, so readers need no lock.
 */
#ifndef CRC_INTERNAL_H
#define CRC_INTERNAL_H

#include <stddef.h>
#include <stdint.h>

struct CRC_FOLD {
  uint64_t R1, R2;  // fold 4 x 128 bits over 512 bits
  uint64_t R3, R4;  // fold 128 bits over 128 bits
  uint64_t R5;      // fold 64 bits down to 32 plus 32 zero bits
  uint64_t PolyR;   // the polynomial, 33 bits, reflected
  uint64_t MuR;     // x^64 / P, 33 bits, reflected (Barrett reduction)
};

struct CRC_TABLES {
  uint32_t Poly;           // reflected polynomial the record is for
  int      UseClmul;       // 1: the carry-less multiply path is available and checked
  CRC_FOLD Fold;           // constants of that path
  uint32_t aT[16][256];    // aT[0]: one byte step; aT[k]: the step k bytes further back
};

/* The published record of the polynomial, built on first use; null only
 * when every slot is taken by other polynomials. */
const CRC_TABLES* CRC__GetTables(uint32_t Poly);

/* Register after the bytes, table only. */
uint32_t CRC__CalcSliced(const CRC_TABLES* pT, const uint8_t* p, size_t NumBytes, uint32_t Crc);
/* 1 when the CPU has the carry-less multiply and SSE4.1. */
int CRC__HaveClmul();
/* Register after the bytes; NumBytes >= 64 and a multiple of 16. */
uint32_t CRC__CalcClmul(const CRC_FOLD* pFold, const uint8_t* p, size_t NumBytes, uint32_t Crc);
/* One byte without a table (bit by bit), for when no slot is free. */
uint32_t CRC__CalcBitwise(const uint8_t* p, size_t NumBytes, uint32_t Crc, uint32_t Poly);

#endif
