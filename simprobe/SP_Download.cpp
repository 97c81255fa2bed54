/* SP_Download: the library's file download (DownloadFile, DownloadFile64).
 * A file that starts with the ELF magic is an ELF file whatever its name:
 * a 32-bit little-endian file of the target's machine, each PT_LOAD
 * segment's file bytes at its physical address. Other files are read by
 * their extension (case ignored): ".bin" and ".raw" are
 * raw bytes at the given address, ".hex" is Intel HEX, ".mot", ".srec",
 * ".s19", ".s28", ".s37" and ".s" are S-records (their addresses are their
 * own). Every byte is checked before one is written: all must be mapped,
 * flash only in enabled banks and programmable sectors; then the bytes go
 * through the flash download path of memory writes (sectors erased and
 * programmed, progress reported) and are read back through the host read
 * path. Each failure gives the error handler a text naming the file and
 * the address. */
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "SP.h"

namespace {

/* A run of bytes at an address, as a file gives it. */
struct DL_RUN {
  uint64_t Addr;
  std::vector<uint8_t> Data;
};

enum DL_FORMAT { DL_RAW, DL_HEX, DL_SREC, DL_ELF, DL_UNKNOWN };

DL_FORMAT _FormatOf(const std::string& sPath, std::string* psExt) {
  size_t Slash = sPath.find_last_of('/');
  size_t Dot = sPath.find_last_of('.');
  if (Dot == std::string::npos || (Slash != std::string::npos && Dot < Slash)) {
    psExt->clear();
    return DL_UNKNOWN;
  }
  *psExt = SP_Lower(sPath.substr(Dot));
  const std::string& e = *psExt;
  if (e == ".bin" || e == ".raw") {
    return DL_RAW;
  }
  if (e == ".hex") {
    return DL_HEX;
  }
  if (e == ".mot" || e == ".srec" || e == ".s19" || e == ".s28" || e == ".s37" || e == ".s") {
    return DL_SREC;
  }
  return DL_UNKNOWN;
}

int _Nibble(uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

/* The hexadecimal bytes of a record line after its first characters;
 * false for an odd count or a character that is no hex digit. */
bool _HexBytes(const std::string& sLine, size_t From, std::vector<uint8_t>* pOut) {
  pOut->clear();
  if ((sLine.size() - From) % 2 != 0) {
    return false;
  }
  for (size_t i = From; i < sLine.size(); i += 2) {
    int h = _Nibble((uint8_t)sLine[i]);
    int l = _Nibble((uint8_t)sLine[i + 1]);
    if (h < 0 || l < 0) {
      return false;
    }
    pOut->push_back((uint8_t)(h << 4 | l));
  }
  return true;
}

/* A record line: its text without the line end, and its place in a
 * reader's error text ("line <n>: "). */
struct DL_LINE {
  std::string sText;
  std::string sAt;
};

/* The file's non-empty lines (CR LF or LF end a line). */
std::vector<DL_LINE> _RecordLines(const std::vector<uint8_t>& Text) {
  std::vector<DL_LINE> v;
  std::string s;
  size_t LineNo = 1;
  auto End = [&] {
    if (!s.empty()) {
      v.push_back(DL_LINE{s, "line " + std::to_string(LineNo) + ": "});
    }
    s.clear();
    ++LineNo;
  };
  for (uint8_t c : Text) {
    if (c == '\n') {
      End();
    } else if (c != '\r') {
      s += (char)c;
    }
  }
  End();
  return v;
}

/* Appends bytes at Addr, extending the last run when they follow it. */
void _Add(std::vector<DL_RUN>* pRuns, uint64_t Addr, const uint8_t* p, size_t n) {
  if (n == 0) {
    return;
  }
  if (!pRuns->empty() && pRuns->back().Addr + pRuns->back().Data.size() == Addr) {
    pRuns->back().Data.insert(pRuns->back().Data.end(), p, p + n);
    return;
  }
  pRuns->push_back(DL_RUN{Addr, std::vector<uint8_t>(p, p + n)});
}

/* Intel HEX: data (00), end (01), segment (02) and linear (04) base
 * records; start addresses (03, 05) are read and ignored. */
bool _ReadHex(const std::vector<uint8_t>& Text, std::vector<DL_RUN>* pRuns, std::string* psWhy) {
  uint64_t Base = 0;
  std::vector<uint8_t> b;
  for (const DL_LINE& Line : _RecordLines(Text)) {
    const std::string& sLine = Line.sText;
    const std::string& sAt = Line.sAt;
    if (sLine[0] != ':' || !_HexBytes(sLine, 1, &b) || b.size() < 5 || b.size() != (size_t)b[0] + 5) {
      *psWhy = sAt + "not an Intel HEX record";
      return false;
    }
    uint8_t Sum = 0;
    for (uint8_t v : b) {
      Sum = (uint8_t)(Sum + v);
    }
    if (Sum != 0) {
      *psWhy = sAt + "checksum error";
      return false;
    }
    uint32_t Off = (uint32_t)b[1] << 8 | b[2];
    const uint8_t* pData = b.data() + 4;
    switch (b[3]) {
      case 0x00: _Add(pRuns, Base + Off, pData, b[0]); break;
      case 0x01: return true;
      case 0x02:
      case 0x04:
        if (b[0] != 2) {
          *psWhy = sAt + "an address record needs 2 data bytes";
          return false;
        }
        Base = (uint64_t)((uint32_t)pData[0] << 8 | pData[1]) << (b[3] == 0x02 ? 4 : 16);
        break;
      case 0x03:
      case 0x05: break;
      default:
        *psWhy = sAt + "unknown record type";
        return false;
    }
  }
  return true;
}

/* S-records: S1, S2 and S3 carry data with 2, 3 and 4 address bytes; S0,
 * S5, S6 and S7 to S9 are read and ignored. */
bool _ReadSrec(const std::vector<uint8_t>& Text, std::vector<DL_RUN>* pRuns, std::string* psWhy) {
  std::vector<uint8_t> b;
  for (const DL_LINE& Line : _RecordLines(Text)) {
    const std::string& sLine = Line.sText;
    const std::string& sAt = Line.sAt;
    if (sLine.size() < 4 || (sLine[0] != 'S' && sLine[0] != 's') || sLine[1] < '0' || sLine[1] > '9' ||
        !_HexBytes(sLine, 2, &b) || b.empty() || b.size() != (size_t)b[0] + 1) {
      *psWhy = sAt + "not an S-record";
      return false;
    }
    uint8_t Sum = 0;
    for (size_t i = 0; i + 1 < b.size(); ++i) {
      Sum = (uint8_t)(Sum + b[i]);
    }
    if ((uint8_t)~Sum != b.back()) {
      *psWhy = sAt + "checksum error";
      return false;
    }
    int Type = sLine[1] - '0';
    if (Type == 4) {
      *psWhy = sAt + "unknown record type";
      return false;
    }
    if (Type < 1 || Type > 3) {
      continue;
    }
    size_t AddrBytes = (size_t)Type + 1;
    if (b[0] < AddrBytes + 1) {
      *psWhy = sAt + "record too short for its address";
      return false;
    }
    uint64_t Addr = 0;
    for (size_t i = 0; i < AddrBytes; ++i) {
      Addr = Addr << 8 | b[1 + i];
    }
    _Add(pRuns, Addr, b.data() + 1 + AddrBytes, b.size() - 2 - AddrBytes);
  }
  return true;
}

constexpr uint16_t kElfMachineArm = 40;
constexpr uint16_t kElfMachineRiscV = 243;
constexpr uint32_t kElfLoad = 1;  /* PT_LOAD */

bool _IsElf(const std::vector<uint8_t>& Data) {
  return Data.size() >= 4 && Data[0] == 0x7F && Data[1] == 'E' && Data[2] == 'L' && Data[3] == 'F';
}

uint32_t _U32(const uint8_t* p) { return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24; }
uint16_t _U16(const uint8_t* p) { return (uint16_t)(p[0] | p[1] << 8); }

/* ELF: the file bytes of every PT_LOAD segment at its physical address, as
 * a loader places an image; *pMachine gets e_machine. */
bool _ReadElf(const std::vector<uint8_t>& F, std::vector<DL_RUN>* pRuns, uint16_t* pMachine, std::string* psWhy) {
  if (F.size() < 52) {
    *psWhy = "ELF header cut short";
    return false;
  }
  if (F[4] != 1) {
    *psWhy = "not a 32-bit ELF file";
    return false;
  }
  if (F[5] != 1) {
    *psWhy = "not a little-endian ELF file";
    return false;
  }
  *pMachine = _U16(&F[18]);
  uint32_t PhOff = _U32(&F[28]);
  uint16_t PhEntSize = _U16(&F[42]);
  uint16_t PhNum = _U16(&F[44]);
  if (PhNum != 0 && (PhEntSize < 32 || (uint64_t)PhOff + (uint64_t)PhEntSize * PhNum > F.size())) {
    *psWhy = "program headers outside the file";
    return false;
  }
  for (uint16_t i = 0; i < PhNum; ++i) {
    const uint8_t* ph = &F[PhOff + (size_t)i * PhEntSize];
    uint32_t Off = _U32(ph + 4);
    uint32_t PAddr = _U32(ph + 12);
    uint32_t FileSize = _U32(ph + 16);
    if (_U32(ph) != kElfLoad || FileSize == 0) {
      continue;
    }
    if ((uint64_t)Off + FileSize > F.size()) {
      *psWhy = "segment " + std::to_string(i) + " lies outside the file";
      return false;
    }
    pRuns->push_back(DL_RUN{PAddr, std::vector<uint8_t>(F.begin() + Off, F.begin() + Off + FileSize)});
  }
  return true;
}

/* Sorted by address, overlapping and touching runs merged (a later record
 * wins where two overlap). */
std::vector<DL_RUN> _Merge(std::vector<DL_RUN> Runs) {
  std::stable_sort(Runs.begin(), Runs.end(), [](const DL_RUN& a, const DL_RUN& b) { return a.Addr < b.Addr; });
  std::vector<DL_RUN> Out;
  for (DL_RUN& r : Runs) {
    if (!Out.empty() && r.Addr <= Out.back().Addr + Out.back().Data.size()) {
      DL_RUN& o = Out.back();
      size_t At = (size_t)(r.Addr - o.Addr);
      if (At + r.Data.size() > o.Data.size()) {
        o.Data.resize(At + r.Data.size());
      }
      std::memcpy(o.Data.data() + At, r.Data.data(), r.Data.size());
    } else {
      Out.push_back(std::move(r));
    }
  }
  return Out;
}

/* Checks every byte before one is written: the ZELVO_ERR_DL_ result, or 0. */
int _Check(SP_TARGET* pT, const std::string& sFile, const std::vector<DL_RUN>& Runs) {
  SP_SESSION& S = SP_Session();
  for (const DL_RUN& r : Runs) {
    uint64_t Addr = r.Addr;
    uint64_t End = r.Addr + r.Data.size();
    while (Addr < End) {
      SP_BUS_REGION* pReg = Addr <= 0xFFFFFFFFu ? pT->Bus.Find(Addr) : nullptr;
      if (pReg == nullptr) {
        SP_ErrorOut("Downloading %s failed: no memory at 0x%08llX", sFile.c_str(), (unsigned long long)Addr);
        return ZELVO_ERR_DL_WRITE_MEM;
      }
      uint64_t RegEnd = (uint64_t)pReg->Win.Base + pReg->Win.Size;
      uint32_t n = (uint32_t)(std::min(End, RegEnd) - Addr);
      if (pReg->Win.Kind == SP_WIN_FLASH) {
        if (!S.FlashDL) {
          SP_ErrorOut("Downloading %s failed at 0x%08llX: flash download is disabled", sFile.c_str(),
                      (unsigned long long)Addr);
          return ZELVO_ERR_DL_WRITE_MEM;
        }
        if (!SP_BankIsEnabled(pReg->Win.Base)) {
          SP_ErrorOut("Downloading %s failed at 0x%08llX: the flash bank at 0x%08X is disabled", sFile.c_str(),
                      (unsigned long long)Addr, pReg->Win.Base);
          return ZELVO_ERR_DL_WRITE_MEM;
        }
        if (pT->pFlashCtrl && !pT->pFlashCtrl->HostMayProgram(Addr, n)) {
          SP_ErrorOut("Downloading %s failed at 0x%08llX: the flash is %s", sFile.c_str(), (unsigned long long)Addr,
                      pT->pFlashCtrl->IsSecured() ? "secured" : "write protected");
          return ZELVO_ERR_DL_PROGRAM;
        }
        if (pT->pFlashCtrl && pT->pFlashCtrl->HostProgramFails(Addr, n)) {
          SP_ErrorOut("Downloading %s failed at 0x%08llX: the flash controller reports a programming error",
                      sFile.c_str(), (unsigned long long)Addr);
          return ZELVO_ERR_DL_PROGRAM;
        }
      }
      Addr += n;
    }
  }
  return 0;
}

int _Download(const char* sFile, uint64_t Addr) {
  if (sFile == nullptr || sFile[0] == 0) {
    SP_ErrorOut("Downloading failed: no file name");
    return ZELVO_ERR_DL_OPEN_FILE;
  }
  std::string sPath = sFile;
  std::string sExt;
  DL_FORMAT Format = _FormatOf(sPath, &sExt);
  std::vector<uint8_t> Text;
  std::string sWhy;
  if (!SP_ReadFile(sPath, &Text, &sWhy)) {
    SP_ErrorOut("Downloading %s failed: %s", sFile, sWhy.c_str());
    return ZELVO_ERR_DL_OPEN_FILE;
  }
  std::vector<DL_RUN> Runs;
  bool Ok = true;
  uint16_t Machine = 0;
  if (_IsElf(Text)) {
    Format = DL_ELF;
  }
  switch (Format) {
    case DL_RAW:
      if (!Text.empty() && Addr + Text.size() - 1 < Addr) {
        SP_ErrorOut("Downloading %s failed: the data end beyond the address space at 0x%08llX", sFile,
                    (unsigned long long)Addr);
        return ZELVO_ERR_DL_WRITE_MEM;
      }
      _Add(&Runs, Addr, Text.data(), Text.size());
      break;
    case DL_HEX: Ok = _ReadHex(Text, &Runs, &sWhy); break;
    case DL_SREC: Ok = _ReadSrec(Text, &Runs, &sWhy); break;
    case DL_ELF: Ok = _ReadElf(Text, &Runs, &Machine, &sWhy); break;
    default:
      SP_ErrorOut("Downloading %s failed: unknown file format \"%s\"", sFile, sExt.c_str());
      return ZELVO_ERR_DL_FORMAT;
  }
  if (!Ok) {
    SP_ErrorOut("Downloading %s failed: %s", sFile, sWhy.c_str());
    return ZELVO_ERR_DL_FORMAT;
  }
  Runs = _Merge(std::move(Runs));
  SP_TARGET* pT = SP_ConnectedTarget();
  if (pT == nullptr) {
    SP_ErrorOut("Downloading %s failed: no target connection", sFile);
    return ZELVO_ERR_GENERAL;
  }
  if (Format == DL_ELF) {
    uint16_t Want = pT->pDevice != nullptr && pT->pDevice->Family == 19 ? kElfMachineRiscV : kElfMachineArm;
    if (Machine != Want) {
      SP_ErrorOut("Downloading %s failed: ELF file for machine %u, the target needs %u", sFile, Machine, Want);
      return ZELVO_ERR_DL_FORMAT;
    }
  }
  int r = _Check(pT, sPath, Runs);
  if (r < 0) {
    return r;
  }
  for (const DL_RUN& Run : Runs) {  /* a run holds at most the file's bytes: 32-bit counts */
    uint32_t n = (uint32_t)Run.Data.size();
    uint32_t Done = SP_WriteTarget(Run.Addr, n, Run.Data.data());
    if (Done != n) {
      SP_ErrorOut("Downloading %s failed: writing at 0x%08llX", sFile, (unsigned long long)(Run.Addr + Done));
      return ZELVO_ERR_DL_PROGRAM;
    }
  }
  std::vector<uint8_t> Back;
  for (const DL_RUN& Run : Runs) {
    Back.assign(Run.Data.size(), 0);
    uint32_t Got = SP_ReadTarget(Run.Addr, (uint32_t)Run.Data.size(), Back.data());
    size_t i = 0;
    while (i < Got && Back[i] == Run.Data[i]) {
      ++i;
    }
    if (i < Run.Data.size()) {
      SP_ErrorOut("Downloading %s failed: verify failed at 0x%08llX", sFile, (unsigned long long)(Run.Addr + i));
      return ZELVO_ERR_DL_VERIFY;
    }
  }
  return 0;
}

}  // namespace

int SPI_DownloadFile(const char* sFile, uint32_t Addr) { return _Download(sFile, Addr); }
int SPI_DownloadFile64(const char* sFile, uint64_t Addr) { return _Download(sFile, Addr); }
