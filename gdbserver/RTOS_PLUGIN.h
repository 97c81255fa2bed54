/*
 * RTOS_PLUGIN: the interface an RTOS plug-in of the GDB server is written
 * against. A plug-in is a shared object that knows an operating system's
 * data structures; the server loads it (dlopen) when GDB starts its symbol
 * lookup, hands it the server's function table, gives it the addresses of
 * the symbols it asks for and then answers GDB's thread packets and the
 * register accesses of threads through it.
 *
 *   #include "RTOS_PLUGIN.h"
 *   static const RTOS_SERVER_API* _pAPI;
 *   RTOS_PLUGIN_EXPORT int RTOS_Init(const RTOS_SERVER_API* pAPI, uint32_t CoreId) { _pAPI = pAPI; return 1; }
 *   RTOS_PLUGIN_EXPORT uint32_t RTOS_GetVersion(void) { return 102; }
 *
 * Every export is looked up by its name; a missing one makes the server
 * treat its call as returning 0 (or doing nothing). RTOS_Init, RTOS_GetSymbols
 * and the thread functions are what a useful plug-in supplies.
 *
 * Versions: major * 100 + minor; the server accepts 0.x and 1.0 to 1.2.
 *
 * Text buffers: RTOS_GetThreadDisplay and RTOS_GetThreadReg write into a
 * buffer of RTOS_PLUGIN_TEXT_SIZE (256) bytes. The server terminates the
 * buffer in its last byte after the call, so at most 255 characters count.
 * A register value is written as hexadecimal digits of its bytes in target
 * byte order (two per byte, 8 for a 32-bit register).
 *
 * All calls come from the server's connection threads; the memory and
 * register functions of the table take the server's probe lock.
 */
#ifndef RTOS_PLUGIN_H
#define RTOS_PLUGIN_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define RTOS_PLUGIN_EXPORT __attribute__((visibility("default")))

#define RTOS_PLUGIN_TEXT_SIZE 256u  /* bytes of the display and register text buffers */
#define RTOS_PLUGIN_MAX_SYMBOLS 1024u /* the server reads at most this many symbol records */
#define RTOS_PLUGIN_MAX_SYMBOL_NAME 64u /* longest symbol name the server asks GDB for */

/* A symbol the plug-in needs. The array ends with a record whose name is
 * null; the server fills in the addresses GDB reports (0 = not found). */
typedef struct RTOS_SYMBOLS {
  const char* name;
  int32_t     optional;  /* 0: mandatory (without it the plug-in is not used) */
  uint32_t    address;
} RTOS_SYMBOLS;

/* The server's functions, in this order. */
typedef struct RTOS_SERVER_API {
  void     (*pfFree)(void* p);
  void*    (*pfAlloc)(uint32_t Size);
  void*    (*pfRealloc)(void* p, uint32_t Size);
  void     (*pfLogOutf)(const char* sFormat, ...);    /* console and log */
  void     (*pfDebugOutf)(const char* sFormat, ...);  /* nothing */
  void     (*pfWarnOutf)(const char* sFormat, ...);   /* "WARNING: ..." */
  void     (*pfErrorOutf)(const char* sFormat, ...);  /* "ERROR: ..." */
  uint32_t (*pfReadMem)(uint32_t Addr, char* pData, uint32_t NumBytes);  /* bytes read */
  int      (*pfReadU8)(uint32_t Addr, uint8_t* pData);    /* 0 when read */
  int      (*pfReadU16)(uint32_t Addr, uint16_t* pData);  /* 0 when read */
  int      (*pfReadU32)(uint32_t Addr, uint32_t* pData);  /* 0 when read */
  uint32_t (*pfWriteMem)(uint32_t Addr, const char* pData, uint32_t NumBytes);  /* bytes written */
  void     (*pfWriteU8)(uint32_t Addr, uint8_t Data);
  void     (*pfWriteU16)(uint32_t Addr, uint16_t Data);
  void     (*pfWriteU32)(uint32_t Addr, uint32_t Data);
  uint32_t (*pfLoad16TE)(const uint8_t* p);  /* values of bytes in target byte order */
  uint32_t (*pfLoad24TE)(const uint8_t* p);
  uint32_t (*pfLoad32TE)(const uint8_t* p);
  uint32_t (*pfReadReg)(uint32_t RegIndex);  /* the current core's register by RTOS number */
  void     (*pfWriteReg)(uint32_t RegIndex, uint32_t Value);
} RTOS_SERVER_API;

/* The exports (all optional for the server, see above). */
RTOS_PLUGIN_EXPORT int           RTOS_Init(const RTOS_SERVER_API* pAPI, uint32_t CoreId);  /* nonzero: ready */
RTOS_PLUGIN_EXPORT void          RTOS_Configure(const char* sConfig);
RTOS_PLUGIN_EXPORT uint32_t      RTOS_GetVersion(void);
RTOS_PLUGIN_EXPORT RTOS_SYMBOLS* RTOS_GetSymbols(void);
RTOS_PLUGIN_EXPORT uint32_t      RTOS_GetNumThreads(void);
RTOS_PLUGIN_EXPORT uint32_t      RTOS_GetThreadId(uint32_t Index);
RTOS_PLUGIN_EXPORT uint32_t      RTOS_GetCurrentThreadId(void);
/* A text for GDB's thread list into RTOS_PLUGIN_TEXT_SIZE bytes: its length, 0 = none, <0 = error. */
RTOS_PLUGIN_EXPORT int           RTOS_GetThreadDisplay(char* pDisplay, uint32_t ThreadId);
/* A register of a thread as hexadecimal text into RTOS_PLUGIN_TEXT_SIZE bytes; <0: not supplied. */
RTOS_PLUGIN_EXPORT int           RTOS_GetThreadReg(char* pHexRegVal, uint32_t RegIndex, uint32_t ThreadId);
RTOS_PLUGIN_EXPORT int           RTOS_SetThreadReg(char* pHexRegVal, uint32_t RegIndex, uint32_t ThreadId);
RTOS_PLUGIN_EXPORT int           RTOS_UpdateThreads(void);

#ifdef __cplusplus
}
#endif

#endif
