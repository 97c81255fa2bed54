/* GDB_MonitorTable: the monitor command tables. Row order is lookup order
 * (the first row with a name that starts the text wins: "memu32 ..." is
 * MemU32, and "device" never matches a text starting "flash device");
 * texts stay as users and their scripts know them, typos included. Rows
 * without handler are served by modules not present in this build: they
 * are not found and not listed. */
#include "MON.h"
#include "internal/MON_Internal.h"

namespace {

// Supplies the monitor command descriptions as two constant tables, one general and one for the
// Xtensa mode, each handed out by its own accessor as a pointer and a row count. A row ties a
// handler to a number, to up to four names padded with nullptr, to a help text and to a usage
// text. Code that uses a row has to cope with a nullptr in either text, as in the AllowRemoteRead
// and go rows, or in both, as in IsHalted. Keep ReadAPEx ahead of ReadAP, since the shorter name
// also starts the longer one. The tables hold no changing state, so the accessors can be called in
// any order.
const GDB_MON_CMD _aCmd[] = {
    {MON_AllowRemoteRead, 0u, {"AllowRemoteRead", nullptr, nullptr, nullptr},
     nullptr,
     "<Value>"},
    {MON_AllowRemoteWrite, 0u, {"AllowRemoteWrite", nullptr, nullptr, nullptr},
     nullptr,
     "<Value>"},
    {MON_AllowSimulation, 0u, {"AllowSimulation", nullptr, nullptr, nullptr},
     nullptr,
     "<Value>"},
    {MON_CP15, 0u, {"cp15", nullptr, nullptr, nullptr},
     "Reads or writes from/to a given cp15 register. If <Value> is specified,\r\n"
     "this command writes the value to the given cp15 register. Otherwise this\r\n"
     "command reads from the given cp15 register.",
     "<CRn>,<CRm>,<op1>,<op2> [= <Value>]"},
    {MON_ClrBP, 0u, {"clrbp", "ci", nullptr, nullptr},
     "Removes an instruction breakpoint, where <BPHandle> is the handle of the\r\n"
     "breakpoint to be removed. If no handle is specified this command removes\r\n"
     "all pending breakpoints.",
     "[<BPHandle>]"},
    {MON_ClrWP, 0u, {"clrwp", "cd", nullptr, nullptr},
     "Removes a data watchpoint, where <WPHandle> is the handle of the\r\n"
     "watchpoint to be removed. If no handle is specified this command removes\r\n"
     "all pending watchpoints.",
     "[<WPHandle>]"},
    {MON_Device, 0u, {"device", nullptr, nullptr, nullptr},
     "Selects the specified target device. This is mainly necessary\r\n"
     "to use the flash download and/or unlimited flash breakpoints features.\r\n"
     "For some targets GDBServer needs to know the device in order to perform\r\n"
     "special handling in some situations.",
     "<DeviceName>"},
    {MON_Device, 0u, {"flash device", nullptr, nullptr, nullptr},
     "Selects the specified target device. This is mainly necessary\r\n"
     "to use the flash download and/or unlimited flash breakpoints features.\r\n"
     "For some targets GDBServer needs to know the device in order to perform\r\n"
     "special handling in some situations.",
     "<DeviceName>"},
    {MON_DisableChecks, 0u, {"DisableChecks", nullptr, nullptr, nullptr},
     nullptr,
     nullptr},
    {MON_EnableChecks, 0u, {"EnableChecks", nullptr, nullptr, nullptr},
     nullptr,
     nullptr},
    {MON_Endian, 0u, {"endian", nullptr, nullptr, nullptr},
     "Sets the endianess of the target system. The endianess can either be\r\n"
     "big or little.",
     "BIG|LITTLE"},
    {MON_ExcludeFlashCacheRange, 0u, {"ExcludeFlashCacheRange", nullptr, nullptr, nullptr},
     "Excludes a specific area from the flash cache of the Zelvo DLL.\r\n"
     "This means the defined area is invalidated on each step/go\r\n"
     "Useful for applications which use a part of the flash for storing\r\n"
     "settings/parameters and change these flash contents during debug.",
     "<Addr>,<Size>"},
    {MON_Exec, 0u, {"exec", nullptr, nullptr, nullptr},
     nullptr,
     "<Command string>"},
    {MON_FlashBreakpoints, 0u, {"flash breakpoints", nullptr, nullptr, nullptr},
     "Enables flash breakpoints for the device specified by the \"flash device\"\r\n"
     "command.",
     "<Value>"},
    {MON_FlashCFI, 0u, {"flash CFI", nullptr, nullptr, nullptr},
     nullptr,
     "<SAddr>-<EAddr>"},
    {MON_FlashCPUClock, 0u, {"flash cpuclock", nullptr, nullptr, nullptr},
     "Sets the clock frequency the target CPU is running at. Correct setting\r\n"
     "of the CPU clock frequency is required by some flash algorithms to program\r\n"
     "the flash memory of the target properly.",
     "<Value>"},
    {MON_FlashDownload, 0u, {"flash download", nullptr, nullptr, nullptr},
     "Enables flash download for the device specified by the \"flash device\"\r\n"
     "command.",
     "<Value>"},
    {MON_FlashErase, 0u, {"flash erase", nullptr, nullptr, nullptr},
     "Erases the target flash memory",
     "<Value>"},
    {MON_GetArgs, 0u, {"getargs", nullptr, nullptr, nullptr},
     "Get arguments for the application as one command line string.",
     nullptr},
    {MON_Go, 0u, {"go", nullptr, nullptr, nullptr},
     "Starts the target CPU.",
     nullptr},
    {MON_Halt, 0u, {"halt", nullptr, nullptr, nullptr},
     "Halts the target CPU.",
     nullptr},
    {MON_IsHalted, 0u, {"IsHalted", nullptr, nullptr, nullptr},
     nullptr,
     nullptr},
    {MON_FakeHalt, 1u, {"fake-halt", nullptr, nullptr, nullptr},
     nullptr,
     nullptr},
    {MON_Interface, 0u, {"interface", "if", nullptr, nullptr},
     "Selects the target interface used by Zelvo / Travik.",
     "JTAG|cJTAG|SWD|FINE"},
    {MON_JTAGConf, 0u, {"jtagconf", nullptr, nullptr, nullptr},
     "Configures a JTAG scan chain with multiple devices on it.\r\n"
     "For more detailed information of how to configure a scan chain with\r\n"
     "multiple devices please refer to the Zelvo / Travik User Guide.",
     "<IRPre> <DRPre>"},
    {MON_LoadBin, 0u, {"loadbin", nullptr, nullptr, nullptr},
     "Loads a binary file into target memory. If <Address> is not specified,\r\n"
     "the data will be loaded to address 0x0.",
     "<Filename> [<Address>]"},
    {MON_RTOS, 0u, {"rtos", nullptr, nullptr, nullptr},
     "Loads an RTOS plugin.",
     "<Filename>"},
    {MON_RTOSConf, 0u, {"rtosconf", nullptr, nullptr, nullptr},
     "Sends configuration data to the RTOS plugin.",
     "<configuration data>"},
    {MON_MemU16, 0u, {"MemU16", "WriteU16", nullptr, nullptr},
     "Reads or writes a halfword from/to a given address. If <Value> is specified,\r\n"
     "this command writes the value to the given address. Otherwise this command\r\n"
     "reads from the given address.",
     "<Address> [= <Value>]"},
    {MON_MemU32, 0u, {"MemU32", "WriteU32", "mww", "long"},
     "Reads or writes a word from/to a given address. If <Value> is specified,\r\n"
     "this command writes the value to the given address. Otherwise this command\r\n"
     "reads from the given address.",
     "<Address> [= <Value>]"},
    {MON_MemU8, 0u, {"MemU8", "WriteU8", nullptr, nullptr},
     "Reads or writes a byte from/to a given address. If <Value> is specified,\r\n"
     "this command writes the value to the given address. Otherwise this command\r\n"
     "reads from the given address.",
     "<Address> [= <Value>]"},
    {MON_ReadClocks, 0u, {"ReadClocks", nullptr, nullptr, nullptr},
     nullptr,
     "<Value>"},
    {MON_Reg, 0u, {"reg", nullptr, nullptr, nullptr},
     "Reads or writes from/to a given register. If <Value> is specified, this\r\n"
     "command writes the value into the given register. Otherwise this command\r\n"
     "reads the given register.",
     "<RegIndex> [= <Value>]"},
    {MON_Regs, 0u, {"regs", nullptr, nullptr, nullptr},
     "Reads and displays all registers.",
     nullptr},
    {MON_RemotePort, 0u, {"remoteport", "port", nullptr, nullptr},
     "Changes the port on which the GDB server listens for connections.",
     "<Value>"},
    {MON_Reset, 0u, {"reset", nullptr, nullptr, nullptr},
     "Resets and halts the target CPU.",
     "[<Type> [<Delay>]]"},
    {MON_STRACEConfig, 0u, {"STRACE Config", nullptr, nullptr, nullptr},
     "Configures STRACE for usage.\r\n"
     "Configuration for example includes specification of the trace port width\r\n"
     "to be used for tracing (1-bit, 2-bit, 4-bit (default) PortWidth=%Var%.",
     "[<ConfigData>]"},
    {MON_STRACERead, 0u, {"STRACE Read", nullptr, nullptr, nullptr},
     "Read the last recently called instruction addresses.\r\n"
     "The addresses are returned LIFO, meaning the last recent address is returned\r\n"
     "first.",
     "[<NumItems>]"},
    {MON_STRACEStart, 0u, {"STRACE Start", nullptr, nullptr, nullptr},
     "Starts capturing of STRACE data.",
     nullptr},
    {MON_STRACEStop, 0u, {"STRACE Stop", nullptr, nullptr, nullptr},
     "Stops capturing of STRACE data.",
     nullptr},
    {MON_SWODisableTarget, 0u, {"SWO DisableTarget", nullptr, nullptr, nullptr},
     "Disables the output of SWO data on the target.",
     "<PortMask>"},
    {MON_SWOEnableTarget, 0u, {"SWO EnableTarget", nullptr, nullptr, nullptr},
     "Configures the target to be able to output SWO data.",
     "<CPUFreqHz> <SWOFreqHz> <Mode> <PortMask>"},
    {MON_SWOGetMaxSpeed, 0u, {"SWO GetMaxSpeed", nullptr, nullptr, nullptr},
     "Prints the maximum supported SWO speed for Zelvo and Target CPU.",
     "<CPUFrequency [Hz]>"},
    {MON_SWOGetSpeedInfo, 0u, {"SWO GetSpeedInfo", "SWOSpeed", nullptr, nullptr},
     "Prints the available SWO speed and its minimum devider.",
     nullptr},
    {MON_SWOStart, 0u, {"SWO Start", nullptr, nullptr, nullptr},
     "Configures Zelvo to start reading SWO data.",
     "<Enc> <Freq>"},
    {MON_SWOStop, 0u, {"SWO Stop", nullptr, nullptr, nullptr},
     "Stops reading SWO data.",
     nullptr},
    {MON_Select, 0u, {"select", nullptr, nullptr, nullptr},
     "Selects the way Zelvo / Travik is connected to the host system.",
     "USB|IP = <Hostname>"},
    {MON_SemiARMSWI, 0u, {"semihosting ARMSWI", nullptr, nullptr, nullptr},
     "Sets the SWI number used for semi-hosting in ARM mode.",
     "<Value>"},
    {MON_SemiDisable, 0u, {"semihosting disable", nullptr, nullptr, nullptr},
     "Disable semi-hosting handling by GDB Server.",
     nullptr},
    {MON_SemiEnable, 0u, {"semihosting enable", nullptr, nullptr, nullptr},
     "Enables semi-hosting. If no parameter is given, the default handling is used.\r\n"
     "On Cortex-M semihosting is triggered via BKPT instruction.\r\n"
     "On non-Cortex-M semihosting is done via SVC instruction and a breakpoint on the\r\n"
     "exception entry.\r\n"
     "If an address is given, it is used as breakpoint in the SVC handler.\r\n"
     "If 'soft' is given as parameter, GDB Server will not set a breakpoint, r\n"
     "but handle semihosting on a software breakpoint in the SVC handler.",
     "[<VectorAddr>|soft]"},
    {MON_SemiIOClient, 0u, {"semihosting IOClient", nullptr, nullptr, nullptr},
     "Selects where to print output and get input from.\r\n"
     "<ClientMask> is 1 for TELNET Client (Standard port 2333) (Default)\r\n"
     "                2 for GDB Client\r\n"
     "             or 3 for both (Input via GDB Client)\r\n",
     "<ClientMask>"},
    {MON_SemiBreakOnError, 0u, {"semihosting BreakOnError", nullptr, nullptr, nullptr},
     "Enables or disables halting the target if an errer on a semihosting command \r\n"
     "occurs. BreakOnError 0 is the default behavior.",
     "<Value>"},
    {MON_SemiThumbSWI, 0u, {"semihosting ThumbSWI", nullptr, nullptr, nullptr},
     "Sets the SWI number used for semi-hosting in thumb mode.",
     "<Value>"},
    {MON_SemiAArch64SWI, 0u, {"semihosting AArch64SWI", nullptr, nullptr, nullptr},
     "Sets the SWI number used for semi-hosting with the HLT instruction in AArch64 mode.",
     "<Value>"},
    {MON_SetArgs, 0u, {"setargs", nullptr, nullptr, nullptr},
     "Set arguments for the application, where all arguments are in one <ArgumentString> separated by whitespaces.",
     "<ArgumentString>"},
    {MON_SetBP, 0u, {"setbp", "bi", nullptr, nullptr},
     "Sets an instruction breakpoint at the given address, where <Mask> is the\r\n"
     "address mask to be used. If no mask is specified a default mask of 0x03\r\n"
     "is used (matches for breakpoints on ARM instructions).\r\n"
     "For breakpoints on THUMB instructions a mask of 0x01 should be specified.\r\n"
     "The handle of the new breakpoint is returned on success.",
     "<Address> [<Mask>]"},
    {MON_ReadMemAP, 0u, {"ReadMemAP", nullptr, nullptr, nullptr},
     "Reads memory at <MemAddr> via the specified MEM-AP (<APBaseAddr>). Command returns \"O.K.:<Item0ValueHex>,<Item1ValueHex>,...\" or \"ERROR:<SomeString>\"",
     "<APBaseAddr>,<MemAddr>,<NumItems>,<Flags>"},
    {MON_WriteDP, 0u, {"WriteDP", nullptr, nullptr, nullptr},
     "Writes the CoreSight DAP-DP register <RegIndex>. Command returns \"O.K.\" or \"ERROR:<SomeString>\"",
     "<RegIndex>,<DataHex>"},
    {MON_WriteAP, 0u, {"WriteAP", nullptr, nullptr, nullptr},
     "Writes the CoreSight DAP-AP register <RegIndex>. Command returns \"O.K.\" or \"ERROR:<SomeString>\"",
     "<RegIndex>,<DataHex>"},
    {MON_ReadAPEx, 0u, {"ReadAPEx", nullptr, nullptr, nullptr},
     "Reads the CoreSight DAP-AP register <RegAddr> of the given AP at <APBaseAddr>. Command returns \"O.K.:<ValueHex>\" or \"ERROR:<SomeString>\"",
     "<APBaseAddr>,<RegAddr>"},
    {MON_ReadDP, 0u, {"ReadDP", nullptr, nullptr, nullptr},
     "Reads the CoreSight DAP-DP register <RegIndex>. Command returns \"O.K.:<ValueHex>\" or \"ERROR:<SomeString>\"",
     "<RegIndex>"},
    {MON_ReadAP, 0u, {"ReadAP", nullptr, nullptr, nullptr},
     "Reads the CoreSight DAP-AP register <RegIndex>. Command returns \"O.K.:<ValueHex>\" or \"ERROR:<SomeString>\"",
     "<RegIndex>"},
    {MON_DataWatch16, 0u, {"bdh", nullptr, nullptr, nullptr},
     "Sets a data watchpoint (16-bit access) at the given address.\r\n"
     "The handle of the new breakpoint is returned on success.",
     "[R|W] <Address> [<Data> [<DataMask>]]"},
    {MON_DataWatch32, 0u, {"bd", nullptr, nullptr, nullptr},
     "Sets a data watchpoint (32-bit access) at the given address.\r\n"
     "The handle of the new breakpoint is returned on success.",
     "[R|W] <Address> [<Data> [<DataMask>]]"},
    {MON_DataWatch8, 0u, {"bdb", nullptr, nullptr, nullptr},
     "Sets a data watchpoint (8-bit access) at the given address.\r\n"
     "The handle of the new breakpoint is returned on success.",
     "[R|W] <Address> [<Data> [<DataMask>]]"},
    {MON_Sleep, 0u, {"sleep", nullptr, nullptr, nullptr},
     "Sleeps for a given time, where <Delay> is the time pediod in milliseconds\r\n"
     "to delay.",
     "<Delay>"},
    {MON_Speed, 0u, {"speed", nullptr, nullptr, nullptr},
     "Sets the JTAG speed of Zelvo / Travik. Speed can be either fixed (in kHz),\r\n"
     "automatic recognized or adaptive. In general, adaptive is recommended if the\r\n"
     "target has an RTCK signal which is connected to the corresponding RTCK pin\r\n"
     "of the device (S-cores only). Please refer to the Zelvo / Travik User\r\n"
     "Guide for more detailed information.",
     "<Speed>|AUTO|ADAPTIVE"},
    {MON_Step, 0u, {"step", "si", nullptr, nullptr},
     "Performs one or more single instruction steps, where <NumSteps> is the\r\n"
     "number of instruction steps to perform. If <NumSteps> is not specified\r\n"
     "only one instruction step will be performed.",
     "[<NumSteps>]"},
    {MON_VerifyDownload, 0u, {"VerifyDownload", nullptr, nullptr, nullptr},
     nullptr,
     "<Value>"},
    {MON_WaitHalt, 0u, {"waithalt", "wh", nullptr, nullptr},
     "Waits for the target to halt code execution, where <Timeout> is the maximum\r\n"
     "time period in milliseconds to wait.",
     "<Timeout>"},
    {MON_WorkRAM, 0u, {"WorkRAM", nullptr, nullptr, nullptr},
     nullptr,
     "<SAddr>-<EAddr>"},
    {MON_WriteClocks, 0u, {"WriteClocks", nullptr, nullptr, nullptr},
     nullptr,
     "<Value>"},
    {MON_WICE, 0u, {"wice", "rmib", nullptr, nullptr},
     "Writes to a given IceBreaker register, where <Value> is the data to write.",
     "<RegIndex> = <Value>"},
    {MON_WriteCSR, 0u, {"WriteCSR", nullptr, nullptr, nullptr},
     "Writes the RISC-V CSR register. Command returns \"O.K.\" or \"ERROR:<SomeString>\"",
     "<RegIndex>,<RegVal>[,<RegSize>]"},
    {MON_ReadCSR, 0u, {"ReadCSR", nullptr, nullptr, nullptr},
     "Reads the RISC-V CSR register. Command returns \"O.K.:<ValueHex>\" or \"ERROR:<SomeString>\"",
     "<RegIndex>[,<RegSize>]"},
};

/* The Xtensa debugger mode's rows. */
const GDB_MON_CMD _aXtensaCmd[] = {
    {MON_XtBreakIn, 0u, {"bi", "breakin", nullptr, nullptr}, "Xtensa command: Enable breakin", "on|off"},
    {MON_XtBreakOut, 0u, {"BO", "breakout", nullptr, nullptr}, "Xtensa command: Enable breakout", "on|off"},
    {MON_XtDefaultReset, 0u, {"default-reset", nullptr, nullptr, nullptr}, "Xtensa command: Set default for gdb reset command", "core|system"},
    {MON_XtNotImplemented, 0u, {"sync", nullptr, nullptr, nullptr}, "Xtensa command: ???", "on|off"},
    {MON_XtNotImplemented, 0u, {"force-runstall", nullptr, nullptr, nullptr}, "Xtensa command: ???", "on|off"},
    {MON_XtReset, 0u, {"reset", nullptr, nullptr, nullptr}, "Xtensa command: Execute reset", "[<Type> [<Delay>]]"},
};

}  // namespace

