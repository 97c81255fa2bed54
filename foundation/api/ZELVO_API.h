/*
 * ZELVO_API: the C interface of the probe library libZelvo_x64.so, shared by
 * the suite's bindings (PROBEDLL, PROBE) and by the simulated library in
 * simprobe/. It is the only coupling between the two sides: every prototype
 * is here, and ZELVO_API_TYPES.h (included) holds the callback types, result
 * codes and records that cross the library boundary.
 *
 *   ZELVO_HW_STATUS Status;
 *   if (VEZOREVI_GetHWStatus(&Status) == 0) { printf("%u mV\n", Status.VTarget); }
 *
 * ZELVO_API_FUNCS(X) lists every library function once, without prefix, as
 *   X(Name, return type, (parameters), (argument names), value when missing,
 *     program binding, console binding)
 * The library exports each row as VEZOREVI_<Name> and ZELVO_<Name>. The
 * "value when missing" is what a binding function returns when the loaded
 * library lacks the function: -1 (or 1 for results whose low byte 0 means
 * success) where callers read 0 as success, an error text where they read
 * null as success (OpenEx, Open), 0 otherwise; void rows ignore it.
 * The two binding columns name the prefixes under which a binding defines
 * the row: V = VEZOREVI_, Z = ZELVO_, VZ = both, _ = none. The program
 * binding (foundation's PROBEDLL) is linked into every program; the console
 * binding (netbase's PROBE) adds the console programs' rows on top of it, so
 * no prefixed name is marked in both columns.
 * For each row the header gives the function type ZELVO_PF_<Name> and the
 * prototypes of both prefixed names. New rows go at the end of their group.
 */
#ifndef ZELVO_API_H
#define ZELVO_API_H

#include "ZELVO_API_TYPES.h"

/* What a binding's OpenEx/Open returns when the library lacks the function. */
#define ZELVO_MISSING_OPEN_TEXT "The probe library lacks the function to open the probe"

/*********************************************************************
 * The function list (each row's comment: result, outputs and their owner, failure;
 * "<0" is a negative result, ZELVO_ERR_GENERAL unless another code is named)
 */
