/*
 * Message boxes: one installable handler for the whole process. The default
 * one writes "<title>: <text>" to stderr, which is what console programs and
 * tests without a handler of their own get.
 */
#include "SYS.h"

#include <stdio.h>
#include <atomic>

static int _DefaultHandler(const char* sText, const char* sTitle, uint32_t Flags) {
  (void)Flags;
  fprintf(stderr, "%s: %s\n", sTitle ? sTitle : "", sText ? sText : "");
  fflush(stderr);
  return SYS_IDOK;
}

static std::atomic<SYS_MESSAGEBOX_HANDLER*> _pfHandler{_DefaultHandler};

int SYS_MessageBox(const char* sText, const char* sTitle, uint32_t Flags) {
  return _pfHandler.load()(sText, sTitle, Flags);
}

SYS_MESSAGEBOX_HANDLER* SYS_SetMessageBoxHandler(SYS_MESSAGEBOX_HANDLER* pfHandler) {
  SYS_MESSAGEBOX_HANDLER* pfOld = _pfHandler.exchange(pfHandler ? pfHandler : _DefaultHandler);
  return pfOld == _DefaultHandler ? nullptr : pfOld;
}
