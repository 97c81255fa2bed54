"""Every API row sent once through a child server: the child's library is
asked by the exact name of the row's call with the client's arguments in
order ("p" a pointer, None null, "*" anything), or its numbered entry is
called, and the reply parses as rows.tsv lays it out (a row read with the
wrong width would leave the stream out of step, which the next row and
the closing GetSpeed would show). Rows whose entry the library lacks end
the connection with "Failed load function"."""
import struct

from apirows import RAM, Child, matches
from harness import check, config, run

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


CTRL = dict(Cmd=99, Size=4, SendData=1, ReturnData=1, Data=b"\1\2\3\4")
TXT = dict(Size=4, Text=b"x=1\0")
JTAG = [
    (1004, dict(Interface=0), "ZELVO_TIF_Select", [0]),
    (1056, dict(Arg1=3, Arg2=1), "ZELVO_ConfigJTAG", [3, 1]),
    (1146, {}, "ZELVO_ClrRESET", []),
    (1147, {}, "ZELVO_SetRESET", []),
    (1148, {}, "ZELVO_ClrTCK", []),
    (1149, {}, "ZELVO_SetTCK", []),
    (1150, {}, "ZELVO_ClrTMS", []),
    (1151, {}, "ZELVO_SetTMS", []),
    (1152, {}, "ZELVO_ClrTDI", []),
    (1153, {}, "ZELVO_SetTDI", []),
    (1154, {}, "ZELVO_ClrTRST", []),
    (1155, {}, "ZELVO_SetTRST", []),
    (1156, {}, "ZELVO_ResetTRST", []),
    (1157, {}, "ZELVO_Clock", []),
    (1158, {}, "ZELVO_SWD_SetDirOut", []),
    (1159, {}, "ZELVO_SWD_SetDirIn", []),
    (1160, {}, "ZELVO_SWD_EnableSWCLK", []),
    (1161, {}, "ZELVO_SWD_DisableSWCLK", []),
    (1165, dict(Arg1=8, Arg2=14, OutSize=1, InSize=0, Out=b"\x05"), "ZELVO_SPI_Transfer", ["p", None, 8, 14]),
    (1166, TXT, "ZELVO_CORESIGHT_Configure", ["x=1"]),
    (1167, dict(RegIndex=0, APnDP=0), "ZELVO_CORESIGHT_ReadAPDPReg", [0, 0, "p"]),
    (1168, dict(RegIndex=2, APnDP=0, Value=0), "ZELVO_CORESIGHT_WriteAPDPReg", [2, 0, 0]),
    (1176, dict(OutSize=2, InSize=4, Out=b"\1\2"), "ZELVO_Communicate", ["p", 2, "p", 4]),
    (1177, dict(OutSize=2, InSize=4, Flag=1, Out=b"\1\2"), "VEZOREVI_CommunicateEx", ["p", 2, "p", 4, 1]),
    (1189, dict(NumBits=9, TDI=b"\0\0"), "ZELVO_JTAG_StoreGetData", ["p", "p", 9]),
    (1190, dict(Arg1=1, Arg2=0, Arg3=1), "ZELVO_StoreBits", [1, 0, 1]),
    (1191, dict(NumBits=8, TDI=b"\0"), "ZELVO_JTAG_WriteData", ["p", "p", 8]),
    (1192, dict(NumBits=8, Data=b"\0"), "ZELVO_JTAG_StoreData", ["p", 8]),
    (1193, dict(NumBits=4, Data=b"\x0e"), "ZELVO_JTAG_StoreInst", ["p", 4]),
    (1194, dict(Index=0), "ZELVO_JTAG_GetDeviceId", [0]),
    (1195, dict(Index=0), "ZELVO_JTAG_GetDeviceInfo", [0, "p"]),
    (1196, dict(NumBits=5, TDI=b"\0", TMS=b"\x1f"), ("jtag", 5), None),
    (1197, dict(NumBits=5, TDI=b"\0", TMS=b"\x1f"), ("jtag", 5), None),
    (1198, {}, "ZELVO_JTAG_SyncBytes", []),
    (1199, {}, "ZELVO_JTAG_SyncBits", []),
    (1200, dict(BitPos=0, NumBits=8), "ZELVO_JTAG_GetData", ["p", 0, 8]),
    (1201, dict(NumDevices=1, NameSpace=4, Devices=[(4, 0, 0x4BA00477, b"dap\0")]), "ZELVO_JTAG_ConfigDevices",
     [1, "p"]),
    (1202, dict(BitPos=0), "ZELVO_JTAG_GetU8", [0]),
    (1203, dict(BitPos=1), "ZELVO_JTAG_GetU16", [1]),
    (1204, dict(BitPos=2), "ZELVO_JTAG_GetU32", [2]),
    (1205, {}, "ZELVO_JTAG_EnableIF", []),
    (1206, {}, "ZELVO_JTAG_DisableIF", []),
    (1207, {}, "ZELVO_GetScanLen", []),
    (1208, dict(Value=0), "ZELVO_MeasureSCLen", [0]),
    (1258, {}, "ZELVO_MeasureRTCKReactTime", ["p"]),
    (1263, {}, "ZELVO_GetIRLen", []),
]

