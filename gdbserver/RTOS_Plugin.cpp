/* RTOS_Plugin: loading the RTOS plug-in (a shared object) and calling its
 * exports. The handle and the looked-up exports are process-wide, guarded
 * by one recursive lock that every call into the plug-in holds (a plug-in
 * calls back into the server's table, which may ask it nothing but the
 * target). */
#include <dlfcn.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>

#include "GDBSRV.h"
#include "OUT.h"
#include "REGTAB.h"
#include "RTOS.h"
#include "UTIL.h"

namespace {

// Keeps one loaded plug-in and forwards each call to it through exports found by name.
// RTOS_Prepare drives the start: it loads the file, checks the API version, runs the plug-in's
// init and records the outcome in the settings' RTOSState. The call wrappers then take the lock,
// fetch the export and fall back to 0, null or nothing without one. The lock must be recursive
// because RTOS_Prepare, RTOS_LoadPlugin and RTOS_UnloadPlugin nest while holding it.
std::recursive_mutex _Lock;
void* _hPlugin = nullptr;

/* One export: looked up once per load. */
struct EXPORT {
  const char* sName;
  void* p;
  // Set even when the lookup found nothing, so a missing export is not searched again.
  bool Looked;
};
// These values index _aExport, so both lists must keep the same order; X_COUNT sizes the table.
enum {
  X_INIT, X_CONFIGURE, X_VERSION, X_SYMBOLS, X_NUM_THREADS, X_THREAD_ID, X_CURRENT, X_DISPLAY, X_GET_REG, X_SET_REG,
  X_UPDATE, X_COUNT
};
EXPORT _aExport[X_COUNT] = {
    {"RTOS_Init", nullptr, false},          {"RTOS_Configure", nullptr, false},
    {"RTOS_GetVersion", nullptr, false},    {"RTOS_GetSymbols", nullptr, false},
    {"RTOS_GetNumThreads", nullptr, false}, {"RTOS_GetThreadId", nullptr, false},
    {"RTOS_GetCurrentThreadId", nullptr, false}, {"RTOS_GetThreadDisplay", nullptr, false},
    {"RTOS_GetThreadReg", nullptr, false},  {"RTOS_SetThreadReg", nullptr, false},
    {"RTOS_UpdateThreads", nullptr, false},
};

/* The export's address or null (the lock is held). */
template <typename F>
F* _Fn(int Which) {
  EXPORT& e = _aExport[Which];
  // Without this test a null handle would reach dlsym, which may treat it as a search of the whole
  // process.
  if (_hPlugin == nullptr) {
    return nullptr;
  }
  if (!e.Looked) {
    e.p = dlsym(_hPlugin, e.sName);
    e.Looked = true;
  }
  // The cast is unchecked: F at each call site must match the signature in RTOS_PLUGIN.h.
  return reinterpret_cast<F*>(e.p);
}

// Cached addresses point into one particular loaded object, so they must be dropped whenever the
// handle changes.
void _Forget() {
  for (EXPORT& e : _aExport) {
    e.p = nullptr;
    e.Looked = false;
  }
}

/* The first line of the loader's message. */
std::string _FirstLine(const char* s) {
  std::string sLine = s != nullptr ? s : "unknown error";
  size_t n = sLine.find_first_of("\r\n");
  return n == std::string::npos ? sLine : sLine.substr(0, n);
}

}  // namespace

int RTOS_IsVersionAccepted(uint32_t Version) {
  // 102 splits into 1 and 2 and passes; 103 and 200 are refused.
  uint32_t Major = Version / 100, Minor = Version % 100;
  return Major == 0 || (Major == 1 && Minor <= 2) ? 1 : 0;
}

