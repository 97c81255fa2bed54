/* The recording window of the core's tests (see QVIEW_TestGui.h). */
#include "QVIEW_TestGui.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "QVIEW_GUI.h"

namespace {

// Stands in for the viewer's window: the core's requests, from whichever thread, are turned into
// text lines, appended to one list, and waiting tests are woken. Tests work on copies of the list
// or wait for an exact line. One lock guards both the list and the cancel flag, and it is not
// recursive, so no function here may call another that takes it while holding it.
std::mutex _Lock;
std::condition_variable _Changed;
std::vector<std::string> _Lines;
bool _Cancel = false;

void _Add(const std::string& s) {
  {
    std::lock_guard<std::mutex> g(_Lock);
    _Lines.push_back(s);
  }
  // Woken after the lock is released, so that the waiting test can take it at once.
  _Changed.notify_all();
}

// A std::string must not be built from a null pointer, so null gets a visible text of its own.
std::string _T(const char* s) { return s != nullptr ? s : "(null)"; }

}  // namespace

std::vector<std::string> QvTestGuiLines() {
  std::lock_guard<std::mutex> g(_Lock);
  return _Lines;
}

void QvTestGuiClear() {
  std::lock_guard<std::mutex> g(_Lock);
  _Lines.clear();
}

std::vector<std::string> QvTestGuiLinesWith(const std::string& s) {
  std::vector<std::string> v;
  // Walks over a copy, so the lock is not held during the comparison.
  for (const std::string& l : QvTestGuiLines()) {
    if (l.compare(0, s.size(), s) == 0) {
      v.push_back(l);
    }
  }
  return v;
}

bool QvTestGuiAwait(const std::string& s, int TimeoutMs) {
  std::unique_lock<std::mutex> g(_Lock);
  // The whole list is searched at each wake-up and once before waiting, so a line recorded before
  // the call also counts.
  return _Changed.wait_for(g, std::chrono::milliseconds(TimeoutMs), [&] {
    for (const std::string& l : _Lines) {
      if (l == s) {
        return true;
      }
    }
    return false;
  });
}

void QvTestGuiCancelProgress() {
  std::lock_guard<std::mutex> g(_Lock);
  _Cancel = true;
}

void QVIEW_GuiSetStatus(const char* s) { _Add("status: " + _T(s)); }
void QVIEW_GuiSetActivity(const char* s) { _Add("activity: " + _T(s)); }
void QVIEW_GuiLog(const char* s) { _Add("log: " + _T(s)); }
void QVIEW_GuiWarning(const char* s) { _Add("warning: " + _T(s)); }
void QVIEW_GuiError(const char* s) { _Add("error: " + _T(s)); }
void QVIEW_GuiAllTermMessage(const char* s) { _Add("allterm: " + _T(s)); }
void QVIEW_GuiAddBytes(uint32_t n) { _Add("bytes: " + std::to_string(n)); }
void QVIEW_GuiProgressOpen(const char* sTitle, const char* sText, int Min, int Max) {
  {
    // The inner block gives the lock back before _Add() takes it again; without it the thread
    // would block on itself.
    std::lock_guard<std::mutex> g(_Lock);
    _Cancel = false;
  }
  _Add("progress open: " + _T(sTitle) + "|" + _T(sText) + "|" + std::to_string(Min) + "|" + std::to_string(Max));
}
void QVIEW_GuiProgressUpdate(int Pos) { _Add("progress: " + std::to_string(Pos)); }
int QVIEW_GuiProgressCancelled(void) {
  std::lock_guard<std::mutex> g(_Lock);
  return _Cancel ? 1 : 0;
}
// Requests without text still end in a colon and a blank, which an exact wait has to include.
void QVIEW_GuiProgressClose(void) { _Add("progress close: "); }
void QVIEW_GuiMessageBox(const char* sCaption, const char* sText) { _Add("box: " + _T(sCaption) + "|" + _T(sText)); }
// The length is passed on, so the text needs no ending zero.
void QVIEW_GuiWriteTermLog(const char* s, uint32_t n) { _Add("termlog: " + std::string(s != nullptr ? s : "", n)); }
void QVIEW_GuiShowChannelDialog(void) { _Add("channel dialog: "); }
void QVIEW_GuiAskReconnect(void) { _Add("ask reconnect: "); }
void QVIEW_GuiStopDataLogger(void) { _Add("stop data logger: "); }
void QVIEW_GuiUpdate(void) { _Add("update: "); }
void QVIEW_GuiSettingsError(const char* s) { _Add("settings error: " + _T(s)); }