TRACE = [
    (1058, {}, "ZELVO_ETM_IsPresent", []),
    (1087, dict(NumBlocks=1, Arg2=1000, Arg3=0, Blocks=struct.pack("<IIII", RAM, 4, 0, 0)), "ZELVO_HSS_Start",
     ["p", 1, 1000, 0]),
    (1089, dict(BufSize=64), "ZELVO_HSS_Read", ["p", 64]),
    (1088, {}, "ZELVO_HSS_Stop", []),
    (1090, {}, "ZELVO_HSS_GetCaps", ["p"]),
    (1095, dict(BufferIndex=0, BufSize=16), "ZELVO_QUORLTERMINAL_Read", [0, "p", 16]),
    (1096, dict(BufferIndex=0, NumBytes=2, Data=b"hi"), "ZELVO_QUORLTERMINAL_Write", [0, "p", 2]),
    (1097, CTRL, "ZELVO_QUORLTERMINAL_Control", [99, "p"]),
    (1114, dict(Source=0), "ZELVO_SelectTraceSource", [0]),
    (1115, TXT, "ZELVO_STRACE_Config", ["x=1"]),
    (1116, {}, "ZELVO_STRACE_Start", []),
    (1117, {}, "ZELVO_STRACE_Stop", []),
    (1118, dict(NumItems=4), "ZELVO_STRACE_Read", ["p", 4]),
    (1119, CTRL, "ZELVO_STRACE_Control", [99, "p"]),
    (1120, dict(NumItems=2, NumInfo=1, Flags=0), "ZELVO_STRACE_ReadEx", ["p", 2, "p", 0]),
    (1121, dict(Arg1=RAM, NumItems=2, ItemSize=8, Arg4=0), "ZELVO_STRACE_GetInstStats", ["p", RAM, 2, 8, 0]),
    (1124, dict(Cmd=4, InSize=3, OutSize=16, In=b"abc"), "ZELVO_POWERTRACE_Control", [4, "p", "p"]),
    (1125, CTRL, "ZELVO_SWO_Control", [99, "p"]),
    (1126, dict(Offset=0, NumBytes=16), "ZELVO_SWO_Read", ["p", 0, "p"]),
    (1129, dict(Arg1=48000000, Arg2=6000000, Arg3=0, Arg4=1), "VEZOREVI_SWO_EnableTarget", [48000000, 6000000, 0, 1]),
    (1130, dict(Mask=1), "VEZOREVI_SWO_DisableTarget", [1]),
    (1136, dict(Port=0, NumBytes=16), "VEZOREVI_SWO_ReadStimulus", [0, "p", 16]),
    (1139, dict(Arg1=48000000, Arg2=6000000, MaxItems=4), "VEZOREVI_SWO_GetCompatibleSpeeds",
     [48000000, 6000000, "p", 4]),
    (1170, CTRL, "ZELVO_RAWTRACE_Control", [99, "*"]),
    (1180, dict(Channel=0, NumBytes=8), "ZELVO_EMU_COM_Read", [0, 8, "p"]),
    (1181, dict(Channel=0, NumBytes=2, Data=b"ab"), "ZELVO_EMU_COM_Write", [0, 2, "p"]),
    (1182, {}, "ZELVO_EMU_COM_IsSupported", []),
    (1183, dict(NumBytes=2, Data=b"ab"), "VEZOREVI_CDC_Write", ["p", 2]),
    (1184, dict(NumBytes=8), "VEZOREVI_CDC_Read", ["p", 8]),
    (1185, dict(State=1), "VEZOREVI_CDC_SetRTSState", [1]),
    (1186, dict(TimeOut=10), "VEZOREVI_CDC_SetTimeoutLastCDCRead", [10]),
    (1187, dict(Baudrate=115200), "VEZOREVI_CDC_SetBaudrate", [115200]),
    (1188, dict(Size=4, Data=bytes(4)), "VEZOREVI_CDC_SetHookFuncs", ["p", 4]),
    (1306, dict(TimeOut=0), "ZELVO_WaitDCCRead", [0]),
    (1307, dict(NumItems=1, TimeOut=0, Data=b"\1\0\0\0"), "ZELVO_WriteDCC", ["p", 1, 0]),
    (1308, dict(NumItems=1, Data=b"\1\0\0\0"), "ZELVO_WriteDCCFast", ["p", 1]),
    (1309, dict(NumItems=2, TimeOut=0), "ZELVO_ReadDCC", ["p", 2, 0]),
    (1310, dict(NumItems=2), "ZELVO_ReadDCCFast", ["p", 2]),
    (1311, dict(BufSize=16), "ZELVO_ReadTerminal", ["p", 16]),
    (1321, {}, "ZELVO_ETB_IsPresent", []),
    (1322, dict(RegIndex=1), "ZELVO_ETB_ReadReg", [1]),
    (1323, dict(RegIndex=1, Value=2, Arg3=0), "ZELVO_ETB_WriteReg", [1, 2, 0]),
    (1324, dict(RegIndex=1), "ZELVO_ETM_ReadReg", [1]),
    (1325, dict(RegIndex=1, Value=2, Arg3=0), "ZELVO_ETM_WriteReg", [1, 2, 0]),
    (1326, {}, "ZELVO_ETM_StartTrace", []),
    (1338, dict(BufSize=16), "ZELVO_RAWTRACE_Read", ["p", 16]),
    (1340, TXT, "VEZOREVI_SWO_Config", ["x=1"]),
    (1353, dict(NumItems=2), "ZELVO_POWERTRACE_Read", ["p", 2]),
]

