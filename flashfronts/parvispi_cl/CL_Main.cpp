/*
 * The console program's course: initialise (device database, settings,
 * the "-parvilog" pre-scan, the banner, the library's error handler, an
 * unnamed project), run the script, clean up, and end with the error flag.
 */
#include <cstdio>
#include <cstring>

#include "APP.h"
#include "APP_SPI.h"
#include "CL.h"
#include "FLASHDB.h"
#include "OUT_CONSOLE.h"
#include "PROJ_SPI.h"
#include "SETUP.h"
#include "TARGET_SPI.h"
#include "UTIL.h"
#include "ZELVO_API.h"

namespace {

void _LibError(const char* sText) { APP_ErrorOut(sText); }

}  // namespace

// Major is printed plain, minor with at least two digits, and the revision text follows directly:
// 10203 comes out as "V1.02c".
void CL_FormatDllVersion(uint32_t Version, char* sBuf, uint32_t BufSize) {
  UTIL_VERSION_INFO v;
  std::memset(&v, 0, sizeof(v));
  UTIL_DecodeVersion(&v, Version);
  PRINTF_Snprintf(sBuf, (int32_t)BufSize, "V%d.%.2d%s", (int)v.Major, (int)v.Minor, v.acRevision);
}

// Scans the whole command line before the script runs, so the position of the option does not
// matter and the last path wins. Returns -1 only when the option stands last without a value.
int CL_PreScanLog(int argc, char** argv) {
  static const char sOpt[] = "-parvilog";
  for (int i = 1; i < argc; ++i) {
    // Only the prefix is compared, so the path may be attached to the option or follow as the next
    // argument.
    if (UTIL_CompareNoCaseN(argv[i], sOpt, sizeof(sOpt) - 1) != 0) {
      continue;
    }
    const char* sPath = argv[i] + sizeof(sOpt) - 1;
    if (*sPath == 0) {
      if (i + 1 >= argc) {
        APP_ErrorOut("Missing command line parameter after option \"-parvilog\".\n");
        return -1;
      }
      sPath = argv[++i];
    }
    // Up to 511 characters fit the 512-byte path buffers with their terminator; a longer path
    // leaves the earlier setting in force.
    if (strlen(sPath) < 512) {
      APP_OverrideParviLogFile(sPath);
    }
  }
  if (SETUP_GetEnableParviLog(1)) {
    char acPath[512];
    SETUP_GetParviLogFile(acPath, sizeof(acPath));
    // OUT_Print only ever appends, so this truncation is what keeps an earlier run's text out of
    // the file.
    std::FILE* f = acPath[0] != 0 ? std::fopen(acPath, "wb") : nullptr;  /* anew and empty */
    if (f != nullptr) {
      std::fclose(f);
    }
  }
  return 0;
}

void CL_PrintBanner(void) {
  char ac[256];
  PRINTF_Snprintf(ac, sizeof(ac), "%s Command Line Version", APP_GetAppTitle());
  APP_LogOut(ac);
  char acVersion[32];
  CL_FormatDllVersion(VEZOREVI_GetDLLVersion(), acVersion, sizeof(acVersion));
  const char* sDate = VEZOREVI_GetCompileDateTime();
  // APP_LogOut ends the line itself; the line end in this text gives the empty line after the
  // banner.
  PRINTF_Snprintf(ac, sizeof(ac), "VezorEVI.dll %s (DLL compiled %s)\n", acVersion, sDate != nullptr ? sDate : "");
  APP_LogOut(ac);
}

// The settings must be loaded before the pre-scan reads them, and the pre-scan must precede the
// banner so that the banner lands in the new log file. A failed pre-scan is returned only at the
// end.
int CL_Init(int argc, char** argv) {
  CL_UseProgram();
  char acPath[512];
  SYS_GetExeDir(acPath, sizeof(acPath));
  UTIL_AppendString(acPath, "ETC/ParviSPI/Flash.xml", sizeof(acPath));
  FLASHDB_Init(acPath);
  SETUP_Init();
  int r = CL_PreScanLog(argc, argv);
  CL_PrintBanner();
  VEZOREVI_SetErrorOutHandler(_LibError);
  PROJ_Create("Default.parvi");
  return r;
}

// The target is disconnected while the project is still open, because APP_CloseProbe reads the
// flash parameters from it to decide on leaving 4-byte addressing.
void CL_Cleanup(void) {
  TARGET_Disconnect();
  PROJ_Close();
  CL_SetImage(nullptr);
  SETUP_Exit();  /* releases the settings store */
  FLASHDB_Free();
}

int CL_Main(int argc, char** argv) {
  if (CL_Init(argc, argv) != 0) {
    CL_Cleanup();
    return -1;
  }
  if (argc <= 1) {
    CL_ShowHelp();
  } else {
    CL_RunCommandLine(argc, argv);
  }
  CL_Cleanup();
  return CL_GetErrorFlag() ? 1 : 0;
}
