/*
 * SP: internal contract of the simulated probe library (libZelvo_x64.so).
 * Not a suite header: nothing outside simprobe/ includes it. The library
 * models one process's view of a set of configured probes and their targets;
 * its state lives in one session record guarded by one recursive API lock
 * that every exported function takes.
 *
 * Layers: SP_Exports (exported names, lock, trace, faults) -> SPI_<Name>
 * (implementations, one per ZELVO_API.h row; SP_Stubs.cpp gives a weak
 * default that answers the row's missing value for rows not built yet) ->
 * session, config, device database, target (bus + core).
 */
#ifndef SP_H
#define SP_H

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "ZELVO_API.h"
#include "SP_Bus.h"
#include "SP_Core.h"
#include "SP_FlashCtrl.h"
#include "SP_Nor.h"
#include "SP_Spi.h"
#include "SP_Sampler.h"

/* Every row's implementation. */
#define SP_DECLARE_IMPL(Name, Ret, Params, Args, M, P, C) Ret SPI_##Name Params;
ZELVO_API_FUNCS(SP_DECLARE_IMPL)
#undef SP_DECLARE_IMPL

/*********************************************************************
 * Configuration (SP_Config.cpp)
 */
struct SP_FAULT {
  std::string sCall;     /* exported name ("VEZOREVI_Connect") or base name ("Connect") */
  long long   Result;    /* result returned instead of calling the function */
  bool        HasResult; /* false: the call runs normally after the delay */
  uint32_t    DelayMs;   /* real time the call sleeps first, holding the API lock */
  uint32_t    Cut;       /* HSS_Read: the call runs and answers its bytes minus Cut (a partial record) */
  int         AfterN;    /* calls that pass before the fault hits */
  bool        Once;      /* hit one time only */
  bool        SetsError; /* sets HasError (a lost connection) */
  uint32_t    ConnServerMode;  /* 1 or 2: applies only once entry 81 set that mode; 0 = always */
  int         NumCalls;  /* calls seen so far */
  bool        Done;      /* a once-fault that hit */
};

/* File-system knobs of a probe or of one of its gang modules. */
struct SP_FS_CONF {
  int64_t WriteFailsAt = -1;         /* "fs_write_fails_at": a write touching it answers 0; -1 = none */
  std::map<std::string, std::vector<std::string>> Inject;  /* "fs_inject": folder -> extra names (4-byte files) */
};

struct SP_PROBE_CONF {
  uint32_t SerialNo = 123456;
  std::string sNickname = "SIM";
  bool     IsIP = false;             /* "connection": "ip" */
  uint32_t USBAddr = 0;
  std::string sProductName = "Zelvo SIM";
  uint32_t ProductId = 7;
  uint32_t HWVersion = 110000;
  std::string sFirmware = "Zelvo SIM V11 compiled Mar 21 2024 14:05:33";
  std::string sHostFirmware = "Zelvo SIM V11 compiled Apr 02 2024 09:00:00";
  std::string sOEM;
  uint32_t EmuCaps = 0x00800000u;
  std::set<uint32_t> CapsEx;
  std::vector<uint32_t> Interfaces = {0, 1};
  uint32_t MaxSpeedKHz = 50000;
  bool     Adaptive = false;
  std::string sIP = "127.0.0.1";
  std::vector<std::string> Hosts;   /* further host names that reach this probe */
  uint8_t  abMAC[6] = {2, 0, 0, 0, 0, 1};
  bool     Present = true;
  std::string sOpenError;            /* fault: OpenEx fails with this text */
  uint64_t ReactionUs = 1000;        /* "reaction_us": the listed reaction time (SP_ProbeListing.cpp) */
  int      Dhcp = -1;                /* "dhcp": 1 DHCP, 0 manual, -1 not reported */
  int      NumConnections = -1;      /* "connections": open connections, -1 not reported */
  std::string sListName;             /* "list_name": the name EMU_GetList reports; empty = product_name */
  std::vector<std::string> VCOMPorts;/* "vcom_ports": names of the virtual COM ports */
  std::string sTarget;               /* target name; empty = the first target */
  std::vector<uint8_t> ConfigMem = std::vector<uint8_t>(2048, 0xFF);
  uint32_t NumModules = 0;           /* gang modules */
  std::string sFsRoot;               /* "fs_root" (absolute), empty = state_dir or a temporary folder */
  SP_FS_CONF Fs;                     /* the programmer's own file system (module 0) */
  std::vector<SP_FS_CONF> ModuleFs;  /* modules 1..NumModules */
  int      SecureArea = -1;          /* "GetEmuSecureArea": -1 cannot tell, 0 off, 1 on */
  bool     SecureAreaRefuse = false; /* "SetEmuSecureArea" is refused */
  int      UpdateResult = 3;
  uint32_t ProtocolKind = 1;         /* first word of entry 33's record */
  uint16_t USBSpeedMode = 3;         /* "usb_speed_mode": the field at offset 6 of entry 33's record */
  uint32_t UptimeS = 0xFFFFFFFFu;    /* "uptime_s": GetHWInfo item 0x4000, 0xFFFFFFFF = not supported */
  uint32_t DhcpIP = 0;               /* "dhcp_ip": GetHWInfo item 0x10000, the DHCP address (host order), 0 = none */
  uint32_t SWOBaseFreq = 50000000u;  /* "swo_base_freq": SWO speeds are this / a divider */
  uint32_t SWOMinDiv = 1;            /* "swo_min_div": the smallest divider */
  uint32_t SWOMaxDiv = 0;            /* "swo_max_div": the largest divider, 0 = no limit */
  SP_SPI_PROBE_CONF Spi;             /* "spi_flashdl", "spi_jobs_busy_calls" */
  uint32_t ConnServerPort = 0;       /* "conn_server_port": what entry 84 answers while the probe is open */
  std::vector<std::string> ExecList; /* "exec_list": the names entries 68 and 69 know */
  bool ResetStuckHigh = false;       /* "reset_stuck_high": the nRESET line reads high even while held low */
};

