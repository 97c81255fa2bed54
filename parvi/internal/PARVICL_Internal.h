/*
 * The stand-in for the main window of the command-line edition: the
 * headless GUI services with standard output (or a test's sink) as the
 * line sink, message boxes printed as "<title>: <text>" lines that answer
 * their default, and the start-up record job 0 fills. A close request is
 * only recorded: the run's exit sequence follows job 0 in any case.
 */
#ifndef PARVICL_INTERNAL_H
#define PARVICL_INTERNAL_H

#include <stdio.h>

#include <string>

#include "APP_JOBS.h"
#include "GUI_HEADLESS.h"

/* A log line as it is printed: the colour sequences (ESC '[' ... final
 * letter) taken out unless Colours is set. */
std::string PARVICL_FormatLine(const char* pLine, uint32_t Length, bool Colours);

class PARVICL_WINDOW : public GUI_HEADLESS {
public:
  /* Lines go to pOut (flushed after each), coloured when Colours is set. */
  PARVICL_WINDOW(FILE* pOut, bool Colours);

  APP_START_INFO* StartInfo() { return &m_StartInfo; }

  /* GUI_SERVICES (a close request is recorded by the headless services) */
  int  ShowCustMsgBox(MainWindow* pWin, const char* sTitle, const char* sText, const char* sBtn0, const char* sBtn1,
                      int DefaultAnswer, const char* sCheckBox, int* pCheckState, int Kind, int TimeoutAnswer,
                      int TimeoutMs) override;
  int  ShowProjDlgMsgBox(ProjSettingsDialog* pDlg, const char* sTitle, const char* sText, const char* sBtn0,
                         const char* sBtn1, int DefaultAnswer, int Kind, int TimeoutMs) override;

private:
  int _PrintBox(const char* sTitle, const char* sText, int DefaultAnswer);

  APP_START_INFO m_StartInfo = {};
};

#endif
