/*
 * VIZ_VIEW: what the main window computes without Qt: the window title and
 * the colours handed to the selected symbols.
 *
 *   VIZ_UpdateWindowTitle();                          // after a project opened, saved or changed
 *   VIZ_AssignColors(aColor, NumSelected, &Last);     // _SlotOnAssignColors
 */
#ifndef VIZ_VIEW_H
#define VIZ_VIEW_H

#include <stdint.h>

/* The title, and with a project " - [<path>]" (" *" before the "]" when
 * it is modified), bounded by Size. */
void VIZ_FormatWindowTitle(const char* sProjectPath, int Modified, char* sOut, uint32_t Size);
/* Formats the title for the open project (none: the application title)
 * and hands it to the GUI (GUI_SetTitle). */
void VIZ_UpdateWindowTitle(void);

/* The default trace palette: red, blue, green, yellow, cyan, magenta, as
 * 0xAARRGGBB with alpha 0xFF (so 0 never is a colour). */
#define VIZ_NUM_TRACE_COLORS 6
extern const uint32_t VIZ_aTraceColors[VIZ_NUM_TRACE_COLORS];
/* Gives every entry of paColor that is 0 (no colour yet) the next palette
 * colour: from entry 0 when the first one has none, else after the entry
 * handed out last (*pLastIndex, -1 before the first), wrapping after the
 * sixth; *pLastIndex follows. */
void VIZ_AssignColors(uint32_t* paColor, int Count, int* pLastIndex);

#endif
