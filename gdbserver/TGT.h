/*
 * TGT: the target control layer of the GDB server, the only road from the
 * server to the probe library. Every thread of the server calls these
 * operations; each takes the one process-wide probe lock (recursive: a
 * thread may take it again while it holds it), calls the probe library
 * through the console binding (PROBE.h) and releases it, so two threads'
 * probe calls never interleave. The layer owns the identity of the
 * connected core and its register table (REGTAB), the run state and stop
 * record the packet layer answers from, and the lists of the breakpoints
 * and watchpoints it set.
 *
 *   TGT_GetSettings()->TargetInterface = UTIL_TIF_SWD;
 *   if (TGT_ConnectProbe() == TGT_PROBE_OPEN && TGT_Connect() == 0) { TGT_Halt(); ... TGT_Disconnect(); }
 *
 * Messages go to the console and log output (OUT_Printf, OUT_Error,
 * OUT_Warning). The probe lock is a std::recursive_mutex and cannot fail,
 * so the lock-failure results documented below are never produced; they
 * stay part of the interface. Operations marked "no lock" read fields that
 * only target connect writes, while no client is served.
 */
#ifndef TGT_H
#define TGT_H

#include <stdint.h>

#include "REGTAB.h"
#include "UTIL.h"
#include "ZELVO_API.h"

