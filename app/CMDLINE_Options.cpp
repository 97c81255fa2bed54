/*
 * Parvi's option table. Order matters: the first row whose text
 * begins the argument wins, so a longer option stands before every shorter
 * one it begins with ("-openprj" before "-open", "-saveprjas" before
 * "-saveprj", "-programverify" before "-program", "-saveas" before "-save",
 * which is the last row).
 */
#include "CMDLINE_PARVI.h"

#include "APP.h"
#include "CMDLINE_Internal.h"

namespace {

// Holds the constant table that ties each option text to the passes it runs in, its handler and
// its help text, and hands it out through one getter. The command-line engine picks a row by
// prefix, checks it against the running pass and calls the handler with the text. The arguments
// after an option are joined to it, so the prefix match has to separate the option from its value:
// "-savecfg" "a.cfg" arrives as "-savecfga.cfg". Changing the order of the rows can therefore
// change which handler an argument reaches.
#define P_CMD CMDLINE_PASS_COMMAND
// For what must act before the project exists, such as log files, the connection override and the
// start window state.
#define P_PRE CMDLINE_PASS_PRE
// The pass values are separate bits, 1 and 2, so this is 3 and matches either pass. A handler in
// such a row is reached in the early pass and again in the command pass, so it has to tell them
// apart wherever its action must happen only once.
#define P_BOTH (CMDLINE_PASS_COMMAND | CMDLINE_PASS_PRE)

// Row numbers are positions in this array, from 0 for "-openprj" to 43 for "-save". A new row
// needs CMDLINE_NUM_OPTIONS raised in both CMDLINE.h and CMDLINE_PARVI.h: too many rows don't
// compile, while too few leave zeroed rows with a null text at the end. Put a new option before
// any row whose text it begins with; "-save" placed higher up would swallow "-savecfg" and
// "-savedat". Several rows may share a handler, as "-auto" and "-production" do with
// CMDLINE_OnAuto.
const CMDLINE_OPTION _aOption[CMDLINE_NUM_OPTIONS] = {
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
    {"-generatetestdata", P_CMD, CMDLINE_OnGenerateTestData,
     "  \t Generated test data\n\t\t   Syntax:\t -generatetestdata<SADDR>,<SIZE>"},
    {"-connect", P_CMD, CMDLINE_OnConnect, "\t\t Connects to target"},
    {"-disconnect", P_CMD, CMDLINE_OnDisconnect, "  \t Disconnects from target"},
    {"-erasesectors", P_CMD, CMDLINE_OnEraseSectors, "  \t Erases selected sectors"},
    {"-erasechip", P_CMD, CMDLINE_OnEraseChip, "  \t Erases entire flash chip"},
    {"-programverify", P_CMD, CMDLINE_OnProgramVerify, "  \t Programs and verifies target"},
    {"-program", P_CMD, CMDLINE_OnProgram, "\t\t Programs target"},
    {"-auto", P_CMD, CMDLINE_OnAuto, "\t\t Erases, programs and verifies target"},
    {"-verify", P_CMD, CMDLINE_OnVerify, "\t\t Verifies target program"},
    {"-readchip", P_CMD, CMDLINE_OnReadChip, "\t\t Reads the entire flash chip"},
    {"-readrange", P_CMD, CMDLINE_OnReadRange,
     "  \t Reads specified range of target memory\n\t\t   Syntax:\t -readrange<SADDR>,<EADDR>"},
    {"-exit", P_BOTH, CMDLINE_OnExit, "\t\t Terminates application automatically"},
    {"-help", P_PRE, CMDLINE_OnHelp, "\t\t Displays this box"},
    {"-?", P_PRE, CMDLINE_OnHelp, "\t\t Displays this box"},
    {"?", P_PRE, CMDLINE_OnHelp, "\t\t Displays this box"},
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
    {"-updateprj", P_BOTH, CMDLINE_OnUpdateProject,
     "  \t Automatically update the project in case of device information have been changed in recent versions"},
    {"-securechip", P_CMD, CMDLINE_OnSecureChip, "  \t Secures target device"},
    {"-unsecurechip", P_CMD, CMDLINE_OnUnsecureChip, "  \t deprecated function. " APP_HELP_TEXT},
    {"-checkblank", P_CMD, CMDLINE_OnCheckBlank, "  \t Blank checks target"},
    {"-production", P_CMD, CMDLINE_OnAuto, "\t\t Erases, programs and verifies target"},
    {"-readsectors", P_CMD, CMDLINE_OnReadSectors, "  \t Reads selected sectors"},
    {"-startapp", P_CMD, CMDLINE_OnStartApp, "\t\t Starts target application"},
    {"-zelvodevicesxmlpath", P_PRE, CMDLINE_OnDevicesXMLPath,
     "\t\t Sets the path to the ZelvoDevices.xml file\n\t\t   Syntax:\t -zelvodevicesxmlpath<PATH>"},
    {"-setrxidcode", P_PRE, CMDLINE_OnSetIDCode,
     "\t\t Sets the RXIDCode to be used by the DLL.\n\t\t   Syntax:\t -setrxidcode<IDCodeString> (32 Characters, 16 "
     "IDCode bytes)"},
    {"-setcpuidcode", P_PRE, CMDLINE_OnSetIDCode,
     "\t\t Sets the CPU ID code to be used by the DLL (e.g. during authentication process).\n\t\t   Syntax:\t "
     "-setcpuidcode<IDCodeString>"},
    {"-min", P_PRE, CMDLINE_OnMinimize, "\t\t Starts application minimized"},
    {"-hide", P_PRE, CMDLINE_OnHide, "\t\t Starts application hidden"},
    {"-save", P_CMD, CMDLINE_OnSave, "\t\t Saves current data file\n\t\t   Syntax:\t -save[<SADDR>,<EADDR>]"},
};

}  // namespace

// The table has static storage, so the pointer stays valid for the whole run and must not be
// freed. No end marker follows the last row, so the reader has to take the length from
// CMDLINE_NUM_OPTIONS.
const CMDLINE_OPTION* CMDLINE_GetParviOptions(void) { return _aOption; }
