/*
 * GUISRV: the GUI dialog server's Qt-free core. Probe libraries of other
 * processes connect to 127.0.0.1:19022 and ask for dialogs over a small
 * text protocol: every message is ASCII text ended by one NUL, its fields
 * each end with ";".
 *
 *   request: type;key;value;key;value;...;\0
 *   reply:   status;key;value;...;\0      (0 result, 1 keep-alive, 2 error)
 *
 * This part holds the connection list, the accept and connection threads,
 * the receive buffer, the request records with their key tables, the two
 * sub-record readers and the reply builders. The GUI side (gui/) installs
 * its three entry points with GUISRV_SetGuiApi and shows the dialogs on its
 * own thread; connection threads never touch a widget.
 *
 *   GUISRV_GUI_API Api = {Post, CloseDialogs, Quit};
 *   GUISRV_SetGuiApi(&Api);
 *   SYS_THREAD_Create(GUISRV_AcceptThread, (void*)(intptr_t)Listener, ...);
 */
#ifndef GUISRV_H
#define GUISRV_H

#include <stdint.h>

#include "DEVSEL.h"
#include "SYS.h"
#include "SYS_SOCKET.h"

#define GUISRV_PORT              19022
#define GUISRV_PRODUCT           "Zelvo GUI Server"
#define GUISRV_SERVER_NAME       "Zelvo GUI server"
#define GUISRV_CLIENT_NAME       "Zelvo GUI client"
#define GUISRV_BUFFER_SIZE       4096u
#define GUISRV_BUFFER_LIMIT      0x1000000u  /* 16 MB */
#define GUISRV_ACCEPT_MS         50
#define GUISRV_IDLE_QUIT_MS      5000
#define GUISRV_KEEPALIVE_MS      500
#define GUISRV_MAX_EMU           64
#define GUISRV_DEVICES_FIRST     2048u
#define GUISRV_DEVICES_MAX       16384u
#define GUISRV_REPLY_SIZE        512   /* the longest reply of every type fits */

/* Request types. */
#define GUISRV_TYPE_MSGBOX     0
#define GUISRV_TYPE_SELEMU     1
#define GUISRV_TYPE_FLASHPROG  3
#define GUISRV_TYPE_FWUPDATE   4
#define GUISRV_TYPE_NOEMUUSB   5
#define GUISRV_TYPE_DEVICELIST 6
#define GUISRV_TYPE_GETCAPS    7
#define GUISRV_TYPE_POPUPNOTIF 8
#define GUISRV_TYPE_TRAYICON   9
#define GUISRV_TYPE_IDCODE     10

#define GUISRV_ERR_INVALID "Invalid parameter"
#define GUISRV_ERR_MEMORY  "Insufficient memory"

/* One probe of a type-1 request (EmuInfo). */
typedef struct GUISRV_EMU_INFO {
  char     acProduct[64];
  char     acNickname[64];
  char     acImage[64];     /* picture name */
  uint32_t SerialNo;
  char     acIdent[64];     /* USB identification or IP address */
  char     acMAC[32];
  uint32_t PingUS;
} GUISRV_EMU_INFO;

/* Steps of the flash progress window. */
#define GUISRV_STEP_COMP   0
#define GUISRV_STEP_ERASE  1
#define GUISRV_STEP_PROG   2
#define GUISRV_STEP_VERIFY 3

/* One dialog request, on the connection thread's stack; value texts point
 * into the receive buffer. The GUI side writes the results, then sets
 * hDone, and keeps no pointer into the request afterwards. */
typedef struct GUISRV_REQUEST {
  int        Type;
  SYS_HANDLE hDone;
  /* text keys (null when absent) */
  const char* sTitle;
  const char* sText;
  const char* sInfo;
  const char* sIntro;
  const char* sButton0;
  const char* sButton1;
  const char* sCheckBox;
  const char* sAction;
  const char* sIcon;
  const char* sToolTip;
  const char* sPage;
  const char* sKey;
  const char* sAddInfo;
  const char* sDisclaimer;
  const char* sDescription;
  const char* asLabel[4];
  const char* sLog;
  const char* sProgBarInfo;
  /* number keys */
  int Flags;
  int IsChecked;
  int TimeoutMS;
  int CloseBtn;
  int HIF;
  int InputMode;
  int aProgBarState[4];
  int aTimeMS[4];
  int TimeMSSum;
  int aHideStep[4];
  int ProgBarPcnt;
  int ProgBarVal;
  int ProgBarMin;
  int ProgBarMax;
  int Button0Enabled;
  int IsSuccess;
  /* type 1 */
  GUISRV_EMU_INFO* paEmu;
  int              NumEmu;
  int              NoneIdentified;  /* no probe has Product, Nickname or SN */
  /* type 6 */
  DEVSEL_DEVICE* paDevice;
  uint32_t       NumDevices;
  /* objects of types 3, 4 and 9: the connection's current one in, the result out */
  void* pObjectIn;
  void* pObjectOut;
  /* results */
  int      Button;
  int      ResIsChecked;
  int      ConnType;
  char     acIdent[128];
  char     acTunnel[128];
  char     acPassword[64];
  uint32_t Port;
  int      SelEmuID;
  int      SelDeviceID;
  int      EndianMode;
  int      CloseBtnClicked;
  int      IsAccepted;
  int      SelInputMode;
  uint8_t  abCode[16];
} GUISRV_REQUEST;

