"""Every API row of the connection, memory, CPU and register families sent
once through a child server: the child's library is asked by the exact
name of the row's call with the client's arguments in order ("p" a
pointer, None null), and the reply parses as rows.tsv lays it out (a
row read with the wrong width would leave the stream out of step, which
the next row and the closing GetSpeed would show)."""
import struct

from apirows import RAM, Child, matches
from harness import check, run

Z = b"ram\0"  # a zone name with its NUL

# (command, request fields, library function, its arguments)
CONNECT = [
    (1004, dict(Interface=1), "ZELVO_TIF_Select", [1]),
    (1005, dict(BufSize=64), "ZELVO_GetFirmwareString", ["p", 64]),
    (1007, {}, "ZELVO_GetHardwareVersion", []),
    (1046, {}, "ZELVO_IsConnected", []),
    (1047, {}, "ZELVO_GetIdData", ["p"]),
    (1048, {}, "ZELVO_GetHWStatus", ["p"]),
    (1049, dict(Mask=5), "ZELVO_GetHWInfoEx", [0, 5, "p"]),
    (1050, {}, "ZELVO_GetSpeedInfo", ["p"]),
    (1051, dict(Capability=38), "ZELVO_EMU_HasCapEx", [38]),
    (1053, {}, "ZELVO_TIF_GetAvailable", ["p"]),
    (1054, {}, "ZELVO_GetOEMString", ["p"]),
    (1059, {}, "ZELVO_HasError", []),
    (1060, {}, "ZELVO_ClrError", []),
    (1063, {}, "ZELVO_GetSN", []),
    (1064, {}, "ZELVO_GetEmuCaps", []),
    (1065, dict(BufSize=4), "ZELVO_GetEmuCapsEx", ["p", 4]),
    (1066, dict(Offset=2, NumBytes=8), "ZELVO_ReadEmuConfigMem", ["p", 2, 8]),
    (1067, dict(Offset=3, NumBytes=2, Data=b"\x01\x02"), "ZELVO_WriteEmuConfigMem", ["p", 3, 2]),
    (1098, {}, "ZELVO_SetMaxSpeed", []),
    (1135, {}, "ZELVO_EMU_GetNumConnections", []),
    (1144, {}, "ZELVO_EMU_GetProductId", []),
    (1145, dict(BufSize=32), "ZELVO_EMU_GetProductName", ["p", 32]),
    (1174, dict(Value1=2, Value2=64), "ZELVO_EMU_TestNRSpeed", [2, 64]),
    (1175, dict(Value1=3, Value2=32), "ZELVO_EMU_TestNWSpeed", [3, 32]),
    (1253, dict(NameSize=4, OutSize=16, Name=b"FW1\0"), "ZELVO_GetEmbeddedFWString", ["FW1", "p", 16]),
    (1261, dict(Mask=7), "ZELVO_EMU_GetCounters", [7, "p"]),
    (1262, {}, "ZELVO_GetConfigData", ["p", "p"]),
    (1270, {}, "ZELVO_EMU_GetMaxMemBlock", []),
    (1271, dict(NumStates=1, States=bytes([2, 0, 1, 0, 1, 100, 0, 100, 0, 0])), "ZELVO_INDICATORS_SetState",
     [1, "p"]),
    (1332, dict(Capability=3), "ZELVO_EMU_HasCPUCap", [3]),
    (1333, {}, "VEZOREVI_BMI_Get", ["p"]),
    (1334, dict(Value=1), "VEZOREVI_BMI_Set", [1]),
    (1339, dict(NumBytes=4), "ZELVO_ReadEmu", ["p", 4]),
    (1342, dict(Value=0, Size=4, Data=b"abc\0"), "ZELVO_UpdateReplaceFirmware", [0, "p"]),
    (1347, {}, "ZELVO_GetDLLVersion", []),
    (1349, dict(NumBytes=2, Data=b"\x01\x02"), "ZELVO_WriteEmu", ["p", 2]),
    (1351, {}, "ZELVO_EMU_IsConnected", []),
    (1352, {}, "ZELVO_GetCompileDateTime", []),
    (1369, dict(Value=1, Mask=3), "ZELVO_GetHWInfoEx", [1, 3, "p"]),
    (1341, {}, "ZELVO_UpdateFirmwareIfNewer", []),
]