int RTOS_LoadPlugin(void) {
  std::lock_guard<std::recursive_mutex> Guard(_Lock);
  if (_hPlugin != nullptr) {
    return 0;
  }
  const char* sPath = GDBSRV_GetSettings()->acRTOSPlugin;
  if (sPath[0] == '\0') {
    return -1;
  }
  OUT_Printf("Loading RTOS plugin: %s...\n", sPath);
  char acError[512];
  // Must come before dlopen, which already runs the object's constructors.
  if (RTOS_CheckPluginFile(sPath, acError, sizeof(acError)) != 0) {
    OUT_Printf("%s\n", acError);
    return -1;
  }
  // Cleared so that the number printed on failure is not left over from an earlier call.
  errno = 0;
  void* h = dlopen(sPath, RTLD_NOW | RTLD_LOCAL);
  if (h == nullptr) {
    int Err = errno;
    OUT_Printf("RTOS plugin load failed (Error %d, %s).\n", Err, _FirstLine(dlerror()).c_str());
    return -1;
  }
  // The handle has to be set before the version query, because _Fn returns null without one.
  _Forget();
  _hPlugin = h;
  auto* pfVersion = _Fn<uint32_t(void)>(X_VERSION);
  // A plug-in without RTOS_GetVersion counts as version 0, which is accepted as 0.x.
  uint32_t v = pfVersion != nullptr ? pfVersion() : 0;
  if (!RTOS_IsVersionAccepted(v)) {
    // The handle is already published here, so it is withdrawn again; otherwise later calls would
    // use the refused plug-in.
    RTOS_UnloadPlugin();
    OUT_Printf("RTOS plugin API v%d.%d required\n", (int)(v / 100), (int)(v % 100));
    return -1;
  }
  OUT_Printf("RTOS plugin (API v%d.%d) loaded successfully\n", (int)(v / 100), (int)(v % 100));
  return 0;
}

int RTOS_Prepare(void) {
  std::lock_guard<std::recursive_mutex> Guard(_Lock);
  GDBSRV_SETTINGS* pS = GDBSRV_GetSettings();
  // A failure sticks: later lookups return at once instead of loading and printing the error
  // again.
  if (pS->RTOSState == -1) {
    return 0;
  }
  if (_hPlugin != nullptr) {
    return 1;
  }
  if (RTOS_LoadPlugin() != 0) {
    pS->RTOSState = -1;
    return 0;
  }
  // 0 also results when RTOS_Init is not exported, so such a plug-in is unloaded as well.
  if (RTOS_CallInit() == 0) {
    pS->RTOSState = -1;
    OUT_Printf("RTOS plugin: Failed to load\n");
    RTOS_UnloadPlugin();  /* a plug-in that failed to initialise is not used later */
    return 0;
  }
  pS->RTOSState = 1;
  OUT_Printf("RTOS plugin: Loaded\n");
  return 1;
}

void RTOS_SetPluginPath(const char* sPath) {
  std::lock_guard<std::recursive_mutex> Guard(_Lock);
  GDBSRV_SETTINGS* pS = GDBSRV_GetSettings();
  UTIL_CopyString(pS->acRTOSPlugin, sPath, sizeof(pS->acRTOSPlugin));
  // Only the failed state is reset; state 1 stays, since a loaded plug-in remains in use whatever
  // the new path says.
  if (pS->RTOSState == -1) {
    pS->RTOSState = 0;
  }
}

int RTOS_IsLoaded(void) {
  std::lock_guard<std::recursive_mutex> Guard(_Lock);
  return _hPlugin != nullptr ? 1 : 0;
}

// Harmless when nothing is loaded. Pointers obtained from the plug-in, such as its symbol array,
// must not be used afterwards.
void RTOS_UnloadPlugin(void) {
  std::lock_guard<std::recursive_mutex> Guard(_Lock);
  if (_hPlugin != nullptr) {
    dlclose(_hPlugin);
    _hPlugin = nullptr;
  }
  _Forget();
}

int RTOS_HasExport(const char* sName) {
  std::lock_guard<std::recursive_mutex> Guard(_Lock);
  // Asks dlsym directly, so names outside _aExport work too and the cache is untouched.
  return _hPlugin != nullptr && dlsym(_hPlugin, sName) != nullptr ? 1 : 0;
}

int RTOS_CallInit(void) {
  // Held during the plug-in's code as well; a callback on the same thread may re-enter these
  // wrappers, other threads wait.
  std::lock_guard<std::recursive_mutex> Guard(_Lock);
  auto* pf = _Fn<int(const RTOS_SERVER_API*, uint32_t)>(X_INIT);
  return pf != nullptr ? pf(RTOS_GetServerAPI(), REGTAB_GetTable()->CoreId) : 0;
}