/* What a loader's algorithm description ("algo") or parameter container
 * ("pcv2") says; the library delivers one of the two. */
struct SP_ALGO_CONF {
  uint32_t ProgramParam[3] = {0, 0, 0};  /* RAM-code parameter kinds */
  uint32_t EraseParam[3] = {0, 0, 0};
  uint32_t PageShift = 0;
  uint32_t ExtraRAM = 0;
  uint32_t Flags = 0;
  uint32_t AlgoNumber = 1;               /* "algo_id": what entry 15 answers */
  uint32_t AlgoVariant = 0;
  uint32_t ParamsSize = 40;              /* pcv2: size of "FLASH_AlgoParams" */
  uint32_t DataSizeBytes = 4;            /* pcv2: bytes of each data-size attribute */
  bool     HasCFI = false;               /* pcv2: "FLASH_CFIConfig" present */
  uint32_t CFIChips = 1, CFIBits = 16, CFIWord = 0;
  std::vector<uint8_t> PCode;            /* pcv2: "pcode" compiled into an "SPC1" container ("PCODE" entry) */
};

/* The slots of the ALGO_API the library attaches to one of its own RAM-code
 * algorithms ("api"). */
struct SP_API_CONF {
  bool ErrorText = false;      /* slot 0: the text of an error code */
  bool Secure = false;         /* slot 8: secures the device */
  int32_t SecureResult = 0;    /* slot 8's answer; non-zero: fails and secures nothing */
  bool HasErasedValue = false; /* slot 11: the erased value of a range */
  int32_t ErasedValue = 0xFF;
};

struct SP_LOADER_CONF {
  std::string sName;   /* "Default" is the bank's default loader */
  uint32_t    Type = 0;/* algorithm type code */
  std::string sPath;   /* loader file (absolute), may be empty */
  std::vector<uint8_t> Image;  /* loader image of types 8 and 12 ("elf" or "kflc" file) */
  std::vector<uint8_t> RAMCode;       /* "ramcode": the first image of the description */
  std::vector<uint8_t> RAMCodeLarge;  /* "ramcode_large": its second image */
  SP_API_CONF Api;
  bool        HasAlgo = false; /* "algo": an ALGO_INFO with these values */
  bool        HasPCV2 = false; /* "pcv2": only a parameter container */
  SP_ALGO_CONF Algo;
  std::string sScript;         /* script reference, empty = none */
  bool        UseBankLayout = false;
};

/* The largest RAM, flash bank, register window, config memory or file that
 * the configuration may ask for. */
constexpr uint64_t SP_MAX_MEMORY = 256ull << 20;
constexpr uint64_t SP_MAX_CONFIG_FILE = 16ull << 20;  /* the JSON configuration itself */

struct SP_BANK_CONF {
  std::string sName;
  uint32_t    BaseAddr = 0;
  std::vector<ZELVO_FLASH_SECTOR_REGION> Regions;  /* all-zero entry appended at build */
  std::vector<SP_LOADER_CONF> Loaders;
  bool        EnabledByDefault = true;
  uint32_t    Size() const;                        /* end of the last sector, from the base */
  uint32_t    FirstOffset() const;                 /* start of the first sector, from the base */
};