#ifdef __cplusplus
extern "C" {
#endif

/*********************************************************************
 * Results, states and records
 */
#define TGT_PROBE_OPEN          1    /* TGT_ConnectProbe: probe open */
#define TGT_PROBE_NOT_OPENED    255  /* probe not found or not opened */
#define TGT_PROBE_SETUP_FAILED  254  /* device, loader or strict-mode failure */

/* Run state (TGT_GetRunState). */
#define TGT_RUNSTATE_NO_CONNECTION 0u  /* no target connection */
#define TGT_RUNSTATE_HALTED        3u  /* halted */
#define TGT_RUNSTATE_WAIT_FILEIO   4u  /* halted for semihosting, waiting for GDB's File-I/O reply */
#define TGT_RUNSTATE_RUNNING_MON   5u  /* running after the monitor command go (no stop reply due) */
#define TGT_RUNSTATE_RUNNING_GDB   6u  /* running after a GDB continue or step (stop reply due) */

#define TGT_SIGNAL_TRAP 5u  /* stop signal of every analysed halt */
#define TGT_SIGNAL_EXIT 3u  /* the target program exited */

/* Kind of a stop. */
#define TGT_KIND_HALT        0u  /* plain halt */
#define TGT_KIND_GDB_BP      1u  /* breakpoint set by GDB */
#define TGT_KIND_PROGRAM_BP  2u  /* break instruction of the program itself */
#define TGT_KIND_WRITE_WP    3u  /* write watchpoint */
#define TGT_KIND_READ_WP     4u  /* read watchpoint */
#define TGT_KIND_ACCESS_WP   5u  /* access watchpoint */

/* GDB watchpoint types of TGT_SetWP (Z2, Z3, Z4). */
#define TGT_WP_WRITE  2u
#define TGT_WP_READ   3u
#define TGT_WP_ACCESS 4u

/* The record stop replies are built from. */
typedef struct TGT_STOP_INFO {
  uint32_t Signal;     /* TGT_SIGNAL_TRAP, TGT_SIGNAL_EXIT, or the BKPT immediate of an exception trap */
  uint32_t Kind;       /* TGT_KIND_* */
  uint64_t WatchAddr;  /* address of the watchpoint that hit (kinds 3 to 5) */
  uint32_t ExitCode;   /* exit code of the target program (signal 3) */
} TGT_STOP_INFO;

/* Probe selection (TGT_SETTINGS). */
#define TGT_CONNECT_USB 1u
#define TGT_CONNECT_IP  2u
#define TGT_USB_SELECT_NONE     0u  /* the first probe */
#define TGT_USB_SELECT_SN       1u  /* by serial number */
#define TGT_USB_SELECT_NICKNAME 2u  /* by nickname */

#define TGT_MAX_LOADER_SEL 16

/* One flash-bank loader selection of the connect sequence. */
typedef struct TGT_LOADER_SEL {
  uint32_t BankIndex;    /* bank of the device record */
  uint32_t LoaderIndex;  /* loader index for DEVICE_GetLoaderName */
} TGT_LOADER_SEL;

/* Connection settings, set from the command line and by monitor commands. */
typedef struct TGT_SETTINGS {
  uint32_t TargetInterface;        /* UTIL_TIF_* */
  int32_t  IRPre, DRPre;           /* JTAG chain position, -1 = not given */
  uint32_t SpeedKHz;               /* interface speed */
  uint32_t Endian;                 /* 0 little, 1 big */
  uint32_t ConnectMode;            /* TGT_CONNECT_USB or TGT_CONNECT_IP */
  uint32_t USBSelectType;          /* TGT_USB_SELECT_* */
  uint32_t SerialNo;               /* USB serial number */
  char     acNickname[32];         /* USB nickname */
  char     acHost[128];            /* IP host name */
  char     acDevice[128];          /* device name, empty = not given */
  char     acDeviceParams[512];    /* text after the "?" of the device option, empty = none */
  char     acScriptFile[260];      /* probe script, empty = none */
  char     acSettingsFile[260];    /* probe settings file, empty = none */
  char     acDevicesXMLPath[260];  /* devices XML path, empty = none */
  int32_t  SupplyPowerDelayMs;     /* supply power, then wait this long; -1 = no supply power */
  int32_t  TelnetPort;             /* the library's terminal telnet port, -1 = not given */
  uint8_t  StrictMode;             /* a device must be named and set */
  uint8_t  NoGUI;                  /* no dialogs of the library */
  uint8_t  LocalhostOnly;          /* terminal telnet clients from this host only */
  uint8_t  ReportUserAct;          /* the library reports pending user actions */
  uint8_t  HaltOnConnect;          /* halt the core at connect */
  uint8_t  InitRegs;               /* initialise the registers at connect */
  uint8_t  VerifyDownload;         /* read downloads back */
  uint8_t  Reserved;
  uint32_t ExcDbgSteps;            /* single steps after an exception trap, 0 = off */
  uint32_t NumLoaderSel;           /* entries of aLoaderSel in use */
  TGT_LOADER_SEL aLoaderSel[TGT_MAX_LOADER_SEL];
} TGT_SETTINGS;

/* A row of the core-family table. */
typedef void TGT_INIT_REGS_FUNC(void);
typedef struct TGT_CORE_FAMILY {
  uint32_t             Family;      /* the probe library's device family */
  REGTAB_BUILDER_FUNC* pfBuilder;   /* register-set builder, null while none is available */
  TGT_INIT_REGS_FUNC*  pfInitRegs;  /* register initialisation of -ir, or null */
} TGT_CORE_FAMILY;

/* Semihosting's entry points into the halt poll and the resume. */
typedef struct TGT_SEMIHOSTING_HOOKS {
  /* The core halted at PC while semihosting is on: 0 when the request was
   * served (core resumed, or run state 4 set), nonzero to report the halt. */
  int  (*pfOnHalt)(uint64_t PC);
  /* Before a resume: bring the semihosting trap in line with the mode. */
  void (*pfSyncTrap)(void);
} TGT_SEMIHOSTING_HOOKS;

/*********************************************************************
 * Lock, settings, identity and simple locked calls
 */
int  TGT_Lock(void);          /* 0 when locked */
int  TGT_Unlock(void);        /* 0 */
int  TGT_AcquireLock(void);   /* for sequences of calls that must not be interleaved; 0 */
int  TGT_ReleaseLock(void);   /* 0 */

TGT_SETTINGS* TGT_GetSettings(void);  /* the one settings record */
void TGT_InitSettings(void);          /* defaults: JTAG, 4000 kHz, halt on connect, localhost only */

uint32_t TGT_GetFamily(void);         /* no lock */
uint32_t TGT_IsAArch32State(void);    /* no lock */
int  TGT_IsAArch64(void);             /* no lock: family 20 not in AArch32 state */
int  TGT_IsRV64(void);                /* no lock: family 19 with core id 0x1300FFFF */
int  TGT_Is64Bit(void);               /* no lock */
uint32_t TGT_HasSecurityExt(void);

uint32_t TGT_GetDLLVersion(void);                             /* 0 when the lock fails */
int  TGT_GetHWStatus(ZELVO_HW_STATUS* pStatus);               /* the library's result; 1 when the lock fails */
int  TGT_GetResetTypeDesc(uint32_t ResetType, const char** psName, const char** psDesc);
int  TGT_ReadDAPReg(uint32_t Index, uint32_t APnDP, uint32_t* pValue);   /* -1 when the lock fails */
int  TGT_WriteDAPReg(uint32_t Index, uint32_t APnDP, uint32_t Value);    /* -1 when the lock fails */
int  TGT_ReadAPEx(uint32_t APBase, uint32_t RegOff, uint32_t* pValue);   /* -262 without the library's entry */
int  TGT_ReadMemAP(uint32_t APBase, uint64_t Addr, uint32_t NumItems, uint32_t Flags, uint32_t* paData);
int  TGT_ReadCSR(uint32_t CSRIndex, uint64_t* pValue, uint32_t Size);    /* -262 without the entry */
int  TGT_WriteCSR(uint32_t CSRIndex, uint64_t Value, uint32_t Size);     /* -262 without the entry */
int  TGT_ReadCP15(uint32_t CRn, uint32_t CRm, uint32_t op1, uint32_t op2, uint32_t* pValue);
int  TGT_WriteCP15(uint32_t CRn, uint32_t CRm, uint32_t op1, uint32_t op2, uint32_t Value);
void TGT_WriteICEReg(uint32_t RegIndex, uint32_t Value);
/* A text command of the library (sReply may be null): the library's result. */
int  TGT_ExecCommand(const char* sCmd, char* sReply, int32_t ReplySize);
/* Probe registers by their library numbers, 64 bits each: the library's result. */
int  TGT_ReadRegs64(const uint32_t* paRegIndex, uint64_t* paData, uint32_t NumRegs);
/* Erases every enabled flash bank: the library's result (negative: failed). */
int  TGT_EraseChip(void);

/*********************************************************************
 * Register table
 */
/* The row of a family, or null when the family is not supported. */
const TGT_CORE_FAMILY* TGT_FindCoreFamily(uint32_t Family);
/* Empties the table and runs the row's builder, then builds the g-packet
 * list: the builder's result, or -1 after an error line. */
int  TGT_BuildRegisterSet(REGTAB* pTable, const TGT_CORE_FAMILY* pRow, uint32_t CoreId);
uint32_t TGT_GetGRegMap(const REGTAB_GREG** ppaGReg);  /* the g-packet list; NumGRegs */
uint32_t TGT_GetPCIndex(void);
uint32_t TGT_GetStatusRegIndex(void);
/* Name, size, RTOS number and index of a register: 0, or -1 after an error line. */
int  TGT_GetRegInfo(uint32_t Index, REGTAB_GREG* pInfo);
/* Case-insensitive match against names, then aliases: 0 and *pIndex, or -1 (no lock). */
int  TGT_FindRegByName(const char* sName, uint32_t* pIndex);

/*********************************************************************
 * Probe and target connection, run control
 */
int  TGT_ConnectProbe(void);          /* TGT_PROBE_OPEN, TGT_PROBE_NOT_OPENED or TGT_PROBE_SETUP_FAILED */
int  TGT_Connect(void);               /* 0 connected, -1 failed ("Could not connect to target.") */
void TGT_Disconnect(void);
void TGT_Continue(void);              /* resume for GDB: run state 6 */
void TGT_Go(void);                    /* resume for the monitor command go: run state 5 */
uint64_t TGT_Halt(void);              /* the PC once the core halted, else 0 */
int  TGT_PollHalted(void);            /* 1 halted (after the halt analysis), 0 running or waiting for GDB */
int  TGT_WaitHalt(uint32_t TimeoutMs);  /* 0 halted, 1 time-out */
int  TGT_Step(void);                  /* the halt poll's result */
void TGT_Reset(int32_t ResetType, int32_t ResetDelayMs);  /* -1 keeps the library's setting */
int  TGT_SelectJTAG(void);            /* store the interface and select it: the library's result */
int  TGT_SelectSWD(void);
int  TGT_SelectFINE(void);
int  TGT_SelectCJTAG(void);
int  TGT_SelectICSP(void);
int  TGT_SelectUSBBySN(uint32_t SerialNo);      /* below 4: a USB index */
int  TGT_SelectUSBByNickname(const char* sNickname);
int  TGT_SelectIP(const char* sHost);           /* empty or too long: "localhost" */
uint32_t TGT_SetSpeed(uint32_t SpeedKHz);       /* the speed in effect */
uint32_t TGT_SetMaxSpeed(void);                 /* the speed in effect */
int  TGT_SetEndian(uint32_t BigEndian);
void TGT_ConfigJTAG(int32_t IRPre, int32_t DRPre);

uint32_t TGT_GetRunState(void);       /* any thread */
void TGT_SetRunState(uint32_t RunState);
void TGT_GetStopInfo(TGT_STOP_INFO* pInfo);
void TGT_SetStopInfo(const TGT_STOP_INFO* pInfo);
int  TGT_IsProbeOpen(void);           /* any thread: 1 open */
uint32_t TGT_GetTargetVoltage(void);  /* any thread: mV of the last reading */
uint32_t TGT_GetSpeedInEffect(void);
uint32_t TGT_GetResumeTimeMs(void);   /* SYS_GetTickMs of the last resume */
/* Semihosting: its hooks (null: none) and whether it is on. */
void TGT_SetSemihostingHooks(const TGT_SEMIHOSTING_HOOKS* pHooks);
void TGT_EnableSemihosting(int OnOff);
int  TGT_IsSemihostingEnabled(void);  /* any thread */
/* The semihosting trap: its address (0 = none) and the breakpoint there.
 * TGT_UpdateSemihostTrap sets the breakpoint when semihosting is on with
 * an address and none is set, and clears it (address and handle
 * forgotten) when semihosting is off; it also runs before every resume. */
void TGT_SetSemihostVector(uint64_t Addr);
uint64_t TGT_GetSemihostVector(void);
void TGT_UpdateSemihostTrap(void);
/* Semihosting's resumes: from the PC it wrote (after an operation), and
 * after GDB's File-I/O reply (run state 6). */
void TGT_ResumeFromPC(void);
void TGT_ResumeAfterFileIO(void);
/* The SWO module reports that it started (1) or stopped (0) reading. */
void TGT_SetSWOStarted(int OnOff);
int  TGT_IsSWOStarted(void);          /* any thread: SWO capture is on */
/* Threads that wait for the probe-open, semihosting or SWO-capture flag
 * register a function here (at start-up, up to 4); it runs after each change
 * of one of them, on the changing thread and possibly under the probe lock,
 * so it only wakes its thread (it must not take the probe lock). */
void TGT_AddFlagListener(void (*pfListener)(void));

/*********************************************************************
 * Breakpoints and watchpoints (handles of the library; 0 = none set)
 */
uint32_t TGT_SetBP(uint64_t Addr, uint32_t Kind, uint32_t Type, uint32_t SetByMonitor);
int  TGT_ClrBPByAddr(uint64_t Addr, uint32_t Size);  /* 1 removed, 0 not */
int  TGT_ClrBPByHandle(uint32_t Handle);             /* 1 removed, 0 not */
void TGT_ClrAllBPs(void);
uint32_t TGT_SetWP(uint32_t Addr, uint32_t Size, uint32_t WatchType);
uint32_t TGT_SetDataWP(uint64_t Addr, uint64_t AddrMask, uint32_t Data, uint32_t DataMask, uint8_t Access,
                       uint8_t AccessMask);
int  TGT_ClrWPByAddr(uint64_t Addr, uint32_t Size);  /* 1 removed, 0 not */
int  TGT_ClrWPByHandle(uint32_t Handle);             /* 1 removed, 0 not */
void TGT_ClrAllWPs(void);

/*********************************************************************
 * Memory and registers (register bytes in target byte order)
 */
uint32_t TGT_ReadMem(uint64_t Addr, void* pBuffer, uint32_t NumBytes);  /* bytes read, 0 on failure */
int  TGT_ReadU8(uint64_t Addr, uint8_t* pValue);    /* 0 when exactly one item was read */
int  TGT_ReadU16(uint64_t Addr, uint16_t* pValue);
int  TGT_ReadU32(uint64_t Addr, uint32_t* pValue);
int  TGT_ReadU64(uint64_t Addr, uint64_t* pValue);
int  TGT_WriteU8(uint64_t Addr, uint8_t Value);     /* the library's result (0 or negative) */
int  TGT_WriteU16(uint64_t Addr, uint16_t Value);
int  TGT_WriteU32(uint64_t Addr, uint32_t Value);
/* Writes and, with VerifyDownload, reads back: the bytes written (0 when
 * the library refused the write); a verify failure does not change it. */
uint32_t TGT_Download(uint64_t Addr, const void* pData, uint32_t NumBytes);
/* Plain write without progress line or verify: the bytes written. */
uint32_t TGT_WriteMem(uint64_t Addr, const void* pData, uint32_t NumBytes);
uint32_t TGT_ReadRegRaw(uint32_t ProbeRegIndex);
/* A probe register by its library number, 64 bits: 0, or -1. */
int  TGT_ReadProbeReg64(uint32_t ProbeRegIndex, uint64_t* pValue);
int  TGT_WriteProbeReg64(uint32_t ProbeRegIndex, uint64_t Value);
/* The low 32 bits through the library's 32-bit write: 0, or -1. */
int  TGT_WriteProbeReg32(uint32_t ProbeRegIndex, uint32_t Value);
int  TGT_ReadRegByIndex(uint32_t Index, void* pBuffer, uint32_t BufferSize);         /* 0 or -1 */
int  TGT_ReadReg32ByIndex(uint32_t Index, uint32_t* pValue);                          /* host value */
int  TGT_ReadReg64ByIndex(uint32_t Index, uint64_t* pValue);
int  TGT_WriteRegByIndex(uint32_t Index, const void* pData, uint32_t BufferSize);     /* 0 or -1 */
int  TGT_WriteReg32ByIndex(uint32_t Index, uint32_t Value);
int  TGT_WriteReg64ByIndex(uint32_t Index, uint64_t Value);
int  TGT_WritePC(uint64_t Value);
uint32_t TGT_RTOSReadReg(uint32_t RTOSRegIndex);                                      /* 0 on error */
void TGT_RTOSWriteReg(uint32_t RTOSRegIndex, uint32_t Value);

/*********************************************************************
 * SWO and STRACE
 */
#define TGT_SWO_CMD_START      0u  /* TGT_SWO_START_INFO */
#define TGT_SWO_CMD_STOP       1u  /* no record */
#define TGT_SWO_CMD_DROP       2u  /* uint32_t: bytes dropped from the probe's buffer */
#define TGT_SWO_CMD_SPEED_INFO 3u  /* TGT_SWO_SPEED_INFO */

typedef struct TGT_SWO_START_INFO {
  uint32_t SizeOfStruct;   /* 12 */
  uint32_t Encoding;
  uint32_t FrequencyHz;
} TGT_SWO_START_INFO;

typedef struct TGT_SWO_SPEED_INFO {
  uint32_t SizeOfStruct;   /* 28 */
  uint32_t Interface;      /* 0 */
  uint32_t BaseFreqHz;
  uint32_t MinDiv;
  uint32_t aReserved[3];
} TGT_SWO_SPEED_INFO;

/* -1 without a call when the probe lacks SWO; else the library's result.
 * TGT_SWO_CMD_START sets the SWO-started flag, TGT_SWO_CMD_STOP clears it. */
int  TGT_SWOControl(uint32_t Cmd, void* pData);
/* CPU frequency 0 = measure, SWO frequency 0 = choose. 0 (flag set); -1 CPU
 * frequency not measurable, -2 no SWO speed, -3 enable failed: the message
 * is in sOut. */
int  TGT_SWOEnableTarget(uint32_t CPUHz, uint32_t SWOHz, int32_t Mode, uint32_t PortMask, char* sOut,
                         uint32_t OutSize);
int  TGT_SWODisableTarget(uint32_t PortMask);  /* 0 (flag cleared) or -1 */
/* The library's result: the number of speeds written, best first. */
int  TGT_SWOGetCompatibleSpeeds(uint32_t CPUHz, uint32_t MaxSWOHz, uint32_t* paSpeed, uint32_t NumEntries);
/* Up to MaxBytes of the probe's SWO bytes; those read are dropped from its
 * buffer. The count. */
int  TGT_SWORead(uint8_t* pBuffer, uint32_t MaxBytes);

/* The probe's instruction trace: the library's results. TGT_STRACERead
 * gives up to NumItems addresses, the most recent first, and whether the
 * library reported an error meanwhile (pHasError may be null). */
int  TGT_STRACEConfig(const char* sConfig);
int  TGT_STRACEStart(void);
int  TGT_STRACEStop(void);
int  TGT_STRACERead(uint32_t* paItem, uint32_t NumItems, int* pHasError);

#ifdef __cplusplus
}
#endif

#endif
