/* RTOS_ServerAPI: the 20 server functions an RTOS plug-in receives: the
 * heap, the console output, target memory and registers through the
 * target control layer (each takes the probe lock), and loaders of values
 * in target byte order. */
#include <cstdarg>
#include <cstdio>

#include "GDBSRV.h"
#include "OUT.h"
#include "RTOS.h"
#include "SYS_MEM.h"
#include "TGT.h"
#include "UTIL.h"
#include "UTIL_NET.h"

namespace {

/* The plug-in's formatted text, cut to 4095 characters. */
#define RTOS_FORMAT(acText, sFormat)                 \
  char acText[4096];                                 \
  do {                                               \
    va_list Args;                                    \
    va_start(Args, sFormat);                         \
    vsnprintf(acText, sizeof(acText), sFormat, Args); \
    va_end(Args);                                    \
  } while (0)

void _Log(const char* sFormat, ...) {
  RTOS_FORMAT(ac, sFormat);
  OUT_Printf("%s", ac);
}
void _Debug(const char*, ...) {}
void _Warn(const char* sFormat, ...) {
  RTOS_FORMAT(ac, sFormat);
  OUT_Warning("%s", ac);
}
void _Error(const char* sFormat, ...) {
  RTOS_FORMAT(ac, sFormat);
  OUT_Error("%s", ac);
}

uint32_t _ReadMem(uint32_t Addr, char* pData, uint32_t NumBytes) { return TGT_ReadMem(Addr, pData, NumBytes); }
int _ReadU8(uint32_t Addr, uint8_t* p) { return TGT_ReadU8(Addr, p); }
int _ReadU16(uint32_t Addr, uint16_t* p) { return TGT_ReadU16(Addr, p); }
int _ReadU32(uint32_t Addr, uint32_t* p) { return TGT_ReadU32(Addr, p); }
uint32_t _WriteMem(uint32_t Addr, const char* pData, uint32_t NumBytes) { return TGT_Download(Addr, pData, NumBytes); }
void _WriteU8(uint32_t Addr, uint8_t v) { TGT_WriteU8(Addr, v); }
void _WriteU16(uint32_t Addr, uint16_t v) { TGT_WriteU16(Addr, v); }
void _WriteU32(uint32_t Addr, uint32_t v) { TGT_WriteU32(Addr, v); }
int _Big() { return GDBSRV_GetSettings()->Endian != 0; }
uint32_t _Load16(const uint8_t* p) { return UTIL_LoadU16(p, _Big()); }
uint32_t _Load24(const uint8_t* p) { return UTIL_LoadU24(p, _Big()); }
uint32_t _Load32(const uint8_t* p) { return UTIL_LoadU32(p, _Big()); }

const RTOS_SERVER_API _API = {
    SYS_MEM_Free, SYS_MEM_AllocNoDesc, SYS_MEM_Realloc, _Log,     _Debug,   _Warn,   _Error,
    _ReadMem,     _ReadU8,             _ReadU16,        _ReadU32, _WriteMem, _WriteU8, _WriteU16,
    _WriteU32,    _Load16,             _Load24,         _Load32,  TGT_RTOSReadReg, TGT_RTOSWriteReg,
};

}  // namespace

const RTOS_SERVER_API* RTOS_GetServerAPI(void) { return &_API; }