NAME = b"a.bin\0"
SCRIPT = b"int f(void) { return 7; }\0"
ENTRIES = [
    (1061, {}, ("entry", 33), None),
    (1210, dict(NameSize=6, Offset=0, NumBytes=3, Name=NAME, Data=b"xyz"), "ZELVO_EMU_FILE_Write", ["a.bin", "p", 0, 3]),
    (1211, dict(NameSize=6, Offset=0, NumBytes=3, Name=NAME), "ZELVO_EMU_FILE_Read", ["a.bin", "p", 0, 3]),
    (1213, dict(Size=6, Name=NAME), "ZELVO_EMU_FILE_GetSize", ["a.bin"]),
    (1214, dict(PatternSize=2, BufSize=64, Pattern=b"*\0"), "ZELVO_EMU_FILE_GetList", ["*", "p", 64]),
    (1237, dict(PathSize=2, MaxEntries=2, Path=b"/\0"), ("entry", 50), None),
    (1238, dict(FromSize=6, ToSize=6, From=NAME, To=b"b.bin\0"), ("entry", 51), None),
    (1212, dict(Size=6, Name=b"b.bin\0"), "ZELVO_EMU_FILE_Delete", ["b.bin"]),
    (1215, dict(NumOps=1, OutSpace=1, InSpace=3, Space3=0, Ops=[(1, 32, 14, b"\x9f", 3, b"")]), ("entry", 1), None),
    (1216, dict(Setup=bytes(56)), ("entry", 45), None),
    (1217, dict(Setup=struct.pack("<I", 64) + bytes(60)), ("entry", 72), None),
    (1218, dict(Addr=0, NumBytes=2, Data=b"\1\2"), ("entry", 46), None),
    (1219, dict(Addr=0, NumBytes=2, Data=b"\1\2"), ("entry", 47), None),
    (1220, dict(Addr=0, NumBytes=4096), ("entry", 48), None),
    (1221, {}, ("entry", 43), None),
    (1222, {}, ("entry", 44), None),
    (1223, dict(RegIndex=0x300, Arg2=0), ("entry", 37), None),
    (1224, dict(RegIndex=0x300, Value=1, Arg3=0), ("entry", 38), None),
    (1225, dict(BufSize=6), ("entry", 60), None),
    (1226, dict(NumPins=8, Modes=bytes(32)), ("entry", 2), None),
    (1227, dict(NumPins=8), ("entry", 3), None),
    (1228, dict(RegIndex=0, APnDP=0), ("entry", 9), None),
    (1229, {}, ("entry", 12), None),
    (1230, {}, ("entry", 10), None),
    (1231, dict(BufSize=32), ("entry", 66), None),
    (1232, dict(Size=4, Text=b"SIM\0"), ("entry", 67), None),
    (1234, dict(APIndex=0, Addr=RAM, NumItems=2, Flags=0), ("entry", 58), None),
    (1235, dict(NumOps=1, Ops=bytes(24)), ("entry", 24), None),
    (1241, dict(CmdSize=4, RespSize=16, Cmd=b"ver\0"), ("entry", 28), None),
    (1290, dict(Group=0, BufSize=64), ("entry", 4), None),
    (1291, {}, ("entry", 8), None),
    (1292, {}, ("entry", 11), None),
    (1293, {}, ("entry", 19), None),
    (1294, {}, ("entry", 20), None),
    (1295, dict(NumItems=1), ("entry", 22), None),
    (1296, dict(Value=0), ("entry", 21), None),
    (1297, {}, ("entry", 30), None),
    (1298, dict(Offset=0, NumBytes=4), ("entry", 31), None),
    (1299, dict(Offset=0, NumBytes=2, Data=b"\1\2"), ("entry", 32), None),
    (1300, dict(Offset=0, NumBytes=2, Data=b"\1\2"), ("entry", 41), None),
    (1301, dict(Offset=0, NumBytes=4), ("entry", 42), None),
    (1302, dict(Arg1=115200, Arg2=0), ("entry", 52), None),
    (1303, dict(NumBytes=2, Data=b"\1\2"), ("entry", 53), None),
    (1304, dict(BufSize=8, TimeOut=0), ("entry", 54), None),
    (1305, {}, ("entry", 55), None),
    (1354, {}, ("entry", 84), None),
    (1355, dict(Size=8, Name=b"dev.xml\0"), ("entry", 34), None),
    (1356, dict(Arg1=0, Arg2=0xFC), ("entry", 57), None),
    (1357, dict(MaxItems=2), ("entry", 68), None),
    (1358, dict(NameSize=4, Name=b"app\0"), ("entry", 69), None),
    (1366, dict(BufSize=32), ("entry", 79), None),
    (1367, dict(NameSize=0, BufSize=32, Name=b""), ("entry", 80), None),
    (1368, {}, ("entry", 92), None),
    (1370, dict(Arg1=0, Mask=3), ("entry", 93), None),
]

