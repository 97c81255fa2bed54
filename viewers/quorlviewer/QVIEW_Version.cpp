/* QVIEW_Version: the version texts, built once on first use. */
#include "PRINTF.h"
#include "QVIEW.h"

namespace {

// Formats the version and the window title into static buffers on the first request and then hands
// out pointers to that shared storage.
constexpr int kMajor = 9, kMinor = 64;
constexpr char kProgramName[] = "Zelvo Quorl Viewer";
char _acVersion[16];
char _acTitle[64];

}  // namespace

void QVIEW_InitVersionStrings(void) {
  // The title is written last, so a filled title means both texts are ready.
  if (_acTitle[0] != '\0') {
    return;
  }
  // 9 and 64 give "V9.64", which the title below embeds, so this line must come first.
  UTIL_Snprintf(_acVersion, sizeof(_acVersion), "V%d.%.2d", kMajor, kMinor);
  UTIL_Snprintf(_acTitle, sizeof(_acTitle), "%s %s%s", kProgramName, _acVersion, "");
}

const char* QVIEW_GetVersionString(void) {
  QVIEW_InitVersionStrings();
  return _acVersion;
}

const char* QVIEW_GetProgramName(void) { return kProgramName; }

const char* QVIEW_GetProgramTitle(void) {
  QVIEW_InitVersionStrings();
  return _acTitle;
}
