/* RAMCODE_Commands: what each command type of the RAMCode engine passes
 * in single-buffer mode: its entry offset, its argument registers and how
 * its results come back from them. One row per type. */
#include "RAMCODE_Internal.h"

namespace {

typedef void SET_ARGS_FUNC(RAMCODE_CONTEXT* pCtx, const RAMCODE_PARAMS* p);
typedef void GET_RESULTS_FUNC(RAMCODE_CONTEXT* pCtx, RAMCODE_RESULT* r);

void _Arg(RAMCODE_CONTEXT* pCtx, uint32_t n, uint32_t v) { RAMCODE_SetArgReg(pCtx, n, v); }
uint32_t _Res(RAMCODE_CONTEXT* pCtx, uint32_t n) { return RAMCODE_GetArgReg(pCtx, n); }

/* Blank check: bit 31 of argument 2 asks for a value other than 0xFF; the
 * erased value comes in extra 1, repeated in all four bytes, so only its low
 * byte decides. */
void _SetBlankCheck(RAMCODE_CONTEXT* c, const RAMCODE_PARAMS* p) {
  _Arg(c, 1, p->BaseAddr + p->Offset);
  _Arg(c, 2, ((p->aExtra[0] & 0xFFu) != 0xFFu ? 0x80000000u : 0) | (p->Length / 4));
  _Arg(c, 3, p->aExtra[0]);
}
void _GetBlankCheck(RAMCODE_CONTEXT* c, RAMCODE_RESULT* r) {
  r->Status = 0;
  r->Word2 = _Res(c, 2) * 4;
  r->Word3 = _Res(c, 0);
}
void _SetCRC(RAMCODE_CONTEXT* c, const RAMCODE_PARAMS* p) {
  _Arg(c, 0, p->aExtra[0]);
  _Arg(c, 1, p->BaseAddr + p->Offset);
  _Arg(c, 2, p->Length);
  _Arg(c, 3, p->aExtra[1]);
}
void _GetWord2FromR0(RAMCODE_CONTEXT* c, RAMCODE_RESULT* r) {
  r->Status = 0;
  r->Word2 = _Res(c, 0);
}
/* The device description gets the buffer area and its size. */
void _SetDeviceInfo(RAMCODE_CONTEXT* c, const RAMCODE_PARAMS*) {
  _Arg(c, 0, c->RAMAddr + c->BufferAreaOff);
  _Arg(c, 1, c->BufferAreaSize);
}
void _SetProgram(RAMCODE_CONTEXT* c, const RAMCODE_PARAMS* p) {
  _Arg(c, 3, p->BaseAddr + p->Offset);
  _Arg(c, 4, p->Length / 2);
  _Arg(c, 5, p->aExtra[0]);
  _Arg(c, 6, p->aExtra[1]);
  _Arg(c, 7, p->aExtra[2]);
}
void _GetProgram(RAMCODE_CONTEXT* c, RAMCODE_RESULT* r) {
  uint32_t R0 = _Res(c, 0);
  r->Status = R0 == 0x40000000u ? 0 : (int32_t)R0;
  r->Word2 = _Res(c, 1);
}
void _SetErase(RAMCODE_CONTEXT* c, const RAMCODE_PARAMS* p) {
  _Arg(c, 0, p->Length);
  _Arg(c, 1, p->aExtra[0]);
  _Arg(c, 2, p->aExtra[1]);
  _Arg(c, 3, p->aExtra[2]);
}
void _GetStatusFromR0(RAMCODE_CONTEXT* c, RAMCODE_RESULT* r) { r->Status = (int32_t)_Res(c, 0); }
void _GetSign(RAMCODE_CONTEXT* c, RAMCODE_RESULT* r) {
  r->Word3 = _Res(c, 0);
  r->Status = (int32_t)r->Word3 < 0 ? -1 : 0;
}

struct CMD_ROW {
  uint32_t          Type;
  uint32_t          EntryOff;
  SET_ARGS_FUNC*    pfSetArgs;    /* null: no arguments */
  GET_RESULTS_FUNC* pfGetResults; /* null: no results */
};

const CMD_ROW _aCmd[] = {
    {RAMCODE_CMD_BLANK_CHECK, 8,  _SetBlankCheck, _GetBlankCheck},
    {RAMCODE_CMD_CRC,         16, _SetCRC,        _GetWord2FromR0},
    {RAMCODE_CMD_DEVICE_INFO, 2,  _SetDeviceInfo, _GetWord2FromR0},
    {RAMCODE_CMD_PROGRAM,     4,  _SetProgram,    _GetProgram},
    {RAMCODE_CMD_ERASE,       6,  _SetErase,      _GetStatusFromR0},
    {RAMCODE_CMD_PREPARE,     12, nullptr,        _GetSign},
    {RAMCODE_CMD_RESTORE,     14, nullptr,        _GetSign},
    {RAMCODE_CMD_CHECKSUM,    2,  nullptr,        nullptr},
};

const CMD_ROW* _Find(uint32_t Type) {
  for (const CMD_ROW& r : _aCmd) {
    if (r.Type == Type) {
      return &r;
    }
  }
  return nullptr;
}

}  // namespace

int RAMCODE_SetArgs(RAMCODE_CONTEXT* pCtx, const RAMCODE_PARAMS* pParams, uint32_t* pEntryOff) {
  const CMD_ROW* r = _Find(pParams->CmdType);
  if (r == nullptr) {
    return -1;
  }
  if (r->pfSetArgs != nullptr) {
    r->pfSetArgs(pCtx, pParams);
  }
  uint32_t Off = r->EntryOff;
  /* entries are 16-bit instructions; A64 instructions take twice the room */
  if (RAMCODE_GetFamily(pCtx->CoreId) == FLASH_FAMILY_ARMV8A && pCtx->IsAArch32 == 0) {
    Off *= 2;
  }
  *pEntryOff = Off;
  return 0;
}

void RAMCODE_GetResults(RAMCODE_CONTEXT* pCtx, uint32_t Type, RAMCODE_RESULT* pResult) {
  const CMD_ROW* r = _Find(Type);
  if (r != nullptr && r->pfGetResults != nullptr) {
    r->pfGetResults(pCtx, pResult);
  }
}
