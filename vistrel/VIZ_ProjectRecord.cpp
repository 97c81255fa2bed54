/*
 * The project record and its accessors. Dialogs copy the record on the GUI
 * thread, jobs store it on the worker and the trigger is read by both: one
 * lock guards the record, the path and the counters, held only for a copy
 * (never across a GUI request, so the title is updated after releasing it).
 */
#include <string.h>

#include <mutex>

#include "SYS.h"
#include "UTIL.h"
#include "VIZ_ENGINE.h"
#include "VIZ_GUI.h"
#include "VIZ_PROJECT.h"
#include "VIZ_PROJECT_Internal.h"
#include "VIZ_VIEW.h"

namespace {

// The single project record and its bookkeeping. IsOpen decides whether PROJ_GetProject and
// PROJ_GetPath hand out the stored values. HasFile is kept apart from acPath: setting a path does
// not set it, PROJ_SetState does.
struct STATE {
  VIZ_PROJECT Project;
  char        acPath[260];
  int         IsOpen;
  int         HasFile;
  // A count of changes rather than a flag; the quiet setters leave it alone.
  int         Modified;
};

// Static storage starts as zero: not open, an empty path and no changes counted.
STATE          _State;
SYS_MUTEX*     _pLock = nullptr;
std::once_flag _LockOnce;

// Holds the project lock for one copy.
class LOCK {
public:
  LOCK() {
    // The mutex is created by the first LOCK; call_once makes threads that race for it wait until
    // the pointer is set.
    std::call_once(_LockOnce, [] { _pLock = SYS_MUTEX_Create(nullptr); });
    SYS_MUTEX_Lock(_pLock, SYS_INFINITE);
  }
  ~LOCK() { SYS_MUTEX_Unlock(_pLock); }
  LOCK(const LOCK&) = delete;
  LOCK& operator=(const LOCK&) = delete;
};

// Compares the strings only up to their terminator, so leftover bytes behind it do not count as a
// change. A new settings field has to be added here: otherwise a change to that field alone looks
// equal and is not stored.
bool _SettingsEqual(const VIZ_SETTINGS& a, const VIZ_SETTINGS& b) {
  return strcmp(a.acTargetDevice, b.acTargetDevice) == 0 && strcmp(a.acElfFile, b.acElfFile) == 0 &&
         strcmp(a.acDataFile, b.acDataFile) == 0 && strcmp(a.acRawFile, b.acRawFile) == 0 &&
         strcmp(a.acScriptFile, b.acScriptFile) == 0 && strcmp(a.acIP, b.acIP) == 0 &&
         strcmp(a.acNickname, b.acNickname) == 0 && a.SerialNo == b.SerialNo &&
         a.TargetInterface == b.TargetInterface && a.InterfaceSpeed == b.InterfaceSpeed &&
         a.IsQuorlSession == b.IsQuorlSession && a.IsQuorlWithTimeStamp == b.IsQuorlWithTimeStamp &&
         a.IsQuorlPlus == b.IsQuorlPlus && a.SamplingPeriod == b.SamplingPeriod && a.Connection == b.Connection &&
         a.JTAG_DRPre == b.JTAG_DRPre && a.JTAG_IRPre == b.JTAG_IRPre && a.IsExistingSession == b.IsExistingSession;
}

bool _TriggerEqual(const VIZ_TRIGGER& a, const VIZ_TRIGGER& b) {
  // Level is compared by its bits, so a NaN equals an identical NaN and does not count as a new
  // change each time, while 0.0 and -0.0 differ.
  return a.pSymbol == b.pSymbol && memcmp(&a.Level, &b.Level, sizeof(a.Level)) == 0 && a.On == b.On &&
         a.Auto == b.Auto && a.Rise == b.Rise && a.Fall == b.Fall && a.Fired == b.Fired;
}

bool _ProjectEqual(const VIZ_PROJECT& a, const VIZ_PROJECT& b) {
  return memcmp(a.abLeading, b.abLeading, sizeof(a.abLeading)) == 0 && _SettingsEqual(a.Settings, b.Settings) &&
         a.ShowGraph == b.ShowGraph && a.ShowWatch == b.ShowWatch && a.TimeResolutionUs == b.TimeResolutionUs &&
         _TriggerEqual(a.Trigger, b.Trigger);
}

// Copies a record field by field into a zeroed one, so padding never differs.
void _Copy(VIZ_PROJECT* pTo, const VIZ_PROJECT& From) {
  // A new member of VIZ_PROJECT needs its own line below, or it is zero in each record copied
  // through here.
  memset(pTo, 0, sizeof(*pTo));
  memcpy(pTo->abLeading, From.abLeading, sizeof(From.abLeading));
  pTo->Settings = From.Settings;
  pTo->ShowGraph = From.ShowGraph;
  pTo->ShowWatch = From.ShowWatch;
  pTo->TimeResolutionUs = From.TimeResolutionUs;
  pTo->Trigger = From.Trigger;
}

}  // namespace

void PROJ_GetProject(VIZ_PROJECT* pOut) {
  if (pOut == nullptr) return;
  LOCK g;
  if (_State.IsOpen) {
    _Copy(pOut, _State.Project);
  } else {
    // With no project open the caller gets zeros (empty names, no trigger symbol) instead of what
    // the record still holds.
    memset(pOut, 0, sizeof(*pOut));
  }
}