void RTOS_CallConfigure(const char* sConfig) {
  std::lock_guard<std::recursive_mutex> Guard(_Lock);
  auto* pf = _Fn<void(const char*)>(X_CONFIGURE);
  if (pf != nullptr) {
    pf(sConfig);
  }
}

RTOS_SYMBOLS* RTOS_CallGetSymbols(uint32_t* pNumSymbols) {
  std::lock_guard<std::recursive_mutex> Guard(_Lock);
  *pNumSymbols = 0;
  auto* pf = _Fn<RTOS_SYMBOLS*(void)>(X_SYMBOLS);
  RTOS_SYMBOLS* pa = pf != nullptr ? pf() : nullptr;
  if (pa == nullptr) {
    return nullptr;
  }
  uint32_t n = 0;
  // The limit is tested before the record is read, so an array lacking its end record stops the
  // count at 1024. The array remains the plug-in's own; the caller fills addresses into it.
  while (n < RTOS_PLUGIN_MAX_SYMBOLS && pa[n].name != nullptr) {
    ++n;
  }
  *pNumSymbols = n;
  return pa;
}

uint32_t RTOS_CallGetNumThreads(void) {
  std::lock_guard<std::recursive_mutex> Guard(_Lock);
  auto* pf = _Fn<uint32_t(void)>(X_NUM_THREADS);
  return pf != nullptr ? pf() : 0;
}

uint32_t RTOS_CallGetThreadId(uint32_t Index) {
  std::lock_guard<std::recursive_mutex> Guard(_Lock);
  auto* pf = _Fn<uint32_t(uint32_t)>(X_THREAD_ID);
  return pf != nullptr ? pf(Index) : 0;
}

uint32_t RTOS_CallGetCurrentThreadId(void) {
  std::lock_guard<std::recursive_mutex> Guard(_Lock);
  auto* pf = _Fn<uint32_t(void)>(X_CURRENT);
  return pf != nullptr ? pf() : 0;
}

/* The text calls: a buffer of RTOS_PLUGIN_TEXT_SIZE bytes, terminated in
 * its last byte whatever the plug-in wrote. */
int RTOS_CallGetThreadDisplay(char* acText, uint32_t ThreadId) {
  std::lock_guard<std::recursive_mutex> Guard(_Lock);
  // Leaves an empty text when the export is missing or writes nothing.
  std::memset(acText, 0, RTOS_PLUGIN_TEXT_SIZE);
  auto* pf = _Fn<int(char*, uint32_t)>(X_DISPLAY);
  int r = pf != nullptr ? pf(acText, ThreadId) : 0;
  // Bounds later reads of the text only; the plug-in itself must stay within the 256 bytes.
  acText[RTOS_PLUGIN_TEXT_SIZE - 1] = '\0';
  return r;
}

int RTOS_CallGetThreadReg(char* acText, uint32_t RegIndex, uint32_t ThreadId) {
  std::lock_guard<std::recursive_mutex> Guard(_Lock);
  std::memset(acText, 0, RTOS_PLUGIN_TEXT_SIZE);
  auto* pf = _Fn<int(char*, uint32_t, uint32_t)>(X_GET_REG);
  int r = pf != nullptr ? pf(acText, RegIndex, ThreadId) : 0;
  acText[RTOS_PLUGIN_TEXT_SIZE - 1] = '\0';
  return r;
}

int RTOS_CallSetThreadReg(const char* sHex, uint32_t RegIndex, uint32_t ThreadId) {
  std::lock_guard<std::recursive_mutex> Guard(_Lock);
  // The export takes a writable char*, so it gets a local copy and the caller's const text stays
  // unchanged.
  char acText[RTOS_PLUGIN_TEXT_SIZE];
  UTIL_CopyString(acText, sHex, sizeof(acText));
  auto* pf = _Fn<int(char*, uint32_t, uint32_t)>(X_SET_REG);
  return pf != nullptr ? pf(acText, RegIndex, ThreadId) : 0;
}

void RTOS_CallUpdateThreads(void) {
  std::lock_guard<std::recursive_mutex> Guard(_Lock);
  auto* pf = _Fn<int(void)>(X_UPDATE);
  if (pf != nullptr) {
    // The plug-in's int result is dropped; callers learn nothing of a failed update.
    pf();
  }
}
