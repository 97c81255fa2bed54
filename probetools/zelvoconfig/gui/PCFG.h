/*
 * PCFG: the configurator program's window side. The entry point, the web
 * addresses the window and its dialogs link to, the message box the worker
 * and the window share, and the texts of the cells and of Copy info (which
 * never carry the WiFi password).
 *
 *   int main(int argc, char** argv) { return PCFG_Main(argc, argv); }
 *
 * GUI thread only, except where a function says otherwise.
 */
#ifndef PCFG_H
#define PCFG_H

#include <stdint.h>

#include "EMULIST.h"

class QWidget;

/* Links of the window and its dialogs (the maker's knowledge base and model
 * overview); they open through the desktop. */
#define PCFG_URL_KB_VCOM_PROBE     "https://www.kovren.example/kb/virtual-com-port-probes"
#define PCFG_URL_KB_VCOM_PROG      "https://www.kovren.example/kb/virtual-com-port-programmers"
#define PCFG_URL_KB_ECO_MODE       "https://www.kovren.example/kb/eco-mode"
#define PCFG_URL_KB_AUTH_FLASHING  "https://www.kovren.example/kb/authorized-flashing"
#define PCFG_URL_KB_UPDATE_NOTIF   "https://www.kovren.example/kb/update-notifications"
#define PCFG_URL_MODEL_OVERVIEW    "https://www.kovren.example/wiki/model-overview"

/* Buttons of GUI_ExecMsgBox (flags, added in this order: OK, Yes, No). */
#define GUI_MSGBOX_BTN_YES 1
#define GUI_MSGBOX_BTN_NO  2
#define GUI_MSGBOX_BTN_OK  4
#define GUI_MSGBOX_CRITICAL 2  /* type beside GUI_MSGBOX_INFO (0) and GUI_MSGBOX_WARNING (1) */

/* Runs the program: application, window, event loop; 0. */
int PCFG_Main(int argc, char** argv);

/* A modal box (deleted when closed, no minimize button) titled sTitle or,
 * for null, the program title; icon warning for type 1, critical for 2,
 * information otherwise; the buttons of the flags (none: OK). 1 when the
 * answer is No, else 0. */
int GUI_ExecMsgBox(QWidget* pParent, const char* sTitle, const char* sText, int Type, int Buttons);

/* The address cell: dotted address, then " (DHCP)" (DHCP neither 0 nor
 * -1), " (Manually assigned)" (0) or nothing (-1). */
void GUI_FormatIPAddr(char* sBuf, uint32_t BufSize, const EMU_INFO* pInfo);
/* "%d.%03dms" of the reaction time (microseconds). */
void PCFG_FormatReactTime(char* sBuf, uint32_t BufSize, const EMU_INFO* pInfo);
/* The host firmware as text: the link's text without its markup for a
 * programmer, else the host date. */
void PCFG_FormatHostFW(char* sBuf, uint32_t BufSize, const EMU_INFO* pInfo);
/* The Copy-info text of a record: five lines for a USB probe, nine for a
 * TCP/IP probe; no secret in it. */
void PCFG_FormatCopyInfo(char* sBuf, uint32_t BufSize, const EMU_INFO* pInfo);
/* 1 for another maker's CMSIS-DAP probe (serial numbers 1040000000 to
 * 1049999999), which this program cannot configure. */
int  PCFG_IsThirdPartyCMSISDAP(uint32_t SerialNo);

#endif