/* One accepted connection. */
typedef struct GUISRV_CONN {
  SYS_SOCKET Socket;
  char*      pBuffer;
  uint32_t   BufferSize;
  uint32_t   NumBytes;      /* bytes held from the front of the buffer */
  uint32_t   NextOff;       /* where the message after the current one begins (0: none kept) */
  void*      pTrayIcon;     /* current objects of types 9, 4 and 3 */
  void*      pFWUpdate;
  void*      pFlashProg;
  struct GUISRV_CONN* pPrev;
  struct GUISRV_CONN* pNext;
} GUISRV_CONN;

/* What the GUI side offers the connection threads. */
typedef struct GUISRV_GUI_API {
  void (*pfPostRequest)(GUISRV_REQUEST* pReq, GUISRV_CONN* pConn);  /* queue for the GUI thread */
  void (*pfRequestCloseDialogs)(GUISRV_CONN* pConn);  /* close its objects; returns when done */
  void (*pfQuit)(void);                               /* the idle time is over */
} GUISRV_GUI_API;

#ifdef __cplusplus
extern "C" {
#endif

void GUISRV_SetGuiApi(const GUISRV_GUI_API* pApi);  /* copied */
const char* GUISRV_GetVersion(void);                 /* "V9.64" */

/* Connection list (head insertion) and its lock (made by the accept thread,
 * or GUISRV_InitConnectionList for connection threads started directly). */
void GUISRV_InitConnectionList(void);
void GUISRV_AddConnection(GUISRV_CONN* pConn);
void GUISRV_RemoveConnection(GUISRV_CONN* pConn);
int  GUISRV_GetNumConnections(void);

/* Thread bodies. The accept thread's parameter is the listening socket;
 * it waits for GUISRV_SetGuiReady first. A connection thread's parameter
 * is its socket. */
void     GUISRV_SetGuiReady(SYS_HANDLE hEvent);  /* the event the accept thread waits for */
uint32_t GUISRV_AcceptThread(void* pListener);
uint32_t GUISRV_ConnectionThread(void* pSocket);
/* 1 when a peer of this user id may be served: the server's effective
 * user or the superuser. */
int GUISRV_IsAllowedPeer(uint32_t Uid);

/* Receiving: the buffer then starts with one complete message. 0; -1 at the
 * 16 MB limit or when the buffer cannot grow; -2 when the connection ended. */
int GUISRV_RecvMessage(GUISRV_CONN* pConn);
/* A new connection record with its 4096-byte buffer (null when none). */
GUISRV_CONN* GUISRV_CreateConnection(SYS_SOCKET Socket);
void         GUISRV_FreeConnection(GUISRV_CONN* pConn);

/* Splitting one message (NumBytes up to and without its NUL) in place:
 * every ";" becomes NUL. *pType gets the type; 0, or -1 when the first
 * field is no number. *ppKeys points behind the type's field. */
int GUISRV_SplitMessage(char* sMsg, uint32_t Len, int* pType, const char** ppKeys, const char** ppEnd);
/* Fills the request from the key list of its type (values stay in the
 * buffer). 0; -1 for an unknown key (also the empty first key of a request
 * without keys); -2 when the device array cannot be had. Type 1 stores its
 * probes in paEmu (GUISRV_MAX_EMU entries); type 6 allocates paDevice,
 * freed with GUISRV_FreeRequest. Defaults as the protocol gives them. */
int  GUISRV_ParseRequest(int Type, const char* pKeys, const char* pEnd, GUISRV_REQUEST* pReq, GUISRV_EMU_INFO* paEmu);
void GUISRV_FreeRequest(GUISRV_REQUEST* pReq);
/* 1 for a type that has a handler (0, 1, 3 to 10). */
int  GUISRV_IsKnownType(int Type);

/* Sub-records: sub-key and sub-value each end with 0x80; in EmuInfo 0xFF
 * stands for ";". 0, or -1 at an unknown sub-key (what was read stays). */
int GUISRV_ParseEmuInfo(GUISRV_EMU_INFO* pInfo, const char* sValue, int* pIdentified);
int GUISRV_ParseDevInfo(DEVSEL_DEVICE* pDevice, const char* sValue);

/* Replies, with their NUL: the length without it, or -1 when it would not
 * fit (the caller then sends the error reply "Insufficient memory"). */
int GUISRV_BuildReply(const GUISRV_REQUEST* pReq, char* sOut, int OutSize);
int GUISRV_BuildError(const char* sText, char* sOut, int OutSize);
int GUISRV_BuildKeepAlive(char* sOut, int OutSize);
int GUISRV_BuildCaps(char* sOut, int OutSize);
int GUISRV_BuildHandshake(char* sOut, int OutSize);

/* The probe-picture table: 23 model names; the entry of a picture name:
 * an exact match ignoring case, else the on-board entry when the name
 * begins with its name (or that name with "-" for its blank), else 0. */
#define GUISRV_NUM_PICTURES 23
const char* GUISRV_GetPictureName(int Index);
int         GUISRV_FindProbePicture(const char* sName);

/* Pages and links from clients: 1 only for an http or https address with
 * a host name; nothing else is ever handed to the desktop. */
int GUISRV_IsWebAddress(const char* sUrl);

/* Open-object list arithmetic: the size after growing from Current
 * entries (min(2 x Current, 2048)), or 0 when it cannot grow. */
#define GUISRV_OPEN_LIST_FIRST 32
#define GUISRV_OPEN_LIST_MAX   2048
int GUISRV_GrowOpenListSize(int Current);

#ifdef __cplusplus
}
#endif

#endif