MEMORY = [
    (1008, dict(Addr=RAM, NumBytes=4), "ZELVO_ReadMem", [RAM, 4, "p"]),
    (1009, dict(Addr=RAM, NumBytes=4, AccessWidth=4), "ZELVO_ReadMemEx", [RAM, 4, "p", 4]),
    (1010, dict(Addr=RAM + 4, NumBytes=4, AccessWidth=2), "ZELVO_ReadMemEx_64", [RAM + 4, 4, "p", 2]),
    (1011, dict(Addr=RAM, NumBytes=4, AccessWidth=1, ZoneSize=4, Zone=Z), "ZELVO_ReadMemZonedEx",
     [RAM, 4, "p", 1, "ram"]),
    (1012, dict(Addr=RAM, NumBytes=4, AccessWidth=1, ZoneSize=0, Zone=b""), "ZELVO_ReadMemZonedEx_64",
     [RAM, 4, "p", 1, None]),
    (1013, dict(Addr=RAM, NumItems=3), "ZELVO_ReadMemU8", [RAM, 3, "p", None]),
    (1014, dict(Addr=RAM, NumItems=3), "ZELVO_ReadMemU8_64", [RAM, 3, "p", None]),
    (1015, dict(Addr=RAM, NumItems=2), "ZELVO_ReadMemU16", [RAM, 2, "p", None]),
    (1016, dict(Addr=RAM, NumItems=2), "ZELVO_ReadMemU16_64", [RAM, 2, "p", None]),
    (1017, dict(Addr=RAM, NumItems=2), "ZELVO_ReadMemU32", [RAM, 2, "p", None]),
    (1018, dict(Addr=RAM, NumItems=2), "ZELVO_ReadMemU32_64", [RAM, 2, "p", None]),
    (1019, dict(Addr=RAM, NumItems=1), "ZELVO_ReadMemU64", [RAM, 1, "p", None]),
    (1020, dict(Addr=RAM, NumItems=1), "ZELVO_ReadMemU64_64", [RAM, 1, "p", None]),
    (1021, dict(Addr=RAM, NumItems=2, ZoneSize=4, Zone=Z), "ZELVO_ReadMemZonedU16", [RAM, 2, "p", None, "ram"]),
    (1022, dict(Addr=RAM, NumItems=2, ZoneSize=0, Zone=b""), "ZELVO_ReadMemZonedU16_64", [RAM, 2, "p", None, None]),
    (1023, dict(Addr=RAM, NumItems=2, ZoneSize=4, Zone=Z), "ZELVO_ReadMemZonedU32", [RAM, 2, "p", None, "ram"]),
    (1024, dict(Addr=RAM, NumItems=2, ZoneSize=4, Zone=Z), "ZELVO_ReadMemZonedU32_64",
     [RAM, 2, "p", None, "ram"]),
    (1025, dict(Addr=RAM, NumBytes=2, Data=b"\x11\x22"), "ZELVO_WriteMem", [RAM, 2, "p"]),
    (1026, dict(Addr=RAM, NumBytes=2, AccessWidth=1, Data=b"\x11\x22"), "ZELVO_WriteMemEx", [RAM, 2, "p", 1]),
    (1027, dict(Addr=RAM, NumBytes=2, AccessWidth=2, Data=b"\x11\x22"), "ZELVO_WriteMemEx_64", [RAM, 2, "p", 2]),
    (1028, dict(Addr=RAM, NumBytes=2, AccessWidth=1, ZoneSize=4, Data=b"\x11\x22", Zone=Z), "ZELVO_WriteMemZonedEx",
     [RAM, 2, "p", 1, "ram"]),
    (1029, dict(Addr=RAM, NumBytes=2, AccessWidth=1, ZoneSize=0, Data=b"\x11\x22", Zone=b""),
     "ZELVO_WriteMemZonedEx_64", [RAM, 2, "p", 1, None]),
    (1030, dict(Addr=RAM, Value=0x5A), "ZELVO_WriteU8", [RAM, 0x5A]),
    (1031, dict(Addr=RAM, Value=0x5A), "ZELVO_WriteU8_64", [RAM, 0x5A]),
    (1032, dict(Addr=RAM, Value=0x1234), "ZELVO_WriteU16", [RAM, 0x1234]),
    (1033, dict(Addr=RAM, Value=0x1234), "ZELVO_WriteU16_64", [RAM, 0x1234]),
    (1034, dict(Addr=RAM, Value=0x12345678), "ZELVO_WriteU32", [RAM, 0x12345678]),
    (1035, dict(Addr=RAM, Value=0x12345678), "ZELVO_WriteU32_64", [RAM, 0x12345678]),
    (1036, dict(Addr=RAM, Value=0x1122334455667788), "ZELVO_WriteU64", [RAM, 0x1122334455667788]),
    (1037, dict(Addr=RAM, Value=0x1122334455667788), "ZELVO_WriteU64_64", [RAM, 0x1122334455667788]),
    (1038, dict(Addr=RAM, Value=0x1234, ZoneSize=4, Zone=Z), "ZELVO_WriteZonedU16", [RAM, 0x1234, "ram"]),
    (1039, dict(Addr=RAM, Value=0x1234, ZoneSize=0, Zone=b""), "ZELVO_WriteZonedU16_64", [RAM, 0x1234, None]),
    (1040, dict(Addr=RAM, Value=0x12345678, ZoneSize=4, Zone=Z), "ZELVO_WriteZonedU32", [RAM, 0x12345678, "ram"]),
    (1041, dict(Addr=RAM, Value=0x12345678, ZoneSize=4, Zone=Z), "ZELVO_WriteZonedU32_64",
     [RAM, 0x12345678, "ram"]),
    (1042, dict(Addr=RAM, Value=0x1122334455667788, ZoneSize=4, Zone=Z), "ZELVO_WriteZonedU64_64",
     [RAM, 0x1122334455667788, "ram"]),
    (1043, dict(Endian=0), "ZELVO_SetEndian", [0]),
    (1062, dict(MaxZones=2), "ZELVO_GetMemZones", ["p", 2]),
    (1112, dict(Flags=0), "ZELVO_BeginDownload", [0]),
    (1113, {}, "ZELVO_EndDownload", []),
    (1245, dict(NumOps=1, DataSpace=4, Ops=[(RAM + 8, 7, 9, b"\xAA\xBB")]), "VEZOREVI_WriteMemMultiple", ["p", 1]),
    (1246, dict(Addr=RAM, NumBytes=2, AccessWidth=1, Data=b"\x11\x22"), "ZELVO_WriteVerifyMem", [RAM, 2, "p", 1]),
    (1247, dict(Addr=RAM, NumBytes=2, Data=b"\x11\x22"), "ZELVO_WriteMemHW", [RAM, 2, "p"]),
    (1255, dict(On=1), "ZELVO_EnableFlashCache", [1]),
    (1268, dict(Addr=RAM + 0x100, Size=16), "ZELVO_WA_AddRange", [RAM + 0x100, 16]),
    (1269, {}, "ZELVO_WA_Restore", []),
    (1312, dict(Addr=RAM, NumBytes=4), "ZELVO_ReadMemIndirect", [RAM, 4, "p"]),
    (1313, dict(Addr=RAM, NumBytes=4), "ZELVO_ReadCodeMem", [RAM, 4, "p"]),
    (1314, dict(Addr=RAM, NumBytes=4), "ZELVO_ReadMemHW", [RAM, 4, "p"]),
    (1348, dict(Addr=RAM, NumBytes=2, Data=b"\x11\x22"), "ZELVO_WriteMemDelayed", [RAM, 2, "p"]),
    (1141, dict(Addr=0, NameSize=0, Name=b""), "ZELVO_DownloadFile64", [None, 0]),
    (1140, {}, "ZELVO_EraseChip", []),
]

