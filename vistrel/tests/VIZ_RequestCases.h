/*
 * The table of worker requests that both GUI-services implementations must
 * answer alike: the headless services (vistrel_core_tests) and the main
 * window (vistrel_gui_tests). Each row says what the worker asks, how the
 * test answers (click a button, close the box, pick a file, cancel) and
 * what the worker must get back.
 */
#ifndef VIZ_REQUESTCASES_H
#define VIZ_REQUESTCASES_H

#include <string>
#include <vector>

#include "VIZ_APP.h"
#include "VIZ_GUI.h"

struct VIZ_REQUEST_CASE {
  enum KIND { BOX, ERROR_BOX, OPEN_FILE } Kind;
  const char* sName;
  /* BOX: the box asked for */
  const char* sText;
  const char* sBtn0;
  const char* sBtn1;
  int Default, Flags, CancelValue;
  /* the answer: BOX/ERROR_BOX: the button to click, -1 = closed without one;
   * OPEN_FILE: the path picked, "" = cancelled */
  int Click;
  const char* sPath;
  /* expected */
  int Result;
  const char* sTitle;
};

inline const std::vector<VIZ_REQUEST_CASE>& VizRequestCases() {
  static const std::vector<VIZ_REQUEST_CASE> v = {
      {VIZ_REQUEST_CASE::BOX, "ClickedNo", "Continue?", "Yes", "No", 1, 512, 5, 1, "", 1, "Vistrel V9.64"},
      {VIZ_REQUEST_CASE::BOX, "ClickedYes", "Continue?", "Yes", "No", 1, 512, 5, 0, "", 0, "Vistrel V9.64"},
      {VIZ_REQUEST_CASE::BOX, "Closed", "Continue?", "Yes", "No", 1, 512, 5, -1, "", 5, "Vistrel V9.64"},
      {VIZ_REQUEST_CASE::ERROR_BOX, "ErrorBox", "x", "O.K.", nullptr, 0, 768, 0, 0, "", 0, "Vistrel V9.64 Error"},
      {VIZ_REQUEST_CASE::OPEN_FILE, "OpenPicked", "", nullptr, nullptr, 0, 0, 0, 0, "/tmp/viz/fw.elf", 0, "Open ELF"},
      {VIZ_REQUEST_CASE::OPEN_FILE, "OpenCancelled", "", nullptr, nullptr, 0, 0, 0, 0, "", -1, "Open ELF"},
  };
  return v;
}

/* The request of a row, made on the calling thread (the worker); the
 * result, and for file rows the path returned in *pPath. */
inline int VizRunRequest(const VIZ_REQUEST_CASE& c, std::string* pPath) {
  switch (c.Kind) {
  case VIZ_REQUEST_CASE::BOX:
    return GUI_ShowMsgBox(VIZ_GetMainWindow(), APP_GetProductVersion(), c.sText, c.sBtn0, c.sBtn1, c.Default,
                          c.Flags, c.CancelValue, -1);
  case VIZ_REQUEST_CASE::ERROR_BOX:
    APP_ShowErrorBox(c.sText);
    return 0;
  case VIZ_REQUEST_CASE::OPEN_FILE: {
    char acPath[260] = "unchanged";
    int r = GUI_ShowFileDialogOpen(VIZ_GetMainWindow(), acPath, sizeof(acPath), c.sTitle, "/tmp", "ELF files (*.elf)",
                                   nullptr, 0);
    *pPath = acPath;
    return r;
  }
  }
  return -100;
}

#endif
