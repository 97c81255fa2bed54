/*
 * ParviSPI's option table. Order matters: the first row whose text begins
 * the argument wins, so a longer option stands before every shorter one it
 * begins with ("-openprj" before "-open", "-saveprjas" before "-saveprj",
 * "-programverify" before "-program", "-saveas" before "-save", which is
 * the last row).
 */
#include "CMDLINE_SPI.h"

#include <string>

#include "APP.h"
#include "APP_DATA.h"
#include "APP_SPIAPP.h"
#include "GUI_SERVICES.h"
#include "SYS_MEM.h"
#include "TARGET_SPI.h"
#include "UTIL.h"

namespace {

// Hands the text behind the option on unparsed; APP_GenerateTestDataIntoWindow has to interpret
// the size. Its outcome does not reach the engine, as 0 is returned either way.
int _OnGenerateTestData(const char* sText, int, int) {
  APP_GenerateTestDataIntoWindow(sText);
  return 0;
}
// A failed connection still returns 0, so the return value of this handler and of those below says
// nothing about success on the target.
int _OnConnect(const char*, int, int) {
  TARGET_Connect();
  return 0;
}
int _OnDisconnect(const char*, int, int) {
  TARGET_Disconnect();
  return 0;
}
int _OnEraseSectors(const char*, int, int) {
  TARGET_EraseSectors();
  return 0;
}
int _OnEraseChip(const char*, int, int) {
  TARGET_EraseChip();
  return 0;
}
// The image is looked up when the handler runs, so the data window active at that moment decides
// what is programmed. The other programming and verifying handlers do the same.
int _OnProgramVerify(const char*, int, int) {
  TARGET_ProgramVerify(APP_GetActiveDataImage());
  return 0;
}
int _OnProgram(const char*, int, int) {
  TARGET_Program(APP_GetActiveDataImage(), 0);
  return 0;
}
int _OnAuto(const char*, int, int) {
  TARGET_AutoProgram(APP_GetActiveDataImage());
  return 0;
}
int _OnVerify(const char*, int, int) {
  TARGET_Verify(APP_GetActiveDataImage());
  return 0;
}
// Start and end address arrive as one string, in the "<SADDR>,<EADDR>" form the help text shows,
// and are passed on as they are.
int _OnReadRange(const char* sText, int, int) {
  APP_ReadRangeIntoWindow(sText);
  return 0;
}

// Short names that keep the table rows readable. The values are bits, so P_BOTH offers a row to
// both passes; -openprj, -open and -exit use it.
#define P_CMD CMDLINE_PASS_COMMAND
#define P_PRE CMDLINE_PASS_PRE
#define P_BOTH (CMDLINE_PASS_COMMAND | CMDLINE_PASS_PRE)

// Each row holds the option, its passes, its handler and its help text. The array size is fixed,
// so a new row needs CMDLINE_SPI_NUM_OPTIONS raised with it: too many rows do not compile, while
// too few leave rows with null texts that _HelpText would append. If "-program" stood before
// "-programverify", the longer option would program without verifying. Help texts begin with their
// own tabs or spaces because nothing else separates them from the option's name.
const CMDLINE_OPTION _aOption[CMDLINE_SPI_NUM_OPTIONS] = {
    {"-openprj", P_BOTH, CMDLINE_OnOpenProject, "\t\t Opens an existing project\n\t\t   Syntax:\t -openprj<FILENAME>"},
    {"-saveprjas", P_CMD, CMDLINE_OnSaveProjectAs,
     "  \t Saves current project in a different file\n\t\t   Syntax:\t -saveprjas<FILENAME>"},
    {"-saveprj", P_CMD, CMDLINE_OnSaveProject, "\t\t Saves current project\n\t\t   Syntax:\t -saveprj"},
    {"-open", P_BOTH, CMDLINE_OnOpen, "\t\t Opens a data file\n\t\t   Syntax:\t -open<FILENAME>[,<SADDR>]"},
    {"-saveas", P_CMD, CMDLINE_OnSaveAs,
     "\t\t Saves current data file in a different file\n\t\t   Syntax:\t -saveas<FILENAME>[,<SADDR>,<EADDR>]"},
    {"-merge", P_CMD, CMDLINE_OnMerge,
     "\t\t Merges a given data file with the one currently opened in Parvi\n\t\t   Syntax:\t -merge<FILENAME> or "
     "-merge<FILENAME>.bin,<ADDR>"},
    {"-relocate", P_CMD, CMDLINE_OnRelocate, "\t\t Relocates data by given offset\n\t\t   Syntax:\t -relocate<OFFSET>"},
    {"-delrange", P_CMD, CMDLINE_OnDelRange, "  \t Deletes data range\n\t\t   Syntax:\t -delrange<SADDR>,<EADDR>"},
    {"-eliminate", P_CMD, CMDLINE_OnEliminate, "  \t Eliminates blank areas in data file"},
    {"-generatetestdata", P_CMD, _OnGenerateTestData,
     "  \t Generated test data\n\t\t   Syntax:\t -generatetestdata<SIZE>"},
    {"-connect", P_CMD, _OnConnect, "\t\t Connects to target"},
    {"-disconnect", P_CMD, _OnDisconnect, "  \t Disconnects from target"},
    {"-erasesectors", P_CMD, _OnEraseSectors, "  \t Erases selected sectors"},
    {"-erasechip", P_CMD, _OnEraseChip, "  \t Erases entire flash chip"},
    {"-programverify", P_CMD, _OnProgramVerify, "  \t Programs and verifies target"},
    {"-program", P_CMD, _OnProgram, "\t\t Programs target"},
    {"-auto", P_CMD, _OnAuto, "\t\t Erases, programs and verifies target"},
    {"-verify", P_CMD, _OnVerify, "\t\t Verifies target program"},
    {"-readchip", P_CMD, CMDLINE_OnReadChip, "\t\t Reads the entire flash chip"},
    {"-readrange", P_CMD, _OnReadRange,
     "  \t Reads specified range of target memory\n\t\t   Syntax:\t -readrange<SADDR>,<EADDR>"},
    {"-exit", P_BOTH, CMDLINE_OnExit, "\t\t Terminates application automatically"},
    {"-help", P_PRE, CMDLINE_ShowHelp, "\t\t Displays this box"},
    {"-?", P_PRE, CMDLINE_ShowHelp, "\t\t Displays this box"},
    {"?", P_PRE, CMDLINE_ShowHelp, "\t\t Displays this box"},
    {"-parvilog", P_PRE, CMDLINE_OnParviLog, "\t\t Sets a temporary Parvi log file\n\t\t   Syntax:\t -parvilog<FILENAME>"},
    {"-zelvolog", P_PRE, CMDLINE_OnZelvoLog, "\t\t Sets a temporary Zelvo log file\n\t\t   Syntax:\t -zelvolog<FILENAME>"},
    {"-usb", P_PRE, CMDLINE_OnUSB,
     "\t\t Overrides connection settings to USB S/N or Nickname\n\t\t   Syntax:\t -USB <SN>[:<MODULES>] or -USB "
     "<Nickname>[:<MODULES>]"},
    {"-ip", P_PRE, CMDLINE_OnIP,
     "\t\t Overrides connection settings to IP\n\t\t   Syntax:\t -IP <xxx.xxx.xxx.xxx>[:<MODULES>] or -IP "
     "<HostName>[:<MODULES>] or -IP <SN>[:<MODULES>] or -IP <Nickname>[:<MODULES>]"},
    {"-savecfg", P_CMD, CMDLINE_OnSaveCfg, "\t\t Saves emulator configuration file\n\t\t   Syntax:\t -savecfg<FILENAME>"},
    {"-savedat", P_CMD, CMDLINE_OnSaveDat, "\t\t Saves emulator data file\n\t\t   Syntax:\t -savedat<FILENAME>"},
    {"-download", P_CMD, CMDLINE_OnDownload, "  \t Downloads configuration to emulator"},
    {"-min", P_PRE, CMDLINE_OnMinimize, "\t\t Starts application minimized"},
    {"-hide", P_PRE, CMDLINE_OnHide, "\t\t Starts application hidden"},
    {"-save", P_CMD, CMDLINE_OnSave, "\t\t Saves current data file\n\t\t   Syntax:\t -save[<SADDR>,<EADDR>]"},
};

// Built anew on each call from the constant table, so two calls give the same text and the same
// length. CMDLINE_ShowHelp depends on that when it measures first and copies afterwards.
std::string _HelpText(void) {
  std::string s = "Valid command line options:\r\n\r\n";
  for (const CMDLINE_OPTION& Row : _aOption) {
    s += Row.sOption;
    s += Row.sHelp;
    s += "\r\n";
  }
  return s;
}

}  // namespace

