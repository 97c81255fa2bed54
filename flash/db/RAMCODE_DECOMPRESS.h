/*
 * RAMCODE_DECOMPRESS: the decoder of the compressed images in which the
 * probe library delivers loaders ("KFLC" containers). The flash databases
 * unpack loaders with it; the RAM-code engines (RAMCODE.h) run them.
 *
 * Compressed images: bits read least significant first, bytes in order. The
 * low 3 bits of the first byte are the window parameter W (0..6), then tokens
 * follow: 0 + 8 bits: a literal byte; 1 0 L: match of 2 + L; 1 1 1 L: match
 * of 4 + L; 1 1 0 + (value, stop) pairs: match of 4 + 2^k + V (k pairs, the
 * seventh without a stop bit). Length 259 ends the stream. Every other match
 * is followed by 3 bits D: 0 = the previous distance, 1 = W + 2 bits X giving
 * X + 1, 2..7 = W + D bits X giving 2^(W+D) + X + 1. A match copies byte by
 * byte from that distance back in the output.
 *
 *   int n = RAMCODE_Decompress(pStream, StreamSize, pImage, ImageSize);
 *   if (n != (int)ImageSize) { ...refuse the loader... }
 */
#ifndef RAMCODE_DECOMPRESS_H
#define RAMCODE_DECOMPRESS_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define RAMCODE_ERR_NO_ROOM       (-100)  /* the destination is too small */
#define RAMCODE_ERR_TRUNCATED     (-101)  /* empty source, or it ends inside a token */
#define RAMCODE_ERR_DISTANCE      (-102)  /* a match reaches before the start of the output */
#define RAMCODE_ERR_NO_PREV_DIST  (-103)  /* distance code 0 before the first match */
#define RAMCODE_ERR_WINDOW        (-104)  /* window parameter 7 */

/* Decodes the stream into pDest: the number of bytes written when the end
 * mark is reached, else one of the errors (bytes written before it stay in
 * pDest). Never reads or writes outside the two buffers. A token whose flag
 * and length bits are all present but whose literal byte is cut by the end
 * of the source is still written; the next token then fails. */
int RAMCODE_Decompress(const void* pSource, uint32_t SourceSize, void* pDest, uint32_t DestSize);

#ifdef __cplusplus
}
#endif

#endif
