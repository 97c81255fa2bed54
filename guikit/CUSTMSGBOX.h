/*
 * CUSTMSGBOX: the request record of the suite's message box. The caller
 * fills the inputs, the box (DIALOG_CustMsgBox, GUI thread) writes the
 * outputs when it closes. Free of Qt, so worker code can fill it.
 *
 *   CUSTMSGBOX_PARA Para = {};
 *   Para.sTitle = "Question"; Para.sText = "Continue?"; Para.sBtn0 = "OK"; Para.sBtn1 = "Cancel";
 */
#ifndef CUSTMSGBOX_H
#define CUSTMSGBOX_H

#include <stdint.h>

#define CUSTMSGBOX_ICON_CRITICAL    0x100u
#define CUSTMSGBOX_ICON_QUESTION    0x200u
#define CUSTMSGBOX_ICON_WARNING     0x300u
#define CUSTMSGBOX_ICON_INFORMATION 0x400u  /* any other value: no icon */

typedef struct CUSTMSGBOX_PARA {
  const char* sTitle;          /* in: window title (at most 255 characters shown) */
  const char* sText;           /* in: plain text, line breaks and web links allowed */
  const char* sBtn0;           /* in: text of button 0, null for none */
  const char* sBtn1;           /* in: text of button 1, null for none */
  const char* sCheckBox;       /* in: text of a check box, null for none */
  uint32_t    CheckState;      /* in: initial check-box state (not 0 = ticked) */
  uint32_t    DefaultResult;   /* in: Result when no button is pressed */
  uint32_t    Icon;            /* in: CUSTMSGBOX_ICON_* */
  int32_t     TimeoutMs;       /* in/out: auto-close time, counted down in place; <= 0 = none */
  uint8_t     TextSelectable;  /* in: not 0 = text selectable with the mouse */
  uint32_t    CheckStateOut;   /* out: check-box state at the close (0 or 1) */
  uint32_t    Result;          /* out: 0 or 1 for the button pressed, else DefaultResult */
  uint32_t    Cancelled;       /* out: 1 when closed by Escape or the window's close button */
} CUSTMSGBOX_PARA;

#endif