struct SP_DEVICE_CONF {
  std::string sName;
  std::string sManu = "SimChip";
  uint32_t    CoreId = 0x0E0100FFu;
  uint32_t    Family = 14;
  uint8_t     Endian = 0;
  uint32_t    RAMAddr = 0x20000000u;
  uint32_t    RAMSize = 0x10000u;
  std::vector<SP_BANK_CONF> Banks;
  std::string sScriptFile;
  uint32_t    ExpectedCoreId = 0;  /* 0 = none */
  std::string sGuideText;          /* "guide_text"; empty = none */
  std::map<int, std::vector<uint8_t>> Scripts;  /* "scripts": ZELVO_DEVICE_SCRIPT_* -> SPC1 container */
  std::vector<SP_NOR_CONF> Nor;    /* "nor": NOR flash chips on the external bus */
};

struct SP_TARGET_CONF {
  std::string sName;
  std::string sDevice;            /* memory map and core; empty = the selected or first device */
  std::string sCore;              /* "virtual" (registers are storage), "cortex-m" (executes code) or
                                     empty: not given, see SP_TargetExecutes */
  uint32_t    CPUHz = 64000000u;
  uint32_t    VTrefMV = 3300;
  bool        PoweredByProbe = false;
  bool        StartsRunning = true;  /* "initial_state": "running" / "halted" */
  std::string sFlashImage;           /* binary loaded at the first bank's base */
  uint32_t    BPUnits = 6;
  uint32_t    WPUnits = 4;
  bool        FPU = true;
  bool        SecurityExt = false;   /* GetDebugInfo item 271 */
  bool        PACBTI = false;        /* GetDebugInfo item 273 */
  uint32_t    TraceHz = 0;           /* "trace_hz": the raw trace frequency measured, 0 = none */
  std::vector<SP_BUS_WINDOW> Mmio;   /* register-storage windows */
  SP_FLASHCTRL_CONF FlashCtrl;       /* flash controller and its injected faults */
  uint32_t    Quantum = 20000;       /* instructions a running core executes per API call */
  std::map<uint32_t, uint64_t> ResetRegs;  /* "regs": register values at reset of the plain virtual core */
  std::vector<SP_HALT_EVENT> HaltScript;   /* "halt_script": the plain virtual core's halts, one per resume */
  std::map<uint32_t, uint32_t> CP15;       /* "cp15": initial CP15 values by SP_CP15Key(CRn, CRm, op1, op2) */
  std::map<uint64_t, uint64_t> SystemRegs; /* "system_regs": initial system-register values by identifier */
  struct MEM_ZONE {
    std::string sName, sDesc;
    uint64_t    Value = 0;
  };
  std::vector<MEM_ZONE> MemZones;          /* "mem_zones": what GetMemZones lists */
  /* One TAP of "jtag_chain" (index 0 nearest TDO); the chain model is jtag/. */
  struct TAP {
    std::string sName;
    uint32_t IRLen;
    uint32_t IdCode;            /* 0 = no IDCODE register */
    uint64_t IdCodeIR = 0;      /* "idcode_ir": selects IDCODE (default all ones but bit 0) */
    int64_t  ScratchIR = -1;    /* "scratch_ir": selects the scratch register; -1 = none */
    uint32_t ScratchBits = 32;  /* "scratch_bits": its length */
    std::string sModel;         /* "model": a device model behind the TAP (jtag/SP_JtagModels.cpp), empty = none */
  };
  std::vector<TAP> Chain = {{"DAP", 4, 0x4BA00477u, 0xE, -1, 32, ""}};
  /* "str91x": the flash behind a "str91x-flash" TAP (jtag/SP_JtagStr91x.cpp) */
  struct STR91X {
    uint32_t Layout = 1;            /* "layout": 0 to 3, 256 KB << layout of bank 0 */
    uint32_t ReadyAfterReads = 1;   /* "ready_after_reads": status reads an operation takes */
    bool     NeverReady = false;    /* faults "never_ready": erase, program and blank check never end */
    uint32_t Config1E = 0;          /* faults "config_status_1e": that many configuration programs fail */
    uint32_t EraseFailsAt = 0;      /* faults "erase_fails_at": the n-th erase instruction fails, 0 = none */
  } Str91x;
  std::vector<std::vector<uint8_t>> SWOFeed;  /* "swo_feed": bytes appended to the SWO stream, one per read */
  struct SWO_GENERATOR {
    uint32_t    Port = 0;
    std::string sText;               /* repeated; empty = no generator */
    uint32_t    BytesPerCall = 0;    /* payload bytes appended per SWO read */
  } SWOGenerator;                    /* "swo_generator" (SP_SwoInput.cpp) */
  SP_SPI_CONF Spi;                         /* "spi_flash": the chip on the probe's SPI lines */
  SP_SAMPLER_CONF Sampler;           /* "sampling", "hss", "activities" (SP_Sampler.h) */
  bool        IDCodeRequired = false;  /* "idcode_required": Connect needs an IDCODE from the unlock hook */
};