// The table is static, so the pointer stays valid for the whole run and must not be freed. The
// number of rows is not returned; callers take it from CMDLINE_SPI_NUM_OPTIONS.
const CMDLINE_OPTION* CMDLINE_GetSpiOptions(void) { return _aOption; }

// With a null buffer or a size of 0 it only measures. The result is the full length even when the
// copy was cut: a BufSize of 10 takes at most 9 characters, yet the return value still counts the
// whole text. A result of BufSize or more therefore means the text did not fit.
uint32_t CMDLINE_GetSpiHelpText(char* sBuf, uint32_t BufSize) {
  std::string s = _HelpText();
  if (sBuf != nullptr && BufSize > 0) {
    UTIL_CopyString(sBuf, s.c_str(), BufSize);
  }
  return (uint32_t)s.size();
}

// Ignores its arguments, so "-help", "-?" and "?" behave alike. The text is fetched in two calls,
// one for the length and one for the content.
int CMDLINE_ShowHelp(const char*, int, int) {
  uint32_t n = CMDLINE_GetSpiHelpText(nullptr, 0);
  // The extra byte holds the terminating 0, which the measured length does not include.
  char* s = (char*)SYS_MEM_Alloc(n + 1, "APP: Command line help buffer");
  // Without memory no box appears, and the result is 0 as in the normal case.
  if (s == nullptr) {
    return 0;
  }
  CMDLINE_GetSpiHelpText(s, n + 1);
  // The buffer is freed right after this call, so the box must be done with the text when it
  // returns.
  GUI_ShowCustMsgBox(APP_GetMainWindow(), "Commandline", s, "OK", nullptr, 0, nullptr, nullptr, APP_BOX_INFO, -1, -1);
  SYS_MEM_Free(s);
  return 0;
}
