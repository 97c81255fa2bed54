/*
 * The window title and the colour assignment of the selected symbols.
 */
#include "VIZ_VIEW.h"

#include "PRINTF.h"
#include "VIZ_APP.h"
#include "VIZ_GUI.h"
#include "VIZ_PROJECT.h"

// Builds the main window's title from the project state and hands out trace colours in the order
// of this table. The colour given last is remembered by the caller through an index, so successive
// calls continue the cycle.
const uint32_t VIZ_aTraceColors[VIZ_NUM_TRACE_COLORS] = {0xFFFF0000u, 0xFF0000FFu, 0xFF00FF00u,
                                                         0xFFFFFF00u, 0xFF00FFFFu, 0xFFFF00FFu};

void VIZ_FormatWindowTitle(const char* sProjectPath, int Modified, char* sOut, uint32_t Size) {
  if (sProjectPath == nullptr || sProjectPath[0] == 0) {
    PRINTF_Snprintf(sOut, (int32_t)Size, "%s", APP_GetAppTitle());
  } else {
    PRINTF_Snprintf(sOut, (int32_t)Size, "%s - [%s%s]", APP_GetAppTitle(), sProjectPath, Modified ? " *" : "");
  }
}

void VIZ_UpdateWindowTitle(void) {
  char ac[VIZ_TITLE_SIZE];
  char acPath[260];
  PROJ_GetPath(acPath, sizeof(acPath));
  // A negative result counts as not modified.
  VIZ_FormatWindowTitle(acPath, PROJ_GetModified() > 0, ac, sizeof(ac));
  GUI_SetTitle(VIZ_GetMainWindow(), ac);
}

void VIZ_AssignColors(uint32_t* paColor, int Count, int* pLastIndex) {
  if (paColor == nullptr || Count <= 0 || pLastIndex == nullptr) {
    return;
  }
  // With *pLastIndex 4 and the first entry coloured, the next free entries get colours 5, 0 and 1.
  int Next = paColor[0] == 0 ? 0 : (*pLastIndex + 1) % VIZ_NUM_TRACE_COLORS;
  // The remainder keeps the sign in C++: a stored -3 gives -2, which would index before the table.
  if (Next < 0) {
    Next = 0;
  }
  for (int i = 0; i < Count; i++) {
    if (paColor[i] == 0) {
      paColor[i] = VIZ_aTraceColors[Next];
      *pLastIndex = Next;
      Next = (Next + 1) % VIZ_NUM_TRACE_COLORS;
    }
  }
}
