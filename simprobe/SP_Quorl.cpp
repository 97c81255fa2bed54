/* SP_Quorl: the host side of the Quorl channels (QUORLTERMINAL_*).
 *
 * Control(0) starts the terminal: with an address it uses that address,
 * else the one of "setquorladdr", else the ranges of
 * "SetQuorlSearchRanges", else all RAM; Control(1) stops and forgets the
 * block. While the block is not found, Control(3) searches again and
 * answers -2 (so does Control(2)); both answer -2 too while no probe is
 * open in this process. While the terminal is started and the block is not
 * found, Read and Write search again and answer 0 (nothing read, nothing
 * taken). Every access reads the block again
 * from target memory and checks it whole; a block that no longer holds is
 * forgotten. A Reset forgets it too: the target writes it anew after it
 * starts. Reads move the probe clock like every sampling read; writes
 * never wait for the target. */
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "SP.h"
#include "target/quorl.h"

namespace {

constexpr int kNotFound = -2;
constexpr int kNotAvailable = -2;  /* no probe open in this process */
constexpr size_t kMaxRanges = 10;

/* Where the block may lie: [start, end) pieces. */
std::vector<std::pair<uint64_t, uint64_t>> _SearchArea(SP_TARGET* pT) {
  SP_SESSION& S = SP_Session();
  std::vector<std::pair<uint64_t, uint64_t>> v;
  auto itAddr = S.Flags.find("setquorladdr");
  if (S.Sampling.Quorl.AddrGiven || itAddr != S.Flags.end()) {
    uint64_t a = S.Sampling.Quorl.AddrGiven ? S.Sampling.Quorl.Addr : std::strtoull(itAddr->second.c_str(), nullptr, 0);
    v.push_back({a, a + 1});
    return v;
  }
  auto itRanges = S.Flags.find("setquorlsearchranges");
  std::vector<std::pair<uint64_t, uint64_t>> Ranges;
  if (itRanges != S.Flags.end() && SP_ParseQuorlRanges(itRanges->second, &Ranges)) {
    for (const auto& r : Ranges) {
      v.push_back({r.first, r.first + r.second});
    }
    return v;
  }
  for (const SP_BUS_REGION& r : pT->Bus.Regions()) {
    if (r.Win.Kind == SP_WIN_RAM) {
      v.push_back({r.Win.Base, (uint64_t)r.Win.Base + r.Win.Size});
    }
  }
  return v;
}

/* The first valid block that starts in the search area, lowest address of
 * each piece first. */
bool _Search(SP_TARGET* pT, SP_QUORL_BLOCK* pBlock) {
  static const char acId[8] = "QuorlCB";  /* the id up to its first NUL */
  for (const auto& Piece : _SearchArea(pT)) {
    for (SP_BUS_REGION& r : pT->Bus.Regions()) {
      uint64_t Lo = std::max<uint64_t>(Piece.first, r.Win.Base);
      uint64_t Hi = std::min<uint64_t>(Piece.second, (uint64_t)r.Win.Base + r.Win.Size);
      if (r.Win.Kind != SP_WIN_RAM || Lo >= Hi) {
        continue;
      }
      const uint8_t* pData = r.Data.data();
      size_t Off = (size_t)(Lo - r.Win.Base);
      size_t End = (size_t)(Hi - r.Win.Base);
      while (Off < End) {
        size_t Len = std::min(r.Data.size() - Off, End - Off + sizeof(acId) - 1);  /* a match must start before End */
        const void* pHit = memmem(pData + Off, Len, acId, sizeof(acId));
        if (pHit == nullptr) {
          break;
        }
        size_t At = (size_t)(static_cast<const uint8_t*>(pHit) - pData);
        if (At >= End) {
          break;
        }
        if ((At & 3u) == 0 && SP_QuorlReadBlock(pT, r.Win.Base + (uint32_t)At, pBlock)) {
          return true;
        }
        Off = At + 1;
      }
    }
  }
  return false;
}

/* The block, read again: the found one while it still holds, else (with
 * Search) a new search. */
bool _Block(SP_TARGET* pT, SP_QUORL_BLOCK* pBlock, bool Search) {
  SP_QUORL_HOST& Q = SP_Session().Sampling.Quorl;
  if (Q.Found && SP_QuorlReadBlock(pT, Q.Block, pBlock)) {
    return true;
  }
  Q.Found = false;
  if (Search && _Search(pT, pBlock)) {
    Q.Found = true;
    Q.Block = pBlock->Addr;
  }
  return Q.Found;
}

std::string _Hex(const uint8_t* p, size_t n) {
  static const char acHex[] = "0123456789abcdef";
  std::string s;
  s.reserve(2 * n);
  for (size_t i = 0; i < n; ++i) {
    s += acHex[p[i] >> 4];
    s += acHex[p[i] & 15];
  }
  return s;
}

/* A number of the ranges text: the start is hex ("0x" optional), the size
 * decimal unless it begins with "0x". */
bool _RangeNum(std::string s, bool Start, uint64_t* pValue) {
  bool Hex = s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X');
  if (Hex) {
    s = s.substr(2);
  }
  if (s.empty()) {
    return false;
  }
  char* pEnd = nullptr;
  errno = 0;
  unsigned long long v = std::strtoull(s.c_str(), &pEnd, Start || Hex ? 16 : 10);
  if (*pEnd != '\0' || errno != 0 || s[0] == '-' || s[0] == '+') {
    return false;
  }
  *pValue = v;
  return true;
}

}  // namespace

