/*
 * Message boxes of a server that runs without a desktop: the probe
 * binding's "DLL function <name>(...) not found !" and the heap's
 * allocation failures would block the calling server thread, and with it
 * every client, until somebody closed a box nobody sees. Each distinct
 * text is printed once as an error line instead and answered with OK.
 */
#include "CONNSRV_PROGRAM.h"
#include "OUT.h"

#include <mutex>
#include <set>
#include <string>

int CONNSRV_MessageBoxOnce(const char* sText, const char* sTitle, uint32_t Flags) {
  (void)sTitle;
  (void)Flags;
  static std::mutex s_Lock;
  static std::set<std::string>* s_pSeen = new std::set<std::string>();  /* lives as long as the program */
  std::string s = sText != nullptr ? sText : "";
  bool First;
  {
    std::lock_guard<std::mutex> Guard(s_Lock);
    First = s_pSeen->insert(s).second;
  }
  if (First) {
    OUT_ErrorText(s.c_str());
  }
  return SYS_IDOK;
}
