/*
 * SWO: capture of the target's serial wire output. "ThreadSWOFetch" reads
 * the probe's SWO bytes into the SWO buffer (1 MB, oldest bytes dropped
 * when full) while capture is on (TGT_IsSWOStarted) and passes the payload
 * of ITM stimulus packets to the ITM output (the terminal channel).
 * "ThreadSWORaw" serves the buffer unchanged to one TCP client on the SWO
 * port; the extension queries take from the same buffer.
 *
 *   SWO_StartThreads();                      // at start-up
 *   SWO_Lock(); n = SWO_GetNumBytes(); n = SWO_Read(ab, n); SWO_Unlock();
 *   SWO_CloseSockets(); SWO_StopThreads();   // at shutdown, in that order
 *
 * The SWO lock guards the buffer; it is recursive, so a caller may hold it
 * around SWO_GetNumBytes and SWO_Read (which take it themselves) to read
 * what it counted. Nothing blocks while it is held: the raw port copies
 * under the lock and sends after releasing it.
 */
#ifndef SWO_H
#define SWO_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define SWO_BUFFER_BYTES   0x100000u  /* data the SWO buffer keeps */
#define SWO_WORK_BYTES     0x80000u   /* one read from the probe */
#define SWO_RAW_SEND_BYTES 0x80000u   /* one send on the raw port */

/* Where the payload bytes of ITM stimulus packets go (any port). */
typedef void SWO_ITM_OUTPUT_FUNC(const uint8_t* pData, uint32_t NumBytes);

/* Starts "ThreadSWOFetch" and "ThreadSWORaw" (once per process): 0, or -1
 * when a thread could not be created. */
int  SWO_StartThreads(void);
/* Wakes every wait on the raw port's listener and client (their thread
 * closes them). */
void SWO_CloseSockets(void);
/* Waits up to 10 x 10 ms for each thread (the exit flag must be set), then
 * 20 ms more and asks it to stop; closes the handles. */
void SWO_StopThreads(void);

void SWO_Lock(void);
void SWO_Unlock(void);
/* Bytes in the SWO buffer (0 before capture made it). */
int  SWO_GetNumBytes(void);
/* Takes up to n bytes from the SWO buffer: the count. */
int  SWO_Read(void* pBuffer, uint32_t NumBytes);

/* The ITM output (null: the payload is dropped); set before capture runs. */
void SWO_SetITMOutput(SWO_ITM_OUTPUT_FUNC* pfOutput);
/* One ITM packet at pData: its length, 0 when incomplete, -1 when invalid. */
int  SWO_ParseITMPacket(const uint8_t* pData, uint32_t NumBytes);
/* Walks the complete packets (an invalid one is skipped as one byte,
 * stimulus payload to the ITM output): the bytes used; the rest is the
 * start of an incomplete packet. */
uint32_t SWO_ConsumeITMPackets(const uint8_t* pData, uint32_t NumBytes);

/* Test seams: appends bytes to the SWO buffer as capture does (creating
 * it), and drops the buffer. */
void SWO_TEST_Append(const void* pData, uint32_t NumBytes);
void SWO_TEST_Reset(void);

#ifdef __cplusplus
}
#endif

#endif
