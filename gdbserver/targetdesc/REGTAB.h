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
/* Classic ARM (families 7, 9, 10, 11): r0-pc, the FPA placeholders f0-f7
 * and fps at GDB 16-24 (read as zeros), cpsr at 25 and the banked mode
 * registers with their sp_/lr_ aliases at 26-52; 16 "g" registers. 0. */
int REGTAB_BuildARMClassic(REGTAB* pTable, uint32_t CoreId);
/* Cortex-A/R before ARMv8 (families 8, 12, 15): r0-pc and cpsr with RTOS
 * numbers 0-16, fpscr and d0-d15 at 26-42, the banked mode registers at
 * 43-69 (no aliases); 17 "g" registers. 0. */
int REGTAB_BuildCortexAR(REGTAB* pTable, uint32_t CoreId);
/* ARMv8-A/R (family 20): halts the core when it runs, reads the status
 * register (probe 41) and builds the AArch32 set when its bit 4 (nRW) is
 * set, else the AArch64 one (also when it cannot be read, after a
 * warning). The builder's result, or -1 when the core does not halt. */
int REGTAB_BuildARMv8(REGTAB* pTable, uint32_t CoreId);
/* AArch64: x0-x30, sp, pc, cpsr (GDB 0-33), v0-v31, fpsr, fpcr (34-67);
 * 33 "g" registers. 0. */
int REGTAB_BuildAArch64(REGTAB* pTable, uint32_t CoreId);
/* AArch32 state of an ARMv8 core: core registers, fpu (fpscr to mvfr2, s0-
 * s31, d0-d31 as views on the V registers), banked mode registers, the 427
 * CP15 registers (GDB 123-549) and on the Cortex-R52 (found core
 * 0x1404FFFF, read from the table) its 103 MPU registers (550-652); 17 "g"
 * registers. 0. */
int REGTAB_BuildAArch32(REGTAB* pTable, uint32_t CoreId);
/* Adds the Cortex-R52 MPU feature to the document and the table. */
void REGTAB_AddCortexR52CP15(REGTAB* pTable, XML_DOC* pDoc, XML_ELEMENT* pRoot);

/*********************************************************************
 * CP15 registers of the AArch32 set
 */
/* One CP15 register: name, width and its encoding {CRn, opc1, CRm, opc2}
 * for MRC/MCR; CRn REGTAB_CP15_64BIT marks a 64-bit register reached with
 * MRRC/MCRR through opc1 and CRm (opc2 unused). */
#define REGTAB_CP15_64BIT 0xFFu
typedef struct REGTAB_CP15_ROW {
  const char* sName;
  uint8_t     BitSize;   /* 32 or 64 */
  uint8_t     abEnc[4];  /* CRn, opc1, CRm, opc2 */
} REGTAB_CP15_ROW;

/* The main CP15 table (427 rows) and the Cortex-R52 table (103 rows), in
 * document order; the row index is the probe index of the register. */
const REGTAB_CP15_ROW* REGTAB_GetCP15Main(uint32_t* pNumRows);
const REGTAB_CP15_ROW* REGTAB_GetCP15R52(uint32_t* pNumRows);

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
/* A 128-bit register from the 64-bit probe registers n and n + 1 (n in
 * bytes 0-7 on a little-endian target, n + 1 first on a big-endian one). */
int REG_Access128(const REGTAB_ACCESS* pAccess, const char* sRegName, uint32_t BufferSize);
/* AArch32 s<n> and d<n> as views on the V registers (64-bit probe pairs
 * 157 + 2k / 158 + 2k): word n & 3 of V n / 4, half n & 1 of V n / 2. A
 * write reads the V register and writes it back with the one part changed. */
int REG_AccessVFPSingle(const REGTAB_ACCESS* pAccess, const char* sRegName, uint32_t BufferSize);
int REG_AccessVFPDouble(const REGTAB_ACCESS* pAccess, const char* sRegName, uint32_t BufferSize);
/* A CP15 register by the row (= probe index) of the main or the Cortex-R52
 * table: 32-bit ones through CP15_ReadEx/WriteEx, 64-bit ones through
 * ReadSystemReg/WriteSystemReg. A failed read gives zero bytes and -1. */
int REG_AccessCP15Main(const REGTAB_ACCESS* pAccess, const char* sRegName, uint32_t BufferSize);
int REG_AccessCP15R52(const REGTAB_ACCESS* pAccess, const char* sRegName, uint32_t BufferSize);
/* The identifier ReadSystemReg/WriteSystemReg take for a 64-bit CP15 row. */
uint64_t REG_CP15SystemRegId(const uint8_t abEnc[4]);
/* Placeholders that read zeros and drop writes: the FPA status register
 * (4 bytes) and the FPA registers (12 bytes). */
int REG_AccessFPSZero(const REGTAB_ACCESS* pAccess, const char* sRegName, uint32_t BufferSize);
int REG_AccessFxZero(const REGTAB_ACCESS* pAccess, const char* sRegName, uint32_t BufferSize);

#ifdef __cplusplus
}
#endif

#endif
