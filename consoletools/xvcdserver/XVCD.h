/*
 * XVCD: ZelvoXVCDServer, which lets FPGA tools drive the JTAG chain of a
 * target through a probe over the network: the program's start sequence
 * (options, probe report, JTAG selection) and its server of the Xilinx
 * Virtual Cable protocol 1.0 (getinfo, settck, shift) on a TCP port of all
 * interfaces, one client served at a time.
 *
 *   XVCD_HOOKS Hooks = {_Shift, _SetSpeed, _GetSpeed};
 *   if (XVCD_StartServer(2542, &Hooks) == 0) { XVCD_AcceptLoop(); }
 *
 * Everything is printed on standard output. The JTAG and speed hooks are
 * called only from the client thread that holds the client slot, so the
 * probe is used by one thread at a time.
 */
#ifndef XVCD_H
#define XVCD_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define XVCD_DEFAULT_PORT 2542
#define XVCD_MAX_VECTOR_BYTES 2048  /* what getinfo tells clients to use at most per vector */

/* Clocks NumBits bits of TMS and TDI into the chain and fills TDO (ceil(NumBits / 8) bytes). 0. */
typedef int XVCD_JTAG_HOOK(const uint8_t* pTDI, uint8_t* pTDO, const uint8_t* pTMS, uint32_t NumBits);
/* Sets the JTAG speed in kHz; the speed now in effect in kHz (0: unknown). */
typedef uint32_t XVCD_SET_SPEED_HOOK(uint32_t kHz);
/* The JTAG speed now in effect in kHz (0: unknown). */
typedef uint32_t XVCD_GET_SPEED_HOOK(void);

typedef struct XVCD_HOOKS {
  XVCD_JTAG_HOOK* pfJtag;          /* null: every shift ends the connection */
  XVCD_SET_SPEED_HOOK* pfSetSpeed; /* null: settck echoes the period */
  XVCD_GET_SPEED_HOOK* pfGetSpeed; /* null: a settck period of 0 is echoed */
} XVCD_HOOKS;

/* Creates the listener on all interfaces and Port (backlog 1, exclusive
 * use) with the hooks (copied); prints "Listening on TCP/IP port %u" and the
 * warning that the protocol has no authentication. 0, or -1 after its
 * message (also when the server was started already). */
int  XVCD_StartServer(int Port, const XVCD_HOOKS* pHooks);
/* Accepts clients and reports connections in the calling thread; does
 * not return. */
void XVCD_AcceptLoop(void);

/* The program: banner, options, probe, server. Returns the exit code: 1
 * when the start failed; a started server does not return. */
int  XVCD_Run(int argc, char** argv);

#ifdef __cplusplus
}
#endif

#endif
