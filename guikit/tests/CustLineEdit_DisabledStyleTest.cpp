/*
 * CustLineEdit: the disabled look on one OS version only.
 */
#include <string.h>
#include <unistd.h>

#include "CustLineEdit.h"
#include "GUITEST.h"
#include "SYS.h"

namespace {

/* The OS version is read once per process by the first line edit, so each
 * case runs in a child process of its own (a death test that exits 0). */
void ExpectDisabledStyle(const char* sVersion, const char* sBuild, bool Expected) {
  const char* sKey = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
  SYS_HKEY hKey = SYS_REG_CreateKey(SYS_HKEY_LOCAL_MACHINE, sKey);
  if (sVersion != nullptr) {
    SYS_REG_SetValue(hKey, "CurrentVersion", SYS_REG_SZ, sVersion, (uint32_t)strlen(sVersion) + 1);
    uint32_t Major = 10;
    SYS_REG_SetValue(hKey, "CurrentMajorVersionNumber", SYS_REG_DWORD, &Major, 4);
    SYS_REG_SetValue(hKey, "CurrentBuildNumber", SYS_REG_SZ, sBuild, (uint32_t)strlen(sBuild) + 1);
  }
  SYS_REG_CloseKey(hKey);
  CustLineEdit Edit;
  Edit.setEnabled(false);
  bool Styled = Edit.styleSheet() == QStringLiteral(CUSTLINEEDIT_DISABLED_STYLE);
  Edit.setEnabled(true);
  bool Cleared = Edit.styleSheet().isEmpty();
  fprintf(stderr, "styled %d cleared %d\n", Styled, Cleared);
  _exit(Styled == Expected && Cleared ? 0 : 1);  /* without the exit-time leak check of the half-run program */
}

TEST(CustLineEditTest, DisabledStyleOnWindows10Only) {
  EXPECT_EXIT(ExpectDisabledStyle("6.3", "19045", true), testing::ExitedWithCode(0), "styled 1 cleared 1");
  EXPECT_EXIT(ExpectDisabledStyle("6.3", "22631", false), testing::ExitedWithCode(0), "styled 0");
  EXPECT_EXIT(ExpectDisabledStyle(nullptr, nullptr, false), testing::ExitedWithCode(0), "styled 0");
}

}  // namespace