EVENT = struct.pack("<IIIIIIBBHII", 36, 1, RAM, 0, 0, 0xFFFFFFFF, 1, 0, 0, 0, 0)
BP_INFO = struct.pack("<I", 40) + bytes(36)
CPU = [
    (1057, {}, "ZELVO_CORE_GetFound", []),
    (1068, {}, "ZELVO_Halt", []),
    (1069, {}, "ZELVO_IsHalted", []),
    (1074, {}, "ZELVO_GetDeviceFamily", []),
    (1082, dict(MaxNumMOEs=2), "ZELVO_GetMOEs", ["p", 2]),
    (1084, dict(Delay=5), "ZELVO_SetResetDelay", [5]),
    (1085, dict(ResetType=0), "ZELVO_GetResetTypeDesc", [0, "p", "p"]),
    (1086, dict(ResetType=0), "ZELVO_SetResetType", [0]),
    (1099, dict(Addr=3, Type=RAM + 0x40), "VEZOREVI_SetBP", [3, RAM + 0x40]),
    (1103, dict(Index=3), "VEZOREVI_ClrBP", [3]),
    (1100, dict(Addr=RAM + 0x40, Type=0xFFFFFFF2), "ZELVO_SetBPEx", [RAM + 0x40, 0xFFFFFFF2]),
    (1101, dict(Addr=0x120000044, Type=1), "ZELVO_SetBPEx_64", [0x120000044, 1]),
    (1108, dict(Addr=RAM + 0x40), "ZELVO_FindBP", [RAM + 0x40]),
    (1109, dict(Addr=0x100000000 | RAM), "ZELVO_FindBP_64", [0x100000000 | RAM]),
    (1171, dict(Handle=1), "VEZOREVI_GetBPInfo", [1]),
    (1172, dict(Index=0, Info=BP_INFO), "ZELVO_GetBPInfoEx", [0, "p"]),
    (1102, dict(Handle=0xFFFFFFFF), "ZELVO_ClrBPEx", [-1]),
    (1104, dict(Arg1=RAM, Arg2=0, Arg3=0, Arg4=0xFFFFFFFF, Arg5=9, Arg6=0xF6), "ZELVO_SetWP",
     [RAM, 0, 0, 0xFFFFFFFF, 9, 0xF6]),
    (1173, dict(Index=0), "ZELVO_GetWPInfoEx", [0, "p"]),
    (1105, dict(Handle=0xFFFFFFFF), "ZELVO_ClrWP", [-1]),
    (1106, dict(Event=EVENT), "ZELVO_SetDataEvent", [EVENT.hex(), "p"]),
    (1107, dict(Handle=1), "ZELVO_ClrDataEvent", [1]),
    (1122, dict(On=1), "ZELVO_ResetPullsRESET", [1]),
    (1123, dict(On=0), "ZELVO_ResetPullsTRST", [0]),
    (1127, dict(Family=3), "ZELVO_SelectDeviceFamily", [3]),
    (1128, {}, "ZELVO_GetId", []),
    (1131, {}, "ZELVO_GetNumBPs", []),
    (1132, {}, "ZELVO_GetNumWPs", []),
    (1133, dict(Type=0xF0), "ZELVO_GetNumBPUnits", [0xF0]),
    (1134, {}, "ZELVO_GetNumWPUnits", []),
    (1137, dict(Arg1=RAM, Arg2=1), "ZELVO_MeasureCPUSpeed", [RAM, 1]),
    (1138, dict(Arg1=RAM, Arg2=1, Arg3=1), "ZELVO_MeasureCPUSpeedEx", [RAM, 1, 1]),
    (1142, dict(On=1), "ZELVO_EnableSoftBPs", [1]),
    (1143, dict(Arg1=2, Arg2=1), "ZELVO_EnablePerformanceCnt", [2, 1]),
    (1248, dict(Value=1), "ZELVO_SetInitRegsOnReset", [1]),
    (1249, dict(Value=0), "ZELVO_SetResetPara", [0]),
    (1250, {}, "ZELVO_GetExecTime", ["p", "p"]),
    (1251, {}, "ZELVO_ClrExecTime", []),
    (1252, dict(Type=1, Mask=2), "ZELVO_SetDebugUnitBlockMask", [1, 2]),
    (1260, dict(DeviceIndex=0), "ZELVO_SelDevice", [0]),
    (1343, dict(Core=0x0E0000FF), "ZELVO_CORE_Select", [0x0E0000FF]),
    (1346, dict(Index=2), "ZELVO_GetPerformanceCnt", [2]),
    (1083, {}, "ZELVO_Reset", []),
    (1073, {}, "ZELVO_Step", []),
    (1072, dict(Arg1=10), "ZELVO_GoHalt", [10]),
    (1071, dict(Arg1=10, Arg2=0), "ZELVO_GoEx", [10, 0]),
    (1244, dict(TimeOut=0), "ZELVO_WaitForHalt", [0]),
    (1242, dict(Arg1=5), "ZELVO_GoAllowSim", [5]),
    (1243, {}, "ZELVO_GoIntDis", []),
    (1070, {}, "ZELVO_Go", []),
    (1254, {}, "ZELVO_ResetNoHalt", []),
]

