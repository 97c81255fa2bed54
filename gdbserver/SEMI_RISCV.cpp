/* SEMI_RISCV: RISC-V semihosting: the trap is the three-instruction
 * sequence slli x0, x0, 0x1f; ebreak; srai x0, x0, 7 with the core halted
 * at the ebreak; the operation number and parameter are a0 and a1 with the
 * numbers and operations of the ARM interface; the result goes to a0 and
 * the core resumes behind the ebreak. Probe registers: a0 0x100A, a1
 * 0x100B, pc 0x1080. Everything runs under the probe lock. */
#include "OUT.h"
#include "SEMI_Internal.h"
#include "TGT.h"
#include "UTIL.h"
#include "UTIL_NET.h"

namespace {

constexpr uint32_t kRegA0 = 0x100Au;
constexpr uint32_t kRegA1 = 0x100Bu;
constexpr uint32_t kRegPC = 0x1080u;
constexpr uint32_t kSlli = 0x01F01013u;   /* slli x0, x0, 0x1f */
constexpr uint32_t kEbreak = 0x00100073u;
constexpr uint32_t kSrai = 0x40705013u;   /* srai x0, x0, 7 */

/* The 12 bytes from PC - 4 hold the framed ebreak. */
bool _IsTrapAt(uint64_t PC) {
  uint8_t ab[12];
  if (PC <= 3 || TGT_ReadMem(PC - 4, ab, sizeof(ab)) != sizeof(ab)) {
    return false;
  }
  return UTIL_LoadU32LE(ab) == kSlli && UTIL_LoadU32LE(ab + 4) == kEbreak && UTIL_LoadU32LE(ab + 8) == kSrai;
}

uint64_t _Reg(uint32_t Index) {
  uint64_t v = 0;
  TGT_ReadProbeReg64(Index, &v);
  return TGT_IsRV64() ? v : (v & 0xFFFFFFFFu);
}

/* a0: the whole register on RV64, its 32 bits on RV32. */
void _WriteA0(uint64_t Value) {
  if (TGT_IsRV64()) {
    TGT_WriteProbeReg64(kRegA0, Value);
  } else {
    TGT_WriteProbeReg32(kRegA0, (uint32_t)Value);
  }
}

void _Enable(const char*, char* sOut, uint32_t OutSize) {
  TGT_EnableSemihosting(1);
  TGT_SetSemihostVector(0);
  TGT_UpdateSemihostTrap();
  UTIL_Snprintf(sOut, OutSize, "Semi-hosting enabled (Handle on EBREAK instruction sequence hit)");
}

/* The dispatcher: a0 the operation, a1 its parameter. */
int _HandleRISCV() { return SEMI_DispatchOperation(_Reg(kRegA0), _Reg(kRegA1), "a0", _WriteA0); }

int _OnHalt(uint32_t PCRegIndex, uint64_t PC) {
  if (!_IsTrapAt(PC)) {
    return 1;
  }
  return SEMI_ServeTrap(PCRegIndex, PC, PC + 4, 0, 0, _HandleRISCV);
}

int _OnFileIOReply(const SEMI_REPLY* pReply, int64_t RetCode, int IsError, uint32_t) {
  int64_t Result = 0;
  if (SEMI_ConvertReply(pReply, RetCode, IsError, &Result) == 0) {
    return 1;
  }
  _WriteA0((uint64_t)Result);
  TGT_WriteProbeReg64(kRegPC, SEMI_GetState().ResumeAddr);
  return 0;
}

}  // namespace

const SEMI_TABLE SEMI_RISCVTable = {_Enable, nullptr, _OnHalt, _OnFileIOReply};
