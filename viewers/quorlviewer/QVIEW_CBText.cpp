/* QVIEW_CBText: the check of a control-block text, shared by the
 * configuration dialog and the back ends (texts from the command line
 * reach them unchecked). An address is one number, hexadecimal by default;
 * search ranges are up to 10 pairs "start size" separated by ",", the
 * start hexadecimal and the size decimal by default, "0x" allowed, blanks
 * around them, no sign. */
#include "QVIEW.h"
#include "UTIL.h"

namespace {

constexpr int kMaxRanges = 10;

void _SkipBlanks(const char** pp) {
  while (**pp == ' ' || **pp == '\t') {
    ++*pp;
  }
}

/* A number without sign in the default base; the cursor moves past it. */
bool _Num(const char** pp, int DefaultBase) {
  _SkipBlanks(pp);
  if (**pp == '-' || **pp == '+') {
    return false;
  }
  uint64_t v;
  return UTIL_ParseNumber(pp, &v, DefaultBase) == 0;
}

int _Fail(const char* sWhy, char* sMessage, uint32_t Size) {
  if (sMessage != nullptr && Size > 0) {
    UTIL_CopyString(sMessage, sWhy, Size);
  }
  return -1;
}

}  // namespace

int QVIEW_CheckQuorlCBText(int Mode, const char* sText, char* sMessage, uint32_t MessageSize) {
  if (sMessage != nullptr && MessageSize > 0) {
    sMessage[0] = '\0';
  }
  const char* p = sText != nullptr ? sText : "";
  if (Mode == QVIEW_CB_ADDRESS) {
    if (!_Num(&p, UTIL_BASE_HEX)) {
      return _Fail("Invalid Quorl control block address entered.", sMessage, MessageSize);
    }
    _SkipBlanks(&p);
    return *p == '\0' ? 0 : _Fail("Invalid Quorl control block address entered.", sMessage, MessageSize);
  }
  if (Mode != QVIEW_CB_RANGES) {
    return 0;
  }
  for (int n = 1;; ++n) {
    if (!_Num(&p, UTIL_BASE_HEX) || !_Num(&p, UTIL_BASE_DEC)) {
      return _Fail("Invalid Quorl control block search range entered.", sMessage, MessageSize);
    }
    _SkipBlanks(&p);
    if (*p == '\0') {
      return 0;
    }
    if (*p != ',') {
      return _Fail("Invalid Quorl control block search range entered.", sMessage, MessageSize);
    }
    if (n == kMaxRanges) {
      return _Fail("Too many Quorl control block search ranges entered.", sMessage, MessageSize);
    }
    ++p;
  }
}
