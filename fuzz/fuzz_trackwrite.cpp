/* libFuzzer target: the remote server's write-stream tracker on arbitrary
 * writes. Input: byte 0 flags (bit 0: a paused tracker is resumed, as an
 * unlock command does), bytes 1-4 four length bytes, then the stream. The
 * writes take their lengths in turn from the length bytes (below 0xF0 the
 * byte itself, from 0xF0 on 18 KiB steps up to 288 KiB, so that a few writes
 * reach the holding buffer's size) and their bytes from the stream, read
 * round and round; 16 writes or 288 KiB at most. After each write the
 * state is one of the three, the pending count within its bounds and the
 * fields behind the holding buffer untouched. */
#include "FWPROT.h"
#include "RSRV.h"
#include "RSRV_Session.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <memory>
#include <vector>

namespace {

constexpr uint32_t SENTINEL = 0xC0DEF00D;

void _Warning(const char* sText) {
  if (strlen(sText) >= 128) {
    abort();
  }
}

void _Check(bool Ok, const char* sWhat, const RSRV_SESSION& s) {
  if (!Ok) {
    fprintf(stderr, "fuzz_trackwrite: %s: state %u pending %lld\n", sWhat, s.TrackState, (long long)s.TrackPending);
    abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t Size) {
  if (Size < 6) {
    return 0;
  }
  RSRV_TEST_SetWarningHook(_Warning);
  const uint8_t* pStream = pData + 5;
  size_t         NumStream = Size - 5;
  auto           pSession = std::make_unique<RSRV_SESSION>();
  RSRV_SESSION&  s = *pSession;
  s.StopRequest = SENTINEL;
  s.Done = SENTINEL;
  std::vector<uint8_t> aWrite;
  size_t               Pos = 0;
  size_t               Total = 0;
  for (int i = 0; i < 16 && Total < 288u * 1024; i++) {
    uint32_t b = pData[1 + i % 4];
    uint32_t n = b < 0xF0 ? b : (b - 0xEF) * 18432u;
    Total += n;
    aWrite.resize(n);
    for (uint32_t k = 0; k < n;) {
      size_t Piece = NumStream - Pos < n - k ? NumStream - Pos : n - k;
      memcpy(aWrite.data() + k, pStream + Pos, Piece);
      k += (uint32_t)Piece;
      Pos = (Pos + Piece) % NumStream;
    }
    RSRV_TrackWrite(&s, aWrite.data(), n);
    _Check(s.TrackState <= RSRV_TRACK_STOPPED, "state", s);
    _Check(s.TrackPending <= (int64_t)RSRV_HOLD_SIZE && s.TrackPending >= -(int64_t)FWPROT_MAX_TRANSFER, "pending", s);
    _Check(s.StopRequest == SENTINEL && s.Done == SENTINEL, "written behind the holding buffer", s);
    _Check(s.ClientSpeed == 0 || s.ClientSpeed == -1 || (s.ClientSpeed > 0 && s.ClientSpeed <= 0xFFFE * 1000), "speed", s);
    if ((pData[0] & 1) != 0 && s.TrackState == RSRV_TRACK_PAUSED) {
      s.TrackState = RSRV_TRACK_ON;
      s.TrackPending = 0;
    }
  }
  RSRV_TEST_SetWarningHook(nullptr);
  return 0;
}
