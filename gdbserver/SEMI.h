/*
 * SEMI: semihosting and the terminal channel of the GDB server. A program
 * on the target asks the host for console and file services by executing a
 * trap instruction; the halt poll hands the halt to SEMI_OnHalt, which
 * serves the operation (on the terminal channel, with host files, or by a
 * File-I/O request to GDB) and resumes the core. The terminal channel
 * ("SEMIThread") serves one telnet-style client on the terminal port: it
 * sends the terminal output ring (semihosting console output and ITM
 * stimulus bytes of the SWO stream) and feeds typed bytes to the terminal
 * input ring that SYS_READ and SYS_READC take from.
 *
 *   SEMI_Init(); SEMI_OpenTerminalPort();           (start-up)
 *   SEMI_TermWrite("hello\n", 6);                    (arrives as "hello\r\n")
 *   SEMI_CloseTerminalListener(); SEMI_CloseTerminalClient();
 *   SEMI_StopTerminalThread(); SEMI_Free();          (shutdown)
 *
 * Locks: the terminal lock guards the output ring (every writer and the
 * terminal thread take it for each access); the input ring has its own
 * lock. The halt hook and the File-I/O reply run under the probe lock.
 */
#ifndef SEMI_H
#define SEMI_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/*********************************************************************
 * Terminal channel
 */
#define SEMI_TERM_BUFFER_SIZE 65537u  /* output ring storage: 64 KB of data */
#define SEMI_INPUT_BUFFER_SIZE 1024u  /* input ring storage */

/* Once per process: starts "SEMIThread" and creates the output ring. */
void SEMI_OpenTerminalPort(void);
/* Console output: the data into the output ring, a CR put before every LF
 * that does not follow a CR within the same call; the oldest bytes are
 * dropped when the ring is full. Nothing while the ring does not exist. */
void SEMI_TermWrite(const void* pData, uint32_t NumBytes);
/* The same without the CR rule (ITM stimulus payload). */
void SEMI_TermWriteRaw(const void* pData, uint32_t NumBytes);
/* Shutdown: waits for the thread's end (10 x 10 ms, then 20 ms more, then
 * asks it to stop, logs the line and releases the ring). */
void SEMI_StopTerminalThread(void);
void SEMI_CloseTerminalListener(void);
void SEMI_CloseTerminalClient(void);
/* Test seam: takes up to n bytes from the output ring (terminal lock). */
int  SEMI_TEST_ReadTermOutput(void* pBuffer, uint32_t NumBytes);
/* Test seam: creates the output ring without the thread. */
void SEMI_TEST_CreateTermBuffer(void);

/*********************************************************************
 * Semihosting state
 */
/* Once: the input ring, the disabled table, the halt hooks of the target
 * layer. */
void SEMI_Init(void);
/* When initialised: frees the input ring and clears the state. */
void SEMI_Free(void);
/* One byte from the terminal client into the input ring (dropped when full
 * or not initialised). */
void SEMI_PutInputChar(uint8_t c);
/* Takes up to n bytes from the input ring: the count. */
int  SEMI_ReadInput(void* pBuffer, uint32_t NumBytes);

/*********************************************************************
 * Halts, File-I/O replies and settings
 */
/* Where a File-I/O reply came from. */
typedef struct SEMI_REPLY {
  uint8_t FromMarker;  /* the byte GDB wrote to the read-character marker */
  uint8_t CtrlC;       /* the "F" reply carried ",C" */
} SEMI_REPLY;

#define SEMI_READC_MARKER   0xABABABABull          /* GDB writes a console read's byte here */
#define SEMI_READC_MARKER64 0xFFABABABABABABABull  /* on 64-bit targets */

/* The installed table's on-halt hook (PC probe register index, PC): 0
 * served (the core runs again or waits for GDB), nonzero not a
 * semihosting halt or the core stays halted; -1 without a hook. */
int  SEMI_OnHalt(uint32_t PCRegIndex, uint64_t PC);
/* The installed table's File-I/O reply hook: 0 registers set, the caller
 * resumes; nonzero another request was sent (or none waits), no resume. */
int  SEMI_OnFileIOReply(const SEMI_REPLY* pReply, int64_t RetCode, int IsError, uint32_t ErrNo);
int  SEMI_IsRequestPending(void);
void SEMI_ClearRequest(void);
/* 1 when a one-byte write to Addr carries a console read's byte. */
int  SEMI_IsReadCharMarker(uint64_t Addr);
/* "semihosting enable [VectorAddr|soft]": the table by core family, then
 * its enable handler; the reply text. */
void SEMI_Enable(const char* sArgs, char* sOut, uint32_t OutSize);
/* xt-gdb on an Xtensa core: the Xtensa table is installed (the caller
 * switches semihosting on). */
void SEMI_InstallXtensaTable(void);
/* "semihosting disable": off, trap cleared, disabled table, request forgotten. */
void SEMI_Disable(void);
/* Test seam: a request of the type waits for GDB (0: none). */
void SEMI_TEST_SetRequest(uint32_t Type);
uint32_t SEMI_GetBreakOnError(void);
void SEMI_SetBreakOnError(uint32_t OnOff);

#ifdef __cplusplus
}
#endif

#endif
