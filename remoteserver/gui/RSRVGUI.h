/*
 * RSRVGUI: the GUI edition of the remote server without its windows. The
 * per-user settings in the registry, the start-up's command line with its
 * message boxes, the connection information the main window shows, the
 * status table, and the configuration dialog's checks and store-back over
 * a plain record of its field texts. Free of Qt: the widget files only
 * call these.
 *
 *   RSRV_LoadSettings(&RSRV_Settings);                        // defaults for what is missing
 *   RSRVGUI_BuildConnectionString(&RSRV_Settings, "192.168.1.20", 0, ac, sizeof(ac));
 *
 * Message boxes go through one handler that the main window installs
 * (RSRVGUI_SetMsgBoxHandler); without one a box shows nothing and gives
 * its default answer.
 */
#ifndef RSRVGUI_H
#define RSRVGUI_H

#include <stdint.h>

#include "RSRV.h"

#ifdef __cplusplus
extern "C" {
#endif

/*********************************************************************
 * Registry settings: HKEY_CURRENT_USER\Software\Kovren\ZelvoRemoteServer
 */
#define RSRVGUI_REG_KEY "Software\\Kovren\\ZelvoRemoteServer"
#define RSRVGUI_REG_NUM_VALUES 13

/* Defaults, then every value of the key that is there, of its type and in
 * its range (ports 1..65535, connection type 1 or 2, tunnel mode 0..2,
 * switches 0 or 1, a text with its zero inside its field); anything else
 * keeps the default, without a message. The password stays empty. */
void RSRV_LoadSettings(RSRV_SETTINGS* pSettings);
/* Writes the 13 values (texts with their whole field, zero-padded); never
 * the password nor the chosen default tunnel server. Failures are ignored. */
void RSRV_SaveSettings(const RSRV_SETTINGS* pSettings);

/*********************************************************************
 * Message boxes (any thread)
 */
/* Shows one box and returns the answer: the window's request interface. */
typedef int RSRVGUI_MSGBOX_FUNC(const char* sCaption, const char* sText, const char* sButton, uint32_t Flags,
                                int DefaultAnswer);
/* Installs the handler (null: none); returns the previous one. */
RSRVGUI_MSGBOX_FUNC* RSRVGUI_SetMsgBoxHandler(RSRVGUI_MSGBOX_FUNC* pfHandler);

#define RSRVGUI_FLAGS_WARNING     768u   /* warning icon */
#define RSRVGUI_FLAGS_INFORMATION 1024u  /* information icon */

/* Caption "<short title> <word>" ("<short title>" for a null word), one
 * button; waits for the answer (the default when none is given). */
int GUI_MessageBox(const char* sText, const char* sCaptionWord, const char* sButton, uint32_t Flags,
                   int DefaultAnswer);
/* "<short title> Warning", button "OK", the warning icon. 0. */
int GUI_MessageBoxWarning(const char* sText);

/*********************************************************************
 * The main window's ends for any thread (nothing without a window)
 */
/* The window's GUI mutex, without time-out. */
void GUI_Lock(void);
void GUI_Unlock(void);
/* Asks the window for an update (the edition's status refresh). */
void RSRV_RefreshGUI(void);

/*********************************************************************
 * Command line of the GUI edition
 */
/* The console parser with boxes: an unknown option shows "Unknown Command:
 * %s" and parsing goes on; "?" shows the option list in an information box
 * and parsing goes on; a failing option shows its text (the table of the
 * GUI edition, else the console's cause text) and ends the parse with 1;
 * encryption asked for without a tunnel or without a password shows its
 * warning and is switched off. 0 or 1. */
int RSRV_ParseCommandLineGUI(const char* sText);
/* The box text of a failing option's cause (GUI edition), formatted. */
void RSRVGUI_GetOptionErrorText(int Error, const char* sOption, char* sBuffer, uint32_t BufferSize);

/* The work of the start-up job: fewer than two arguments load the registry
 * settings; otherwise defaults, the joined arguments (RSRV_JoinArgs; a
 * refused line shows its cause) and RSRV_ParseCommandLineGUI. 1 when the
 * server starts at once (arguments given and parsed without error), else 0. */
int RSRVGUI_RunStartup(int argc, char** argv);

/*********************************************************************
 * The main window's information
 */
#define RSRVGUI_CONN_STRING_SIZE 512  /* at most 511 characters */

/* The three servers of the dialog's "Server:" list (index 0..2; build
 * settings, the first is RSRV_DEFAULT_TUNNEL_SERVER); null beyond. */
#define RSRVGUI_NUM_TUNNEL_SERVERS 3
const char* RSRVGUI_GetTunnelServerName(int Index);
/* The server a mode-1 connection uses: the chosen default tunnel server,
 * or RSRV_DEFAULT_TUNNEL_SERVER when none was chosen. */
const char* RSRVGUI_GetDefaultServer(const RSRV_SETTINGS* pSettings);

/* "ip " and, in tunnel modes, "tunnel:<name or S/N>:<password, *** or
 * nothing>:<server>[:<port> in mode 2]", in LAN mode the address and
 * ":<port>" when the port is not 19020. */
void RSRVGUI_BuildConnectionString(const RSRV_SETTINGS* pSettings, const char* sLANAddress, int ShowPassword,
                                   char* sBuffer, uint32_t BufferSize);

typedef struct RSRVGUI_INFO {
  char acConnType[300];    /* "LAN", "Kovren Tunnel (<server>)", "Custom Tunnel (<server>)" */
  char acRegistered[300];  /* "<name> (Name)" or "<S/N> (S/N)" */
  char acPassword[4];      /* "Yes" or "No" */
  char acEncrypted[4];     /* "Yes" or "No" */
  int  IsTunnel;           /* the tunnel rows are shown */
} RSRVGUI_INFO;
void RSRVGUI_GetInfo(const RSRV_SETTINGS* pSettings, RSRVGUI_INFO* pInfo);

/* The status picture (0 LAN connected, 1 LAN waiting, 2 tunnel connected,
 * 3 tunnel waiting, 4 tunnel connecting) and status-bar text of a status;
 * -1 and no text beyond the table. */
int RSRVGUI_GetStatusView(int IsTunnel, RSRV_STATUS Status, const char** psText);

/*********************************************************************
 * The configuration dialog without its window
 */
#define RSRVGUI_FIELD_NONE        0
#define RSRVGUI_FIELD_IP_HOST     1
#define RSRVGUI_FIELD_LAN_PORT    2
#define RSRVGUI_FIELD_NAME        3
#define RSRVGUI_FIELD_SERVER_NAME 4
#define RSRVGUI_FIELD_TUNNEL_PORT 5
#define RSRVGUI_FIELD_PASSWORD    6

/* The dialog's state: switches 0/1, texts as typed (UTF-8). */
typedef struct RSRVGUI_DIALOG {
  int         UseUSB;          /* "&USB" (else "&TCP/IP") */
  int         UseSN;           /* "&Serial No." */
  const char* sSerialNumber;
  const char* sIPHost;
  int         TunnelMode;      /* the checked server radio: RSRV_TUNNEL_* */
  int         ServerIndex;     /* the "Server:" list's entry */
  const char* sLANPort;
  const char* sServerName;
  const char* sTunnelPort;
  int         ByName;          /* "Register by &Name" */
  const char* sName;
  int         UsePassword;     /* "Password:" */
  const char* sPassword;
  int         Encrypt;         /* "Encrypt transferred data" */
} RSRVGUI_DIALOG;

typedef struct RSRVGUI_CHECK {
  int         Field;  /* RSRVGUI_FIELD_*; RSRVGUI_FIELD_NONE when every check passed */
  const char* sText;  /* the box's text */
} RSRVGUI_CHECK;

/* The checks of OK in their order; the first that fails. */
RSRVGUI_CHECK RSRVGUI_CheckDialog(const RSRVGUI_DIALOG* pDialog);
/* Stores a checked dialog into the settings. */
void RSRVGUI_StoreDialog(const RSRVGUI_DIALOG* pDialog, RSRV_SETTINGS* pSettings);
/* The box title of a failed check: "<product name> - Tunnel settings". */
void RSRVGUI_GetCheckTitle(char* sBuffer, uint32_t BufferSize);

#ifdef __cplusplus
}
#endif

#endif
