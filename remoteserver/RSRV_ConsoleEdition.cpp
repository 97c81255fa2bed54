/*
 * The console edition: user text goes to standard output, warnings show
 * nothing, status changes refresh nothing. It is the installed edition
 * until another one is installed.
 */
#include "RSRV_Internal.h"

#include <stdio.h>

#include <atomic>

namespace {

void _ShowText(const char* pText, uint32_t NumBytes) {
  fwrite(pText, 1, NumBytes, stdout);  /* one call: lines of two threads never mix */
  fflush(stdout);
}

int _ShowWarning(const char* sText) {
  (void)sText;
  return 0;
}

void _StatusChanged(void) {
}

const RSRV_EDITION _Console = {_ShowText, _ShowWarning, _StatusChanged};

std::atomic<const RSRV_EDITION*> _pEdition{&_Console};

}  // namespace

const RSRV_EDITION* RSRV_SetEdition(const RSRV_EDITION* pEdition) {
  return _pEdition.exchange(pEdition != nullptr ? pEdition : &_Console);
}

const RSRV_EDITION* RSRV__Edition(void) {
  return _pEdition.load();
}

void RSRV__ShowText(const char* pText, uint32_t NumBytes) {
  if (pText != nullptr && NumBytes != 0) {
    RSRV__Edition()->pfShowText(pText, NumBytes);
  }
}
