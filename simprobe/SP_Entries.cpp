/* SP_Entries: the numbered extra entries of ZELVO_GetpFunc. An entry that is
 * not in the table, or that the configuration hides ("hide_entries"), gives
 * null. Entries of features that are not modelled yet are left out rather
 * than answering with a false success. */
#include <cstring>

#include "SP.h"
#include "SP_Script.h"

int SP_EntryLoaderInfo(int32_t DevIndex, uint64_t BankAddr, const char* sLoader, ZELVO_LOADER_INFO* pInfo);
int SP_EntryBankInfo(int32_t DevIndex, uint64_t BankAddr, ZELVO_BANK_INFO* pInfo);
int SP_EntryMRUGetList(uint32_t Group, char* sBuf, uint32_t BufSize);
int SP_FsListFolder(const char* sFolder, ZELVO_FILE_ENTRY* paEntry, uint32_t MaxEntries);
int SP_FsMove(const char* sNew, const char* sOld);
ZELVO_ALGO_INFO* SP_NorAlgoInfo(uint32_t Kind, uint32_t ExtraCode, uint32_t NumChips, uint32_t BitsPerChip,
                                uint32_t CoreFamily);

namespace {

/* Callers reach entries directly, not through an export: each modelled entry
 * takes the API lock itself (SP_ENTRY_CALL) and writes its trace line. */
/* Entries without a model of their own: they answer Result (entry 10's 1:
 * memory can be accessed while the core runs; the others 0), write
 * nothing through their arguments and say so in the trace. Each has the
 * exact type its callers use (P<N, ...> below), so a call through a typed
 * pointer is a call of that type. */
template <uint32_t N, int Result, typename... A>
int _Plain(A...) {
  SP_ENTRY_CALL Call(N);
  if (int r; Call.Faulted(&r)) {
    return Call.Done(r);
  }
  return Call.Done(Result);
}

/* Entries 19 and 20: called by a flash algorithm after its RAM code was
 * downloaded and before the target is restored; nothing to do here but to
 * say so in the trace. */
int _AfterDownload(void* pContext, void* pReserved) {
  (void)pContext;
  (void)pReserved;
  SP_ENTRY_CALL Call(19);
  if (int r; Call.Faulted(&r)) {
    return Call.Done(r);
  }
  return Call.Done(0);
}
int _BeforeRestore(void* pContext, void* pReserved) {
  (void)pContext;
  (void)pReserved;
  SP_ENTRY_CALL Call(20);
  if (int r; Call.Faulted(&r)) {
    return Call.Done(r);
  }
  return Call.Done(0);
}

/* Entry 14: the NOR RAM code for an organisation (SP_NorAlgo.cpp), or
 * null; the trace line's result is 1 for a description. */
ZELVO_ALGO_INFO* _ExtAlgoInfo(uint32_t Kind, uint32_t ExtraCode, uint32_t NumChips, uint32_t BitsPerChip,
                              uint32_t CoreFamily) {
  SP_ENTRY_CALL Call(14);
  ZELVO_ALGO_INFO* p = SP_NorAlgoInfo(Kind, ExtraCode, NumChips, BitsPerChip, CoreFamily);
  Call.Done(p != nullptr ? 1 : 0);
  return p;
}

/* Entry 15: number and variant of an algorithm description the library
 * handed out; -1 for any other pointer. */
int _AlgoNumber(const ZELVO_ALGO_INFO* pAlgoInfo, uint32_t* pNumber, uint32_t* pVariant) {
  SP_ENTRY_CALL Call(15);
  if (int r; Call.Faulted(&r)) {
    return Call.Done(r);
  }
  return Call.Done(SP_AlgoId(pAlgoInfo, pNumber, pVariant));
}

int _ProbeInfo(ZELVO_PROBE_INFO* pInfo) {
  SP_ENTRY_CALL Call(33);
  if (int r; Call.Faulted(&r)) {
    return Call.Done(r);
  }
  if (pInfo == nullptr || SP_OpenProbeConf() == nullptr) {
    return Call.Done(-1);
  }
  std::memset(pInfo, 0, sizeof(*pInfo));
  pInfo->ProtocolKind = SP_OpenProbeConf()->ProtocolKind;
  pInfo->USBSpeedMode = SP_OpenProbeConf()->USBSpeedMode;
  return Call.Done(0);
}

/* Entry 57: a word of the MEM-AP's register space, from the debug-port
 * model (IDR, BASE and the live CSW and TAR). */
int _ReadItemAPSpace(uint32_t APBase, uint32_t RegOff, uint32_t* pData) {
  (void)APBase;
  SP_ENTRY_CALL Call(57);
  if (int r; Call.Faulted(&r)) {
    return Call.Done(r);
  }
  if (pData == nullptr) {
    return Call.Done(-1);
  }
  return Call.Done(SP_ReadAPSpace(RegOff, pData));
}

/* Entry 58: memory words through the MEM-AP. */
int _ReadMemAP(uint32_t APIndex, uint64_t Addr, uint32_t NumItems, uint32_t Flags, uint32_t* paData) {
  (void)APIndex;
  (void)Flags;
  SP_ENTRY_CALL Call(58);
  if (int r; Call.Faulted(&r)) {
    return Call.Done(r);
  }
  if (NumItems > 64 || (paData == nullptr && NumItems > 0) || (Addr & 3) != 0) {
    return Call.Done(-1);
  }
  uint32_t n = NumItems * 4;
  return Call.Done(SP_ReadTarget(Addr, n, paData) == n ? 0 : -1);
}

/* Entries 37 and 38: a RISC-V CSR is the core's register at the CSR's
 * address; size 4 or 8 bytes, 0 for the core's XLEN (8 on the RV64 core
 * id 0x1300FFFF). Other families have no CSRs: -1. */
SP_CORE* _RISCVCore(uint32_t* pSize) {
  SP_TARGET* pT = SP_ConnectedTarget();
  SP_CORE* c = pT != nullptr ? pT->pCore.get() : nullptr;
  if (c == nullptr || c->Conf().Family != 19) {
    return nullptr;
  }
  if (*pSize == 0) {
    *pSize = c->Conf().CoreId == 0x1300FFFFu ? 8 : 4;
  }
  return *pSize == 4 || *pSize == 8 ? c : nullptr;
}

int _ReadCSR(uint32_t RegIndex, uint64_t* pValue, uint32_t RegSize) {
  SP_ENTRY_CALL Call(37);
  if (int r; Call.Faulted(&r)) {
    return Call.Done(r);
  }
  SP_CORE* c = _RISCVCore(&RegSize);
  if (c == nullptr || pValue == nullptr || RegIndex > 0xFFF) {
    return Call.Done(-1);
  }
  uint64_t v = c->ReadReg(RegIndex);
  *pValue = RegSize == 4 ? (v & 0xFFFFFFFFu) : v;
  return Call.Done(0);
}

int _WriteCSR(uint32_t RegIndex, uint64_t Value, uint32_t RegSize) {
  SP_ENTRY_CALL Call(38);
  if (int r; Call.Faulted(&r)) {
    return Call.Done(r);
  }
  SP_CORE* c = _RISCVCore(&RegSize);
  if (c == nullptr || RegIndex > 0xFFF) {
    return Call.Done(-1);
  }
  return Call.Done(c->WriteReg(RegIndex, RegSize == 4 ? (Value & 0xFFFFFFFFu) : Value) == 0 ? 0 : -1);
}

int _LoaderInfo(int32_t DevIndex, uint64_t BankAddr, const char* sLoader, ZELVO_LOADER_INFO* pInfo) {
  SP_ENTRY_CALL Call(59);
  if (int r; Call.Faulted(&r)) {
    return Call.Done(r);
  }
  return Call.Done(SP_EntryLoaderInfo(DevIndex, BankAddr, sLoader, pInfo));
}

int _BankInfo(int32_t DevIndex, uint64_t BankAddr, ZELVO_BANK_INFO* pInfo) {
  SP_ENTRY_CALL Call(70);
  if (int r; Call.Faulted(&r)) {
    return Call.Done(r);
  }
  return Call.Done(SP_EntryBankInfo(DevIndex, BankAddr, pInfo));
}

int _MRUGetList(uint32_t Group, char* sBuf, uint32_t BufSize) {
  SP_ENTRY_CALL Call(4);
  if (int r; Call.Faulted(&r)) {
    return Call.Done(r);
  }
  return Call.Done(SP_EntryMRUGetList(Group, sBuf, BufSize));
}

/* Entries 61-65 and 73: the script engine (SP_Script.cpp). */
int _ScriptTranslate(ZELVO_SCRIPT_TRANSLATE_REQ* p) {
  SP_ENTRY_CALL Call(61);
  if (int r; Call.Faulted(&r)) {
    return Call.Done(r);
  }
  if (p == nullptr || p->sPath == nullptr || p->pfAlloc == nullptr || p->ppCode == nullptr || p->pCodeSize == nullptr) {
    return Call.Done(-1);
  }
  *p->ppCode = nullptr;
  *p->pCodeSize = 0;
  std::vector<uint8_t> Code;
  std::string sError;
  if (SP_ScriptCompileFile(p->sPath, &Code, &sError) != 0) {
    if (p->pfError != nullptr) {
      p->pfError(sError.c_str());
    }
    return Call.Done(-1);
  }
  void* pOut = p->pfAlloc((uint32_t)Code.size());
  if (pOut == nullptr) {
    return Call.Done(-1);
  }
  std::memcpy(pOut, Code.data(), Code.size());
  *p->ppCode = pOut;
  *p->pCodeSize = (uint32_t)Code.size();
  return Call.Done(0);
}

int _ScriptLoad(const void* pCode, uint32_t Size) {
  SP_ENTRY_CALL Call(62);
  if (int r; Call.Faulted(&r)) {
    return Call.Done(r);
  }
  return Call.Done(SP_ScriptLoad(pCode, Size));
}

int _ScriptRelease(int32_t Handle) {
  SP_ENTRY_CALL Call(63);
  if (int r; Call.Faulted(&r)) {
    return Call.Done(r);
  }
  return Call.Done(SP_ScriptRelease(Handle));
}

int _ScriptHasFunc(int32_t Handle, const char* sFunc) {
  SP_ENTRY_CALL Call(64);
  if (int r; Call.Faulted(&r)) {
    return Call.Done(r);
  }
  return Call.Done(SP_ScriptHasFunc(Handle, sFunc));
}

int _ScriptSetConfig(int32_t Handle, const char* sKey, const char* sValue) {
  SP_ENTRY_CALL Call(71);
  std::string sArgs = std::to_string(Handle) + ",";
  SP_JsonString(sArgs, sKey);
  sArgs += ",";
  SP_JsonString(sArgs, sValue);
  if (int r; Call.Faulted(&r)) {
    return Call.Done(r, sArgs.c_str());
  }
  return Call.Done(SP_ScriptSetConfig(Handle, sKey, sValue), sArgs.c_str());
}

int _ScriptExec(int32_t Handle, const char* sFunc, int32_t* pResult, const uint32_t* paArgs, uint32_t NumArgs) {
  SP_ENTRY_CALL Call(65);
  if (int r; Call.Faulted(&r)) {
    return Call.Done(r);
  }
  return Call.Done(SP_ScriptExec(Handle, sFunc, pResult, paArgs, NumArgs, nullptr, 0));
}

int _ScriptExecData(int32_t Handle, const char* sFunc, int32_t* pResult, const uint32_t* paArgs, uint32_t NumArgs,
                    const void* pData, uint32_t DataSize) {
  SP_ENTRY_CALL Call(73);
  if (int r; Call.Faulted(&r)) {
    return Call.Done(r);
  }
  return Call.Done(SP_ScriptExec(Handle, sFunc, pResult, paArgs, NumArgs, pData, DataSize));
}

/* Entries 50 and 51: the probe's file system (SP_ProbeFs.cpp). */
int _FileList(const char* sFolder, ZELVO_FILE_ENTRY* paEntry, uint32_t MaxEntries) {
  SP_ENTRY_CALL Call(50);
  if (int r; Call.Faulted(&r)) {
    return Call.Done(r);
  }
  return Call.Done(SP_FsListFolder(sFolder, paEntry, MaxEntries));
}
int _FileMove(const char* sNew, const char* sOld) {
  SP_ENTRY_CALL Call(51);
  if (int r; Call.Faulted(&r)) {
    return Call.Done(r);
  }
  return Call.Done(SP_FsMove(sNew, sOld));
}

/* Entry 24: CoreSight AP/DP accesses, 24-byte records the library passes
 * on as they are; the trace line carries them as hex. */
int _AccAPDPRegMultiple(void* paOp, uint32_t NumOps) {
  SP_ENTRY_CALL Call(24);
  if (int r; Call.Faulted(&r)) {
    return Call.Done(r);
  }
  if (paOp == nullptr && NumOps > 0) {
    return Call.Done(-1, "null,0");
  }
  std::string sArgs = "\"";
  static const char acHex[] = "0123456789abcdef";
  const uint8_t* p = static_cast<const uint8_t*>(paOp);
  for (uint64_t i = 0; p != nullptr && i < 24 * (uint64_t)NumOps; ++i) {
    sArgs += acHex[p[i] >> 4];
    sArgs += acHex[p[i] & 15];
  }
  sArgs += "\"," + std::to_string(NumOps);
  return Call.Done(0, sArgs.c_str());
}

/* Entry 60: the open probe's MAC address as 6 bytes; -1 without a probe,
 * without an address (all zeros) or for a buffer of fewer than 6 bytes. */
int _GetMACAddr(void* pBuf, uint32_t BufSize) {
  SP_ENTRY_CALL Call(60);
  if (int r; Call.Faulted(&r)) {
    return Call.Done(r);
  }
  const SP_PROBE_CONF* pProbe = SP_OpenProbeConf();
  static const uint8_t abNone[6] = {};
  if (pProbe == nullptr || pBuf == nullptr || BufSize < 6 || std::memcmp(pProbe->abMAC, abNone, 6) == 0) {
    return Call.Done(-1);
  }
  std::memcpy(pBuf, pProbe->abMAC, 6);
  return Call.Done(0);
}

/* Entries 66 and 67: the open probe's nickname (at most 31 characters).
 * 66 copies it, cut to the buffer, and answers its length; 67 sets it. */
int _GetNickname(void* pBuf, uint32_t BufSize) {
  char* sBuf = static_cast<char*>(pBuf);
  SP_ENTRY_CALL Call(66);
  if (int r; Call.Faulted(&r)) {
    return Call.Done(r);
  }
  const SP_PROBE_CONF* pProbe = SP_OpenProbeConf();
  if (pProbe == nullptr || sBuf == nullptr || BufSize == 0) {
    return Call.Done(-1);
  }
  SP_CopyText(sBuf, BufSize, pProbe->sNickname);
  return Call.Done((int)std::strlen(sBuf));
}
int _SetNickname(const char* sName) {
  SP_ENTRY_CALL Call(67);
  if (int r; Call.Faulted(&r)) {
    return Call.Done(r);
  }
  SP_SESSION& S = SP_Session();
  if (S.OpenProbe < 0 || sName == nullptr || std::strlen(sName) > 31) {
    return Call.Done(-1);
  }
  S.Config.Probes[S.OpenProbe].sNickname = sName;
  std::string sArgs;
  SP_JsonString(sArgs, sName);
  return Call.Done(0, sArgs.c_str());
}

/* Entries 68 and 69: the executables the probe lists (probe key
 * "exec_list"). 68 points up to MaxItems pointers at the names (library
 * memory) and answers how many there are, which may be more; 69 fills the
 * 8-byte record {8, index} of a listed name and answers -1 for any other. */
int _ExecGetList(const char** pasName, uint32_t MaxItems) {
  SP_ENTRY_CALL Call(68);
  if (int r; Call.Faulted(&r)) {
    return Call.Done(r);
  }
  const SP_PROBE_CONF* pProbe = SP_OpenProbeConf();
  if (pProbe == nullptr || (pasName == nullptr && MaxItems > 0)) {
    return Call.Done(-1);
  }
  for (uint32_t i = 0; i < MaxItems && i < pProbe->ExecList.size(); ++i) {
    pasName[i] = pProbe->ExecList[i].c_str();
  }
  std::string sArgs = pasName != nullptr ? "\"p\"," : "null,";
  sArgs += std::to_string(MaxItems);
  return Call.Done((int)pProbe->ExecList.size(), sArgs.c_str());
}
int _ExecGetInfo(const char* sName, void* pRecord) {
  uint32_t* pInfo = static_cast<uint32_t*>(pRecord);
  SP_ENTRY_CALL Call(69);
  if (int r; Call.Faulted(&r)) {
    return Call.Done(r);
  }
  const SP_PROBE_CONF* pProbe = SP_OpenProbeConf();
  std::string sArgs;
  SP_JsonString(sArgs, sName);
  if (pProbe == nullptr || sName == nullptr || pInfo == nullptr) {
    return Call.Done(-1, sArgs.c_str());
  }
  for (size_t i = 0; i < pProbe->ExecList.size(); ++i) {
    if (pProbe->ExecList[i] == sName) {
      pInfo[0] = 8;
      pInfo[1] = (uint32_t)i;
      return Call.Done(0, sArgs.c_str());
    }
  }
  return Call.Done(-1, sArgs.c_str());
}

struct ENTRY {
  uint32_t Num;
  void*    pf;
};

/* An entry without a model: number, result and the argument types. */
#define PLAIN(N, ...) {N, (void*)&_Plain<N, 0, ##__VA_ARGS__>}

const ENTRY _aEntry[] = {
    PLAIN(2, const uint32_t*, uint32_t*), PLAIN(3, uint32_t*),
    {4, (void*)&_MRUGetList},
    PLAIN(8), PLAIN(9, uint8_t, uint8_t, uint32_t*), {10, (void*)&_Plain<10, 1>}, PLAIN(11), PLAIN(12),
    {14, (void*)&_ExtAlgoInfo},
    {15, (void*)&_AlgoNumber},
    PLAIN(16, const void*, uint32_t*, uint32_t*), PLAIN(17, const void*, uint32_t), PLAIN(18, const void*, void*),
    {19, (void*)&_AfterDownload}, {20, (void*)&_BeforeRestore},
    PLAIN(21, uint32_t), PLAIN(22, void*, uint32_t), {24, (void*)&_AccAPDPRegMultiple},
    PLAIN(25, const void*, uint32_t), PLAIN(26, const void*, void*, const uint32_t*, uint32_t), PLAIN(27),
    PLAIN(28, const void*, uint32_t, void*, uint32_t),
    PLAIN(30, void*), PLAIN(31, uint32_t, uint32_t, void*), PLAIN(32, uint32_t, uint32_t, void*),
    {33, (void*)&_ProbeInfo}, PLAIN(34, const char*), PLAIN(35, const char*, int32_t*, const uint32_t*, uint32_t),
    {37, (void*)&_ReadCSR}, {38, (void*)&_WriteCSR},
    PLAIN(41, uint32_t, uint32_t, void*), PLAIN(42, uint32_t, uint32_t, void*),
    {50, (void*)&_FileList}, {51, (void*)&_FileMove},
    PLAIN(52, uint32_t, uint32_t), PLAIN(53, const void*, uint32_t), PLAIN(54, void*, uint32_t, uint32_t), PLAIN(55),
    PLAIN(56, const void*, uint32_t, uint32_t),
    {57, (void*)&_ReadItemAPSpace}, {58, (void*)&_ReadMemAP}, {59, (void*)&_LoaderInfo},
    {60, (void*)&_GetMACAddr},
    {61, (void*)&_ScriptTranslate}, {62, (void*)&_ScriptLoad}, {63, (void*)&_ScriptRelease},
    {64, (void*)&_ScriptHasFunc}, {65, (void*)&_ScriptExec}, {73, (void*)&_ScriptExecData},
    {71, (void*)&_ScriptSetConfig},
    {66, (void*)&_GetNickname}, {67, (void*)&_SetNickname}, {68, (void*)&_ExecGetList}, {69, (void*)&_ExecGetInfo},
    {70, (void*)&_BankInfo},
    PLAIN(75, const void*, const uint32_t*, uint32_t), PLAIN(76, void*), PLAIN(77, uint64_t, uint32_t, void*),
    PLAIN(78, uint64_t, uint32_t, void*), PLAIN(79, void*, uint32_t), PLAIN(80, const char*, char*, uint32_t),
    PLAIN(88), PLAIN(92, void*), PLAIN(93, uint32_t, uint32_t, uint32_t*),
};

#undef PLAIN

/* "entry <n>": stable names for the serialisation check. */
const char* _EntryName(uint32_t Num) {
  static const std::vector<std::string> s_asName = [] {
    std::vector<std::string> v;
    for (uint32_t i = 0; i < ZELVO_ENTRY_NUM_MAX; ++i) {
      v.push_back("entry " + std::to_string(i));
    }
    return v;
  }();
  return Num < s_asName.size() ? s_asName[Num].c_str() : "entry";
}

}  // namespace

