/*
 * CRC: reflected, table-driven CRCs with a polynomial chosen by the caller
 * (CRC-32 and CRC-32C for the suite's own checksums, whatever a flash
 * algorithm names on the target).
 *
 *   uint32_t Crc = CRC_Calc32(pData, 4, 0);
 *   Crc = CRC_Calc32(pData + 4, 5, Crc);     // chained = over all 9 bytes
 *
 * There is no initial and no final inversion: a computation starts from the
 * value passed (callers start from 0) and returns the register, so pieces
 * chain. "123456789" from 0 gives 0x2DFD2D88 (CRC-32) and 0x58E3FA20
 * (CRC-32C). Each polynomial gets tables of its own, built once on first
 * use; every function may run on any number of threads with any mix of
 * polynomials.
 */
#ifndef CRC_H
#define CRC_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define CRC_POLY_CRC32  0xEDB88320u  /* CRC-32, reflected form */
#define CRC_POLY_CRC32C 0x82F63B78u  /* CRC-32C (Castagnoli), reflected form */

/* The register after NumBytes of pData (null only with 0 bytes). */
uint32_t CRC_Calc(const void* pData, uint32_t NumBytes, uint32_t Crc, uint32_t Poly);
uint32_t CRC_Calc32(const void* pData, uint32_t NumBytes, uint32_t Crc);   /* CRC_POLY_CRC32 */
uint32_t CRC_Calc32C(const void* pData, uint32_t NumBytes, uint32_t Crc);  /* CRC_POLY_CRC32C */
/* The register after Count copies of the byte, without a buffer (the CRC of
 * erased or filled flash); equals CRC_Calc over such a buffer. */
uint32_t CRC_CalcFill(uint8_t Value, uint32_t Count, uint32_t Crc, uint32_t Poly);

#ifdef __cplusplus
}
#endif

#endif