bool SP_ParseQuorlRanges(const std::string& sValue, std::vector<std::pair<uint64_t, uint64_t>>* pRanges) {
  /* "a b, c d" (pairs separated by commas) or "a b c d" (blanks alone) */
  std::vector<std::vector<std::string>> Pairs;
  if (sValue.find(',') != std::string::npos) {
    std::string sPart;
    std::istringstream Parts(sValue);
    while (std::getline(Parts, sPart, ',')) {
      std::istringstream p(sPart);
      std::vector<std::string> Pair;
      for (std::string w; p >> w;) {
        Pair.push_back(w);
      }
      Pairs.push_back(Pair);
    }
    if (!sValue.empty() && sValue.back() == ',') {
      Pairs.push_back({});  /* a comma with nothing behind it */
    }
  } else {
    std::istringstream In(sValue);
    std::vector<std::string> Words;
    for (std::string w; In >> w;) {
      Words.push_back(w);
    }
    for (size_t i = 0; i < Words.size(); i += 2) {
      Pairs.push_back(std::vector<std::string>(Words.begin() + (long)i, Words.begin() + (long)std::min(i + 2, Words.size())));
    }
  }
  if (Pairs.empty() || Pairs.size() > kMaxRanges) {
    return false;
  }
  std::vector<std::pair<uint64_t, uint64_t>> v;
  for (const std::vector<std::string>& p : Pairs) {
    uint64_t a, b;
    if (p.size() != 2 || !_RangeNum(p[0], true, &a) || !_RangeNum(p[1], false, &b)) {
      return false;
    }
    v.push_back({a, b});
  }
  if (pRanges != nullptr) {
    *pRanges = v;
  }
  return true;
}

void SP_QuorlStop() { SP_Session().Sampling.Quorl = SP_QUORL_HOST(); }

void SP_QuorlForget() { SP_Session().Sampling.Quorl.Found = false; }

int SPI_QUORLTERMINAL_Control(uint32_t Cmd, void* p) {
  SP_SESSION& S = SP_Session();
  SP_QUORL_HOST& Q = S.Sampling.Quorl;
  if (S.OpenProbe < 0 && (Cmd == 2 || Cmd == 3)) {
    return kNotAvailable;  /* another process may hold the probe: nothing to tell from here */
  }
  SP_TARGET* pT = SP_ConnectedTarget();
  if (pT == nullptr) {
    return -1;
  }
  bool Trace = SP_TraceIsOn();
  std::string sExtra = ",\"cmd\":" + std::to_string(Cmd);
  int r = -1;
  SP_QUORL_BLOCK B;
  switch (Cmd) {
    case 0:  /* start, searching or at the given address */
      Q = SP_QUORL_HOST();
      Q.Started = true;
      if (p != nullptr) {
        std::memcpy(&Q.Addr, p, 4);
        Q.AddrGiven = true;
        sExtra += ",\"addr\":" + std::to_string(Q.Addr);
      }
      SP_MarkSamplingStart();
      _Block(pT, &B, true);
      r = 0;
      break;
    case 1:
      SP_QuorlStop();
      r = 0;
      break;
    case 2: {  /* the descriptor of a channel: index and direction in, name, size and flags out */
      ZELVO_QUORL_CHANNEL_DESC* pDesc = static_cast<ZELVO_QUORL_CHANNEL_DESC*>(p);
      if (pDesc == nullptr || !Q.Started) {
        break;
      }
      if (!_Block(pT, &B, true)) {
        r = kNotFound;
        break;
      }
      const std::vector<SP_QUORL_CHANNEL>* pList = pDesc->Direction == 0 ? &B.Up : pDesc->Direction == 1 ? &B.Down : nullptr;
      if (pList == nullptr || pDesc->BufferIndex < 0 || (size_t)pDesc->BufferIndex >= pList->size()) {
        break;
      }
      const SP_QUORL_CHANNEL& Ch = (*pList)[(size_t)pDesc->BufferIndex];
      SP_CopyText(pDesc->acName, sizeof(pDesc->acName), Ch.sName);
      pDesc->SizeOfBuffer = Ch.Size;
      pDesc->Flags = Ch.Flags;
      if (Trace) {
        sExtra += ",\"channel\":{\"index\":" + std::to_string(pDesc->BufferIndex) +
                  ",\"direction\":" + std::to_string(pDesc->Direction) + ",\"name\":";
        SP_JsonString(sExtra, pDesc->acName);
        sExtra += ",\"size\":" + std::to_string(Ch.Size) + ",\"flags\":" + std::to_string(Ch.Flags) + "}";
      }
      r = 0;
      break;
    }
    case 3: {  /* the number of channels of a direction */
      const uint32_t* pDir = static_cast<const uint32_t*>(p);
      if (pDir == nullptr || !Q.Started || *pDir > 1) {
        break;
      }
      r = _Block(pT, &B, true) ? (int)(*pDir == 0 ? B.Up.size() : B.Down.size()) : kNotFound;
      if (Trace) {
        sExtra += ",\"direction\":" + std::to_string(*pDir) + ",\"count\":" + std::to_string(r);
      }
      break;
    }
    default:
      break;
  }
  if (Trace) {
    SP_TraceCallExtra(sExtra);
  }
  return r;
}

