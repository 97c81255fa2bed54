/*
 * Flash-download progress bars. State: the current phase (0 before the first
 * report) and the dots of the current bar (20 = finished). Four labels of
 * the same width, so the bars line up; one dot per 5 percent, 20 dots a bar.
 */
#include "OUT.h"
#include "UTIL.h"

#include <mutex>

namespace {

struct PHASE {
  const char* sPrefix;  /* start of the action text, case ignored */
  const char* sLabel;   /* bar label */
};

const PHASE _aPhase[] = {
  {nullptr,   nullptr},
  {"Compare", "Comparing flash   ["},
  {"Erase",   "Erasing flash     ["},
  {"Program", "Programming flash ["},
  {"Verify",  "Verifying flash   ["},
};

const int _NumDots = 20;

std::mutex _Lock;            /* guards the progress state */
int        _CurPhase;
int        _CurDots = _NumDots;

struct LINE {
  char ac[128];
  int  n = 0;
  void Add(const char* s) {
    while (*s && n < (int)sizeof(ac) - 1) {
      ac[n++] = *s++;
    }
    ac[n] = '\0';
  }
  void AddDots(int Count) {
    for (int i = 0; i < Count; i++) {
      Add(".");
    }
  }
};

}  // namespace

void OUT_FlashProgress(const char* sAction, const char*, int Percent) {
  if (sAction == nullptr) {
    return;
  }
  int Phase = 0;
  for (int i = 1; i < (int)(sizeof(_aPhase) / sizeof(_aPhase[0])); i++) {
    if (UTIL_CompareNoCaseN(_aPhase[i].sPrefix, sAction, (uint32_t)UTIL_StrLen(_aPhase[i].sPrefix)) == 0) {
      Phase = i;
      break;
    }
  }
  if (Phase == 0) {
    return;
  }
  LINE Line;
  {
    std::lock_guard<std::mutex> Guard(_Lock);
    if (Phase < _CurPhase && Percent == 100) {
      return;  /* a late completion of an earlier phase */
    }
    if (Phase != _CurPhase) {
      if (_CurDots < _NumDots) {
        Line.AddDots(_NumDots - _CurDots);
        Line.Add("] Done.\n");
      }
      _CurPhase = Phase;
      _CurDots  = 0;
      Line.Add(_aPhase[Phase].sLabel);
    }
    int Target = Percent / 5;
    if (Target < 0) {
      Target = 0;
    }
    if (Target > _NumDots) {
      Target = _NumDots;
    }
    if (_CurDots < Target) {
      Line.AddDots(Target - _CurDots);
      if (Target == _NumDots) {
        Line.Add("] Done.\n");
      }
      _CurDots = Target;
    }
  }
  if (Line.n > 0) {
    OUT_Printf("%s", Line.ac);
  }
}