PARA = struct.pack("<II", 8, 0)
REGS = [
    (1068, {}, "ZELVO_Halt", []),
    (1075, dict(RegIndex=15), "ZELVO_ReadReg", [15]),
    (1076, dict(NumRegs=2, Indices=struct.pack("<II", 0, 1)), "ZELVO_ReadRegs", ["p", "p", "p", 2]),
    (1077, dict(NumRegs=1, Indices=struct.pack("<I", 2)), "ZELVO_ReadRegs_64", ["p", "p", "p", 1]),
    (1078, dict(RegIndex=0, Value=7), "ZELVO_WriteReg", [0, 7]),
    (1079, dict(NumRegs=1, Indices=struct.pack("<I", 1), Values=struct.pack("<I", 9)), "ZELVO_WriteRegs",
     ["p", "p", "p", 1]),
    (1080, dict(NumRegs=1, Indices=struct.pack("<I", 1), Values=struct.pack("<Q", 9)), "ZELVO_WriteRegs_64",
     ["p", "p", "p", 1]),
    (1081, dict(Index=0x100), "ZELVO_GetDebugInfo", [0x100, "p"]),
    (1091, dict(Value=0), "ZELVO_WriteVectorCatch", [0]),
    (1092, dict(RegIndex=15), "ZELVO_GetRegisterName", [15]),
    (1093, dict(BufSize=32, Addr=0), "VEZOREVI_DisassembleInst", ["p", 32, 0]),
    (1094, dict(BufSize=32, Addr=0, Para=PARA), "VEZOREVI_DisassembleInstEx", ["p", 32, 0, "p"]),
    (1169, dict(Index=0), "VEZOREVI_SetCoreIndex", [0]),
    (1178, dict(RegIndex=0x1122334455), "ZELVO_ReadSystemReg", [0x1122334455, "p"]),
    (1179, dict(RegIndex=0x1122334455, Value=0x99AABBCCDD), "ZELVO_WriteSystemReg", [0x1122334455, 0x99AABBCCDD]),
    (1256, dict(RegIndex=1, Value=2), "ZELVO_WriteDebugPort", [1, 2]),
    (1257, dict(RegIndex=1), "ZELVO_ReadDebugPort", [1, "p"]),
    (1259, dict(Inst=0xBF00), "ZELVO_SimulateInstruction", [0xBF00]),
    (1264, dict(Value=1), "ZELVO_EnableCheckModeAfterWrite", [1]),
    (1265, dict(RegIndex=4), "ZELVO_ReadConfigReg", [4, "p"]),
    (1266, dict(RegIndex=4, Value=5), "ZELVO_WriteConfigReg", [4, 5]),
    (1267, dict(MaxNumItems=4), "ZELVO_GetRegisterList", ["p", 4]),
    (1315, dict(RegIndex=6), "ZELVO_ReadControlReg", [6]),
    (1316, dict(RegIndex=6, Value=7), "ZELVO_WriteControlReg", [6, 7]),
    (1317, dict(RegIndex=8), "ZELVO_ReadDebugReg", [8, "p"]),
    (1318, dict(RegIndex=8, Value=9), "ZELVO_WriteDebugReg", [8, 9]),
    (1319, dict(RegIndex=10), "ZELVO_ReadICEReg", [10]),
    (1320, dict(RegIndex=10, Value=11, Arg3=1), "ZELVO_WriteICEReg", [10, 11, 1]),
    (1327, {}, "ZELVO_CP15_IsPresent", []),
    (1328, dict(P1=1, P2=2, P3=3, P4=4), "ZELVO_CP15_ReadEx", [1, 2, 3, 4, "p"]),
    (1329, dict(RegIndex=12), "ZELVO_CP15_ReadReg", [12, "p"]),
    (1330, dict(P1=4, P2=3, P3=2, P4=1, Value=0x55), "ZELVO_CP15_WriteEx", [4, 3, 2, 1, 0x55]),
    (1331, dict(RegIndex=12, Value=13), "ZELVO_CP15_WriteReg", [12, 13]),
]


def _cover(rows):
    with Child() as k:
        for cmd, fields, fn, args in rows:
            _, line = k.call(cmd, fn, **fields)
            check(matches(line["args"], args), "row %d: %s%r, not %r" % (cmd, fn, line["args"], args))
        check(k.c.call(1045)["result"] > 0, "the stream is in step after the last row")


def case_connection_rows():
    _cover(CONNECT)


def case_memory_rows():
    _cover(MEMORY)


def case_cpu_rows():
    _cover(CPU)


def case_register_rows():
    _cover(REGS)


def case_every_row_is_covered():
    """The four tables hold every row of the families rows.tsv lists beyond the spine's."""
    import client as wire
    spine = {1000, 1001, 1002, 1003, 1006, 1044, 1045, 1110, 1111, 1209, 1363, 1365}
    covered = {r[0] for r in CONNECT + MEMORY + CPU + REGS}
    listed = set(wire.ROWS.by_cmd) - spine
    check(covered == listed, "rows without a case: %r, cases without a row: %r" %
          (sorted(listed - covered), sorted(covered - listed)))


if __name__ == "__main__":
    run(globals())
