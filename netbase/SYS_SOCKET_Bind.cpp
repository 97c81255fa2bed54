/*
 * Binding of the socket-function table: the POSIX functions behind it,
 * unless the socket library is treated as missing.
 */
#include "SYS_BINDING_Internal.h"
#include "SYS_SOCKET_Internal.h"

namespace {

SYS_BINDING<SYS_WS2_FUNCS> _Ws2;

void _ClearTable(void) {
  _Ws2.Clear();
}

}  // namespace

const SYS_WS2_FUNCS* SYS_LoadWs2Funcs(void) {
  return _Ws2.Get("Ws2_32.dll", SYS_SOCKET__FillTable, _ClearTable);
}

int SYS_TEST_GetSocketStartups(void) {
  return SYS_SOCKET__NumStartups();
}
