/* fdn probedll: drives the probe-library binding from the shell, so that a
 * test can place copies of this program and of the library in folders of
 * its choice and watch the search and the binding's messages.
 *
 *   fdn probedll load open sn   -> "load 1", "open ok", "sn 123456"
 *
 * Steps, run in order: "host PATH" (loads the shared object PATH and makes
 * it the host module), "load" (PROBEDLL_Load, not fatal), "fatal"
 * (PROBEDLL_Load, fatal), "open" (VEZOREVI_OpenEx without handlers: "ok" or
 * the error text), "usb SN" (VEZOREVI_EMU_SelectByUSBSN: "usb SN result"),
 * "sn" (VEZOREVI_GetSN), "fw" (VEZOREVI_GetFirmwareString), "date"
 * (VEZOREVI_GetCompileDateTime), "devsel" (VEZOREVI_DEVICE_SelectDialog
 * without parent and record), "devindex NAME" (ZELVO_DEVICE_GetIndex). Each
 * prints one line on stdout; messages of the binding go to stderr. */
#include <dlfcn.h>
#include <link.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "PROBEDLL.h"
#include "fdn.h"

int FDN_CmdProbeDLL(int argc, char** argv) {
  if (argc < 1) {
    std::fprintf(stderr, "fdn probedll: give at least one step (host PATH, load, fatal, open, usb SN, sn, fw, date, devsel, devindex NAME)\n");
    return 2;
  }
  for (int i = 0; i < argc; ++i) {
    const char* s = argv[i];
    if (std::strcmp(s, "host") == 0 && i + 1 < argc) {
      const char* sPath = argv[++i];
      void* h = dlopen(sPath, RTLD_NOW | RTLD_LOCAL);
      struct link_map* pMap = nullptr;
      if (h == nullptr || dlinfo(h, RTLD_DI_LINKMAP, &pMap) != 0 || pMap == nullptr) {
        std::fprintf(stderr, "fdn probedll: cannot load host module %s\n", sPath);
        return 1;
      }
      PROBEDLL_SetHostModule(pMap->l_ld);  /* an address inside the module */
      std::printf("host %s\n", sPath);
    } else if (std::strcmp(s, "load") == 0) {
      std::printf("load %u\n", (unsigned)PROBEDLL_Load(0));
    } else if (std::strcmp(s, "fatal") == 0) {
      std::printf("fatal %u\n", (unsigned)PROBEDLL_Load(1));
    } else if (std::strcmp(s, "open") == 0) {
      const char* sErr = VEZOREVI_OpenEx(nullptr, nullptr);
      std::printf("open %s\n", sErr == nullptr ? "ok" : sErr);
    } else if (std::strcmp(s, "usb") == 0 && i + 1 < argc) {
      unsigned long SN = std::strtoul(argv[++i], nullptr, 0);
      std::printf("usb %lu %d\n", SN, VEZOREVI_EMU_SelectByUSBSN((uint32_t)SN));
    } else if (std::strcmp(s, "fw") == 0) {
      char ac[256] = "";
      VEZOREVI_GetFirmwareString(ac, sizeof(ac));
      std::printf("fw %s\n", ac);
    } else if (std::strcmp(s, "sn") == 0) {
      std::printf("sn %d\n", VEZOREVI_GetSN());
    } else if (std::strcmp(s, "date") == 0) {
      const char* sDate = VEZOREVI_GetCompileDateTime();
      std::printf("date %s\n", sDate != nullptr ? sDate : "(null)");
    } else if (std::strcmp(s, "devsel") == 0) {
      std::printf("devsel %d\n", VEZOREVI_DEVICE_SelectDialog(nullptr, 0, nullptr));
    } else if (std::strcmp(s, "devindex") == 0 && i + 1 < argc) {
      std::printf("devindex %d\n", ZELVO_DEVICE_GetIndex(argv[++i]));
    } else {
      std::fprintf(stderr, "fdn probedll: unknown step \"%s\"\n", s);
      return 2;
    }
    std::fflush(stdout);
  }
  return 0;
}
