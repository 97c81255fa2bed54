/* gdbtgt: test-support command of the target control layer.
 *
 *   gdbtgt --config FILE --tdesc OUT
 *
 * Loads the probe library with the simulated probe's configuration FILE,
 * connects probe and target over SWD through the console binding and
 * writes the target description of the connected core to OUT. Exit code 0,
 * or 1 with the error text on standard error. */
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "TGT.h"

namespace {

int _Fail(const char* sText, const char* sArg) {
  std::fprintf(stderr, "gdbtgt: %s%s\n", sText, sArg != nullptr ? sArg : "");
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  const char* sConfig = nullptr;
  const char* sOut = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--config") == 0 && i + 1 < argc) {
      sConfig = argv[++i];
    } else if (std::strcmp(argv[i], "--tdesc") == 0 && i + 1 < argc) {
      sOut = argv[++i];
    } else {
      return _Fail("unknown argument ", argv[i]);
    }
  }
  if (sConfig == nullptr || sOut == nullptr) {
    return _Fail("usage: gdbtgt --config FILE --tdesc OUT", nullptr);
  }
  setenv("SIMPROBE_CONFIG", sConfig, 1);  /* read when the library loads, at the first probe call */
  TGT_SETTINGS* pSt = TGT_GetSettings();
  pSt->TargetInterface = UTIL_TIF_SWD;
  pSt->NoGUI = 1;
  if (TGT_ConnectProbe() != TGT_PROBE_OPEN) {
    return _Fail("cannot open the probe with configuration ", sConfig);
  }
  if (TGT_Connect() != 0) {
    TGT_Disconnect();
    return _Fail("cannot connect to the target of ", sConfig);
  }
  const char* sXML = REGTAB_GetTargetXML();
  int r = 0;
  FILE* f = sXML != nullptr ? std::fopen(sOut, "wb") : nullptr;
  if (f == nullptr) {
    r = _Fail(sXML == nullptr ? "no target description built" : "cannot write ", sXML == nullptr ? nullptr : sOut);
  } else {
    size_t Len = std::strlen(sXML);
    bool Ok = std::fwrite(sXML, 1, Len, f) == Len;
    Ok = std::fclose(f) == 0 && Ok;
    if (!Ok) {
      r = _Fail("cannot write ", sOut);
    }
  }
  TGT_Disconnect();
  return r;
}
