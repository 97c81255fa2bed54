/* The recording views of the core's tests (QVIEW_TestViews.h). */
#include "QVIEW_TestViews.h"

#include <cstring>
#include <mutex>

#include "QVIEW_JOBS.h"

namespace {

// Replaces the text views with a recorder: installing it puts fake handles into QVIEW_State, and
// each accepted call on a handle is stored with its view, kind and bytes. Tests read copies under
// the same lock, since the worker may be adding calls at that time.
std::mutex _Lock;
std::vector<QV_VIEW_CALL> _Calls;
// Only the addresses matter: byte 0 stands for All Terminals and bytes 1 to 16 for terminals 0 to
// 15.
char _aHandles[17];

int _Index(CustTextView* p) {
  const char* c = reinterpret_cast<const char*>(p);
  // Byte 0 gives -1 and byte 1 gives 0; a pointer from elsewhere gives -2.
  return c >= _aHandles && c < _aHandles + 17 ? (int)(c - _aHandles) - 1 : -2;
}

int _Add(CustTextView* p, const char* sKind, const char* s, size_t n) {
  // Without a view or a text nothing is recorded and 0 bytes are reported.
  if (p == nullptr || s == nullptr) {
    return 0;
  }
  std::lock_guard<std::mutex> g(_Lock);
  _Calls.push_back({_Index(p), sKind, std::string(s, n)});
  return (int)n;
}

}  // namespace

void QvTestViewsInstall() {
  std::lock_guard<std::mutex> g(_Lock);
  _Calls.clear();
  QVIEW_State.pAllView = reinterpret_cast<CustTextView*>(&_aHandles[0]);
  for (int i = 0; i < 16; ++i) {
    QVIEW_State.apView[i] = reinterpret_cast<CustTextView*>(&_aHandles[i + 1]);
  }
}

std::vector<QV_VIEW_CALL> QvTestViewCalls() {
  std::lock_guard<std::mutex> g(_Lock);
  return _Calls;
}

std::string QvTestViewText(int View) {
  std::string s;
  for (const QV_VIEW_CALL& c : QvTestViewCalls()) {
    // Callback calls carry no text, so they are left out; echoes count as text.
    if (c.View == View && c.Kind.find("callback") == std::string::npos) {
      s += c.Bytes;
    }
  }
  return s;
}

int CUSTTEXTVIEW_AddTextAsync(CustTextView* p, const char* s) { return _Add(p, "text", s, s != nullptr ? strlen(s) : 0); }
int CUSTTEXTVIEW_AddTextAsyncLen(CustTextView* p, const char* s, uint32_t n) { return _Add(p, "len", s, n); }
int CUSTTEXTVIEW_AddEchoAsync(CustTextView* p, const char* s, int Complete) {
  return _Add(p, Complete ? "echo line" : "echo", s, s != nullptr ? strlen(s) : 0);
}
int CUSTTEXTVIEW_SetLineCallbackAsync(CustTextView* p, CUSTTEXTVIEW_LINE_FUNC* pf) {
  // The comma drops the byte count of _Add(), so success is 0 here.
  return p == nullptr || pf == nullptr ? -1 : (_Add(p, "set line callback", "", 0), 0);
}
int CUSTTEXTVIEW_ClearLineCallbackAsync(CustTextView* p) { return p == nullptr ? -1 : (_Add(p, "clear line callback", "", 0), 0); }
