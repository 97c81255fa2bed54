/*
 * REGTAB: the GDB server's register table and the target description built
 * with it. A register-set builder (one per core family) fills the table,
 * one entry per GDB register number, and has its XML document serialised
 * into the table's target.xml text, which GDB fetches through
 * "qXfer:features:read". The server serves the "g", "G", "p" and "P"
 * packets from the same table.
 *
 *   XML_DOC* pDoc = XML_Create("target");
 *   XML_ELEMENT* pF = REGTAB_AddFeature(pTab, pDoc, XML_GetRootElement(pDoc), "org.gnu.gdb.arm.m-profile");
 *   REGTAB_AddReg(pTab, pDoc, pF, NULL, 15, 15, REGTAB_FLAG_PC, "pc", "32", "code_ptr", NULL, NULL);
 *   REGTAB_BuildTargetXML(pTab, pDoc);  XML_FreeDoc(pDoc);
 *
 * The table owns its entry array, every name and alias copy, the g-packet
 * list and the target.xml text (heap blocks of SYS_MEM). There is one
 * global table (REGTAB_GetTable); the target layer empties it before each
 * builder call and when the probe closes, and holds the probe lock while a
 * builder runs. The table has no lock of its own. Errors are printed
 * through the console output's "ERROR: " line (OUT_Error).
 */
#ifndef REGTAB_H
#define REGTAB_H

#include <stdint.h>

#include "XML.h"

