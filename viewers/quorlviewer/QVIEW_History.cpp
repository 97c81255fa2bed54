/*
 * The input line's history ring. Invariants: the slot after the newest line
 * is always empty (so the ring holds at most N lines), and the browse index
 * is either a slot with a line or that empty slot.
 */
#include "QVIEW_HISTORY.h"

#include <stdlib.h>
#include <string.h>

namespace {

uint32_t _NumSlots(const QVIEW_HISTORY* p) { return (uint32_t)p->LastIndex + 1u; }
bool _IsEmpty(const QVIEW_HISTORY* p) { return p->NewestIndex == (uint32_t)p->LastIndex + 2u; }
uint32_t _Next(const QVIEW_HISTORY* p, uint32_t i, int Dir) {
  const uint32_t n = _NumSlots(p);
  return Dir > 0 ? (i + 1u) % n : (i + n - 1u) % n;
}

}  // namespace

int HIST_Init(QVIEW_HISTORY* pHist, int32_t N) {
  if (pHist == nullptr) {
    return -1;
  }
  memset(pHist, 0, sizeof(*pHist));
  if (N < 1) {
    return -1;
  }
  pHist->pasLine = static_cast<char**>(calloc((size_t)N + 1u, sizeof(char*)));
  if (pHist->pasLine == nullptr) {
    return -2;
  }
  pHist->LastIndex = N;
  pHist->NewestIndex = (uint32_t)N + 2u;
  return 0;
}

int HIST_Add(QVIEW_HISTORY* pHist, const char* sText) {
  if (pHist == nullptr || pHist->pasLine == nullptr || sText == nullptr) {
    return -1;
  }
  const size_t Len = strnlen(sText, HIST_MAX_TEXT + 1u);
  if (Len > HIST_MAX_TEXT) {
    return -3;
  }
  if (Len == 0) {
    return 0;
  }
  pHist->Fresh = 1;
  if (!_IsEmpty(pHist) && strcmp(pHist->pasLine[pHist->NewestIndex], sText) == 0) {
    return 0;
  }
  char* sCopy = static_cast<char*>(malloc(Len + 1u));
  if (sCopy == nullptr) {
    pHist->Fresh = 0;
    return -2;
  }
  memcpy(sCopy, sText, Len + 1u);
  if (_IsEmpty(pHist)) {
    pHist->pasLine[0] = sCopy;
    pHist->NewestIndex = 0;
    pHist->BrowseIndex = 1;
    return 0;
  }
  const bool BrowseWasEmpty = pHist->pasLine[pHist->BrowseIndex] == nullptr;
  pHist->NewestIndex = _Next(pHist, pHist->NewestIndex, +1);
  free(pHist->pasLine[pHist->NewestIndex]);   /* the empty slot; nothing to free */
  pHist->pasLine[pHist->NewestIndex] = sCopy;
  const uint32_t Emptied = _Next(pHist, pHist->NewestIndex, +1);
  free(pHist->pasLine[Emptied]);              /* the oldest line once the ring is full */
  pHist->pasLine[Emptied] = nullptr;
  if (BrowseWasEmpty) {
    pHist->BrowseIndex = Emptied;
  }
  return 0;
}

int HIST_Step(QVIEW_HISTORY* pHist, int Dir, const char** psLine) {
  if (pHist == nullptr || pHist->pasLine == nullptr || psLine == nullptr || (Dir != -1 && Dir != 1)) {
    return -1;
  }
  if (_IsEmpty(pHist)) {
    return 0;
  }
  const bool Fresh = pHist->Fresh != 0;
  pHist->Fresh = 0;
  const bool BrowseHasLine = pHist->pasLine[pHist->BrowseIndex] != nullptr;
  if (Dir > 0 && !BrowseHasLine) {
    return 0;
  }
  const uint32_t Cand = (Fresh && BrowseHasLine && Dir < 0) ? pHist->NewestIndex
                                                            : _Next(pHist, pHist->BrowseIndex, Dir);
  if (pHist->pasLine[Cand] != nullptr) {
    pHist->BrowseIndex = Cand;
    *psLine = pHist->pasLine[Cand];
    return 1;
  }
  if (Dir > 0) {
    pHist->BrowseIndex = Cand;
    return 2;
  }
  return BrowseHasLine ? 0 : -2;
}

int HIST_Free(QVIEW_HISTORY* pHist) {
  if (pHist == nullptr) {
    return 0;
  }
  if (pHist->pasLine != nullptr) {
    for (uint32_t i = 0; i < _NumSlots(pHist); ++i) {
      free(pHist->pasLine[i]);
    }
    free(pHist->pasLine);
  }
  memset(pHist, 0, sizeof(*pHist));
  return 0;
}
