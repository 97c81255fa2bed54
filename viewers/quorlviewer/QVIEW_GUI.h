/*
 * QVIEW_GUI: the requests through which the viewer's core reaches its
 * window. The core calls them from the worker thread (and the settings
 * hook from any thread); a program links exactly one implementation: the
 * main window's (each takes GUI_Lock and emits a queued signal) or a test's
 * recorder. Texts are copied before the call returns.
 */
#ifndef QVIEW_GUI_H
#define QVIEW_GUI_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

void QVIEW_GuiSetStatus(const char* sText);    /* status-bar text */
void QVIEW_GuiSetActivity(const char* sText);  /* status-bar activity; "" clears it */
void QVIEW_GuiLog(const char* sText);          /* a "LOG: " line of the Log view */
void QVIEW_GuiWarning(const char* sText);      /* a warning line */
void QVIEW_GuiError(const char* sText);        /* an "ERROR: " line */
void QVIEW_GuiAllTermMessage(const char* sText);  /* a viewer message in the "All Terminals" view */
void QVIEW_GuiAddBytes(uint32_t NumBytes);     /* the status bar's received-byte counter */
/* The progress dialog: opened with title, text and range; the position;
 * non-zero once the user cancelled it; closed. */
void QVIEW_GuiProgressOpen(const char* sTitle, const char* sText, int Min, int Max);
void QVIEW_GuiProgressUpdate(int Pos);
int  QVIEW_GuiProgressCancelled(void);
void QVIEW_GuiProgressClose(void);
/* A message box with an OK button; returns once it is closed. */
void QVIEW_GuiMessageBox(const char* sCaption, const char* sText);
/* One completed line of the "All Terminals" view (with its "\r\n") for the terminal log file. */
void QVIEW_GuiWriteTermLog(const char* sText, uint32_t Len);
void QVIEW_GuiShowChannelDialog(void);   /* the channel table is filled: show it */
void QVIEW_GuiAskReconnect(void);        /* "Connection to Zelvo lost.\nReconnect?" */
void QVIEW_GuiStopDataLogger(void);      /* data logging failed: switch it off */
void QVIEW_GuiUpdate(void);              /* menus and buttons follow the state */
void QVIEW_GuiSettingsError(const char* sText);  /* the settings store's message; dropped without a window */

#ifdef __cplusplus
}
#endif

#endif
