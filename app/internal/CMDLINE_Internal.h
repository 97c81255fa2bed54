/*
 * What the command-line files share: the option row, the handlers the
 * table names (each gets the text behind the option name, the option's
 * length and the pass being run, and answers negative = failure, 1 = stop
 * the pass, anything else = go on), and the notes they set.
 */
#ifndef CMDLINE_INTERNAL_H
#define CMDLINE_INTERNAL_H

#include <stdint.h>

typedef int CMDLINE_HANDLER(const char* sText, int OptionLen, int Pass);

struct CMDLINE_OPTION {
  const char*      sOption;
  int              PassMask;  /* CMDLINE_PASS_* that run it */
  CMDLINE_HANDLER* pfHandler;
  const char*      sHelp;
};

const CMDLINE_OPTION* CMDLINE_GetOptions(void);  /* CMDLINE_NUM_OPTIONS rows */

/* Files and projects (CMDLINE_Files.cpp) */
int CMDLINE_OnOpenProject(const char* sText, int OptionLen, int Pass);
int CMDLINE_OnSaveProjectAs(const char* sText, int OptionLen, int Pass);
int CMDLINE_OnSaveProject(const char* sText, int OptionLen, int Pass);
int CMDLINE_OnOpen(const char* sText, int OptionLen, int Pass);
int CMDLINE_OnSaveAs(const char* sText, int OptionLen, int Pass);
int CMDLINE_OnSave(const char* sText, int OptionLen, int Pass);
int CMDLINE_OnMerge(const char* sText, int OptionLen, int Pass);
int CMDLINE_OnRelocate(const char* sText, int OptionLen, int Pass);
int CMDLINE_OnDelRange(const char* sText, int OptionLen, int Pass);
int CMDLINE_OnEliminate(const char* sText, int OptionLen, int Pass);
int CMDLINE_OnGenerateTestData(const char* sText, int OptionLen, int Pass);
int CMDLINE_OnSaveCfg(const char* sText, int OptionLen, int Pass);
int CMDLINE_OnSaveDat(const char* sText, int OptionLen, int Pass);
int CMDLINE_OnDownload(const char* sText, int OptionLen, int Pass);

/* Target (CMDLINE_Target.cpp) */
int CMDLINE_OnConnect(const char* sText, int OptionLen, int Pass);
int CMDLINE_OnDisconnect(const char* sText, int OptionLen, int Pass);
int CMDLINE_OnEraseSectors(const char* sText, int OptionLen, int Pass);
int CMDLINE_OnEraseChip(const char* sText, int OptionLen, int Pass);
int CMDLINE_OnProgramVerify(const char* sText, int OptionLen, int Pass);
int CMDLINE_OnProgram(const char* sText, int OptionLen, int Pass);
int CMDLINE_OnAuto(const char* sText, int OptionLen, int Pass);
int CMDLINE_OnVerify(const char* sText, int OptionLen, int Pass);
int CMDLINE_OnReadChip(const char* sText, int OptionLen, int Pass);
int CMDLINE_OnReadRange(const char* sText, int OptionLen, int Pass);
int CMDLINE_OnReadSectors(const char* sText, int OptionLen, int Pass);
int CMDLINE_OnSecureChip(const char* sText, int OptionLen, int Pass);
int CMDLINE_OnUnsecureChip(const char* sText, int OptionLen, int Pass);
int CMDLINE_OnCheckBlank(const char* sText, int OptionLen, int Pass);
int CMDLINE_OnStartApp(const char* sText, int OptionLen, int Pass);

/* Start-up settings (CMDLINE_Settings.cpp) */
int CMDLINE_OnExit(const char* sText, int OptionLen, int Pass);
int CMDLINE_OnUpdateProject(const char* sText, int OptionLen, int Pass);
int CMDLINE_OnParviLog(const char* sText, int OptionLen, int Pass);
int CMDLINE_OnZelvoLog(const char* sText, int OptionLen, int Pass);
int CMDLINE_OnDevicesXMLPath(const char* sText, int OptionLen, int Pass);
int CMDLINE_OnSetIDCode(const char* sText, int OptionLen, int Pass);
int CMDLINE_OnMinimize(const char* sText, int OptionLen, int Pass);
int CMDLINE_OnHide(const char* sText, int OptionLen, int Pass);

/* Connection override (CMDLINE_Connect.cpp) */
int CMDLINE_OnUSB(const char* sText, int OptionLen, int Pass);
int CMDLINE_OnIP(const char* sText, int OptionLen, int Pass);

/* Help box (CMDLINE_Help.cpp) */
int CMDLINE_OnHelp(const char* sText, int OptionLen, int Pass);

/* Notes of the handlers (CMDLINE_Parse.cpp) */
void CMDLINE_NoteProject(void);
void CMDLINE_NoteWindowState(void);

#endif
