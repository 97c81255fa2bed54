/*
 * COND: the data-file conditioner behind Sorvel. It turns a Motorola
 * S-record, Intel HEX or raw binary file into a "conditioned" S-record file
 * for drives that take a file block by block and parse only records that
 * lie whole inside one block: no record of the output crosses a multiple of
 * the block alignment (in characters of the file), and a record cut at such
 * a boundary is cut after a multiple of the line alignment (in data bytes).
 * The output holds exactly the bytes of the input at the same addresses.
 *
 *   return COND_Run(argc, argv);   // the whole program: options, read, write, exit code
 *
 * Results are 0 or COND_ERR_FAILED; the program ends with COND_EXIT_OK or
 * COND_EXIT_FAILED. All output lines go through CONSOLE_Printf.
 */
#ifndef COND_H
#define COND_H

#include <stdint.h>

#include "MEMAREA.h"
#include "OUTFILE.h"

#ifdef __cplusplus
extern "C" {
#endif

#define COND_ERR_FAILED (-1)  /* any failure of a read, a write or the layout */

#define COND_EXIT_OK     0  /* exit codes of the program */
#define COND_EXIT_FAILED 1

#define COND_DEFAULT_BLOCK_ALIGN 8192u  /* characters of the output per block */
#define COND_DEFAULT_LINE_ALIGN  8u     /* data bytes a cut record's first part is a multiple of */
#define COND_MAX_ARGS            5      /* arguments after the program name */
#define COND_MAX_PATH            8192u  /* paths of this length or longer are refused (NUL counted) */

/* The whole program: prints the banner and usage, reads the options and the
 * source file (the last argument), writes the conditioned file and prints
 * the result line. Without any argument it ends by waiting for a key
 * (SYS_WaitKey). Returns the exit code. */
int COND_Run(int argc, char** argv);

/* Writes the conditioned file of the image to sPath through a temporary
 * file that replaces the target only when everything was written. 0, or
 * COND_ERR_FAILED with the error text in sError (emptied first; cut to
 * ErrorSize). Alignments that the layout cannot use are refused before
 * anything on disk is touched. */
int COND_SaveAlignedSrec(MEMAREA* pImg, const char* sPath, char* sError, uint32_t ErrorSize, uint32_t LineAlign,
                         uint32_t BlockAlign);

/* Writes the records of the image into pOut: S1, S2 or S3 records of up
 * to 32 bytes chosen by each record's last address, then the end record
 * "S9030000FC", every line ending with CR LF. Before a record that does
 * not fit into what is left of the current block, the block is filled: the
 * record's first LineAlign-multiple of bytes that fits goes into it, then
 * empty lines (CR LF) up to the boundary, and the rest starts the next
 * block. 0, or COND_ERR_FAILED with the reason set as the output's error
 * (so the file is not saved) when LineAlign is odd or 0, BlockAlign is odd
 * or at most 32, a record cannot be placed inside one block, data lies above
 * 0xFFFFFFFF, or an output error happened. Takes the image's lock. */
int COND_WriteAlignedSrec(MEMAREA* pImg, OUTFILE* pOut, uint32_t LineAlign, uint32_t BlockAlign);

#ifdef __cplusplus
}
#endif

#endif