// Stores a whole record; 1 when it differed, 0 for an equal record or null. Unlike _Change it does
// not look at IsOpen, so a record can be put in place before PROJ_SetState opens it.
static int _Store(const VIZ_PROJECT* pProject, int Count) {
  if (pProject == nullptr) return 0;
  {
    LOCK g;
    if (_ProjectEqual(_State.Project, *pProject)) return 0;
    _Copy(&_State.Project, *pProject);
    if (Count) _State.Modified++;
  }
  if (Count) VIZ_UpdateWindowTitle();
  return 1;
}

int PROJ_SetProject(const VIZ_PROJECT* pProject) {
  int r = _Store(pProject, 1);
  // Asks for the reset only after a real change and with the lock released, so setting an equal
  // record disturbs nothing.
  if (r) VIZ_ApplyProject();
  return r;
}

int PROJ_SetProjectQuiet(const VIZ_PROJECT* pProject) { return _Store(pProject, 0); }

void PROJ_GetSettings(VIZ_SETTINGS* pOut) {
  if (pOut == nullptr) return;
  // Goes through a full copy, so the settings all come from one moment and are zero when no
  // project is open.
  VIZ_PROJECT p;
  PROJ_GetProject(&p);
  *pOut = p.Settings;
}

void PROJ_GetTrigger(VIZ_TRIGGER* pOut) {
  if (pOut == nullptr) return;
  VIZ_PROJECT p;
  PROJ_GetProject(&p);
  *pOut = p.Trigger;
}

// Changes a part of the open project and counts it when it differed.
template <class F>
static int _Change(F Apply) {
  {
    LOCK        g;
    VIZ_PROJECT p;
    // Apply edits a scratch copy and the comparison decides whether it counts: PROJ_SetWindows
    // with the values already stored returns 0 and leaves the count and the title alone. Apply
    // runs under the lock, so it should do no more than assign fields.
    _Copy(&p, _State.Project);
    Apply(p);
    // With no project open the edit is dropped along with the scratch copy.
    if (!_State.IsOpen || _ProjectEqual(_State.Project, p)) return 0;
    _Copy(&_State.Project, p);
    _State.Modified++;
  }
  VIZ_UpdateWindowTitle();
  return 1;
}

int PROJ_SetSettings(const VIZ_SETTINGS* pSettings) {
  if (pSettings == nullptr) return 0;
  return _Change([pSettings](VIZ_PROJECT& p) { p.Settings = *pSettings; });
}

int PROJ_SetTrigger(const VIZ_TRIGGER* pTrigger) {
  if (pTrigger == nullptr) return 0;
  return _Change([pTrigger](VIZ_PROJECT& p) { p.Trigger = *pTrigger; });
}

int PROJ_SetWindows(uint8_t ShowGraph, uint8_t ShowWatch, uint32_t TimeResolutionUs) {
  return _Change([=](VIZ_PROJECT& p) {
    p.ShowGraph = ShowGraph;
    p.ShowWatch = ShowWatch;
    p.TimeResolutionUs = TimeResolutionUs;
  });
}

void PROJ_ForgetTriggerSymbol(const VIZ_NODE* pNode) {
  if (pNode == nullptr) return;
  LOCK g;
  // Drops just the pointer; level and edges stay. PROJ_BuildDocument reads the name through this
  // pointer, so it must not outlive the node.
  if (_State.Project.Trigger.pSymbol == pNode) _State.Project.Trigger.pSymbol = nullptr;
}

void PROJ_SetTriggerQuiet(const VIZ_TRIGGER* pTrigger) {
  if (pTrigger == nullptr) return;
  LOCK g;
  // Stored without a comparison, a count or a title update, and also while no project is open.
  _State.Project.Trigger = *pTrigger;
}

int PROJ_IsOpen(void) {
  LOCK g;
  return _State.IsOpen;
}

int VIZ_IsProjectOpen(void) { return PROJ_IsOpen(); }

int PROJ_GetPath(char* sOut, uint32_t Size) {
  if (sOut == nullptr || Size == 0) return -1;
  LOCK g;
  // Emptied before the open test, so a caller that ignores the -1 still has a terminated string.
  sOut[0] = 0;
  if (!_State.IsOpen) return -1;
  UTIL_CopyString(sOut, _State.acPath, Size);
  return 0;
}

void PROJ_SetPath(const char* sPath) {
  LOCK g;
  UTIL_CopyString(_State.acPath, sPath != nullptr ? sPath : "", sizeof(_State.acPath));
}

int PROJ_HasFile(void) {
  LOCK g;
  return _State.HasFile;
}

int PROJ_GetModified(void) {
  LOCK g;
  return _State.Modified;
}

void PROJ_SetModified(int Count) {
  {
    LOCK g;
    _State.Modified = Count;
  }
  VIZ_UpdateWindowTitle();
}

void PROJ_MarkModified(void) {
  {
    LOCK g;
    _State.Modified++;
  }
  VIZ_UpdateWindowTitle();
}

void PROJ_SetState(int IsOpen, int HasFile) {
  LOCK g;
  // A negative argument keeps the old value: PROJ_SetState(1, -1) opens the record and leaves
  // HasFile as it was.
  if (IsOpen >= 0) _State.IsOpen = IsOpen;
  if (HasFile >= 0) _State.HasFile = HasFile;
}

void VIZ_ApplyProject(void) {
  /* the sampling engine takes its working copies of the settings and the
   * trigger from the record when a read starts (PROJ_GetProject) */
  VIZ_RequestReset();
}