SP_ENTRY_CALL::SP_ENTRY_CALL(uint32_t Num) : m_Check(_EntryName(Num)), m_Guard(SP_Session().Lock), m_Num(Num) {
  m_Check.Report();
}

bool SP_ENTRY_CALL::Faulted(int* pResult) {
  long long r = 0;
  if (!SP_CheckFault(_EntryName(m_Num), &r)) {
    return false;
  }
  *pResult = (int)r;
  return true;
}

int SP_ENTRY_CALL::Done(int Result, const char* sArgs) {
  std::string s = "{\"entry\":" + std::to_string(m_Num);
  if (sArgs != nullptr) {
    s += ",\"args\":[";
    s += sArgs;
    s += "]";
  }
  SP_TraceLine(s + ",\"result\":" + std::to_string(Result) + SP_TracePid() + "}");
  return Result;
}

void* SPI_GetpFunc(uint32_t Entry) {
  if (SP_Session().Config.HiddenEntries.count(Entry) != 0) {
    return nullptr;
  }
  if (void* p = SP_SpiEntry(Entry)) {
    return p;  /* SPI lists and flash download (SP_SpiBus.cpp) */
  }
  if (void* pf = SP_ConnServerEntry(Entry)) {
    return pf;
  }
  for (const ENTRY& e : _aEntry) {
    if (e.Num == Entry) {
      return e.pf;
    }
  }
  return nullptr;
}
