/*
 * The data-window functions of guikit/HEXEDIT.h that worker code calls
 * (any thread), for programs without the Qt kit: each forwards to the
 * installed GUI_HEADLESS, whose data windows are numbered handles. The
 * kit's GUI-thread functions have no counterpart here: a program without
 * a GUI has no GUI thread to call them.
 */
#include "GUI_HEADLESS.h"
#include "GUI_HEADLESS_Internal.h"
#include "HEXEDIT.h"

void HEXEDIT_NotifyDataChanged(CHexEditor* pWindow) {
  if (GUI_HEADLESS* p = GUI__pInstalled.load()) {
    p->HexEditNotifyDataChanged(pWindow);
  }
}

int HEXEDIT_IsModified(CHexEditor* pWindow) {
  GUI_HEADLESS* p = GUI__pInstalled.load();
  return p != nullptr ? p->HexEditIsModified(pWindow) : -1;
}

void HEXEDIT_SetEndianMode(CHexEditor* pWindow, int BigEndian) {
  if (GUI_HEADLESS* p = GUI__pInstalled.load()) {
    p->HexEditSetEndianMode(pWindow, BigEndian);
  }
}

void HEXEDIT_SetFilePath(CHexEditor* pWindow, const char* sPath) {
  if (GUI_HEADLESS* p = GUI__pInstalled.load()) {
    p->HexEditSetFilePath(pWindow, sPath);
  }
}

void HEXEDIT_SetReadOnly(CHexEditor* pWindow, int Mode) {
  if (GUI_HEADLESS* p = GUI__pInstalled.load()) {
    p->HexEditSetReadOnly(pWindow, Mode);
  }
}