struct SP_CONFIG {
  std::string sFile;                 /* config file, empty = built-in */
  std::string sError;                /* load error text, empty = fine */
  uint32_t    DLLVersion = 10203;
  std::string sCompileDate = "Jul 29 2026 12:00:00";
  std::string sStateDir;             /* absolute, empty = no persistence */
  bool        NorAlgoLarge = false;  /* "nor_algo_large": entry 14's descriptions carry the large image too */
  std::string sControlFile;          /* absolute, empty = none (library.control_file) */
  bool        AcceptUnknownCommands = false;
  bool        AssertSerialised = false;  /* report calls that overlap from two threads */
  int         QuorlTelnetPort = 0;
  std::string sQuorlTelnetRefuse;        /* the telnet server refuses every client with this text */
  bool        QuorlTelnetSilent = false; /* the telnet server accepts and sends nothing */
  std::set<uint32_t> HiddenEntries;
  std::vector<SP_FAULT> Faults;
  std::map<std::string, std::vector<size_t>, std::less<>> FaultsByName;  /* base name -> indexes into Faults, in order */
  std::vector<std::string> MRUDevices;
  std::string sSelectDialog;         /* device DEVICE_SelectDialog picks; empty = the selected one */
  int         ReportDevices = -1;    /* count DEVICE_GetInfo(-1) reports; -1 = the real count */
  std::vector<SP_PROBE_CONF>  Probes;
  std::vector<SP_DEVICE_CONF> Devices;
  std::vector<SP_TARGET_CONF> Targets;
};

/* Loads $SIMPROBE_CONFIG (or the built-in default); never fails: errors go
 * to sError and leave the built-in default in place. */
void SP_LoadConfig(SP_CONFIG* pConfig);
/* The built-in default: one USB probe, device "SIM-CM4F", one target. */
void SP_DefaultConfig(SP_CONFIG* pConfig);

/*********************************************************************
 * Target: memory bus, core and run state (SP_Target.cpp)
 */
struct SP_JTAG_CHAIN;  /* jtag/SP_Jtag.h */
struct SP_JTAG_LOG;
struct SP_TARGET {
  const SP_TARGET_CONF* pConf = nullptr;
  const SP_DEVICE_CONF* pDevice = nullptr;
  SP_BUS Bus;
  std::unique_ptr<SP_CORE> pCore;
  uint64_t ExecTimeBase = 0;  /* the clock cycle of the last ClrExecTime */
  struct WA_RANGE { uint32_t Addr; std::vector<uint8_t> Data; };
  std::vector<WA_RANGE> WorkAreas;   /* saved by WA_AddRange */
  bool Started = false;              /* the core came out of its power-up reset */
  int  VTrefMV = -1;                 /* supply set by SIMPROBE_SetVTref; -1 = the configured vtref_mv */
  std::shared_ptr<SP_FLASH_CTRL> pFlashCtrl;  /* null when the device has no flash */
  std::vector<std::shared_ptr<SP_NOR>> Nors;  /* the device's NOR chips, one model per window */
  std::shared_ptr<SP_SPI_CHIP> pSpiChip;      /* the SPI flash, null without one */
  struct BP { uint32_t Addr; uint32_t Type; bool HW; };
  std::map<int32_t, BP> BPs;                   /* code breakpoints by handle */
  std::map<uint32_t, int32_t> BPByAddr;        /* the same by address (one per address) */
  uint32_t NumHWBPs = 0;                       /* of them in hardware units */
  std::map<uint32_t, int32_t> IndexedBPs;      /* SetBP index -> handle */
  struct WP { SP_WATCH W; uint32_t Unit; };
  std::map<int32_t, WP> WPs;                   /* data watchpoints by handle */
  std::map<uint32_t, uint32_t> DebugRegs;      /* Xtensa debug registers by index (WriteDebugReg) */
  std::map<uint32_t, uint32_t> CP15;           /* CP15 registers by SP_CP15Key (CP15_ReadEx/WriteEx) */
  std::map<uint64_t, uint64_t> SystemRegs;     /* system registers by identifier (ReadSystemReg/WriteSystemReg) */
  std::shared_ptr<SP_JTAG_CHAIN> pJtag;        /* its TAP controllers (jtag/), built at the first clock */
  SP_TIMELINE Time;                            /* the probe clock and its activities (SP_Sampler.h) */
};

