/*
 * Sessions and byte strings for the write-stream tracker's tests: a zeroed
 * session on the heap (its holding buffer is 256 KiB) with sentinels in the
 * fields behind the holding buffer, and the warnings the tracker raised.
 */
#ifndef RSRV_TRACKTESTSUPPORT_H
#define RSRV_TRACKTESTSUPPORT_H

#include "RSRV.h"
#include "RSRV_Session.h"

#include "TESTSUPPORT.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace TestByteNames;  // B(1, 2, 3), U16(v), U32(v), F(n)

inline std::string UnknownText(int Code) {
  return "Unknown EMU command #" + std::to_string(Code) + " received. Discontinuing parsing of communication.";
}

class TrackSession {
public:
  static constexpr uint32_t SENTINEL = 0xC0DEF00D;

  TrackSession() : m_p(new RSRV_SESSION()) {
    m_p->StopRequest = SENTINEL;
    m_p->Done = SENTINEL;
    _aWarning().clear();
    RSRV_TEST_SetWarningHook(_Capture);
    RSRV_SetLastSpeedSent(0);
  }
  ~TrackSession() {
    RSRV_TEST_SetWarningHook(nullptr);
    EXPECT_EQ(SENTINEL, m_p->StopRequest) << "nothing written behind the holding buffer";
    EXPECT_EQ(SENTINEL, m_p->Done);
  }
  RSRV_SESSION* operator->() { return m_p.get(); }
  RSRV_SESSION* Get() { return m_p.get(); }

  void Write(const std::string& s) { RSRV_TrackWrite(m_p.get(), (const uint8_t*)s.data(), (uint32_t)s.size()); }
  int64_t Length(const std::string& s) { return RSRV_GetCmdLength(m_p.get(), (const uint8_t*)s.data(), s.size()); }
  /* What the session's unlock command does to a paused tracker. */
  void Resume() {
    m_p->TrackState = RSRV_TRACK_ON;
    m_p->TrackPending = 0;
  }
  const std::vector<std::string>& Warnings() const { return _aWarning(); }

private:
  static std::vector<std::string>& _aWarning() {
    static std::vector<std::string> a;
    return a;
  }
  static void _Capture(const char* sText) { _aWarning().push_back(sText); }

  std::unique_ptr<RSRV_SESSION> m_p;
};

#endif
