/*
 * The binding record of a system library that this layer answers for
 * itself (sockets, the adapter list): filled once per binding generation
 * (thread-safe) unless the library is treated as missing
 * (SYS_IsLibraryMissing); SYS_FreeLibraries clears it and the next use binds
 * afresh. One instance per record, at file level, with a plain function
 * that clears it:
 *   SYS_BINDING<SYS_WS2_FUNCS> _Ws2;
 *   void _Clear(void) { _Ws2.Clear(); }
 *   ... return _Ws2.Get("Ws2_32.dll", SYS_SOCKET__FillTable, _Clear);
 */
#ifndef SYS_BINDING_INTERNAL_H
#define SYS_BINDING_INTERNAL_H

#include "SYS.h"

#include <atomic>
#include <cstring>
#include <mutex>

template <typename REC>
class SYS_BINDING {
public:
  /* The record, bound first when needed: pfFill stores the functions,
   * hModule is set to a non-null value; pfClear is registered with
   * SYS_AtFreeLibraries. Never null. */
  const REC* Get(const char* sLibName, void (*pfFill)(REC*), SYS_FREE_LIBRARY_FUNC* pfClear) {
    if (m_IsBound.load(std::memory_order_acquire)) {
      return &m_Rec;
    }
    std::lock_guard<std::mutex> Guard(m_Lock);
    if (m_IsBound.load()) {
      return &m_Rec;
    }
    SYS_AtFreeLibraries(pfClear);
    memset(&m_Rec, 0, sizeof(m_Rec));
    if (SYS_IsLibraryMissing(sLibName) == 0) {
      pfFill(&m_Rec);
      m_Rec.hModule = &m_Module;
    }
    m_IsBound.store(true, std::memory_order_release);
    return &m_Rec;
  }
  /* Back to unbound, the record cleared. */
  void Clear() {
    std::lock_guard<std::mutex> Guard(m_Lock);
    m_IsBound.store(false);
    memset(&m_Rec, 0, sizeof(m_Rec));
  }

private:
  std::mutex        m_Lock;  /* guards binding and clearing */
  std::atomic<bool> m_IsBound{false};
  REC               m_Rec{};
  char              m_Module = 0;  /* its address stands for the loaded library */
};

#endif