// Gives out the general table. The count is written through pNumRows without a test, so the caller
// must pass a valid pointer. It is derived from the array's size, so adding or removing a row
// needs no second edit here. The table has no closing sentinel row, which makes this count the
// sole end mark: a loop must run from 0 to *pNumRows - 1. In the help texts, print each one as an
// argument and not as a format string, because the STRACE Config text contains %Var%, which a
// printf-style function would try to interpret.
const GDB_MON_CMD* GDB_GetMonitorTable(uint32_t* pNumRows) {
  *pNumRows = (uint32_t)(sizeof(_aCmd) / sizeof(_aCmd[0]));
  // The pointer refers to an array with static storage, so it stays valid for the whole run and
  // the caller must neither free nor change it. The string literals behind the rows live just as
  // long, so row pointers and texts may be kept without copying. Names given in one row share
  // handler and texts: MemU32, WriteU32, mww and long all lead to MON_MemU32. By contrast, device
  // and flash device are separate rows with duplicated help, so a change to one text has to be
  // made in the other too.
  return _aCmd;
}

// Gives out the Xtensa rows under the same contract as the general accessor: a valid pNumRows, no
// sentinel, and a count that follows the array. With the six rows above, the division yields 6.
// The two tables are kept apart because their names overlap: bi is an alias of setbp in the
// general table but means breakin here, and reset leads to MON_Reset there but to MON_XtReset
// here. Merging them into one first-match table would make one meaning of each name unreachable,
// and a caller that searches both decides the meaning by the order it picks.
const GDB_MON_CMD* GDB_GetXtensaMonitorTable(uint32_t* pNumRows) {
  *pNumRows = (uint32_t)(sizeof(_aXtensaCmd) / sizeof(_aXtensaCmd[0]));
  // This array is static and constant as well, so the caller borrows it and may hold on to the
  // pointer. The rows for sync and force-runstall share the handler MON_XtNotImplemented, so the
  // handler pointer alone does not identify a command; code that has to tell these two apart must
  // look at the row or its name.
  return _aXtensaCmd;
}
