/* SHOTS_GDBGUI: the screenshot groups of the GDB server GUI. */
#ifndef SHOTS_GDBGUI_H
#define SHOTS_GDBGUI_H

#include <vector>

#include "SHOTS.h"

std::vector<SHOT> SHOTS_GdbGuiMainGroup(void);     /* waiting, one and two clients, log hidden, target lost */
std::vector<SHOT> SHOTS_GdbGuiLogFileGroup(void);  /* started with a "-log" file */
std::vector<SHOT> SHOTS_GdbGuiIPInfoGroup(void);   /* the IP information dialog in both forms */
std::vector<SHOT> SHOTS_GdbGuiConfigGroup(void);   /* the configuration dialog: USB, TCP/IP, banks, speed modes */
std::vector<SHOT> SHOTS_GdbGuiQuestionsGroup(void);/* the SWI and the unsupported-semihosting questions */

#endif
