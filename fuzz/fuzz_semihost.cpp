/* libFuzzer target: semihosting calls as the halt hook serves them, with
 * their parameter blocks read from target memory, on the ARM (Cortex-M
 * BKPT, classic ARM through the SVC entry), RISC-V (RV32, RV64) and Xtensa
 * roads, each a virtual core of the simulated probe. Input:
 *   byte 0   the road (modulo 5: Cortex-M, ARM7, RV32, RV64, Xtensa)
 *   byte 1   flags: bit 0 the terminal client as I/O client beside GDB,
 *            bit 1 the trap in ARM state, bit 2 break on error, bit 3 the
 *            trap instruction left as the memory bytes have it
 *   6 x 8    register values (the road's operation and parameter
 *            registers, on ARM7 also CPSR, SPSR and LR)
 *   3 x 10   GDB's File-I/O replies while a request is pending: the
 *            return code (8 bytes), the error flag, the reply's flags
 *   rest     target RAM from its start; the trap sits at offset 0x80
 * The I/O client always includes GDB, so host files are never touched:
 * each file operation becomes a request that the replies answer. */
#include <stdlib.h>

#include <cstdint>
#include <cstring>

#include "SEMI.h"
#include "TGT.h"
#include "fuzz_gdb_common.h"

namespace {

struct ROAD {
  size_t   Family;         /* row of the family table */
  uint32_t aReg[5];        /* probe register indices fed from the input */
  uint32_t NumRegs;
};

const ROAD _aRoad[] = {
    {0, {0, 1}, 2},                 /* Cortex-M: R0, R1 */
    {2, {0, 1, 8, 25, 27}, 5},      /* ARM7: R0, R1, CPSR, SPSR_svc, LR_svc */
    {4, {0x100A, 0x100B}, 2},       /* RV32: a0, a1 */
    {5, {0x100A, 0x100B}, 2},       /* RV64 */
    {6, {3, 4, 5, 6, 7}, 5},        /* Xtensa: a2 to a6 */
};

const uint32_t kTrapOffset = 0x80;
const size_t kHead = 2 + 6 * 8 + 3 * 10;

uint64_t _Word(const uint8_t* p) {
  uint64_t v = 0;
  std::memcpy(&v, p, 8);
  return v;
}

/* The road's trap instruction at Addr. */
void _PlaceTrap(size_t Road, uint64_t Addr, bool ArmState) {
  static const uint8_t abThumb[] = {0xAB, 0xBE};              /* BKPT 0xAB */
  static const uint8_t abArm[] = {0x7B, 0x0A, 0x20, 0xE1};    /* BKPT 0xAB */
  static const uint8_t abRiscv[] = {0x13, 0x10, 0xF0, 0x01,   /* slli x0, x0, 0x1f */
                                    0x73, 0x00, 0x10, 0x00,   /* ebreak */
                                    0x13, 0x50, 0x70, 0x40};  /* srai x0, x0, 7 */
  static const uint8_t abXtensa[] = {0xE0, 0x41, 0x00};       /* BREAK 1, 14 */
  switch (Road) {
    case 0: TGT_WriteMem(Addr, abThumb, sizeof(abThumb)); break;
    case 1: ArmState ? TGT_WriteMem(Addr, abArm, sizeof(abArm)) : TGT_WriteMem(Addr, abThumb, sizeof(abThumb)); break;
    case 2:
    case 3: TGT_WriteMem(Addr - 4, abRiscv, sizeof(abRiscv)); break;
    default: TGT_WriteMem(Addr, abXtensa, sizeof(abXtensa)); break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SEMI_Init();
  SEMI_TEST_CreateTermBuffer();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t Size) {
  if (Size < kHead || Size > kHead + 0x8000) {
    return 0;
  }
  size_t Road = pData[0] % (sizeof(_aRoad) / sizeof(_aRoad[0]));
  const ROAD& R = _aRoad[Road];
  if (!FUZZ_GdbUseFamily(R.Family)) {
    abort();  /* the simulated library belongs beside this program */
  }
  const uint8_t Flags = pData[1];
  const uint64_t Ram = FUZZ_aGdbFamily[R.Family].RamBase;
  TGT_Halt();
  char acOut[256];
  if (FUZZ_aGdbFamily[R.Family].Family == 22) {
    SEMI_InstallXtensaTable();
    TGT_EnableSemihosting(1);
  } else {
    SEMI_Enable("", acOut, sizeof(acOut));
  }
  GDBSRV_GetSettings()->SemiTermIOClientMode = (Flags & 1u) != 0 ? 3 : 2;
  SEMI_SetBreakOnError((Flags & 4u) != 0 ? 1 : 0);
  TGT_WriteMem(Ram, pData + kHead, (uint32_t)(Size - kHead));
  uint64_t PC = Ram + kTrapOffset;
  if ((Flags & 8u) == 0) {
    _PlaceTrap(Road, PC, (Flags & 2u) != 0);
  }
  TGT_AcquireLock();
  for (uint32_t i = 0; i < R.NumRegs; i++) {
    TGT_WriteProbeReg64(R.aReg[i], _Word(pData + 2 + 8 * i));
  }
  if (Road == 1 && (_Word(pData + 2 + 16) & 0x1Fu) == 0x13u && TGT_GetSemihostVector() != 0) {
    PC = TGT_GetSemihostVector();  /* the SVC entry: the call's BKPT sits before LR */
  }
  TGT_WritePC(PC);
  SEMI_OnHalt(TGT_GetPCIndex(), PC);
  TGT_ReleaseLock();
  for (int i = 0; i < 3 && SEMI_IsRequestPending(); i++) {
    const uint8_t* p = pData + 2 + 6 * 8 + 10 * i;
    SEMI_REPLY Reply = {(uint8_t)(p[9] & 1u), (uint8_t)((p[9] >> 1) & 1u)};
    SEMI_OnFileIOReply(&Reply, (int64_t)_Word(p), p[8] & 1, p[8] >> 1);
  }
  SEMI_ClearRequest();
  uint8_t abTerm[512];
  while (SEMI_TEST_ReadTermOutput(abTerm, sizeof(abTerm)) > 0) {
  }
  return 0;
}