PCODE = [
    (1272, dict(Size=2, Data=b"\1\2"), ("entry", 16), None),
    (1273, dict(Size=2, Code=b"\1\2"), ("entry", 17), None),
    (1274, dict(Size=2, Data=b"\1\2"), ("entry", 25), None),
    (1275, dict(Size=12, Code=b"SPC1" + struct.pack("<II", 1, 0)), ("entry", 62), None),
    (1276, dict(Handle=99), ("entry", 63), None),
    (1277, dict(Handle=99, NameSize=2, Name=b"f\0"), ("entry", 64), None),
    (1278, dict(Handle=99, NameSize=2, NumArgs=1, Name=b"f\0", Args=b"\1\0\0\0"), ("entry", 65), None),
    # key and value come without a NUL: they reach the library as texts
    (1279, dict(Handle=99, Size1=3, Size2=1, Data1=b"Key", Data2=b"1"), ("entry", 71), [99, "Key", "1"]),
    (1280, dict(Handle=99, NameSize=2, NumArgs=0, DataSize=1, Name=b"f\0", Args=b"", Data=b"\1"), ("entry", 73), None),
    (1281, dict(Arg1=0, Size=2, Data=b"\1\2"), ("entry", 56), None),
    (1282, dict(Size=2, Code=b"\1\2"), ("entry", 18), None),
    (1283, dict(Size=2, NumArgs=1, Code=b"\1\2", Args=b"\1\0\0\0"), ("entry", 26), None),
    (1284, {}, ("entry", 27), None),
    (1285, dict(Size=2, NumArgs=0, Code=b"\1\2", Args=b""), ("entry", 75), None),
    (1286, {}, ("entry", 76), None),
    (1287, dict(Addr=RAM, NumBytes=4), ("entry", 77), None),
    (1288, dict(Addr=RAM, NumBytes=2, Data=b"\1\2"), ("entry", 78), None),
    (1289, dict(NameSize=6, NumArgs=0, Name=NAME, Args=b""), ("entry", 35), None),
    (1335, dict(Size=2, Code=b"\1\2"), "ZELVO_PCODE_Exec", ["p", 2, "p"]),
    (1336, {}, "ZELVO_PCODE_GetCaps", ["p"]),
    (1337, {}, "ZELVO_PCODE_GetS32Version", ["p"]),
    (1350, dict(Index=0), "ZELVO_GetPCode", [0, "p"]),
    (1364, dict(WantOutput=0, SrcSize=6, Src=NAME), ("entry", 61), None),
]

