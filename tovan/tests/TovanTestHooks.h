/* The Tovan unit tests' stand-ins for the outside: the process exit throws
 * TovanExit, the console is two strings, Quorl channel 0 a fake that
 * delivers its bytes one pass at a time and takes written bytes into a
 * string (up to a given count per call). */
#ifndef TOVAN_TEST_HOOKS_H
#define TOVAN_TEST_HOOKS_H

#include <deque>
#include <string>

#include "TOVAN.h"

struct TovanExit {
  int Code;
};

struct TovanFake {
  static std::string sOut, sErr, sDown;
  static std::deque<std::string> Passes;  /* what channel 0 delivers, one entry per pass */
  static size_t PassPos;
  static uint32_t MaxTake;                /* bytes a write takes at most */

  static void Exit(int Code) { throw TovanExit{Code}; }
  static void Console(int Fd, const char* p, uint32_t n) { (Fd == 2 ? sErr : sOut).append(p, n); }
  static int Read(uint32_t Channel, void* pBuf, uint32_t Size) {
    if (Channel != 0 || Size == 0 || Passes.empty()) {
      return 0;
    }
    std::string& s = Passes.front();
    if (PassPos == s.size()) {  /* this pass is drained: the next read starts the next one */
      Passes.pop_front();
      PassPos = 0;
      return 0;
    }
    static_cast<char*>(pBuf)[0] = s[PassPos++];
    return 1;
  }
  static int Write(uint32_t Channel, const void* p, uint32_t n) {
    if (Channel != 0) {
      return -1;
    }
    uint32_t Take = n < MaxTake ? n : MaxTake;
    sDown.append(static_cast<const char*>(p), Take);
    return (int)Take;
  }

  /* Fresh state and defaults, hooks in place. */
  static void Begin() {
    sOut.clear(), sErr.clear(), sDown.clear(), Passes.clear();
    PassPos = 0;
    MaxTake = 1u << 30;
    TOVAN_TEST_Reset();
    TOVAN_SetDefaults();
    TOVAN_TEST_HOOKS h = {Exit, Console, Read, Write};
    TOVAN_TEST_SetHooks(&h);
  }
  /* Polls until every pass was delivered; the exit code, or -1000 when the run goes on. */
  static int PollAll() {
    try {
      for (int i = 0; i < 100 && !Passes.empty(); ++i) {
        TOVAN_PollQuorl();
      }
      TOVAN_PollQuorl();
    } catch (const TovanExit& e) {
      return e.Code;
    }
    return -1000;
  }
};

#endif