/*********************************************************************
 * Session: the process's library state (SP_Session.cpp)
 */
struct SP_SESSION_STATE {
  SP_CONFIG Config;
  bool ConfigLoaded = false;

  /* selection and open probe */
  int  SelProbe = -1;               /* index into Config.Probes; -1 = default */
  bool SelFailed = false;           /* the last selection named no probe */
  std::string sSelDesc;             /* text of the failed selection */
  int  OpenProbe = -1;              /* open probe index, -1 = closed */
  std::string sOpenError;           /* storage of OpenEx's error text */
  uint32_t SelectedModule = 0;

  /* handlers */
  ZELVO_LOG_FUNC* pfLog = nullptr;
  ZELVO_LOG_FUNC* pfError = nullptr;
  ZELVO_LOG_FUNC* pfWarn = nullptr;
  ZELVO_LOG_FUNC* pfEnableLog = nullptr;
  ZELVO_LOG_FUNC* pfLogCom = nullptr;
  ZELVO_FLASH_PROGRESS_FUNC* pfProgress = nullptr;
  ZELVO_UNSECURE_DIALOG_FUNC* pfUnsecure = nullptr;
  std::string sLogFile;

  /* probe state */
  uint32_t Interface = 0;
  uint16_t SpeedKHz = 4000;
  int      VTrefTmp = -1;           /* "SetVTrefTmp", -1 = none */
  int      ControlVTref = -1;       /* "vtref <mV>" of the control file, -1 = the configured value */
  struct CONTROL_STAMP { uint64_t Ino = 0, Size = 0; int64_t MTimeNs = -1; };
  CONTROL_STAMP ControlStamp;       /* the control file as last read */
  bool     SupplyPower = false;
  bool     ResetLineLow = false;    /* ClrRESET holds nRESET low */
  uint8_t  TMS = 1, TCK = 1, TDI = 1, TRST = 1;
  bool     HasError = false;
  int      LockDepth = 0;
  bool     BigEndian = false;
  uint32_t ResetType = 0;
  uint32_t ResetDelay = 0;          /* SetResetDelay, ms */
  uint32_t VectorCatch = 0;         /* WriteVectorCatch mask (stored only) */
  int32_t  IRPre = -1, DRPre = -1;  /* ConfigJTAG */

  /* flags of text commands */
  std::map<std::string, std::string> Flags;   /* lower-case name -> value */
  bool FlashDL = true;
  bool FlashBPs = false;
  int  SelDevice = -1;              /* "Device = ..." index, -1 = none */
  std::string sSelDeviceName;       /* as given (generic names too) */
  std::string sScriptFile;
  std::map<uint32_t, bool> BankEnabled;   /* "SetEnableFlashbank" */
  std::map<uint32_t, std::string> BankLoader;  /* "DEVICE_SelectLoader" */

  /* CoreSight debug port and its one MEM-AP (SP_CoreSight.cpp) */
  struct CORESIGHT {
    uint32_t CtrlStat = 0;
    uint32_t Select = 0;
    uint32_t RdBuff = 0;
    uint32_t CSW = 0x23000052u;     /* 32-bit accesses, single increment, device enabled */
    uint32_t TAR = 0;
  } DAP;

  /* target */
  std::map<std::string, std::unique_ptr<SP_TARGET>> Targets;  /* by target name, kept across Close */
  SP_TARGET* pTarget = nullptr;     /* target of the open probe */
  bool Connected = false;
  bool TargetAbsent = false;        /* "target disconnected" / SIMPROBE_SetTargetConnected(0): the cable is off */
  int32_t NextHandle = 1;           /* breakpoint and watchpoint handles, never reused */

  /* answers of the probe's firmware to raw writes, not read yet (SP_Firmware.cpp) */
  std::vector<uint8_t> FwQueue;
  size_t FwHead = 0;                /* first byte not read yet */

  /* raw trace (SP_Sampling.cpp) */
  bool     RawTraceOn = false;
  uint64_t RawTraceBytes = 0;       /* pattern bytes delivered since the start */

  /* high-speed sampling and Quorl channels (SP_Sampler.h) */
  SP_SAMPLING_STATE Sampling;

  /* SWO capture of the open probe (SP_Swo.cpp) */
  struct SWO_CAPTURE {
    bool Running = false;
    uint32_t Encoding = 0, FreqHz = 0;
    std::deque<uint8_t> Buf;        /* captured bytes, at most SP_SWO_BUFFER_BYTES (oldest dropped) */
    size_t NextFeed = 0;            /* next "swo_feed" entry of the target */
    size_t DecodePos = 0;           /* bytes of Buf the stimulus decoder has taken (SP_SwoStimulus.cpp) */
    std::deque<uint8_t> aPort[32];  /* decoded bytes per stimulus port, the newest SP_SWO_BUFFER_BYTES each */
    size_t GeneratorPos = 0;        /* next byte of the generator's text */
  } SWO;