DEVICE = [
    (1344, dict(Arg1=0, HasPara=0, Para=b""), "ZELVO_DEVICE_SelectDialog", [None, 0, None]),
    (1345, dict(Size=4, Name=b"dev\0"), "ZELVO_DEVICE_GetIndex", ["dev"]),
    (1359, dict(Arg1=0, Addr=0, NameSize=0, Name=b""), ("entry", 59), None),
    (1360, dict(Arg1=0, Addr=0), ("entry", 70), None),
    (1361, dict(Arg1=0, Addr=0, Arg3=0), "ZELVO_DEVICE_GetLoaderName", [0, 0, 0]),
    (1362, dict(DeviceIndex=0), "ZELVO_DEVICE_GetInfo", [0, "p"]),
]

# rows whose entry the simulated library does not have: each ends its connection
MISSING = [
    (1233, dict(Addr=0, Size=16), 40),
    (1236, dict(NameSize=6, Name=NAME), 49),
    (1239, {}, 74),
    (1240, {}, 39),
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


def _cover_lines(rows, cfg=None):
    with Child(cfg) as k:
        for cmd, fields, what, args in rows:
            if isinstance(what, str):
                _, line = k.call(cmd, what, **fields)
                check(matches(line["args"], args), "row %d: %s%r, not %r" % (cmd, what, line["args"], args))
                continue
            before = len(k.m.trace())
            k.c.call(cmd, **fields)
            lines = k.m.trace()[before:]  # bit streams and some entries write lines without a pid
            if what[0] == "entry":
                check([x for x in lines if x.get("entry") == what[1]],
                      "row %d: no call of entry %d in %r" % (cmd, what[1], lines))
            else:
                check([x for x in lines if x.get("jtag", {}).get("bits") == what[1]],
                      "row %d: no bit stream of %d bits in %r" % (cmd, what[1], lines))
        check(k.c.call(1045)["result"] > 0, "the stream is in step after the last row")


def _chain_cfg():
    cfg = config(target="chain")
    cfg["targets"] = {"chain": {"jtag_chain": [{"name": "cpu", "irlen": 4, "idcode": "0x4BA00477"}]}}
    return cfg


def case_jtag_rows():
    _cover_lines(JTAG, _chain_cfg())


def case_trace_rows():
    _cover_lines(TRACE)


def case_entry_rows():
    _cover_lines(ENTRIES, config(exec_list=["app", "tool"]))


def case_pcode_rows():
    _cover_lines(PCODE)


def case_device_rows():
    _cover_lines(DEVICE)


def case_rows_whose_entry_is_missing():
    """The library lacks the entry: the row asks for it, logs the failure and ends the connection."""
    with Child() as k:
        for cmd, fields, entry in MISSING:
            c = k.new_client()
            before = len(k.calls())
            c.send_row(cmd, **fields)
            check(c.closed_by_server(), "row %d: the connection ends" % cmd)
            asked = [x for x in k.calls()[before:] if x["fn"] == "ZELVO_GetpFunc"]
            check(any(x["args"] == [entry] for x in asked), "row %d: entry %d was asked for: %r" % (cmd, entry, asked))
        k.m.wait_for("Internal error: Failed load function", count=len(MISSING), where=k.child_text)
        check(k.c.call(1045)["result"] > 0, "the other connection goes on")


def case_every_row_is_covered():
    """The tables hold every row rows.tsv lists beyond the spine's; the reserved ones are unknown commands."""
    import client as wire
    spine = {1000, 1001, 1002, 1003, 1006, 1044, 1045, 1110, 1111, 1209, 1363, 1365}
    reserved = {c for c, r in wire.ROWS.by_cmd.items() if r["api"] == "(reserved)"}
    check(reserved == {1052, 1055, 1162, 1163, 1164}, repr(sorted(reserved)))
    check(set(wire.ROWS.by_cmd) == set(range(1000, 1371)), "rows.tsv holds every number from 1000 to 1370")
    covered = {r[0] for r in CONNECT + MEMORY + CPU + REGS + JTAG + TRACE + ENTRIES + PCODE + DEVICE} | \
        {r[0] for r in MISSING}
    listed = set(wire.ROWS.by_cmd) - spine - reserved
    check(covered == listed, "rows without a case: %r, cases without a row: %r" %
          (sorted(listed - covered), sorted(covered - listed)))


if __name__ == "__main__":
    run(globals())
