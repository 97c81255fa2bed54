/*
 * What the engine's operations (erase, program, verify, read) share: the
 * progress dialog of an operation, the common ending, the usable flash
 * size and the log of sector runs. Worker thread only.
 */
#ifndef SPI_OPS_INTERNAL_H
#define SPI_OPS_INTERNAL_H

#include <stdint.h>

#include <string>
#include <vector>

#include "MEMAREA.h"
#include "PROGRESS.h"

/* The progress dialog of an operation ("Erasing chip ...", flags 16, the
 * program's title), made the connection's progress; the one it replaces
 * comes back at the ending. Null without a window (console edition). */
struct SPI_OP_PROGRESS {
  PROGRESS_INST* pProgress;
  PROGRESS_INST* pOuter;
};
void SPI__OpenProgress(SPI_OP_PROGRESS* pOp, const char* sText);
/* 1 when the progress of the running operation was cancelled. */
int  SPI__IsCanceled(void);
/* Closes the progress, disconnects when AutoDisconnect is set and this is
 * the outermost logged operation, and ends the logged operation. */
void SPI__CommonEnd(SPI_OP_PROGRESS* pOp);

/* The outcome of an operation: sFailed after an error, sCanceled after a
 * cancel (both as errors, as every program reports them), else sDone as
 * its completion. */
void SPI__ReportOutcome(const char* sFailed, const char* sCanceled, const char* sDone);

/* min(geometry, 2^(8 x NumAddrBytes)) of the working flash parameters. */
uint64_t SPI__GetUsableSize(void);
/* The sectors inside the usable size; logs "Usable flash size is ..."
 * when the geometry is larger (Log set). */
uint64_t SPI__GetUsableSectors(int Log);

/* "" for one, else "s". */
inline const char* SPI__Plural(uint64_t n) { return n == 1 ? "" : "s"; }
/* "<text> (%llu bytes, %d range%s)" of an image (null: 0 bytes, 0 ranges). */
std::string SPI__ImageText(const char* sText, MEMAREA* pImg);

/* Appends ", 0x%llX - 0x%llX" of one run to a run text while it stays
 * within 255 characters. */
void SPI__AppendRunText(std::string* psText, uint64_t Start, uint64_t Last);
/* The runs of selected sectors: the number of runs; *psText gets
 * ", 0x%llX - 0x%llX" per run, at most 255 characters. */
int SPI__DescribeRuns(const std::vector<uint8_t>& Sel, std::string* psText);

#endif