  /* instruction trace (SP_Strace.cpp): the most recent executed addresses */
  struct STRACE_STATE {
    bool Started = false;
    bool EverStarted = false;
    SP_INST_RING Ring;
  } STrace;

  /* SPI bus and flash download mode (SP_SpiBus.cpp, SP_SpiFlashDL.cpp) */
  SP_SPI_STATE Spi;
  /* connection-server mode (SP_ConnServer.cpp): entries 0 and 81 to 91 */
  struct CONN_SERVER {
    uint32_t Mode = 0;                            /* entry 81: 1 master, 2 child, 0 none */
    uint32_t AppType = 0;                         /* entry 89: the application the calls are made for */
    ZELVO_LOG_FUNC* apfOut[4] = {};               /* entry 85: output handlers 1 to 4 */
    ZELVO_CONN_SRV_TEXT_FUNC* pfText = nullptr;   /* entry 87: asks the client for a text */
    ZELVO_UNLOCK_IDCODE_FUNC* pfIDCode = nullptr; /* entry 0: asks the user for an unlock IDCODE */
    int LockDepth = 0;                            /* entries 90 and 91 */
    uint16_t PresetSpeedKHz = 0;                  /* SetSpeed without an open probe; 0 = none set (4000) */
    bool Unplugged = false;                       /* "SimUnplug": EMU_IsConnected 0 until the next Open */
  } ConnSrv;

  /* indicators of stand-alone programmers: the last record per indicator */
  std::map<uint16_t, ZELVO_INDICATOR_STATE> Indicators;

  /* TDO bits of JTAG_StoreRaw since the last sync (jtag/SP_JtagRaw.cpp); dropped at Close */
  std::shared_ptr<SP_JTAG_LOG> pJtagLog;
};

/* The state and the API lock, which outlives a restart of the state. */
struct SP_SESSION : SP_SESSION_STATE {
  std::recursive_mutex Lock;        /* the API lock */
};

SP_SESSION& SP_Session();            /* the one session (config loaded on first use) */
/* Drops all state (targets and their flash too) and reads the configuration
 * again, as a freshly loaded library would; the caller holds the lock. */
void SP_RestartSession();
/* Builds the device database anew from the configuration at its next use;
 * records handed out before stay valid. */
void SP_RetireDeviceDb();
/* Entry 15: 0 and the configured number and variant of an algorithm
 * description the device database handed out, else -1. */
int SP_AlgoId(const ZELVO_ALGO_INFO* pInfo, uint32_t* pNumber, uint32_t* pVariant);
/* The slots of an ALGO_API the library attaches to its own RAM-code
 * algorithms, as "api" configures them (SP_AlgoApi.cpp); the others null. */
void SP_FillAlgoApi(const SP_API_CONF& Conf, ZELVO_ALGO_API* pApi);
/* The "PCV2" parameter container a loader's "pcv2" configuration describes. */
std::vector<uint8_t> SP_BuildPCV2(const SP_ALGO_CONF& Algo);

/* SWO (SP_Swo.cpp): the raw SWO bytes the probe keeps while capturing. */
constexpr size_t SP_SWO_BUFFER_BYTES = 1u << 20;
/* Appends target output to the capture (nothing while capture is off). */
void SP_SwoAppend(const uint8_t* pData, size_t n);
/* Drops up to n bytes from the head of the capture; the decode position follows. */
void SP_SwoDropHead(size_t n);
/* What every SWO read appends first while capture runs: the target's next
 * "swo_feed" entry and the generator's bytes (SP_SwoInput.cpp). */
void SP_SwoTakeInput();
/* The ITM and TPIU windows of every target, each where the
 * configuration maps nothing else (before the core maps the bus). */
void SP_AddTraceWindows(SP_TARGET* pT);

/* Target byte order: the device's endianness, or for a device that can be
 * either ("endian": 2) the last SetEndian. */
bool SP_TargetIsBigEndian(const SP_TARGET* pTarget);

/* Config memory file of the probe with SerialNo in a state folder (empty without one). */
std::string SP_ConfigMemFile(const std::string& sStateDir, uint32_t SerialNo);

/* JTAG (jtag/): the level the chain drives on TDO now (1 while no TAP
 * shifts, without a target too); whether a device model of that name exists. */
