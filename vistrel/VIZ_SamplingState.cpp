/*
 * The sampling state the engine sets and the store reads: the working
 * settings, the record layout and the session flags.
 */
#include <atomic>

#include "VIZ_SAMPLING.h"
#include "VIZ_SELECTION.h"
#include "VIZ_STORE_Internal.h"

namespace {

VIZ_SETTINGS          _Settings;
std::atomic<uint32_t> _RecordSize{0};
std::atomic<uint32_t> _LayoutCount{0};
std::atomic<int>      _NotRecording{1};
std::atomic<int>      _BuffersNeedClearing{1};
std::atomic<int>      _ForcedTimeStamp{0};
std::atomic<int>      _HasTimeStamp{1};  /* of the working settings, for readers on other threads */

void _NoteSettings() { _HasTimeStamp.store(!_Settings.IsQuorlSession || _Settings.IsQuorlWithTimeStamp); }

}  // namespace

void VIZ_RefreshSettings(void) {
  PROJ_GetSettings(&_Settings);
  _NoteSettings();
}

VIZ_SETTINGS* VIZ_GetWorkingSettings(void) { return &_Settings; }

int VIZ_RecordsHaveTimeStamp(void) {
  _NoteSettings();  /* the engine may have changed the copy in place */
  return _ForcedTimeStamp.load() || _HasTimeStamp.load();
}

uint32_t VIZ_ComputeRecordLayout(void) {
  uint32_t Offset = VIZ_RecordsHaveTimeStamp() ? 4 : 0;
  uint32_t n = 0;
  for (const VIZ_SEL_ITEM* p = VIZ_GetSelected(); p != nullptr; p = p->pNext, n++) {
    p->pNode->Offset = Offset;
    Offset += p->pNode->Size;
  }
  _LayoutCount.store(n);
  _RecordSize.store(Offset);
  return Offset;
}

uint32_t VIZ_GetRecordSize(void) { return _RecordSize.load(); }
uint32_t VIZ_GetLayoutCount(void) { return _LayoutCount.load(); }
int      VIZ_IsNotRecording(void) { return _NotRecording.load(); }
void     VIZ_SetNotRecording(int NotRecording) { _NotRecording.store(NotRecording != 0); }
int      VIZ_GetBuffersNeedClearing(void) { return _BuffersNeedClearing.load(); }
void     VIZ_SetBuffersNeedClearing(int Need) { _BuffersNeedClearing.store(Need != 0); }
void     VIZ_SetForcedTimeStamp(int On) { _ForcedTimeStamp.store(On != 0); }

void VIZ_ResetState(void) {
  _NotRecording.store(1);
  _BuffersNeedClearing.store(1);
  VIZ_ResetPositions();
}
