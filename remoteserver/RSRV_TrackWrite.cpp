/*
 * The write-stream tracker: cuts a client's writes into firmware commands.
 * Invariants: the holding buffer holds at most RSRV_HOLD_SIZE bytes (a head
 * that would outgrow it stops tracking); a pending count below zero never
 * exceeds FWPROT_MAX_TRANSFER bytes to skip; tracking only reads the bytes
 * and never changes what goes to the probe. Each session's fields belong to
 * its client thread; the last speed sent is one value shared by all.
 */
#include "RSRV_Track_Internal.h"

#include "FWPROT.h"
#include "PRINTF.h"
#include "RSRV.h"

#include <string.h>

#include <atomic>

namespace {

std::atomic<uint32_t> _LastSpeedSent{0};  // kHz; 0xFFFF adaptive

// Keeps an incomplete head for the next write (step 3's end).
void _Hold(RSRV_SESSION* s, const uint8_t* p, uint64_t n) {
  if (s->TrackState != RSRV_TRACK_ON) {
    s->TrackPending = 0;  // paused or stopped: nothing more is followed
    return;
  }
  if (n > RSRV_HOLD_SIZE) {
    RSRV__StopTracking(s, p[0]);
    return;
  }
  memcpy(s->abTrackHold, p, (size_t)n);
  s->TrackPending = (int64_t)n;
}

// Commands from a clean start.
void _Walk(RSRV_SESSION* s, const uint8_t* p, uint64_t Left) {
  while (Left > 0) {
    int64_t L = RSRV_GetCmdLength(s, p, Left);
    if (L <= 0) {
      _Hold(s, p, Left);
      return;
    }
    if ((uint64_t)L > Left) {
      s->TrackPending = (int64_t)Left - L;  // the rest comes in later writes
      return;
    }
    p += L;
    Left -= (uint64_t)L;
  }
  s->TrackPending = 0;
}

// Behind a held head. The held bytes are walked with an offset and what is
// left is moved to the front once, so a write of many small commands behind
// a head costs its length, not its length squared.
void _Append(RSRV_SESSION* s, const uint8_t* p, uint64_t n) {
  uint64_t Held = (uint64_t)s->TrackPending;
  if (Held + n > RSRV_HOLD_SIZE) {
    RSRV__StopTracking(s, s->abTrackHold[0]);
    return;
  }
  memcpy(s->abTrackHold + Held, p, (size_t)n);
  Held += n;
  uint64_t Off = 0;
  while (Off < Held) {
    int64_t L = RSRV_GetCmdLength(s, s->abTrackHold + Off, Held - Off);
    if (L <= 0) {  // keep holding the rest
      memmove(s->abTrackHold, s->abTrackHold + Off, (size_t)(Held - Off));
      s->TrackPending = (int64_t)(Held - Off);
      return;
    }
    Off += (uint64_t)L;
  }
  s->TrackPending = (int64_t)Held - (int64_t)Off;  // 0, or the rest of the last command to skip
}

}  // namespace

uint32_t RSRV_GetLastSpeedSent(void) {
  return _LastSpeedSent.load(std::memory_order_relaxed);
}

void RSRV_SetLastSpeedSent(uint32_t kHz) {
  _LastSpeedSent.store(kHz, std::memory_order_relaxed);
}

void RSRV__StopTracking(RSRV_SESSION* pSession, int Code) {
  if (pSession->TrackState == RSRV_TRACK_STOPPED) {
    return;
  }
  pSession->TrackState = RSRV_TRACK_STOPPED;
  char ac[128];
  PRINTF_Snprintf(ac, (int32_t)sizeof(ac), FWPROT_UNKNOWN_COMMAND_FORMAT, Code);
  RSRV_ShowWarning(ac);
}

void RSRV_TrackWrite(RSRV_SESSION* pSession, const uint8_t* pData, uint32_t NumBytes) {
  if (pSession->TrackState != RSRV_TRACK_ON || NumBytes == 0) {
    return;
  }
  uint64_t n = NumBytes;
  if (pSession->TrackPending < 0) {  // the rest of a command: skipped
    uint64_t Skip = (uint64_t)-pSession->TrackPending;
    if (n <= Skip) {
      pSession->TrackPending += (int64_t)n;
      return;
    }
    pData += Skip;
    n -= Skip;
    pSession->TrackPending = 0;
  }
  if (pSession->TrackPending == 0) {
    _Walk(pSession, pData, n);
  } else {
    _Append(pSession, pData, n);
  }
}