int  SP_JtagTdoLevel();
bool SP_JtagHasModel(const std::string& sName);
/* TRST asserted: every TAP to Test-Logic-Reset, every TAP back in the chain. */
void SP_JtagTrst();
/* The device models' state into state_dir. */
void SP_JtagPersist(SP_TARGET* pTarget);

/* Reads the control file again when its identity, size or time changed
 * (SP_ControlFile.cpp); at the start of every API call, nothing without one. */
void SP_PollControlFile();

/* Output: each handler is called on the calling thread, inside the call. */
void SP_ErrorOut(const char* sFmt, ...) __attribute__((format(printf, 1, 2)));
void SP_WarnOut(const char* sFmt, ...) __attribute__((format(printf, 1, 2)));
void SP_LogOut(const char* sFmt, ...) __attribute__((format(printf, 1, 2)));
void SP_LogComOut(const std::string& sLine);

const SP_PROBE_CONF* SP_OpenProbeConf();   /* open probe's config, or null */
/* The open probe's target, connecting it first when needed; null (with an
 * error text) when no probe is open or the connection fails. */
SP_TARGET* SP_ConnectedTarget();
/* The Quorl telnet server (SP_QuorlTelnet.cpp): Start after a successful
 * Connect (nothing while it runs or without a port), Stop at Close, at a
 * restart of the session and when the library is unloaded. */
void SP_TelnetStart();
void SP_TelnetStop();
/* The storage key of a CP15 register: CRn, CRm, op1 and op2 in one word. */
inline uint32_t SP_CP15Key(uint8_t CRn, uint8_t CRm, uint8_t op1, uint8_t op2) {
  return (uint32_t)CRn << 24 | (uint32_t)CRm << 16 | (uint32_t)op1 << 8 | op2;
}
int  SP_ConnectTarget();                   /* Connect: 0 or SP_ERR_GENERAL */
/* The target's cable on (true) or off: off also drops the connection. */
void SP_SetTargetConnected(bool Connected);
void SP_PersistTarget(SP_TARGET* pTarget); /* writes flash to the state folder */
void SP_SaveOpenProbeState();              /* the open probe's state files, as Close writes them */
void SP_ClearBreakpoints(SP_TARGET* pTarget);  /* every code breakpoint ("ClrAllBPs") */
SP_TARGET* SP_GetTarget(const SP_TARGET_CONF* pConf);  /* created on first use */
/* Whether a target of this configuration on this device gets the executing
 * core: "core" as given, else the executing core wherever it can run the
 * device's code (a little-endian Cortex-M), else the virtual one. */
bool SP_TargetExecutes(const SP_TARGET_CONF* pConf, const SP_DEVICE_CONF* pDevice);
const SP_DEVICE_CONF* SP_FindDevice(const char* sName, int* pIndex);  /* case ignored */

/*********************************************************************
 * Serialisation check (SP_Serialise.cpp, library.assert_serialised)
 */
/* Lives for one call, made before the API lock is taken; Report once the
 * lock is held tells about a call that overlapped another thread's. */
class SP_CALL_CHECK {
 public:
  explicit SP_CALL_CHECK(const char* sFn);
  ~SP_CALL_CHECK();
  void Report();
  SP_CALL_CHECK(const SP_CALL_CHECK&) = delete;
  SP_CALL_CHECK& operator=(const SP_CALL_CHECK&) = delete;

 private:
  const char* m_sFn;               /* this call (a literal) */
  const char* m_sOther = nullptr;  /* the call inside when this one overlapped it */
  bool m_Held = false;
};
void SP_SetSerialiseCheck(bool On);  /* from the configuration */
uint32_t SP_GetViolationCount();
/* A MEM-AP register of APSEL 0 (APBase ignored), as entry 57 reads it:
 * 0 and *pData, or -1 (no target). */
int SP_ReadAPSpace(uint32_t RegOff, uint32_t* pData);
/* Target memory as the memory API sees it (SP_Memory.cpp): the bytes read
 * or written from the start; writes into flash program it. */
uint32_t SP_ReadTarget(uint64_t Addr, uint32_t n, void* pData);
uint32_t SP_WriteTarget(uint64_t Addr, uint32_t n, const void* pData);
/* A flash progress step: its trace line and the progress handler. */
void SP_ReportProgress(const char* sAction, const char* sText, int Percent);
/* false once "SetEnableFlashbank <addr>=0" disabled the bank at that base
 * (a bank never named is enabled); the chip erase and the file download
 * leave a disabled bank alone. */
bool SP_BankIsEnabled(uint32_t BankAddr);

/*********************************************************************
 * Numbered entries (SP_Entries.cpp, SP_ConnServer.cpp)
 */
