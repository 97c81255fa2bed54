/*
 * Binding of the socket-function table: filled once per binding generation
 * (thread-safe) unless the socket library is treated as missing;
 * SYS_FreeLibraries clears it and the next use binds afresh.
 */
#include "SYS_SOCKET_Internal.h"
#include "SYS.h"

#include <atomic>
#include <cstring>
#include <mutex>

namespace {

std::mutex        _BindLock;  /* guards binding and clearing of the table */
std::atomic<bool> _IsBound{false};
SYS_WS2_FUNCS     _Funcs;
char              _Module;    /* its address stands for the loaded library */

void _ClearTable(void) {
  std::lock_guard<std::mutex> Guard(_BindLock);
  _IsBound.store(false);
  memset(&_Funcs, 0, sizeof(_Funcs));
}

}  // namespace

const SYS_WS2_FUNCS* SYS_LoadWs2Funcs(void) {
  if (_IsBound.load(std::memory_order_acquire)) {
    return &_Funcs;
  }
  std::lock_guard<std::mutex> Guard(_BindLock);
  if (_IsBound.load()) {
    return &_Funcs;
  }
  SYS_AtFreeLibraries(_ClearTable);
  memset(&_Funcs, 0, sizeof(_Funcs));
  if (SYS_IsLibraryMissing("Ws2_32.dll") == 0) {
    SYS_SOCKET__FillTable(&_Funcs);
    _Funcs.hModule = &_Module;
  }
  _IsBound.store(true, std::memory_order_release);
  return &_Funcs;
}

int SYS_TEST_GetSocketStartups(void) {
  return SYS_SOCKET__NumStartups();
}