#ifdef __cplusplus
extern "C" {
#endif

#define REGTAB_NUM_ALIASES  8            /* alias slots per register */
#define REGTAB_GROW_STEP    64u          /* entries are allocated in steps of this many */
#define REGTAB_NO_INDEX     0xFFFFFFFFu  /* PC or status index while there is none */
#define REGTAB_NO_RTOS_REG  0xFFFFFFFFu  /* register the RTOS plug-in cannot address */
#define REGTAB_CORE_NAME_SIZE 64         /* characters of the core name */

#define REGTAB_FLAG_PC      1u  /* the program counter */
#define REGTAB_FLAG_STATUS  2u  /* the program status register (xPSR, CPSR) */

typedef struct REGTAB REGTAB;
typedef struct REGTAB_ENTRY REGTAB_ENTRY;

/* What an access routine gets: one record per call. Register bytes travel
 * in target byte order, as GDB exchanges them. */
typedef struct REGTAB_ACCESS {
  REGTAB*             pTable;       /* the table */
  const REGTAB_ENTRY* pEntry;       /* the register */
  const uint8_t*      pWriteData;   /* bytes to write, null on a read */
  uint8_t*            pReadBuffer;  /* bytes read go here, null on a write */
  uint32_t            IsWrite;      /* 1 write, 0 read */
  uint32_t            IsBigEndian;  /* target byte order: 1 big, 0 little (filled by the caller) */
} REGTAB_ACCESS;

/* An access routine: pAccess, the register name and the caller's buffer
 * length; >= 0 success, negative failure (after its own message). */
typedef int REGTAB_ACCESS_FUNC(const REGTAB_ACCESS* pAccess, const char* sRegName, uint32_t BufferSize);

/* One register; an entry without name is empty (all zero). */
struct REGTAB_ENTRY {
  uint32_t            ProbeRegIndex;  /* register number of the probe library (or the routine's parameter) */
  uint32_t            RTOSRegIndex;   /* number the RTOS plug-in names it by, REGTAB_NO_RTOS_REG for none */
  uint32_t            Size;           /* bytes (bitsize / 8) */
  uint32_t            Flags;          /* REGTAB_FLAG_* */
  REGTAB_ACCESS_FUNC* pfAccess;       /* special read/write routine, or null for a plain probe register */
  char*               sName;          /* heap copy of the name, null for an empty entry */
  char*               asAlias[REGTAB_NUM_ALIASES];  /* heap copies of further names, null = free slot */
};

/* One register of the "g" packet. */
typedef struct REGTAB_GREG {
  const char* sName;         /* the entry's name (owned by the entry) */
  uint32_t    Size;          /* bytes */
  uint32_t    RTOSRegIndex;  /* RTOS plug-in number */
  uint32_t    Index;         /* table index = GDB register number */
} REGTAB_GREG;

struct REGTAB {
  REGTAB_ENTRY* paEntry;        /* entries by GDB register number */
  REGTAB_GREG*  paGReg;         /* g-packet list (NumGRegs records), built by the target layer */
  char*         sTargetXML;     /* target description, NUL-terminated */
  uint32_t      NumAlloc;       /* allocated entries (a multiple of REGTAB_GROW_STEP) */
  uint32_t      NextIndex;      /* number the next register gets when it names none */
  uint32_t      NumGRegs;       /* registers the "g" and "G" packets carry */
  uint32_t      PCIndex;        /* index of the program counter, REGTAB_NO_INDEX for none */
  uint32_t      StatusRegIndex; /* index of the status register, REGTAB_NO_INDEX for none */
  uint32_t      Family;         /* core family of the probe library */
  uint32_t      AArch32State;   /* nonzero: an ARMv8 core runs in AArch32 state */
  uint32_t      SecurityExt;    /* nonzero: a Cortex-M core implements the security extensions */
  char          acCoreName[REGTAB_CORE_NAME_SIZE];  /* the probe library's core name */
  uint32_t      CoreId;         /* the found core */
};

/* A register-set builder: fills the table for the found core; >= 0 success. */
typedef int REGTAB_BUILDER_FUNC(REGTAB* pTable, uint32_t CoreId);

/* The one table of the connected core. */
REGTAB* REGTAB_GetTable(void);

/* Zeroes the whole record and sets PC and status index to REGTAB_NO_INDEX.
 * Frees nothing: call REGTAB_Free first on a filled table. */
void REGTAB_Init(REGTAB* pTable);
/* Frees every name and alias copy, the entry array, the g-packet list and
 * the target.xml text and sets those pointers to null (null table: nothing). */
void REGTAB_Free(REGTAB* pTable);
/* Sets the g-register count. */
void REGTAB_SetNumGRegs(REGTAB* pTable, uint32_t NumGRegs);
/* Adds a heap copy of sAlias to the first free alias slot of the first
 * entry named sRegName (case ignored). Null names: nothing. Unknown
 * register or all slots taken: an error line, nothing changes. */
void REGTAB_AddAlias(REGTAB* pTable, const char* sRegName, const char* sAlias);
/* Serialises the document (without XML declaration) behind the fixed
 * header into the table's target.xml text: the text length, or negative
 * after an error line (no text stored). The document stays the caller's;
 * a previous text must have been freed (REGTAB_Free). */
int  REGTAB_BuildTargetXML(REGTAB* pTable, XML_DOC* pDoc);
/* The target.xml text of the global table, null before a build. */
const char* REGTAB_GetTargetXML(void);

/* Element functions of the builders (numbers as decimal text). */
/* A "feature" element with attribute "name" as the parent's last child. */
XML_ELEMENT* REGTAB_AddFeature(REGTAB* pTable, XML_DOC* pDoc, XML_ELEMENT* pParent, const char* sName);
/* A "reg" element (attributes "name", "bitsize", then "type", "regnum",
 * "group" where not null) as the feature's last child, and its entry: the
 * number is sRegNum when given, else the next index; the array grows to
 * the next multiple of 64 above it. A bitsize that is not a multiple of 8
 * prints an error and leaves the size 0. */
void REGTAB_AddReg(REGTAB* pTable, XML_DOC* pDoc, XML_ELEMENT* pFeature, REGTAB_ACCESS_FUNC* pfAccess,
                   uint32_t ProbeRegIndex, uint32_t RTOSRegIndex, uint32_t Flags, const char* sName,
                   const char* sBitSize, const char* sType, const char* sRegNum, const char* sGroup);
/* A "flags" element with attributes "id" and "size" (bytes) as the feature's last child. */
XML_ELEMENT* REGTAB_AddFlags(REGTAB* pTable, XML_DOC* pDoc, XML_ELEMENT* pFeature, const char* sId, const char* sSize);
/* A "field" element with "name", "start" and "end" (inclusive bit
 * positions) under the flags element: the last attribute's result (0 or -1). */
int REGTAB_AddField(REGTAB* pTable, XML_DOC* pDoc, XML_ELEMENT* pFlags, const char* sName, const char* sStart,
                    const char* sEnd);

/*********************************************************************
 * Register-set builders
 */
/* Cortex-M (families 1, 3, 6, 14): features by core id and the FPU,
 * security-extension and PACBTI answers of the probe library. 0. */
int REGTAB_BuildCortexM(REGTAB* pTable, uint32_t CoreId);
/* Xtensa LX (family 22): one fixed set of 593 registers in the feature
 * "com.kovren.xtensa-lx.cpu": a0-a15 (GDB 0-15, probe 1-16), pc (32, probe
 * 0), ar0-ar63 (256-319, probe 17-80), s0-s255 (512-767, probe 353-608),
 * u0-u255 (768-1023, probe 97-352); no "g" packet registers. 0. */
int REGTAB_BuildXtensa(REGTAB* pTable, uint32_t CoreId);
/* RISC-V (family 19): RV64 for core id 0x1300FFFF, else RV32; GDB's cpu,
 * fpu (when present) and csr features, x0-x31 at probe 0x1000-0x101F,
 * f0-f31 at 0x1020-0x103F, pc 0x1080, CSRs at their addresses; 33 "g"
 * registers. RV32 halts a running core and reads misa for the FPU (a
 * core that does not halt: "Failed to halt core.", -1). RV64 always has
 * the double-precision FPU. 0 or -1. */
int REGTAB_BuildRISCV(REGTAB* pTable, uint32_t CoreId);
int REGTAB_BuildRV32(REGTAB* pTable, uint32_t CoreId);
int REGTAB_BuildRV64(REGTAB* pTable, uint32_t CoreId);
/* Renesas RX (family 13): 26 registers in "com.kovren.renesas-rx.cpu",
 * ACC (number 25) through REG_AccessACC; all 26 in the "g" packet. 0. */
int REGTAB_BuildRX(REGTAB* pTable, uint32_t CoreId);
/* MIPS (family 17): GDB's cpu, cp0 and fpu features, 72 registers; the
 * fpu ones read 0 (REG_AccessFx32Zero); 35 "g" registers. 0. */
int REGTAB_BuildMIPS(REGTAB* pTable, uint32_t CoreId);

/*********************************************************************
 * Access routines that builders attach
 */
/* A 64-bit register joined from the 32-bit probe registers n (low word)
 * and n + 1 (high word), n the entry's probe index. 8 bytes needed. */
int REG_AccessDx(const REGTAB_ACCESS* pAccess, const char* sRegName, uint32_t BufferSize);
/* The RX accumulator: probe registers 26 (high word) and 27 (low word) as
 * one 64-bit value. 8 bytes needed. */
int REG_AccessACC(const REGTAB_ACCESS* pAccess, const char* sRegName, uint32_t BufferSize);
/* A 32-bit floating-point register the probe cannot reach: reads 0,
 * writes are accepted and dropped. 4 bytes needed. */
int REG_AccessFx32Zero(const REGTAB_ACCESS* pAccess, const char* sRegName, uint32_t BufferSize);

#ifdef __cplusplus
}
#endif

#endif
