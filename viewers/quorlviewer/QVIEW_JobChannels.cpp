/* QVIEW_JobChannels: the channel-information job. The table starts with 8
 * rows per direction; a target with more channels makes the job replace
 * the rows by up to 64 and run once more; beyond 64 it warns. */
#include <stdlib.h>
#include <string.h>

#include "PRINTF.h"
#include "QVIEW_GUI.h"
#include "QVIEW_JOBS.h"
#include "UTIL.h"

// Counts a target's channels per direction, describes them into table rows and opens the dialog
// once the rows suffice. The job stores the full count but fills only as many rows as exist; the
// done function compares the two, enlarges the rows where needed and posts the same job again.
// Filling stops at the first channel whose description fails, so the rows after it keep their
// earlier content. Callers must pass a Count no larger than the row array.
void QVIEW_FillChannelRows(QuorlSession* s, QVIEW_CHANNEL_ROW* paRows, int Count, int Direction) {
  for (int i = 0; i < Count; ++i) {
    uint32_t Size = 0, Flags = 0;
    char acName[QUORL_NAME_SIZE] = "";
    if (s->pfChannelDesc(s, &Size, &Flags, acName, i, Direction) < 0) {
      return;
    }
    paRows[i].Index = i;
    paRows[i].BufferSize = (int32_t)Size;
    paRows[i].Mode = (int32_t)(Flags & 3u);
    UTIL_CopyString(paRows[i].acName, acName, sizeof(paRows[i].acName));
  }
}

void QVIEW_JobChannelInfo(WORKER_JOB* pHead) {
  QVIEW_JOB* p = reinterpret_cast<QVIEW_JOB*>(pHead);
  QVIEW_CHANNEL_TABLE* t = p->pTable;
  QuorlSession* s = *p->ppSession;
  QVIEW_GuiSetActivity("Receiving Quorl channel info...");
  // Without a session the count is -1, which the done function reports like a control block that
  // was not found.
  int Up = s != nullptr ? s->pfNumChannels(s, 0) : -1;
  if (Up > 0) {
    t->Up.NumChannels = Up;
    // NumChannels keeps the full count while the fill is capped at the rows: 20 channels with 8
    // rows store 20 and fill 8, and _Grow sees the difference.
    QVIEW_FillChannelRows(s, t->Up.paRows, Up < t->Up.Capacity ? Up : t->Up.Capacity, 0);
    int Down = s->pfNumChannels(s, 1);
    // A failed down count becomes 0, so only the up count decides whether the job failed.
    Down = Down < 0 ? 0 : Down;
    t->Down.NumChannels = Down;
    QVIEW_FillChannelRows(s, t->Down.paRows, Down < t->Down.Capacity ? Down : t->Down.Capacity, 1);
  }
  QVIEW_GuiSetActivity("");
  p->Head.Result = (uint32_t)Up;
}

namespace {

/* More channels than rows: true when the rows grew (the job runs again);
 * at the limit the warning is prepared instead. */
bool _Grow(QVIEW_CHANNEL_LIST* pList, const char* sDir, char* acWarning, uint32_t Size) {
  if (pList->NumChannels <= pList->Capacity) {
    return false;
  }
  if (pList->Capacity < QVIEW_ROWS_MAX) {
    // 20 channels give 20 rows, 100 give 64. After the second run 100 still exceeds 64, and the
    // warning branch is taken.
    int n = pList->NumChannels < QVIEW_ROWS_MAX ? pList->NumChannels : QVIEW_ROWS_MAX;
    QVIEW_CHANNEL_ROW* pNew = static_cast<QVIEW_CHANNEL_ROW*>(calloc((size_t)n, sizeof(QVIEW_CHANNEL_ROW)));
    if (pNew == nullptr) {
      return false;  /* the old rows stay */
    }
    // The old rows go only after the new ones exist. Their content need not be copied, because the
    // job fills the rows again.
    free(pList->paRows);
    pList->paRows = pNew;
    pList->Capacity = n;
    return true;
  }
  PRINTF_Snprintf(acWarning, (int32_t)Size, "%d %s channels available but channel info dialog is limited to max. %d channels.",
                  pList->NumChannels, sDir, QVIEW_ROWS_MAX);
  return false;
}

}  // namespace

void QVIEW__ChannelInfoDone(WORKER_JOB* pHead) {
  QVIEW_JOB* p = reinterpret_cast<QVIEW_JOB*>(pHead);
  int r = (int)p->Head.Result;
  QVIEW_CHANNEL_TABLE* t = p->pTable;
  if (r < 0) {
    QVIEW_GuiMessageBox("Channel description",
                        r == -1   ? "Quorl control block not found on target, yet.\n"
                        : r == -2 ? "Quorl channel information is not available,\nif \"Existing Session\" is used to connect to the target.\n"
                                  : "");
    return;
  }
  char acUp[128] = "", acDown[128] = "";
  bool Again = _Grow(&t->Up, "up", acUp, sizeof(acUp));
  // _Grow stands left of the || so that the down list is enlarged even when the up list already
  // asked for another run.
  Again = _Grow(&t->Down, "down", acDown, sizeof(acDown)) || Again;
  if (Again) {
    QVIEW_PostJob(p);
    return;
  }
  if (acUp[0] != '\0') {
    QVIEW_GuiWarning(acUp);
  }
  if (acDown[0] != '\0') {
    QVIEW_GuiWarning(acDown);
  }
  // The count is cut to the rows that exist, also when _Grow found no memory, so a reader of the
  // table stays inside the arrays.
  t->Up.NumChannels = t->Up.NumChannels < t->Up.Capacity ? t->Up.NumChannels : t->Up.Capacity;
  t->Down.NumChannels = t->Down.NumChannels < t->Down.Capacity ? t->Down.NumChannels : t->Down.Capacity;
  QVIEW_GuiShowChannelDialog();
}
