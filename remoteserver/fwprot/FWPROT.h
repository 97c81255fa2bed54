/*
 * FWPROT: the firmware-command stream parser of the remote server. A remote
 * probe library sends raw probe-firmware commands, which carry no length
 * fields: how many bytes a command has and how many the probe answers
 * follows from its code, its parameters and sometimes the first bytes of
 * the answer. The parser reads one command from the client as far as it
 * needs to know both sizes, passes it whole to the probe, reads the answer
 * (a second transfer when the answer says more follows) and sends exactly
 * the answer back. A merge command gathers the following commands into one
 * transfer. All input and output goes through FWPROT_OPS: the parser knows
 * neither sockets nor the probe library.
 *
 *   FWPROT_CONTEXT* p = (FWPROT_CONTEXT*)SYS_MEM_Alloc(sizeof(*p), FWPROT_CONTEXT_DESC);
 *   memset(p, 0, sizeof(*p));  FWPROT_Init(p);   // once per client session
 *   p->ops = &Ops; p->user = pSession; p->kind = Info;  r = FWPROT_ProcessCommand(p);
 *   FWPROT_Exit(p);  SYS_MEM_Free(p);
 *
 * Every size is computed in 64 bits from client or probe bytes and checked
 * before anything is read, transferred or allocated: a command's write or
 * read size above FWPROT_MAX_TRANSFER, a merge block's sums above
 * FWPROT_MAX_MERGE, a parameter list running past FWPROT_MAX_LIST bytes or
 * an answer that keeps asking for more is refused like an unknown command
 * (the session ends). Buffers start at FWPROT_BUF_SIZE and only grow, by at
 * least doubling.
 */
#ifndef FWPROT_H
#define FWPROT_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define FWPROT_OK    0     /* the command was handled; go on */
#define FWPROT_ERROR (-1)  /* the session must end (transfer failed, command refused) */

#define FWPROT_BUF_SIZE     0x20000u      /* initial size of each buffer */
#define FWPROT_MAX_TRANSFER (64u << 20)   /* write or read size of one command */
#define FWPROT_MAX_MERGE    (256u << 20)  /* write or read sum of one merge block */
#define FWPROT_MAX_LIST     FWPROT_BUF_SIZE  /* a parameter list ends before this offset */
#define FWPROT_MAX_ROUNDS   1024u         /* "four more answer bytes" rounds of one answer */

#define FWPROT_CONTEXT_DESC "FWPROT parse context"  /* allocation tag of the context */

/* The text that ends parsing, with the command's code. */
#define FWPROT_UNKNOWN_COMMAND_FORMAT "Unknown EMU command #%d received. Discontinuing parsing of communication."

typedef struct FWPROT_CONTEXT FWPROT_CONTEXT;

/* The session's callbacks; each receives the context first. The five
 * transfer callbacks are required; the others may be null. */
typedef struct FWPROT_OPS {
  /* Reads exactly n bytes of the client's stream: 0 when all arrived; any
   * other value is a failure. */
  int  (*RecvClient)(FWPROT_CONTEXT* p, void* pDest, uint32_t n);
  /* Sends n bytes to the client; the number sent. */
  int  (*SendClient)(FWPROT_CONTEXT* p, const void* pSrc, uint32_t n);
  /* One probe transfer; the number of bytes read (must equal NumRead).
   * First is 1 for the transfer that carries the start of a command, 0 for
   * the continuation after the answer was examined. */
  int  (*ProbeWriteRead)(FWPROT_CONTEXT* p, const void* pWrite, uint32_t NumWrite, void* pRead, uint32_t NumRead, int First);
  /* The number of bytes written (must equal n). */
  int  (*ProbeWrite)(FWPROT_CONTEXT* p, const void* pData, uint32_t n, int First);
  /* The number of bytes read (must equal n). */
  int  (*ProbeRead)(FWPROT_CONTEXT* p, void* pDest, uint32_t n);
  void (*ReportError)(FWPROT_CONTEXT* p, const char* sText);  /* for the log or console */
  void (*CommandStart)(FWPROT_CONTEXT* p, int Code);
  void (*CommandEnd)(FWPROT_CONTEXT* p, int Code);
  /* One line of the traffic trace; null: no trace lines are built. */
  void (*Trace)(FWPROT_CONTEXT* p, const char* sText);
  /* A set-speed command passed: speed in Hz, -1 for adaptive clocking. */
  void (*SpeedChanged)(FWPROT_CONTEXT* p, int32_t SpeedHz);
} FWPROT_OPS;

/* One per client session, allocated zeroed (FWPROT_CONTEXT_DESC). The
 * session sets ops, user and kind before each FWPROT_ProcessCommand; the
 * rest belongs to the parser. Positions are offsets into the buffers; W, R
 * and the counters belong to the current command (or, while a merge block
 * is sent, to the whole block). */
struct FWPROT_CONTEXT {
  const FWPROT_OPS* ops;    /* the session's callbacks */
  void*    user;            /* handed back to the callbacks, never looked into */
  uint32_t kind;            /* protocol kind of the probe; 2: gathered commands get a 7 in front */
  uint64_t cmd;             /* offset of the current command in wrBuf */
  uint64_t resp;            /* offset of the current answer in rdBuf */
  uint8_t* wrBuf;           /* bytes from the client */
  uint8_t* rdBuf;           /* bytes from the probe */
  uint64_t wrSize;          /* W: bytes the command sends to the probe, code byte included */
  uint64_t rdSize;          /* R: bytes the probe answers */
  uint64_t wrCap;           /* capacity of wrBuf */
  uint64_t rdCap;           /* capacity of rdBuf */
  uint64_t fetched;         /* command bytes received from the client */
  uint64_t delivered;       /* answer bytes sent to the client */
  uint64_t received;        /* answer bytes read from the probe */
  uint64_t sent;            /* command bytes written to the probe */
  int32_t  mergeLeft;       /* commands still to gather in the open merge block; 0: none open */
  int64_t  mergeWr;         /* sum of W of the commands gathered so far */
  int64_t  mergeRd;         /* sum of R of the commands gathered so far */
  int64_t  mergeCounters[4];/* sums of fetched, delivered, received and sent of those */
  uint32_t numGrows;        /* buffer grows since FWPROT_Init (both buffers) */
};

/* Allocates both buffers with FWPROT_BUF_SIZE bytes ("USB/IP WrBuf",
 * "USB/IP RdBuf"): 0, or -1 with nothing allocated. */
int FWPROT_Init(FWPROT_CONTEXT* p);
/* Frees both buffers in whatever state the context is, and clears the
 * buffers, capacities and positions (and an open merge block). */
void FWPROT_Exit(FWPROT_CONTEXT* p);
/* Processes one firmware command of the client's stream: FWPROT_OK, or
 * FWPROT_ERROR when the session must end (a client or probe transfer
 * failed, or the command was refused with a ReportError text). */
int FWPROT_ProcessCommand(FWPROT_CONTEXT* p);
/* The command's name ("EMU_CMD_VERSION" for 1); "???" for an unnamed code
 * and for any value outside 0..255. A static text. */
const char* FWPROT_GetCommandName(int Code);

#ifdef __cplusplus
}
#endif

#endif