#define ZELVO_API_FUNCS(X) \
  /* Selection, open, close, locking, logging */ \
  X(OpenEx, const char*, (ZELVO_LOG_FUNC* pfLog, ZELVO_LOG_FUNC* pfErrorOut), \
    (pfLog, pfErrorOut), ZELVO_MISSING_OPEN_TEXT, V, Z)  /* null = opened, else an error text (library-owned) */ \
  X(Open, const char*, (void), (), ZELVO_MISSING_OPEN_TEXT, _, V)  /* as OpenEx without handlers */ \
  X(Close, void, (void), (), 0, V, Z)  /* closes the connection to the probe */ \
  X(IsOpen, char, (void), (), 0, V, Z)  /* non-zero = a probe is open */ \
  X(SelectUSB, int, (uint32_t Port), (Port), -1, V, _)  /* 0, <0: no such USB probe */ \
  X(EMU_SelectByUSBSN, int, (uint32_t SerialNo), (SerialNo), -1, V, Z)  /* 0, <0: no probe with that serial number */ \
  X(EMU_SelectByUSBNickname, int, (const char* sNickname), \
    (sNickname), -1, Z, _)  /* 0, <0: no probe with that nickname */ \
  X(SelectIP, char, (const char* sHost, uint32_t Port), (sHost, Port), 1, V, Z)  /* 0 = selected, 1 = failed (char) */ \
  X(EMU_SelectIPBySN, int, (uint32_t SerialNo), \
    (SerialNo), -1, V, _)  /* 0, <0: no IP probe with that serial number */ \
  X(EMU_GetList, int, (uint32_t HostIFMask, ZELVO_EMU_CONNECT_INFO* paInfo, uint32_t MaxInfos), \
    (HostIFMask, paInfo, MaxInfos), -1, _, V)  /* probes found (may exceed MaxInfos); fills paInfo */ \
  X(EMU_GetNumConnections, int, (void), (), 0, V, _)  /* connections to the open probe */ \
  X(EMU_IsConnected, char, (void), (), 0, _, _)  /* non-zero = the probe answers */ \
  X(IsConnected, char, (void), (), 0, V, _)  /* non-zero = connected to the target */ \
  X(Lock, int, (void), (), 0, _, V)  /* 0; holds the API lock beyond the call */ \
  X(Unlock, int, (void), (), 0, _, V)  /* 0, <0 when not locked */ \
  X(HasError, int, (void), (), 0, V, _)  /* non-zero = an error happened (a lost connection) */ \
  X(ClrError, void, (void), (), 0, _, V)  /* clears HasError */ \
  X(SetLogFile, void, (const char* sPath), (sPath), 0, V, Z)  /* the library logs to sPath (copied) */ \
  X(SetErrorOutHandler, void, (ZELVO_LOG_FUNC* pfErrorOut), \
    (pfErrorOut), 0, V, _)  /* replaces the error handler (null removes it) */ \
  X(SetWarnOutHandler, void, (ZELVO_LOG_FUNC* pfWarnOut), \
    (pfWarnOut), 0, _, V)  /* replaces the warning handler (null removes it) */ \
  X(EnableLog, void, (ZELVO_LOG_FUNC* pfLog), (pfLog), 0, _, _)  /* log handler (null removes it) */ \
  X(EnableLogCom, void, (ZELVO_LOG_FUNC* pfLog), \
    (pfLog), 0, _, V)  /* log handler of the call log (null removes it) */ \
  X(ExecCommand, int, (const char* sCmd, char* sReply, int32_t ReplySize), \
    (sCmd, sReply, ReplySize), -1, V, Z)  /* 0, <0 with the reason in sReply (bounded) */ \
  X(GetpFunc, void*, (uint32_t Entry), (Entry), 0, Z, _)  /* numbered entry, null when absent (ZELVO_ENTRY_*) */ \
  /* Versions, identity, capabilities, status */ \
  X(GetDLLVersion, uint32_t, (void), (), 0, V, Z)  /* major * 10000 + minor * 100 + revision */ \
  X(GetCompileDateTime, const char*, (void), (), 0, V, Z)  /* library-owned text */ \
  X(GetFirmwareString, void, (char* sBuf, uint32_t BufSize), (sBuf, BufSize), 0, V, Z)  /* text into sBuf (bounded) */ \
  X(GetEmbeddedFWString, int, (const char* sFW, char* sBuf, uint32_t BufSize), \
    (sFW, sBuf, BufSize), -1, V, _)  /* 0 and the text into sBuf (bounded), <0: unknown */ \
  X(GetHardwareVersion, uint32_t, (void), (), 0, Z, V)  /* major * 10000 + minor * 100 */ \
  X(GetSN, int, (void), (), -1, V, _)  /* serial number, <0 without a probe */ \
  X(GetOEMString, int, (char* sBuf), (sBuf), -1, _, VZ)  /* 0 and the text into sBuf, <0 */ \
  X(EMU_GetProductId, uint32_t, (void), (), 0, V, _)  /* product code */ \
  X(EMU_GetProductName, void, (char* sBuf, uint32_t BufSize), \
    (sBuf, BufSize), 0, _, V)  /* text into sBuf (bounded) */ \
  X(EMU_HasCapEx, int, (uint32_t Cap), (Cap), 0, V, Z)  /* non-zero = the probe has the capability */ \
  X(GetEmuCaps, uint32_t, (void), (), 0, _, VZ)  /* capability bits */ \
  X(GetEmuCapsEx, void, (uint8_t* pCaps, uint32_t BufSize), \
    (pCaps, BufSize), 0, _, _)  /* capability bit array into pCaps (bounded) */ \
  X(EMU_HasCPUCap, int, (uint32_t Cap), (Cap), 0, _, _)  /* non-zero = the core has the capability */ \
  X(EMU_GetMaxMemBlock, uint32_t, (void), (), 0, _, _)  /* largest memory block in bytes */ \
  X(EMU_GetCounters, int, (uint32_t Mask, uint32_t* paCounters), \
    (Mask, paCounters), -1, _, _)  /* 0, counters into paCounters by Mask; <0 */ \
  X(EMU_TestNRSpeed, int, (uint32_t NumReps, uint32_t NumBytes), \
    (NumReps, NumBytes), -1, _, _)  /* bytes per second, <0 */ \
  X(EMU_TestNWSpeed, int, (uint32_t NumReps, uint32_t NumBytes), \
    (NumReps, NumBytes), -1, _, _)  /* bytes per second, <0 */ \
  X(GetHWStatus, int, (ZELVO_HW_STATUS* pStatus), (pStatus), -1, V, Z)  /* 0 and *pStatus filled, <0 */ \
  X(GetHWInfo, int, (uint32_t Mask, uint32_t* paInfo), \
    (Mask, paInfo), -1, _, V)  /* 0 and one value per Mask bit into paInfo, <0 */ \
  X(GetHWInfoEx, int, (uint32_t Value, uint32_t Mask, uint32_t* paInfo), \
    (Value, Mask, paInfo), -1, _, _)  /* 0 and one value per Mask bit into paInfo, <0 */ \
  X(GetSpeedInfo, void, (void* pInfo), (pInfo), 0, _, _)  /* fills *pInfo */ \
  X(TIF_GetAvailable, void, (uint32_t* pMask), (pMask), 0, V, _)  /* mask of the target interfaces into *pMask */ \
  X(ReadEmuConfigMem, int, (uint8_t* pData, uint32_t Off, uint32_t NumBytes), \
    (pData, Off, NumBytes), -1, V, _)  /* 0 and the bytes into pData, <0 */ \
  X(WriteEmuConfigMem, int, (const uint8_t* pData, uint32_t Off, uint32_t NumBytes), \
    (pData, Off, NumBytes), -1, V, _)  /* 0, <0 (nothing written) */ \
  X(EMU_GetVCOMPorts, int, (void* pConnectInfo, ZELVO_VCOM_PORT* paPorts, uint32_t MaxPorts), \
    (pConnectInfo, paPorts, MaxPorts), -1, Z, _)  /* ports found, fills paPorts; <0 */ \
  X(INDICATORS_SetState, int, (uint32_t NumStates, const void* paStates), \
    (NumStates, paStates), -1, V, _)  /* 0, <0 */ \
  X(UpdateFirmwareIfNewer, int, (void), (), -1, _, _)  /* 0, <0: no probe or the update failed */ \
  X(UpdateReplaceFirmware, int, (uint32_t Replace, char* sInfo), \
    (Replace, sInfo), -1, V, _)  /* update result, <0; text into sInfo */ \
  X(BMI_Get, int, (uint32_t* pMode), (pMode), -1, _, _)  /* 0 and the mode into *pMode, <0 */ \
  X(BMI_Set, int, (uint32_t Mode), (Mode), -1, _, _)  /* 0, <0 */ \
  /* Target interface, speed, chain, connect */ \
  X(TIF_Select, int, (uint32_t Interface), (Interface), -1, V, Z)  /* 0, <0: interface not supported */ \
  X(SetSpeed, void, (uint32_t Speed), (Speed), 0, V, Z)  /* kHz; 0xFFFF = adaptive clocking */ \
  X(SetMaxSpeed, void, (void), (), 0, V, _)  /* the highest speed the probe and target allow */ \
  X(GetSpeed, uint16_t, (void), (), 0, V, Z)  /* kHz, 0xFFFF while adaptive clocking runs */ \
  X(ConfigJTAG, void, (int32_t IRPre, int32_t DRPre), \
    (IRPre, DRPre), 0, V, _)  /* IR and DR bits before the selected device */ \
  X(JTAG_ConfigDevices, int, (uint32_t NumDevices, const ZELVO_JTAG_DEVICE_CONF* paConf), \
    (NumDevices, paConf), -1, V, _)  /* 0, <0 */ \
  X(GetIdData, void, (ZELVO_ID_DATA* pIdData), (pIdData), 0, V, _)  /* fills *pIdData */ \
  X(GetConfigData, void, (int32_t* pNumDevices, int32_t* pScanLen), \
    (pNumDevices, pScanLen), 0, V, _)  /* device count and total IR length into the outputs */ \
  X(JTAG_GetDeviceId, uint32_t, (uint32_t DeviceIndex), \
    (DeviceIndex), 0, V, _)  /* IDCODE of a chain position, 0 when none */ \
  X(JTAG_GetDeviceInfo, int, (uint32_t DeviceIndex, ZELVO_JTAG_DEVICE_INFO* pInfo), \
    (DeviceIndex, pInfo), -1, V, _)  /* 0 and *pInfo (name library-owned), <0 */ \
  X(GetId, uint32_t, (void), (), 0, V, _)  /* IDCODE of the selected device */ \
  X(GetScanLen, int, (void), (), 0, _, _)  /* scan chain length in bits */ \
  X(GetIRLen, int, (void), (), 0, _, _)  /* IR length of the chain in bits */ \
  X(MeasureSCLen, int, (uint32_t ScanChain), (ScanChain), -1, _, _)  /* length in bits, <0 */ \
  X(MeasureRTCKReactTime, int, (void* pResult), (pResult), -1, _, _)  /* 0 and *pResult filled, <0 */ \
  X(SetEndian, int, (uint32_t BigEndian), (BigEndian), -1, V, _)  /* 0, <0 */ \
  X(CORE_Select, int, (uint32_t Core), (Core), -1, V, _)  /* 0, <0: unknown core */ \
  X(SelDevice, void, (uint16_t DeviceIndex), (DeviceIndex), 0, _, _)  /* selects a device of the chain */ \
  X(SelectDeviceFamily, void, (uint32_t Family), (Family), 0, _, _)  /* selects the core family */ \
  X(SetCoreIndex, void, (uint32_t CoreIndex), (CoreIndex), 0, _, _)  /* selects a core of a multi-core device */ \
  X(Connect, int, (void), (), -1, V, _)  /* 0, <0 with the text to the error handler */ \
  X(GetDeviceFamily, int, (void), (), 0, V, _)  /* core family code */ \
  X(CORE_GetFound, uint32_t, (void), (), 0, _, V)  /* core id found at connect */ \
  X(Core2CoreName, void, (uint32_t Core, char* sBuf, uint32_t BufSize), \
    (Core, sBuf, BufSize), 0, V, _)  /* name of the core id into sBuf (bounded) */ \
  X(GetDebugInfo, int, (uint32_t Index, uint32_t* pInfo), \
    (Index, pInfo), -1, _, V)  /* 0 and *pInfo, <0: item unknown */ \
  X(MeasureCPUSpeed, int, (uint32_t RAMAddr, uint32_t PreserveMem), \
    (RAMAddr, PreserveMem), -1, V, _)  /* clock in Hz, <0 */ \
  X(MeasureCPUSpeedEx, int, (uint32_t RAMAddr, uint32_t PreserveMem, uint32_t AllowFail), \
    (RAMAddr, PreserveMem, AllowFail), -1, V, _)  /* clock in Hz, <0 */ \
  /* Run control and reset */ \
  X(Halt, char, (void), (), -1, V, _)  /* 0 = halted, non-zero = failed (char) */ \
  X(IsHalted, char, (void), (), 0, V, Z)  /* 1 halted, 0 running, <0 no target */ \
  X(Go, void, (void), (), 0, V, _)  /* runs the core */ \
  X(GoIntDis, void, (void), (), 0, V, _)  /* runs the core with interrupts off */ \
  X(GoEx, void, (uint32_t MaxEmulInsts, uint32_t Flags), \
    (MaxEmulInsts, Flags), 0, _, V)  /* runs the core (flags, emulated instructions) */ \
  X(GoHalt, char, (uint32_t NumClocks), (NumClocks), -1, _, _)  /* 0, non-zero = failed (char) */ \
  X(GoAllowSim, void, (uint32_t NumInsts), (NumInsts), 0, _, _)  /* runs, simulating up to NumInsts instructions */ \
  X(WaitForHalt, int, (int32_t TimeOut), (TimeOut), -1, _, _)  /* waits up to TimeOut ms for a halt; <0 */ \
  X(Step, char, (void), (), -1, _, V)  /* 0 = stepped one instruction, non-zero = failed (char) */ \
  X(Reset, int, (void), (), -1, V, _)  /* 0, <0 */ \
  X(ResetNoHalt, void, (void), (), 0, V, _)  /* resets and lets the core run */ \
  X(SetResetType, int, (uint32_t ResetType), (ResetType), -1, V, _)  /* 0, <0: unknown type */ \
  X(SetResetDelay, void, (uint32_t Delay), (Delay), 0, V, _)  /* delay after reset in ms */ \
  X(ResetPullsRESET, void, (uint8_t OnOff), (OnOff), 0, V, _)  /* 1 = Reset drives the reset line */ \
  X(ResetPullsTRST, void, (uint8_t OnOff), (OnOff), 0, _, _)  /* 1 = Reset drives TRST */ \
  X(SetInitRegsOnReset, int, (uint32_t OnOff), (OnOff), -1, _, _)  /* 0, <0 */ \
  X(SetResetPara, int, (uint32_t Value), (Value), -1, _, _)  /* 0, <0 */ \
  X(GetResetTypeDesc, int, (uint32_t ResetType, const char** psName, const char** psDesc), \
    (ResetType, psName, psDesc), -1, _, V)  /* 0 and library-owned texts, <0: unknown type */ \
  X(SetRESET, void, (void), (), 0, V, _)  /* reset line high (released) */ \
  X(ClrRESET, void, (void), (), 0, V, _)  /* reset line low (held) */ \
  X(SetTRST, void, (void), (), 0, _, V)  /* TRST high */ \
  X(ClrTRST, void, (void), (), 0, _, V)  /* TRST low */ \
  X(ResetTRST, void, (void), (), 0, _, _)  /* pulses TRST */ \
  X(GetMOEs, int, (ZELVO_MOE_INFO* paInfo, uint32_t MaxNumMOEs), \
    (paInfo, MaxNumMOEs), -1, _, V)  /* halt reasons into paInfo, their number */ \
  X(WriteVectorCatch, int, (uint32_t Value), (Value), -1, _, V)  /* 0, <0 */ \
  X(GetExecTime, int, (uint32_t* pLow, uint32_t* pHigh), \
    (pLow, pHigh), -1, _, _)  /* 0 and the two words into the outputs, <0 */ \
  X(ClrExecTime, void, (void), (), 0, _, _)  /* restarts the execution timer */ \
  X(EnablePerformanceCnt, int, (uint32_t Index, uint32_t OnOff), (Index, OnOff), -1, _, _)  /* 0, <0 */ \
  X(GetPerformanceCnt, uint32_t, (uint32_t Index), (Index), 0, _, _)  /* counter value */ \
  X(SimulateInstruction, int, (uint32_t Inst), (Inst), -1, _, _)  /* 0, <0 */ \
  X(SetDebugUnitBlockMask, int, (uint32_t Type, uint32_t Mask), (Type, Mask), -1, _, _)  /* 0, <0 */ \
  /* Memory access and download */ \
  X(ReadMem, int, (uint32_t Addr, uint32_t NumBytes, void* pData), \
    (Addr, NumBytes, pData), -1, V, _)  /* 0 and all bytes into pData, <0 */ \
  X(WriteMem, int, (uint32_t Addr, uint32_t NumBytes, const void* pData), \
    (Addr, NumBytes, pData), -1, V, _)  /* 0, <0 */ \
  X(ReadMemEx, int, (uint32_t Addr, uint32_t NumBytes, void* pData, uint32_t AccessWidth), \
    (Addr, NumBytes, pData, AccessWidth), -1, V, _)  /* bytes read, <0; AccessWidth 0 = any */ \
  X(WriteMemEx, int, (uint32_t Addr, uint32_t NumBytes, const void* pData, uint32_t AccessWidth), \
    (Addr, NumBytes, pData, AccessWidth), -1, V, _)  /* bytes written, <0 */ \
  X(ReadMemEx_64, int, (uint64_t Addr, uint32_t NumBytes, void* pData, uint32_t AccessWidth), \
    (Addr, NumBytes, pData, AccessWidth), -1, _, Z)  /* bytes read, <0 */ \
  X(WriteMemEx_64, int, (uint64_t Addr, uint32_t NumBytes, const void* pData, uint32_t AccessWidth), \
    (Addr, NumBytes, pData, AccessWidth), -1, _, Z)  /* bytes written, <0 */ \
  X(ReadMemU8, int, (uint32_t Addr, uint32_t NumItems, uint8_t* pData, uint8_t* pStatus), \
    (Addr, NumItems, pData, pStatus), -1, V, _)  /* items read, <0; pStatus[i] != 0: item i not read */ \
  X(ReadMemU16, int, (uint32_t Addr, uint32_t NumItems, uint16_t* pData, uint8_t* pStatus), \
    (Addr, NumItems, pData, pStatus), -1, V, _)  /* as ReadMemU8, target byte order undone */ \
  X(ReadMemU32, int, (uint32_t Addr, uint32_t NumItems, uint32_t* pData, uint8_t* pStatus), \
    (Addr, NumItems, pData, pStatus), -1, V, _)  /* as ReadMemU16 */ \
  X(ReadMemU64, int, (uint32_t Addr, uint32_t NumItems, uint64_t* pData, uint8_t* pStatus), \
    (Addr, NumItems, pData, pStatus), -1, _, _)  /* as ReadMemU16 */ \
  X(ReadMemU8_64, int, (uint64_t Addr, uint32_t NumItems, uint8_t* pData, uint8_t* pStatus), \
    (Addr, NumItems, pData, pStatus), -1, _, Z)  /* as ReadMemU8 (64-bit address) */ \
  X(ReadMemU16_64, int, (uint64_t Addr, uint32_t NumItems, uint16_t* pData, uint8_t* pStatus), \
    (Addr, NumItems, pData, pStatus), -1, _, Z)  /* as ReadMemU16 (64-bit address) */ \
  X(ReadMemU32_64, int, (uint64_t Addr, uint32_t NumItems, uint32_t* pData, uint8_t* pStatus), \
    (Addr, NumItems, pData, pStatus), -1, _, Z)  /* as ReadMemU16 (64-bit address) */ \
  X(ReadMemU64_64, int, (uint64_t Addr, uint32_t NumItems, uint64_t* pData, uint8_t* pStatus), \
    (Addr, NumItems, pData, pStatus), -1, _, Z)  /* as ReadMemU16 (64-bit address) */ \
  X(WriteU8, int, (uint32_t Addr, uint8_t Data), (Addr, Data), -1, V, _)  /* 0, non-zero = failed */ \
  X(WriteU16, int, (uint32_t Addr, uint16_t Data), \
    (Addr, Data), -1, V, _)  /* 0, non-zero = failed (also misaligned) */ \
  X(WriteU32, int, (uint32_t Addr, uint32_t Data), (Addr, Data), -1, V, _)  /* as WriteU16 */ \
  X(WriteU64, int, (uint32_t Addr, uint64_t Data), (Addr, Data), -1, _, _)  /* as WriteU16 */ \
  X(WriteU8_64, int, (uint64_t Addr, uint8_t Data), (Addr, Data), -1, _, Z)  /* as WriteU8 (64-bit address) */ \
  X(WriteU16_64, int, (uint64_t Addr, uint16_t Data), (Addr, Data), -1, _, Z)  /* as WriteU16 (64-bit address) */ \
  X(WriteU32_64, int, (uint64_t Addr, uint32_t Data), (Addr, Data), -1, _, Z)  /* as WriteU16 (64-bit address) */ \
  X(WriteU64_64, int, (uint64_t Addr, uint64_t Data), (Addr, Data), -1, _, Z)  /* as WriteU16 (64-bit address) */ \
  X(ReadMemZonedEx, int, (uint32_t Addr, uint32_t NumBytes, void* pData, uint32_t AccessWidth, const char* sZone), \
    (Addr, NumBytes, pData, AccessWidth, sZone), -1, _, _)  /* as ReadMemEx in the named zone */ \
  X(WriteMemZonedEx, int, \
    (uint32_t Addr, uint32_t NumBytes, const void* pData, uint32_t AccessWidth, const char* sZone), \
    (Addr, NumBytes, pData, AccessWidth, sZone), -1, _, _)  /* as WriteMemEx in the named zone */ \
  X(ReadMemZonedEx_64, int, (uint64_t Addr, uint32_t NumBytes, void* pData, uint32_t AccessWidth, const char* sZone), \
    (Addr, NumBytes, pData, AccessWidth, sZone), -1, _, _)  /* as ReadMemEx_64 in the named zone */ \
  X(WriteMemZonedEx_64, int, \
    (uint64_t Addr, uint32_t NumBytes, const void* pData, uint32_t AccessWidth, const char* sZone), \
    (Addr, NumBytes, pData, AccessWidth, sZone), -1, _, _)  /* as WriteMemEx_64 in the named zone */ \
  X(GetMemZones, int, (void* paZoneInfo, uint32_t MaxNumZones), \
    (paZoneInfo, MaxNumZones), -1, _, _)  /* zones, fills paZoneInfo; <0 */ \
  X(ReadMemHW, int, (uint32_t Addr, uint32_t NumBytes, void* pData), \
    (Addr, NumBytes, pData), -1, _, _)  /* as ReadMem, bypassing caches */ \
  X(WriteMemHW, int, (uint32_t Addr, uint32_t NumBytes, const void* pData), \
    (Addr, NumBytes, pData), -1, _, _)  /* as WriteMem, bypassing caches */ \
  X(ReadCodeMem, int, (uint32_t Addr, uint32_t NumBytes, void* pData), \
    (Addr, NumBytes, pData), -1, _, _)  /* as ReadMem */ \
  X(ReadMemIndirect, int, (uint32_t Addr, uint32_t NumBytes, void* pData), \
    (Addr, NumBytes, pData), -1, _, _)  /* as ReadMem */ \
  X(WriteMemDelayed, int, (uint32_t Addr, uint32_t NumBytes, const void* pData), \
    (Addr, NumBytes, pData), -1, _, _)  /* as WriteMem, may be queued */ \
  X(WriteVerifyMem, int, (uint32_t Addr, uint32_t NumBytes, const void* pData, uint32_t AccessWidth), \
    (Addr, NumBytes, pData, AccessWidth), -1, _, _)  /* bytes written and read back equal, <0 */ \
  X(WriteMemMultiple, int, (void* paDesc, uint32_t NumWrites), (paDesc, NumWrites), -1, _, _)  /* writes done, <0 */ \
  X(ReadMemZonedU16, int, (uint32_t Addr, uint32_t NumItems, uint16_t* pData, uint8_t* pStatus, const char* sZone), \
    (Addr, NumItems, pData, pStatus, sZone), -1, _, _)  /* as ReadMemU16 in the named zone */ \
  X(ReadMemZonedU32, int, (uint32_t Addr, uint32_t NumItems, uint32_t* pData, uint8_t* pStatus, const char* sZone), \
    (Addr, NumItems, pData, pStatus, sZone), -1, _, _)  /* as ReadMemU32 in the named zone */ \
  X(ReadMemZonedU16_64, int, (uint64_t Addr, uint32_t NumItems, uint16_t* pData, uint8_t* pStatus, const char* sZone), \
    (Addr, NumItems, pData, pStatus, sZone), -1, _, _)  /* as ReadMemU16_64 in the named zone */ \
  X(ReadMemZonedU32_64, int, (uint64_t Addr, uint32_t NumItems, uint32_t* pData, uint8_t* pStatus, const char* sZone), \
    (Addr, NumItems, pData, pStatus, sZone), -1, _, _)  /* as ReadMemU32_64 in the named zone */ \
  X(WriteZonedU16, int, (uint32_t Addr, uint16_t Data, const char* sZone), \
    (Addr, Data, sZone), -1, _, _)  /* as WriteU16 in the named zone */ \
  X(WriteZonedU32, int, (uint32_t Addr, uint32_t Data, const char* sZone), \
    (Addr, Data, sZone), -1, _, _)  /* as WriteU32 in the named zone */ \
  X(WriteZonedU16_64, int, (uint64_t Addr, uint16_t Data, const char* sZone), \
    (Addr, Data, sZone), -1, _, _)  /* as WriteU16_64 in the named zone */ \
  X(WriteZonedU32_64, int, (uint64_t Addr, uint32_t Data, const char* sZone), \
    (Addr, Data, sZone), -1, _, _)  /* as WriteU32_64 in the named zone */ \
  X(WriteZonedU64_64, int, (uint64_t Addr, uint64_t Data, const char* sZone), \
    (Addr, Data, sZone), -1, _, _)  /* as WriteU64_64 in the named zone */ \
  X(WA_AddRange, char, (uint32_t Addr, uint32_t NumBytes), \
    (Addr, NumBytes), 1, V, _)  /* work RAM saved; 0, non-zero = failed (char) */ \
  X(WA_Restore, char, (void), (), 1, V, _)  /* saved work RAM written back; 0, non-zero (char) */ \
  X(BeginDownload, void, (uint32_t Flags), (Flags), 0, _, _)  /* starts collecting flash writes */ \
  X(EndDownload, int, (void), (), -1, _, _)  /* 0 after the collected writes are programmed, <0 */ \
  X(DownloadFile, int, (const char* sFile, uint32_t Addr), (sFile, Addr), -1, Z, _)  /* 0, ZELVO_ERR_DL_* or <0 */ \
  X(DownloadFile64, int, (const char* sFile, uint64_t Addr), \
    (sFile, Addr), -1, Z, _)  /* as DownloadFile (64-bit address) */ \
  X(EraseChip, int, (void), (), -1, _, Z)  /* 0, <0 */ \
  X(EnableFlashCache, void, (uint8_t OnOff), (OnOff), 0, _, _)  /* flash reads from the cache */ \
  X(EnableCheckModeAfterWrite, int, (uint32_t OnOff), (OnOff), -1, _, _)  /* 0, <0 */ \
  X(SetFlashProgProgressCallback, void, (ZELVO_FLASH_PROGRESS_FUNC* pfProgress), \
    (pfProgress), 0, _, Z)  /* flash progress handler (null removes it) */ \
  /* Registers and coprocessors */ \
  X(ReadReg, uint32_t, (uint32_t RegIndex), (RegIndex), 0, V, _)  /* value, 0 when not readable */ \
  X(WriteReg, char, (uint32_t RegIndex, uint32_t Data), (RegIndex, Data), -1, V, Z)  /* 0, non-zero = failed (char) */ \
  X(ReadRegs, int, (const uint32_t* paRegIndex, uint32_t* paData, uint8_t* paStatus, uint32_t NumRegs), \
    (paRegIndex, paData, paStatus, NumRegs), -1, V, Z)  /* 0 and values into paData, <0; paStatus per register */ \
  X(WriteRegs, int, (const uint32_t* paRegIndex, const uint32_t* paData, uint8_t* paStatus, uint32_t NumRegs), \
    (paRegIndex, paData, paStatus, NumRegs), -1, V, Z)  /* 0, <0; paStatus per register */ \
  X(ReadRegs_64, int, (const uint32_t* paRegIndex, uint64_t* paData, uint8_t* paStatus, uint32_t NumRegs), \
    (paRegIndex, paData, paStatus, NumRegs), -1, Z, _)  /* as ReadRegs, 64-bit values */ \
  X(WriteRegs_64, int, (const uint32_t* paRegIndex, const uint64_t* paData, uint8_t* paStatus, uint32_t NumRegs), \
    (paRegIndex, paData, paStatus, NumRegs), -1, Z, _)  /* as WriteRegs, 64-bit values */ \
  X(ReadSystemReg, int, (uint64_t RegId, uint64_t* pData), (RegId, pData), -1, _, Z)  /* 0 and *pData, <0 */ \
  X(WriteSystemReg, int, (uint64_t RegId, uint64_t Data), (RegId, Data), -1, _, Z)  /* 0, <0 */ \
  X(CP15_ReadEx, int, (uint8_t CRn, uint8_t CRm, uint8_t op1, uint8_t op2, uint32_t* pData), \
    (CRn, CRm, op1, op2, pData), -1, _, V)  /* 0 and *pData, <0 */ \
  X(CP15_WriteEx, int, (uint8_t CRn, uint8_t CRm, uint8_t op1, uint8_t op2, uint32_t Data), \
    (CRn, CRm, op1, op2, Data), -1, _, V)  /* 0, <0 */ \
  X(CP15_ReadReg, int, (uint32_t RegIndex, uint32_t* pData), (RegIndex, pData), -1, V, _)  /* 0 and *pData, <0 */ \
  X(CP15_WriteReg, int, (uint32_t RegIndex, uint32_t Data), (RegIndex, Data), -1, V, _)  /* 0, <0 */ \
  X(CP15_IsPresent, int, (void), (), 0, _, _)  /* non-zero = the core has CP15 */ \
  X(WriteICEReg, void, (uint32_t RegIndex, uint32_t Value, uint32_t AllowDelay), \
    (RegIndex, Value, AllowDelay), 0, V, _)  /* debug-logic register write */ \
  X(ReadICEReg, uint32_t, (uint32_t RegIndex), (RegIndex), 0, _, _)  /* debug-logic register value */ \
  X(ReadDebugReg, int, (uint32_t RegIndex, uint32_t* pData), (RegIndex, pData), -1, _, _)  /* 0 and *pData, <0 */ \
  X(WriteDebugReg, int, (uint32_t RegIndex, uint32_t Data), (RegIndex, Data), -1, _, V)  /* 0, <0 */ \
  X(ReadConfigReg, int, (uint32_t RegIndex, uint32_t* pData), (RegIndex, pData), -1, _, _)  /* 0 and *pData, <0 */ \
  X(WriteConfigReg, int, (uint32_t RegIndex, uint32_t Data), (RegIndex, Data), -1, _, _)  /* 0, <0 */ \
  X(ReadControlReg, uint32_t, (uint32_t RegIndex), (RegIndex), 0, _, _)  /* value */ \
  X(WriteControlReg, int, (uint32_t RegIndex, uint32_t Data), (RegIndex, Data), -1, _, _)  /* 0, <0 */ \
  X(ReadDebugPort, int, (uint32_t RegIndex, uint32_t* pData), (RegIndex, pData), -1, _, _)  /* 0 and *pData, <0 */ \
  X(WriteDebugPort, int, (uint32_t RegIndex, uint32_t Data), (RegIndex, Data), -1, _, _)  /* 0, <0 */ \
  X(GetRegisterList, int, (uint32_t* paList, int32_t MaxNumItems), \
    (paList, MaxNumItems), 0, _, _)  /* register numbers into paList, their number */ \
  X(GetRegisterName, const char*, (uint32_t RegIndex), \
    (RegIndex), 0, _, _)  /* library-owned text, null when unknown */ \
  X(DisassembleInst, int, (char* sBuf, uint32_t BufSize, uint32_t Addr), \
    (sBuf, BufSize, Addr), -1, _, V)  /* text into sBuf (bounded), <0 */ \
  X(DisassembleInstEx, int, (char* sBuf, uint32_t BufSize, uint32_t Addr, const void* pPara), \
    (sBuf, BufSize, Addr, pPara), -1, _, _)  /* as DisassembleInst */ \
  /* Breakpoints and watchpoints */ \
  X(SetBPEx, int, (uint32_t Addr, uint32_t Type), (Addr, Type), 0, _, V)  /* handle > 0, 0 = refused */ \
  X(SetBPEx_64, int, (uint64_t Addr, uint32_t Type), (Addr, Type), 0, _, Z)  /* as SetBPEx (64-bit address) */ \
  X(SetBP, void, (uint32_t BPIndex, uint32_t Addr), (BPIndex, Addr), 0, V, _)  /* numbered breakpoint slot */ \
  X(ClrBPEx, int, (int32_t Handle), (Handle), -1, _, V)  /* 0, <0: no such handle (-1 clears all) */ \
  X(ClrBP, void, (uint32_t BPIndex), (BPIndex), 0, V, _)  /* clears a numbered slot */ \
  X(FindBP, int, (uint32_t Addr), (Addr), 0, _, V)  /* handle of the breakpoint at Addr, 0 when none */ \
  X(FindBP_64, int, (uint64_t Addr), (Addr), 0, _, _)  /* as FindBP (64-bit address) */ \
  X(GetBPInfo, uint32_t, (int32_t Handle), (Handle), 0, _, _)  /* type bits of the handle, 0 when none */ \
  X(GetBPInfoEx, int, (int32_t Index, void* pInfo), (Index, pInfo), -1, _, _)  /* 0 and *pInfo filled, <0 */ \
  X(GetNumBPs, int, (void), (), 0, _, _)  /* breakpoints set */ \
  X(GetNumBPUnits, int, (uint32_t Type), (Type), 0, _, _)  /* units of the type */ \
  X(EnableSoftBPs, void, (uint8_t OnOff), (OnOff), 0, _, V)  /* 1 = software breakpoints allowed */ \
  X(SetDataEvent, int, (ZELVO_DATA_EVENT* pEvent, uint32_t* pHandle), \
    (pEvent, pHandle), -1, _, Z)  /* 0 and *pHandle, <0: no free unit */ \
  X(ClrDataEvent, int, (uint32_t Handle), (Handle), -1, _, Z)  /* 0, <0: no such handle */ \
  X(ClrWP, void, (int32_t Handle), (Handle), 0, _, V)  /* clears a watchpoint (-1 = all) */ \
  X(SetWP, int, (uint32_t Addr, uint32_t AddrMask, uint32_t Data, uint32_t DataMask, uint8_t Ctrl, uint8_t CtrlMask), \
    (Addr, AddrMask, Data, DataMask, Ctrl, CtrlMask), 0, _, _)  /* handle > 0, 0 = refused */ \
  X(GetWPInfoEx, int, (int32_t Index, ZELVO_WP_INFO* pInfo), \
    (Index, pInfo), -1, _, V)  /* units (Index -1), or 0 and *pInfo; <0 */ \
  X(GetNumWPs, int, (void), (), 0, _, _)  /* watchpoints set */ \
  X(GetNumWPUnits, int, (void), (), 0, _, _)  /* watchpoint units */ \
  /* JTAG, SWD, pins, raw firmware commands, CoreSight */ \
  X(JTAG_StoreGetRaw, void, (const uint8_t* pTDI, uint8_t* pTDO, const uint8_t* pTMS, uint32_t NumBits), \
    (pTDI, pTDO, pTMS, NumBits), 0, _, VZ)  /* shifts bits now, TDO into pTDO */ \
  X(JTAG_StoreRaw, int, (const uint8_t* pTDI, const uint8_t* pTMS, uint32_t NumBits), \
    (pTDI, pTMS, NumBits), 0, _, V)  /* bit position of the stored bits */ \
  X(JTAG_GetU8, uint8_t, (int32_t BitPos), (BitPos), 0, _, V)  /* TDO bits at a bit position */ \
  X(JTAG_GetU16, uint16_t, (int32_t BitPos), (BitPos), 0, _, _)  /* TDO bits at a bit position */ \
  X(JTAG_GetU32, uint32_t, (int32_t BitPos), (BitPos), 0, _, V)  /* TDO bits at a bit position */ \
  X(JTAG_GetData, void, (uint8_t* pTDO, int32_t BitPos, int32_t NumBits), \
    (pTDO, BitPos, NumBits), 0, _, _)  /* TDO bits into pTDO */ \
  X(JTAG_SyncBits, void, (void), (), 0, _, V)  /* shifts what is stored */ \
  X(JTAG_SyncBytes, void, (void), (), 0, _, _)  /* shifts what is stored */ \
  X(WriteBits, void, (void), (), 0, V, _)  /* sends the stored commands and data */ \
  X(StoreCmd, int, (uint8_t Cmd), (Cmd), 0, V, _)  /* bit position of the stored command */ \
  X(StoreData, int, (uint32_t Data, int32_t NumBits), (Data, NumBits), 0, V, _)  /* bit position of the stored data */ \
  X(JTAG_StoreInst, int, (const uint8_t* pTDI, int32_t IRLen), \
    (pTDI, IRLen), 0, _, _)  /* bit position of the stored instruction */ \
  X(JTAG_StoreData, int, (const uint8_t* pTDI, int32_t NumBits), \
    (pTDI, NumBits), 0, _, _)  /* bit position of the stored data */ \
  X(JTAG_StoreGetData, void, (const uint8_t* pTDI, uint8_t* pTDO, int32_t NumBits), \
    (pTDI, pTDO, NumBits), 0, _, _)  /* shifts data now, TDO into pTDO */ \
  X(JTAG_WriteData, void, (const uint8_t* pTDI, uint8_t* pTDO, int32_t NumBits), \
    (pTDI, pTDO, NumBits), 0, _, _)  /* shifts data now, TDO into pTDO */ \
  X(StoreBits, int, (uint32_t TMS, uint32_t TDI, uint32_t NumBits), \
    (TMS, TDI, NumBits), 0, _, _)  /* bit position of the stored bits */ \
  X(Clock, int, (void), (), 0, _, _)  /* TDO level after one TCK pulse */ \
  X(JTAG_EnableIF, int, (void), (), -1, _, _)  /* 0, <0 */ \
  X(JTAG_DisableIF, int, (void), (), -1, _, _)  /* 0, <0 */ \
  X(SetTMS, void, (void), (), 0, V, _)  /* pin high; in SPI mode chip select inactive */ \
  X(ClrTMS, void, (void), (), 0, V, _)  /* pin low; in SPI mode chip select active */ \
  X(SetTCK, int, (void), (), 0, _, _)  /* 0; pin high */ \
  X(ClrTCK, int, (void), (), 0, _, _)  /* 0; pin low */ \
  X(SetTDI, void, (void), (), 0, _, _)  /* pin high */ \
  X(ClrTDI, void, (void), (), 0, _, _)  /* pin low */ \
  X(SWD_SetDirOut, void, (void), (), 0, _, _)  /* SWDIO driven by the probe */ \
  X(SWD_SetDirIn, void, (void), (), 0, _, _)  /* SWDIO released */ \
  X(SWD_EnableSWCLK, void, (void), (), 0, _, _)  /* clock on */ \
  X(SWD_DisableSWCLK, void, (void), (), 0, _, _)  /* clock off */ \
  X(CORESIGHT_ReadAPDPReg, int, (uint8_t RegIndex, uint8_t APnDP, uint32_t* pData), \
    (RegIndex, APnDP, pData), -1, _, V)  /* 0 and *pData, <0 */ \
  X(CORESIGHT_WriteAPDPReg, int, (uint8_t RegIndex, uint8_t APnDP, uint32_t Data), \
    (RegIndex, APnDP, Data), -1, _, V)  /* 0, <0 */ \
  X(CORESIGHT_Configure, int, (const char* sConfig), (sConfig), -1, _, _)  /* 0, <0: bad configuration text */ \
  X(Communicate, int, (const void* pOut, int32_t NumBytesOut, void* pIn, int32_t NumBytesIn), \
    (pOut, NumBytesOut, pIn, NumBytesIn), -1, _, V)  /* bytes received, <0 */ \
  X(CommunicateEx, int, (const void* pOut, int32_t NumBytesOut, void* pIn, int32_t NumBytesIn, uint8_t Flags), \
    (pOut, NumBytesOut, pIn, NumBytesIn, Flags), -1, _, V)  /* bytes received, <0 */ \
  X(ReadEmu, int, (void* pData, uint32_t NumBytes), (pData, NumBytes), -1, _, _)  /* bytes read from the probe, <0 */ \
  X(WriteEmu, int, (const void* pData, uint32_t NumBytes), \
    (pData, NumBytes), -1, _, _)  /* bytes written to the probe, <0 */ \
  /* SPI */ \
  X(SPI_Transfer, int, (const uint8_t* pOut, uint8_t* pIn, uint32_t NumBits, uint32_t Flags), \
    (pOut, pIn, NumBits, Flags), -1, Z, _)  /* bytes clocked ((NumBits + 7) / 8), pIn filled; <0 (ZELVO_SPI_* flags) */ \
  /* SWO */ \
  X(SWO_Control, int, (uint32_t Cmd, void* pData), (Cmd, pData), -1, V, _)  /* result of the command, <0 */ \
  X(SWO_Read, void, (uint8_t* pData, uint32_t Offset, uint32_t* pNumBytes), \
    (pData, Offset, pNumBytes), 0, _, V)  /* bytes into pData, their count into *pNumBytes */ \
  X(SWO_ReadStimulus, int, (int32_t Port, uint8_t* pData, uint32_t NumBytes), \
    (Port, pData, NumBytes), -1, V, _)  /* bytes of the stimulus port, <0 */ \
  X(SWO_EnableTarget, int, (uint32_t CPUSpeed, uint32_t SWOSpeed, int32_t Mode, uint32_t PortMask), \
    (CPUSpeed, SWOSpeed, Mode, PortMask), -1, V, _)  /* 0, <0 */ \
  X(SWO_DisableTarget, int, (uint32_t PortMask), (PortMask), -1, V, _)  /* 0, <0 */ \
  X(SWO_GetCompatibleSpeeds, int, (uint32_t CPUSpeed, uint32_t MaxSWOSpeed, uint32_t* paSpeed, uint32_t NumEntries), \
    (CPUSpeed, MaxSWOSpeed, paSpeed, NumEntries), -1, V, _)  /* speeds into paSpeed, their number; <0 */ \
  X(SWO_Config, int, (const char* sConfig), (sConfig), -1, _, _)  /* 0, <0: bad configuration text */ \
  /* Quorl terminal channels */ \
  X(QUORLTERMINAL_Control, int, (uint32_t Cmd, void* p), (Cmd, p), -1, Z, _)  /* result of the command, <0 */ \
  X(QUORLTERMINAL_Read, int, (uint32_t BufferIndex, void* pBuffer, uint32_t BufferSize), \
    (BufferIndex, pBuffer, BufferSize), -1, Z, _)  /* bytes read, <0 */ \
  X(QUORLTERMINAL_Write, int, (uint32_t BufferIndex, const void* pBuffer, uint32_t BufferSize), \
    (BufferIndex, pBuffer, BufferSize), -1, Z, _)  /* bytes written, <0 */ \
  X(ReadTerminal, int, (uint8_t* pBuffer, uint32_t BufferSize), (pBuffer, BufferSize), -1, _, _)  /* bytes read, <0 */ \
  /* Sampling, streaming trace, raw trace, power trace, DCC, channels */ \
  X(HSS_GetCaps, int, (ZELVO_HSS_CAPS* pCaps), (pCaps), -1, _, _)  /* 0 and *pCaps, <0: no sampling */ \
  X(HSS_Start, int, (ZELVO_HSS_MEM_BLOCK_DESC* paDesc, int32_t NumBlocks, int32_t Period_us, int32_t Flags), \
    (paDesc, NumBlocks, Period_us, Flags), -1, _, Z)  /* 0, <0: sampling not started */ \
  X(HSS_Read, int, (void* pBuffer, uint32_t BufferSize), \
    (pBuffer, BufferSize), -1, _, Z)  /* bytes of samples into pBuffer, <0 */ \
  X(HSS_Stop, int, (void), (), -1, _, Z)  /* 0, <0 */ \
  X(STRACE_Config, int, (const char* sConfig), (sConfig), -1, _, Z)  /* 0, <0: bad configuration text */ \
  X(STRACE_Start, int, (void), (), -1, _, Z)  /* 0, <0 */ \
  X(STRACE_Stop, int, (void), (), -1, _, Z)  /* 0, <0 */ \
  X(STRACE_Read, int, (uint32_t* paItem, uint32_t NumItems), \
    (paItem, NumItems), -1, _, Z)  /* items into paItem, their number; <0 */ \
  X(STRACE_GetInstStats, int, (void* paItem, uint32_t Addr, uint32_t NumItems, uint32_t SizeOfStruct, int32_t Type), \
    (paItem, Addr, NumItems, SizeOfStruct, Type), -1, _, Z)  /* items filled, <0 */ \
  X(STRACE_Control, int, (uint32_t Cmd, void* pData), (Cmd, pData), -1, _, _)  /* result of the command, <0 */ \
  X(STRACE_ReadEx, int, (uint32_t* paItem, uint32_t NumItems, void* pData, uint32_t Flags), \
    (paItem, NumItems, pData, Flags), -1, _, _)  /* items into paItem, their number; <0 */ \
  X(SelectTraceSource, int, (uint32_t Source), (Source), -1, _, _)  /* 0, <0 */ \
  X(RAWTRACE_Control, int, (uint32_t Cmd, uint64_t Arg), (Cmd, Arg), -1, _, V)  /* result of the command, <0 */ \
  X(RAWTRACE_Read, int, (uint8_t* pData, uint32_t NumBytes), (pData, NumBytes), -1, _, V)  /* bytes read, <0 */ \
  X(POWERTRACE_Control, int, (uint32_t Cmd, void* pIn, void* pOut), \
    (Cmd, pIn, pOut), -1, _, _)  /* result of the command, <0 */ \
  X(POWERTRACE_Read, int, (void* pData, uint32_t NumItems), (pData, NumItems), -1, _, _)  /* items read, <0 */ \
  X(ReadDCC, int, (uint32_t* pData, uint32_t NumItems, int32_t TimeOut), \
    (pData, NumItems, TimeOut), -1, _, _)  /* items read, <0 */ \
  X(ReadDCCFast, void, (uint32_t* pData, uint32_t NumItems), (pData, NumItems), 0, _, _)  /* items into pData */ \
  X(WriteDCC, int, (const uint32_t* pData, uint32_t NumItems, int32_t TimeOut), \
    (pData, NumItems, TimeOut), -1, _, _)  /* items written, <0 */ \
  X(WriteDCCFast, void, (const uint32_t* pData, uint32_t NumItems), \
    (pData, NumItems), 0, _, _)  /* writes the items */ \
  X(WaitDCCRead, int, (uint32_t TimeOut), (TimeOut), -1, _, _)  /* 0 when the target took the item, <0 */ \
  X(EMU_COM_IsSupported, int, (void), (), 0, _, _)  /* non-zero = channels supported */ \
  X(EMU_COM_Read, int, (uint32_t Channel, uint32_t NumBytes, void* pData), \
    (Channel, NumBytes, pData), -1, _, _)  /* bytes read, <0 */ \
  X(EMU_COM_Write, int, (uint32_t Channel, uint32_t NumBytes, const void* pData), \
    (Channel, NumBytes, pData), -1, _, _)  /* bytes written, <0 */ \
  X(ETM_IsPresent, char, (void), (), 0, _, _)  /* non-zero = the core has an ETM */ \
  X(ETM_ReadReg, int, (uint32_t RegIndex), (RegIndex), 0, _, _)  /* register value */ \
  X(ETM_WriteReg, void, (uint32_t RegIndex, uint32_t Value, uint32_t AllowDelay), \
    (RegIndex, Value, AllowDelay), 0, _, _)  /* register write */ \
  X(ETM_StartTrace, void, (void), (), 0, _, _)  /* starts tracing */ \
  X(ETB_IsPresent, char, (void), (), 0, _, _)  /* non-zero = the core has an ETB */ \
  X(ETB_ReadReg, int, (uint32_t RegIndex), (RegIndex), 0, _, _)  /* register value */ \
  X(ETB_WriteReg, void, (uint32_t RegIndex, uint32_t Value, uint32_t AllowDelay), \
    (RegIndex, Value, AllowDelay), 0, _, _)  /* register write */ \
  X(CDC_Read, int, (void* pData, uint32_t NumBytes), (pData, NumBytes), -1, _, _)  /* bytes read, <0 */ \
  X(CDC_Write, int, (const void* pData, uint32_t NumBytes), (pData, NumBytes), -1, _, _)  /* bytes written, <0 */ \
  X(CDC_SetBaudrate, int, (uint32_t Baudrate), (Baudrate), -1, _, _)  /* 0, <0 */ \
  X(CDC_SetHookFuncs, int, (const void* pHooks, uint32_t Size), (pHooks, Size), -1, _, _)  /* 0, <0 */ \
  X(CDC_SetRTSState, int, (uint32_t State), (State), -1, _, _)  /* 0, <0 */ \
  X(CDC_SetTimeoutLastCDCRead, int, (uint32_t TimeOut), (TimeOut), -1, _, _)  /* 0, <0 */ \
  /* Probe file system and device database */ \
  X(EMU_FILE_GetSize, int, (const char* sFile), (sFile), -1, V, _)  /* size, <0: no such file */ \
  X(EMU_FILE_Read, int, (const char* sFile, uint8_t* pData, uint32_t Offset, uint32_t NumBytes), \
    (sFile, pData, Offset, NumBytes), -1, V, _)  /* bytes read, <0 */ \
  X(EMU_FILE_Write, int, (const char* sFile, const uint8_t* pData, uint32_t Offset, uint32_t NumBytes), \
    (sFile, pData, Offset, NumBytes), -1, V, _)  /* bytes written, <0 */ \
  X(EMU_FILE_Delete, int, (const char* sFile), (sFile), -1, V, _)  /* 0, <0 */ \
  X(EMU_FILE_GetList, int, (const char* sPattern, char* sBuf, uint32_t BufSize), \
    (sPattern, sBuf, BufSize), -1, _, _)  /* names into sBuf (bounded), <0 */ \
  X(DEVICE_GetIndex, int, (const char* sDeviceName), (sDeviceName), -1, VZ, _)  /* index, <0: unknown name */ \
  X(DEVICE_GetInfo, int, (int32_t DeviceIndex, ZELVO_DEVICE_INFO* pDeviceInfo), \
    (DeviceIndex, pDeviceInfo), -1, VZ, _)  /* 0 and the record (library-owned pointers), <0 */ \
  X(DEVICE_GetLoaderName, const char*, (int32_t DeviceIndex, uint64_t BankAddr, uint32_t LoaderIndex), \
    (DeviceIndex, BankAddr, LoaderIndex), 0, Z, _)  /* library-owned text, null after the last */ \
  X(DEVICE_SelectDialog, int, (void* hParent, uint32_t Flags, void* pInfo), \
    (hParent, Flags, pInfo), -1, V, _)  /* device index chosen, <0: cancelled */ \
  /* Script code */ \
  X(PCODE_Exec, int, (const void* pPCode, uint32_t NumBytes, int32_t* paStat), \
    (pPCode, NumBytes, paStat), -1, _, _)  /* 0 and status words into paStat, <0 */ \
  X(PCODE_GetCaps, int, (uint32_t* pCaps), (pCaps), -1, _, _)  /* 0 and *pCaps, <0 */ \
  X(PCODE_GetS32Version, int, (uint32_t* pVersion), (pVersion), -1, _, _)  /* 0 and *pVersion, <0 */ \
  X(GetPCode, const void*, (uint32_t PCodeIndex, uint32_t* pNumBytes), \
    (PCodeIndex, pNumBytes), 0, _, _)  /* library-owned code and its size, null when none */ \
  /* Hooks */ \
  X(SetHookUnsecureDialog, int, (ZELVO_UNSECURE_DIALOG_FUNC* pfHook), \
    (pfHook), -1, _, _)  /* 0, <0; the hook answers unsecure questions */

/*********************************************************************
 * Prototypes: both prefixes of every row
 */
#ifndef ZELVO_API_EXPORT
#define ZELVO_API_EXPORT  /* the library sets this to export its definitions */
#endif

#ifdef __cplusplus
extern "C" {
#endif

#define ZELVO_API_DECLARE(Name, Ret, Params, Args, Missing, Prog, Cons) \
  typedef Ret ZELVO_PF_##Name Params;                      \
  ZELVO_API_EXPORT Ret VEZOREVI_##Name Params;             \
  ZELVO_API_EXPORT Ret ZELVO_##Name Params;
ZELVO_API_FUNCS(ZELVO_API_DECLARE)
#undef ZELVO_API_DECLARE

#ifdef __cplusplus
}
#endif

#endif
