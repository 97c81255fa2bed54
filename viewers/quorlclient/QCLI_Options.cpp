/* QCLI_Options: the client's command line. */
#include <stdio.h>
#include <string.h>

#include "MON_NUMBER.h"
#include "PRINTF.h"
#include "QCLI.h"
#include "UTIL.h"

namespace {

// Stores the message in acFinal and returns -1, so an error path is a single return statement.
// sFormat may take at most one string; a text without a conversion gets "" as its argument.
int _Fail(QCLI_OPTIONS* p, const char* sFormat, const char* sArg) {
  UTIL_Snprintf(p->acFinal, (int32_t)sizeof(p->acFinal), sFormat, sArg);
  return -1;
}

}  // namespace

// Stops at the first error, keeping values already stored by earlier options. Port 0 means not
// given, which lets QCLI_Main put in its default.
int QCLI_ParseOptions(int argc, char** argv, QCLI_OPTIONS* p) {
  p->Port = 0;
  p->LocalEcho = 1;
  p->acFinal[0] = '\0';
  for (int i = 1; i < argc; ++i) {
    const char* sArg = argv[i];
    // Listing the options does not end the parse: later arguments still count and the result can
    // still be 0.
    if (UTIL_CompareNoCase(sArg, "-?") == 0 || UTIL_CompareNoCase(sArg, "?") == 0) {
      printf("###Quorl Client: Available commands:\n");
      printf("###Quorl Client: -QuorlTelnetPort <Port> (default: 19021)\n");
      printf("###Quorl Client: -LocalEcho <On/Off> (default: On)\n");
    } else if (UTIL_CompareNoCase(sArg, "-quorltelnetport") == 0) {
      if (i + 1 >= argc) {
        return _Fail(p, "Missing command line parameter after option \"-quorltelnetport\".\nQuorl Client will close.", "");
      }
      const char* s = argv[++i];
      char acErr[128];
      // Failure shows in acErr, not in v; the check below needs the parser to write acErr on
      // success too.
      uint64_t v = MON_ParseNumber(&s, acErr, sizeof(acErr));
      if (acErr[0] != '\0') {
        return _Fail(p, "%s after option \"-quorltelnetport\".\nQuorl Client will close.", acErr);
      }
      // Compared in 64 bits before the cast, since 4294986317 would otherwise be cut down to port
      // 19021.
      if (v > 65535u) {
        UTIL_Snprintf(p->acFinal, (int32_t)sizeof(p->acFinal),
                      "Given port (%llu) is > 65535. \nQuorl Client will close.", (unsigned long long)v);
        return -1;
      }
      p->Port = (uint32_t)v;
    } else if (UTIL_CompareNoCase(sArg, "-LocalEcho") == 0) {
      if (i + 1 >= argc) {
        return _Fail(p, "Command line parameter %s must be followed by an option.\nValid options are: \"On\", \"Off\".",
                     sArg);
      }
      const char* sValue = argv[++i];
      if (UTIL_CompareNoCase(sValue, "On") == 0) {
        p->LocalEcho = 1;
      } else if (UTIL_CompareNoCase(sValue, "Off") == 0) {
        p->LocalEcho = 0;
      } else {
        return _Fail(p,
                     "Invalid option \"%s\" following command line parameter -LocalEcho.\nValid options are: \"On\", "
                     "\"Off\".",
                     sValue);
      }
    } else {
      return _Fail(p, "Unknown command line parameter %s found.", sArg);
    }
  }
  return 0;
}