/* One call of a numbered entry: the serialisation check, the API lock for
 * the call's life, and its trace line {"entry":n[,"args":[...]],"result":r,"pid":p}. */
class SP_ENTRY_CALL {
 public:
  explicit SP_ENTRY_CALL(uint32_t Num);
  /* Writes the trace line (sArgs: the JSON list's members, or null) and returns Result. */
  int Done(int Result, const char* sArgs = nullptr);
  /* A configured fault of this entry ("entry <n>" of library.faults): true
   * with its result, which the entry then returns without running. */
  bool Faulted(int* pResult);
  SP_ENTRY_CALL(const SP_ENTRY_CALL&) = delete;
  SP_ENTRY_CALL& operator=(const SP_ENTRY_CALL&) = delete;

 private:
  SP_CALL_CHECK m_Check;
  std::lock_guard<std::recursive_mutex> m_Guard;
  uint32_t m_Num;
};
/* The function of a connection-server entry (0, 81 to 91), or null. */
void* SP_ConnServerEntry(uint32_t Num);
/* Output to the entry-85 handler 1 to 4, when the connection server set it. */
void SP_ConnServerOut(int Handler, const std::string& sText);
/* Before the first connection to a target: a device with a locked debug
 * port asks the unlock-IDCODE hook, a secured one the unsecure hook (a yes
 * mass-erases it). 0, or -1 with the reason to the error handler. */
int  SP_ConnServerUnlock(SP_TARGET* pTarget);
/* Speed of a probe about to be opened: the one set while none was open. */
uint16_t SP_ConnServerOpenSpeed(const SP_PROBE_CONF& Probe);
/* The text commands of the connection-server model; the answer goes into
 * the command's reply text (SP_Command.cpp table rows). */
int SP_CmdSimEmit(const std::string& sName, const std::string& sValue, std::string* psReply);
int SP_CmdSimProgress(const std::string& sName, const std::string& sValue, std::string* psReply);
int SP_CmdSimAskUnsecure(const std::string& sName, const std::string& sValue, std::string* psReply);
int SP_CmdSimAskIDCode(const std::string& sName, const std::string& sValue, std::string* psReply);
int SP_CmdSimAskText(const std::string& sName, const std::string& sValue, std::string* psReply);
int SP_CmdSimUnplug(const std::string& sName, const std::string& sValue, std::string* psReply);

/*********************************************************************
 * Trace (SP_Trace.cpp)
 */
void SP_TraceLine(const std::string& sJson);   /* one line of $SIMPROBE_TRACE */
/* A line that identical lines right after it merge into: it is written
 * before the next other line (or at unload) as sHead, ,"repeat":n when
 * n > 1, then sTail. */
void SP_TraceRepeatable(const std::string& sHead, const std::string& sTail);
/* true when the trace file is open (opened at this first ask): details that
 * cost time to format are only built then. */
bool SP_TraceIsOn();
/* Members appended to the current call's trace-file line only (not to the
 * copy the log callback receives), e.g. ,"w":"0501"; taken by the export.
 * Called under the API lock. */
void SP_TraceCallExtra(const std::string& sMembers);
std::string SP_TakeTraceCallExtra();
/* A configured fault for a call that is no export ("entry <n>"): true with
 * the result to answer. */
bool SP_CheckFault(const char* sCall, long long* pResult);
void SP_JsonString(std::string& s, const char* sText);  /* appends a JSON string (or null) */
/* ,"pid":<the calling process's id>: every call's trace line carries it, so
 * processes that share one trace file can be told apart. */
std::string SP_TracePid();

/* Helpers */
bool SP_IEquals(const std::string& a, const std::string& b);
std::string SP_Lower(const std::string& s);
int  SP_CopyText(char* sBuf, uint64_t BufSize, const std::string& sText);  /* bounded; length copied */
/* Whole file into *pData; false when it cannot be opened or read, is no
 * regular file or is larger than MaxBytes (the reason in *psWhy, may be null). */
bool SP_ReadFile(const std::string& sPath, std::vector<uint8_t>* pData, std::string* psWhy = nullptr,
                 uint64_t MaxBytes = SP_MAX_MEMORY);
/* Saves Data through a temporary file of its own beside sPath; 0, or SP_ERR_GENERAL (old file kept). */
int  SP_SaveFile(const std::string& sPath, const std::vector<uint8_t>& Data);
/* SP_SaveFile of a state file: a failure is an error of the library (the
 * error callback, standard error and HasError), naming what, the file and
 * the reason. 0 or SP_ERR_GENERAL. */
int  SP_SaveStateFile(const char* sWhat, const std::string& sPath, const std::vector<uint8_t>& Data);

#endif
