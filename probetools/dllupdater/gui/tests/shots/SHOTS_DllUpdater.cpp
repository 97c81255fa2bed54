/*
 * SHOTS_DllUpdater: the updater's window with five found installations, one
 * of them unchecked. The installations are registered in a private registry
 * store; their library copies are the built probe library (with its version
 * marker) and the fake library given older markers with objcopy.
 */
#include <stdlib.h>

#include <QCheckBox>
#include <QLabel>
#include <QTableWidget>

#include "GUITEST.h"
#include "MainWindow.h"
#include "SHOTS.h"
#include "SYS.h"
#include "TESTSUPPORT.h"

namespace {

// Set by _Installations, which has to run before _Lib, since _Lib builds its paths from this
// pointer. It keeps its value after _Installations returns, so the folder's files are there while
// the window searches.
TestTempFolder* _pDir = nullptr;

// Returns false so that a caller can store the message and fail in one expression, either as
// "return _Fail(...)" or behind "||".
bool _Fail(std::string* pError, const std::string& s) {
  *pError = s;
  return false;
}

// The command goes through the shell, so callers put paths in single quotes: folder names such as
// "Velmont ARM 7.92" hold spaces. The message is built only when the exit status is not 0.
bool _Run(const std::string& sCmd, std::string* pError) {
  return system(sCmd.c_str()) == 0 || _Fail(pError, "failed: " + sCmd);
}

bool _SetText(SYS_HKEY hRoot, const char* sKey, const char* sName, const std::string& sValue, std::string* pError) {
  SYS_HKEY h = SYS_REG_CreateKey(hRoot, sKey);
  if (h == nullptr) return _Fail(pError, std::string("cannot create the key ") + sKey);
  // The size counts the terminating NUL: "ARM Ltd" is written as 8 bytes. The result is kept in r
  // so that the key is closed on failure too.
  int r = SYS_REG_SetValue(h, sName, SYS_REG_SZ, sValue.c_str(), (uint32_t)sValue.size() + 1);
  SYS_REG_CloseKey(h);
  return r == 0 || _Fail(pError, std::string("cannot write ") + sName);
}

/* A tool's library copy: the fake library with the marker of sVersion, or
 * (empty sVersion) a copy of the built probe library. */
bool _Lib(const std::string& sRel, const std::string& sVersion, std::string* pError) {
  std::string sPath = _pDir->Path(sRel);
  // Cuts after the last slash, so ".../Brevik/VezorEVI.dll" gives ".../Brevik/". The folder must
  // exist first, because neither cp nor objcopy creates it.
  SYS_DIR_Create(sPath.substr(0, sPath.find_last_of('/') + 1).c_str());
  if (sVersion.empty()) return _Run("cp '" DLLUPD_SHOTS_BIN "/libZelvo_x64.so' '" + sPath + "'", pError);
  std::string s = "ProductVersion=" + sVersion;
  // The NUL is pushed into the string so that it counts in its size and reaches the marker file:
  // "7.92a" gives 20 characters and the NUL, 21 bytes.
  s.push_back('\0');
  std::string sMarker = _pDir->Write("marker", s);
  // With an output path given, objcopy leaves the fake library itself unchanged, so the next call
  // can start from it again.
  return _Run("objcopy --add-section .zelvo_version='" + sMarker + "' --set-section-flags .zelvo_version=readonly '"
                  DLLUPD_SHOTS_FAKE_LIB "' '" + sPath + "'", pError);
}

// Sets the two environment variables before the first key is written, so that the keys land in the
// private store and not in the user's own.
bool _Installations(std::string* pError) {
  _pDir = new TestTempFolder("dllupdater-shots-");
  setenv("KOVREN_REGISTRY_DIR", _pDir->Path("reg").c_str(), 1);
  setenv("KOVREN_SYSTEM_DIR", _pDir->Path("sys").c_str(), 1);
  SYS_DIR_Create((_pDir->Path("reg") + "/").c_str());
  const SYS_HKEY LM = SYS_HKEY_LOCAL_MACHINE;
  const SYS_HKEY CU = SYS_HKEY_CURRENT_USER;
  // The chain stops at the first step that fails, and *pError then names that step. Six libraries
  // make five rows, because the two TrueSTUDIO copies belong to one installation; _FiveFound
  // relies on that number.
  return _SetText(LM, "SOFTWARE\\Kovren\\Kovren Velmont for ARM\\Installer\\V7.92", "DestDir",
                  _pDir->Path("Velmont ARM 7.92"), pError) &&
         _Lib("Velmont ARM 7.92/bin/Zelvo_x64.dll", "7.92a", pError) &&
         _SetText(CU, "SOFTWARE\\Kovren\\Brevik\\Version\\3.1", "InstallPath", _pDir->Path("Brevik"), pError) &&
         _Lib("Brevik/VezorEVI.dll", "8.10", pError) &&
         _SetText(LM, "SOFTWARE\\Atmel\\AtmelStudio\\7.0", "InstallDir", _pDir->Path("Atmel/Studio/7.0"), pError) &&
         _Lib("Atmel/Studio/7.0/atbackend/VezorEVI.dll", "", pError) &&
         _SetText(LM, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Keil uVision", "Publisher", "ARM Ltd",
                  pError) &&
         _SetText(LM, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Keil uVision\\Tools", "ProductDir",
                  _pDir->Path("Keil_v5/ARM"), pError) &&
         _Lib("Keil_v5/ARM/Kovren/VezorEVI.dll", "6.98c", pError) &&
         _SetText(LM, "SOFTWARE\\Atollic\\TrueSTUDIO for ARM\\9.3", "Path", _pDir->Path("TrueSTUDIO"), pError) &&
         _Lib("TrueSTUDIO/Servers/Zelvo_gdbserver/VezorEVI.dll", "6.32i", pError) &&
         _Lib("TrueSTUDIO/Servers/Zelvo_gdbserver/bin_x64/Zelvo_x64.dll", "6.32i", pError);
}

bool _FiveFound(QImage* pImage, QSize* pExpected, std::string* pError) {
  if (!_Installations(pError)) return false;
  // A writable array, since a string literal does not convert to char*. Both arrays are static and
  // so outlive this function, as the window does.
  static char acName[] = "ZelvoDLLUpdater";
  static char* apArg[] = {acName, nullptr};
  MainWindow* p = new MainWindow(1, apArg);
  // The table is read only after the heading says "found"; before that the rows may not be
  // complete.
  if (!guitest::tryUntil([p] { return p->Heading()->text().contains("found"); }, 10000)) {
    return _Fail(pError, "the search did not end");
  }
  QTableWidget* pTable = p->Table();
  if (pTable->rowCount() != 5) {
    return _Fail(pError, "found " + std::to_string(pTable->rowCount()) + " installations, not 5");
  }
  for (int Row = 0; Row < 5; ++Row) {
    // The row is picked by its label and not by its index, so the order in which installations are
    // listed does not matter here.
    QLabel* pLabel = pTable->cellWidget(Row, 0)->findChild<QLabel*>();
    if (pLabel != nullptr && pLabel->text().startsWith("Keil")) {
      pTable->cellWidget(Row, 0)->findChild<QCheckBox*>()->setChecked(false);
    }
  }
  guitest::settle();
  return SHOTS_ShowAndGrab(p, pImage, pExpected) && guitest::waitUntilOnScreen(p);
}

}  // namespace

// The description is fixed text, so it must be changed together with the names, versions and
// folders in _Installations. The Atmel row's V9.64 comes from the built library and moves with the
// suite's version.
std::vector<SHOT> SHOTS_DllUpdaterGroup(void) {
  return {
      {"five-installations",
       "The window \"Kovren Zelvo DLL Updater V9.64\" with the menus \"File\" and \"Help\", the heading \"5 "
       "applications found that can be updated to V9.64 of the Zelvo software:\" and five rows, each a check box "
       "and \"<name> (DLL V<version> in \"<folder>\")\": \"Kovren Velmont ARM V7.92\" (V7.92a, .../bin), \"Brevik - "
       "The Zelvo Debugger 3.1\" (V8.10), \"Atmel Studio 7.0\" (V9.64, the built library's marker, .../atbackend), "
       "\"Keil MDK-ARM\" (V6.98c, .../Kovren) and \"Atollic TrueSTUDIO for ARM V9.3\" (V6.32i, "
       ".../Zelvo_gdbserver). Every box is checked but Keil's. Below the table \"Select None\" and \"Select "
       "All\", the four lines of advice, and the buttons \"Ok\" and \"Cancel\"; no text is cut off.",
       _FiveFound},
  };
}