int SPI_QUORLTERMINAL_Read(uint32_t BufferIndex, void* pBuffer, uint32_t BufferSize) {
  SP_SESSION& S = SP_Session();
  SP_TARGET* pT = SP_ConnectedTarget();
  if (pT == nullptr) {
    return -1;
  }
  SP_QUORL_BLOCK B;
  if (!S.Sampling.Quorl.Started || (pBuffer == nullptr && BufferSize > 0)) {
    SP_PassQuantum(pT);  /* a refused read is an ordinary call */
    return -1;
  }
  if (!_Block(pT, &B, true)) {
    SP_PassQuantum(pT);  /* no block yet: nothing to read, the search goes on */
    return 0;
  }
  if (BufferIndex >= B.Up.size()) {
    SP_PassQuantum(pT);
    return -1;
  }
  SP_PassReadTime(pT);
  if (!_Block(pT, &B, false) || BufferIndex >= B.Up.size()) {
    return -1;  /* the target took the block away meanwhile */
  }
  return SP_QuorlRingRead(pT, B.Up[BufferIndex], static_cast<uint8_t*>(pBuffer),
                          std::min<uint32_t>(BufferSize, 0x7FFFFFFFu));
}

int SPI_QUORLTERMINAL_Write(uint32_t BufferIndex, const void* pBuffer, uint32_t BufferSize) {
  SP_SESSION& S = SP_Session();
  SP_TARGET* pT = SP_ConnectedTarget();
  SP_QUORL_BLOCK B;
  if (pT == nullptr || !S.Sampling.Quorl.Started || (pBuffer == nullptr && BufferSize > 0)) {
    return -1;
  }
  const uint8_t* p = static_cast<const uint8_t*>(pBuffer);
  int r = 0;  /* no block yet: nothing taken, the search goes on */
  if (_Block(pT, &B, true)) {
    if (BufferIndex >= B.Down.size()) {
      return -1;
    }
    r = SP_QuorlRingWrite(pT, B.Down[BufferIndex], p, std::min<uint32_t>(BufferSize, 0x7FFFFFFFu));
  }
  if (SP_TraceIsOn()) {
    SP_TraceCallExtra(",\"data\":\"" + _Hex(p, r > 0 ? (size_t)r : 0) + "\"");
  }
  return r;
}

int SP_QuorlRelay(bool Up, uint32_t Index, uint8_t* p, uint32_t n) {
  SP_SESSION& S = SP_Session();
  SP_TARGET* pT = S.Connected ? S.pTarget : nullptr;
  SP_QUORL_BLOCK B;
  if (pT == nullptr || !S.Sampling.Quorl.Started || !_Block(pT, &B, true)) {
    return -1;
  }
  const std::vector<SP_QUORL_CHANNEL>& List = Up ? B.Up : B.Down;
  if (Index >= List.size()) {
    return -1;
  }
  return Up ? SP_QuorlRingRead(pT, List[Index], p, n) : SP_QuorlRingWrite(pT, List[Index], p, n);
}

void SP_QuorlLookAt(uint32_t Addr) {
  SP_SESSION& S = SP_Session();
  S.Flags.erase("setquorladdr");
  S.Sampling.Quorl.AddrGiven = Addr != 0;
  S.Sampling.Quorl.Addr = Addr;
  S.Sampling.Quorl.Found = false;
  if (Addr == 0) {
    S.Flags.erase("setquorlsearchranges");
  }
}

bool SP_QuorlSearchIn(const std::string& sRanges) {
  SP_SESSION& S = SP_Session();
  if (!SP_ParseQuorlRanges(sRanges, nullptr)) {
    return false;
  }
  S.Flags.erase("setquorladdr");
  S.Flags["setquorlsearchranges"] = sRanges;
  S.Sampling.Quorl.AddrGiven = false;
  S.Sampling.Quorl.Found = false;
  return true;
}
