/*
 * GUI_MSGBOX: how the server's threads reach the user of the GUI edition,
 * free of Qt: message boxes (the asking thread waits for the answer, the
 * GUI thread never waits for another request), the log window writers
 * that the core's console output ends in, and the status-update request.
 * Any thread may call them; with no main window they answer at once
 * (boxes give their cancel value, log text is dropped).
 *
 *   if (GUI_MessageBox("Restart the core?", "Warning", "Yes", "No", 0, 0x300, -1) == 0) { ... }
 *   GUI_WarningBox("Target connection lost.\nMake sure Zelvo and target are connected.");
 */
#ifndef GUI_MSGBOX_H
#define GUI_MSGBOX_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Title "<program title> <caption>" (the title alone for a null caption,
 * cut to 63 characters). The index of the pressed button (0, 1), or
 * CancelValue when the box was closed without one, when the program is
 * ending or when there is no main window. */
int  GUI_MessageBox(const char* sText, const char* sCaption, const char* sBtn0, const char* sBtn1, int DefaultResult,
                    uint32_t Icon, int CancelValue);
/* "Error" with one button "O.K." and the critical icon; nothing for null. */
void GUI_ErrorBox(const char* sText);
/* "Warning" with one button "O.K." and the warning icon; nothing for null. */
void GUI_WarningBox(const char* sText);

/* The console writers of this edition: the text into the log window while
 * its switch (the settings' PrintToConsole) is on, then a status update
 * request in every case. The coloured one adds the colour sequence before
 * and "\033[0m" behind the text. */
void GUI_LogWindowWrite(const char* sText);
void GUI_LogWindowWriteColored(const char* sText, const char* sColor);
/* Installed with OUT_SetConsoleWriter: one of the two above. */
void GUI_ConsoleWrite(const char* sText, const char* sColor);

/* Asks the main window to show the status again (at most one request is
 * pending at a time). */
void GUI_RequestUpdate(void);

/* Installs this edition's ends in the core: the console writer
 * (OUT_SetConsoleWriter), the message-box handler of the system layer (the
 * probe binding's messages) and the GDBSRV_UI table (boxes, updates, the
 * exit, the 2-second pause before a fatal end, the target-lost box). The
 * removal puts the console's defaults back. GUI thread, once each. */
void GDBGUI_InstallUI(void);
void GDBGUI_RemoveUI(void);

#ifdef __cplusplus
}
#endif

#endif
