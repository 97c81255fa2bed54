/* kflc_pack: packs a flash loader ELF file into a "KFLC" container, the
 * compressed form in which the probe library delivers its loaders.
 *
 *   kflc_pack [--literal] [--swap] [--load ADDR] [--window W] loader.elf out.kflc
 *   kflc_pack --stream [--literal] [--window W] in.bin out.bin
 *
 * Container (header words little endian): "KFLC", u16 1, u16 flags (bit 0
 * 64-bit loader, bit 1 the image's words are big endian), load address,
 * image size, offset and size of `FlashDevice`, offset of the data segment
 * ("PrgData"), number of symbol words, the symbol words (kind in the top
 * byte, image offset in the low 24 bits), then the compressed image. The
 * image is every section with any of the flags write, alloc, execute, from
 * the lowest start to the highest end (gaps zero). --swap byte-swaps the
 * `FlashDevice` fields a big-endian loader holds in its own order (version,
 * device address, page size, sector list) and sets flag bit 1. --load sets
 * the load address (default: the lowest section address).
 *
 * Compressed stream: a bit sequence read least significant bit first; the
 * low 3 bits of the first byte are the window parameter W (0..6), then
 * tokens: 0 + 8 bits literal; 1 0 L match of 2 + L; 1 1 1 L match of 4 + L;
 * 1 1 0 then (value, stop) pairs: match of 4 + 2^k + V (the seventh pair has
 * no stop bit); length 259 ends the stream. A match is followed by 3 bits D:
 * 0 the previous distance, 1 W + 2 bits X (distance X + 1), 2..7 W + D bits X
 * (distance 2^(W+D) + X + 1). Matches are found greedily (or not at all with
 * --literal); --stream compresses a plain file into a bare stream.
 *
 * A build tool of the simulated library: it uses no suite code. */
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

typedef std::vector<uint8_t> BYTES;

/*********************************************************************
 * ELF (little endian, 32 and 64 bit), only what the container needs
 */
struct SECTION {
  std::string sName;
  uint32_t Type;
  uint64_t Flags, Addr, Offset, Size;
};
struct SYMBOL {
  uint64_t Value, Size;
  int Type;  /* STT_* */
};

struct ELF {
  bool Is64 = false;
  BYTES File;
  std::vector<SECTION> Sections;
  std::vector<std::pair<std::string, SYMBOL>> Symbols;

  uint64_t Get(uint64_t Off, int n) const {
    if (Off > File.size() || File.size() - Off < (uint64_t)n) {
      throw std::runtime_error("ELF file is cut short");
    }
    uint64_t v = 0;
    for (int i = 0; i < n; ++i) {
      v |= (uint64_t)File[Off + i] << (8 * i);
    }
    return v;
  }
  std::string Str(uint64_t Off) const {
    std::string s;
    while (Off < File.size() && File[Off] != 0) {
      s += (char)File[Off++];
    }
    return s;
  }
  const SECTION* Section(const char* sName) const {
    for (const SECTION& s : Sections) {
      if (s.sName == sName) {
        return &s;
      }
    }
    return nullptr;
  }
  const SYMBOL* Symbol(const char* sName) const {
    for (const auto& s : Symbols) {
      if (s.first == sName) {
        return &s.second;
      }
    }
    return nullptr;
  }
};

ELF _ReadElf(const BYTES& File) {
  ELF E;
  E.File = File;
  if (File.size() < 52 || std::memcmp(File.data(), "\x7f" "ELF", 4) != 0 || File[5] != 1) {
    throw std::runtime_error("not a little-endian ELF file");
  }
  E.Is64 = File[4] == 2;
  uint64_t ShOff = E.Is64 ? E.Get(0x28, 8) : E.Get(0x20, 4);
  uint32_t ShEntSize = (uint32_t)E.Get(E.Is64 ? 0x3A : 0x2E, 2);
  uint32_t ShNum = (uint32_t)E.Get(E.Is64 ? 0x3C : 0x30, 2);
  uint32_t ShStrNdx = (uint32_t)E.Get(E.Is64 ? 0x3E : 0x32, 2);
  std::vector<uint64_t> NameOff;
  for (uint32_t i = 0; i < ShNum; ++i) {
    uint64_t h = ShOff + (uint64_t)i * ShEntSize;
    SECTION s;
    NameOff.push_back(E.Get(h, 4));
    s.Type = (uint32_t)E.Get(h + 4, 4);
    s.Flags = E.Is64 ? E.Get(h + 8, 8) : E.Get(h + 8, 4);
    s.Addr = E.Is64 ? E.Get(h + 16, 8) : E.Get(h + 12, 4);
    s.Offset = E.Is64 ? E.Get(h + 24, 8) : E.Get(h + 16, 4);
    s.Size = E.Is64 ? E.Get(h + 32, 8) : E.Get(h + 20, 4);
    E.Sections.push_back(s);
  }
  if (ShStrNdx < E.Sections.size()) {
    for (size_t i = 0; i < E.Sections.size(); ++i) {
      E.Sections[i].sName = E.Str(E.Sections[ShStrNdx].Offset + NameOff[i]);
    }
  }
  for (const SECTION& s : E.Sections) {
    if (s.Type != 2) {  /* SHT_SYMTAB */
      continue;
    }
    uint32_t Link = 0;
    for (size_t i = 0; i < E.Sections.size(); ++i) {
      if (&E.Sections[i] == &s) {
        uint64_t h = ShOff + (uint64_t)i * ShEntSize;
        Link = (uint32_t)E.Get(h + (E.Is64 ? 40 : 24), 4);
      }
    }
    if (Link >= E.Sections.size()) {
      continue;
    }
    uint64_t StrOff = E.Sections[Link].Offset;
    uint64_t EntSize = E.Is64 ? 24 : 16;
    for (uint64_t o = 0; o + EntSize <= s.Size; o += EntSize) {
      uint64_t p = s.Offset + o;
      SYMBOL Sym;
      std::string sName = E.Str(StrOff + E.Get(p, 4));
      uint8_t Info = (uint8_t)E.Get(p + (E.Is64 ? 4 : 12), 1);
      Sym.Value = E.Is64 ? E.Get(p + 8, 8) : E.Get(p + 4, 4);
      Sym.Size = E.Is64 ? E.Get(p + 16, 8) : E.Get(p + 8, 4);
      Sym.Type = Info & 0xF;
      if (!sName.empty()) {
        E.Symbols.push_back({sName, Sym});
      }
    }
  }
  return E;
}

/*********************************************************************
 * Compressor
 */
class BITWRITER {
 public:
  void Put(uint32_t Value, int NumBits) {
    for (int i = 0; i < NumBits; ++i) {
      if (m_Bit == 0) {
        m_Out.push_back(0);
      }
      m_Out.back() |= (uint8_t)(((Value >> i) & 1u) << m_Bit);
      m_Bit = (m_Bit + 1) & 7;
    }
  }
  BYTES& Out() { return m_Out; }

 private:
  BYTES m_Out;
  int m_Bit = 0;
};

void _PutLength(BITWRITER& w, uint32_t Len) {
  if (Len < 4) {
    w.Put(1, 1);
    w.Put(0, 1);
    w.Put(Len - 2, 1);
    return;
  }
  w.Put(1, 1);
  w.Put(1, 1);
  if (Len < 6) {
    w.Put(1, 1);
    w.Put(Len - 4, 1);
    return;
  }
  w.Put(0, 1);
  uint32_t n = Len - 4;
  int k = 0;
  while ((n >> (k + 1)) != 0) {
    ++k;
  }
  uint32_t V = n - (1u << k);
  for (int i = 0; i < k; ++i) {
    w.Put((V >> i) & 1u, 1);
    if (i < 6) {
      w.Put(i == k - 1 ? 1u : 0u, 1);
    }
  }
}

void _PutDistance(BITWRITER& w, uint32_t W, uint32_t Dist, uint32_t* pLast) {
  if (Dist == *pLast) {
    w.Put(0, 3);
    return;
  }
  *pLast = Dist;
  if (Dist <= (1u << (W + 2))) {
    w.Put(1, 3);
    w.Put(Dist - 1, (int)W + 2);
    return;
  }
  for (uint32_t D = 2; D <= 7; ++D) {
    if (Dist <= (2u << (W + D))) {
      w.Put(D, 3);
      w.Put(Dist - (1u << (W + D)) - 1, (int)(W + D));
      return;
    }
  }
  throw std::logic_error("distance beyond the window");
}

BYTES _Compress(const BYTES& In, uint32_t W, bool Literal) {
  const uint32_t MaxDist = 1u << (W + 8);
  const uint32_t MaxLen = 258;
  const int HashBits = 15;
  BITWRITER w;
  w.Put(W, 3);
  std::vector<int32_t> Head(1u << HashBits, -1), Prev(In.size(), -1);
  auto Hash = [&](size_t i) { return ((In[i] << 10) ^ (In[i + 1] << 5) ^ In[i + 2]) & ((1u << HashBits) - 1); };
  auto Insert = [&](size_t i) {
    if (i + 2 < In.size()) {
      uint32_t h = Hash(i);
      Prev[i] = Head[h];
      Head[h] = (int32_t)i;
    }
  };
  uint32_t LastDist = 0;
  size_t i = 0;
  while (i < In.size()) {
    uint32_t BestLen = 0, BestDist = 0;
    if (!Literal && i + 2 < In.size()) {
      int Chain = 256;
      for (int32_t c = Head[Hash(i)]; c >= 0 && i - c <= MaxDist && Chain-- > 0; c = Prev[c]) {
        uint32_t n = 0;
        while (n < MaxLen && i + n < In.size() && In[c + n] == In[i + n]) {
          ++n;
        }
        if (n > BestLen) {
          BestLen = n;
          BestDist = (uint32_t)(i - c);
        }
      }
    }
    if (!Literal && BestLen < 3 && i > 0 && i + 1 < In.size() && In[i - 1] == In[i] && In[i] == In[i + 1]) {
      BestLen = 2;  /* a run of two behind an equal byte */
      BestDist = 1;
    }
    if (BestLen >= 2) {
      _PutLength(w, BestLen);
      _PutDistance(w, W, BestDist, &LastDist);
      for (uint32_t k = 0; k < BestLen; ++k) {
        Insert(i + k);
      }
      i += BestLen;
    } else {
      w.Put(0, 1);
      w.Put(In[i], 8);
      Insert(i);
      ++i;
    }
  }
  _PutLength(w, 259);  /* end of the stream */
  return w.Out();
}

/*********************************************************************
 * Container
 */
/* Symbol-word kinds by the names they stand for; a name found first wins. */
struct KIND_NAME {
  uint32_t Kind;
  const char* sName;
};
const KIND_NAME _aKind[] = {
    {0, "Init"}, {1, "UnInit"}, {2, "EraseSector"}, {3, "ProgramPage"}, {4, "EraseChip"}, {5, "BlankCheck"},
    {6, "Verify"},
    {7, "KOVREN_FL_Erase"}, {8, "KOVREN_FL_Program"}, {9, "KOVREN_FL_Read"}, {10, "KOVREN_FL_CalcCRC"},
    {11, "KOVREN_FL_Start"}, {12, "KOVREN_FL_GetFlashInfo"},
    {13, "KOVREN_OPEN_Erase"}, {14, "KOVREN_OPEN_Program"}, {15, "KOVREN_OPEN_Read"}, {16, "KOVREN_OPEN_CalcCRC"},
    {17, "KOVREN_OPEN_Start"}, {18, "KOVREN_OPEN_GetFlashInfo"},
    {19, "KOVREN_FL_Verify"}, {20, "KOVREN_FL_CheckBlank"}, {21, "KOVREN_FL_Prepare"}, {22, "KOVREN_FL_Restore"},
    {23, "KOVREN_FL_EraseChip"}, {24, "KOVREN_FL_GoIntEn"}, {25, "KOVREN_FL_Flags"},
    {26, "KOVREN_FL_MaxBlocksizeErase"},
};

void _PutU32(BYTES& v, size_t At, uint32_t x) {
  for (int i = 0; i < 4; ++i) {
    v[At + i] = (uint8_t)(x >> (8 * i));
  }
}

void _SwapAt(BYTES& v, size_t At, int n) {
  if (At + n > v.size()) {
    throw std::runtime_error("FlashDevice lies outside the image");
  }
  for (int i = 0; i < n / 2; ++i) {
    std::swap(v[At + i], v[At + n - 1 - i]);
  }
}

BYTES _Pack(const ELF& E, bool Literal, bool Swap, bool HasLoad, uint32_t Load, uint32_t W) {
  uint64_t Low = UINT64_MAX, High = 0;
  for (const SECTION& s : E.Sections) {
    if ((s.Flags & 7) != 0 && s.Size != 0) {
      Low = std::min(Low, s.Addr);
      High = std::max(High, s.Addr + s.Size);
    }
  }
  if (Low == UINT64_MAX || High - Low > 0x80000) {
    throw std::runtime_error("no loader image, or one above 512 KB");
  }
  BYTES Image(High - Low, 0);
  for (const SECTION& s : E.Sections) {
    if ((s.Flags & 7) != 0 && s.Size != 0 && s.Type != 8) {  /* SHT_NOBITS stays zero */
      if (s.Offset > E.File.size() || E.File.size() - s.Offset < s.Size) {
        throw std::runtime_error("section " + s.sName + " lies outside the file");
      }
      std::memcpy(&Image[s.Addr - Low], &E.File[s.Offset], s.Size);
    }
  }
  const SYMBOL* Fd = E.Symbol("FlashDevice");
  const SECTION* Data = E.Section("PrgData");
  if (Fd == nullptr || Data == nullptr || Fd->Value < Low || Fd->Value + Fd->Size > High) {
    throw std::runtime_error("no FlashDevice inside the image, or no \"PrgData\" section");
  }
  uint32_t FdOff = (uint32_t)(Fd->Value - Low);
  if (Swap) {
    _SwapAt(Image, FdOff, 2);
    _SwapAt(Image, FdOff + 132, 4);
    _SwapAt(Image, FdOff + 140, 4);
    for (uint64_t o = 160; o + 4 <= Fd->Size; o += 4) {
      _SwapAt(Image, FdOff + o, 4);
    }
  }
  std::vector<uint32_t> Words;
  bool aDone[27] = {};
  for (const KIND_NAME& k : _aKind) {
    const SYMBOL* s = E.Symbol(k.sName);
    uint32_t Same = k.Kind >= 13 && k.Kind <= 18 ? k.Kind - 6 : k.Kind;  /* the older names of 7..12 */
    if (s == nullptr || aDone[Same] || s->Value < Low || s->Value - Low > 0xFFFFFF) {
      continue;
    }
    aDone[Same] = true;
    Words.push_back((k.Kind << 24) | (uint32_t)(s->Value - Low));
  }
  BYTES Out(32 + 4 * Words.size(), 0);
  std::memcpy(Out.data(), "KFLC", 4);
  Out[4] = 1;
  uint16_t Flags = (uint16_t)((E.Is64 ? 1 : 0) | (Swap ? 2 : 0));
  Out[6] = (uint8_t)Flags;
  Out[7] = (uint8_t)(Flags >> 8);
  _PutU32(Out, 8, HasLoad ? Load : (uint32_t)Low);
  _PutU32(Out, 12, (uint32_t)Image.size());
  _PutU32(Out, 16, FdOff);
  _PutU32(Out, 20, (uint32_t)Fd->Size);
  _PutU32(Out, 24, (uint32_t)(Data->Addr - Low));
  _PutU32(Out, 28, (uint32_t)Words.size());
  for (size_t i = 0; i < Words.size(); ++i) {
    _PutU32(Out, 32 + 4 * i, Words[i]);
  }
  BYTES Stream = _Compress(Image, W, Literal);
  Out.insert(Out.end(), Stream.begin(), Stream.end());
  return Out;
}

BYTES _ReadFile(const char* sPath) {
  std::ifstream f(sPath, std::ios::binary);
  if (!f) {
    throw std::runtime_error(std::string("cannot open ") + sPath);
  }
  return BYTES((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

void _WriteFile(const char* sPath, const BYTES& v) {
  std::string sTmp = std::string(sPath) + ".tmp";
  {
    std::ofstream f(sTmp, std::ios::binary | std::ios::trunc);
    f.write((const char*)v.data(), (std::streamsize)v.size());
    if (!f) {
      throw std::runtime_error("cannot write " + sTmp);
    }
  }
  if (std::rename(sTmp.c_str(), sPath) != 0) {
    throw std::runtime_error(std::string("cannot rename to ") + sPath);
  }
}

}  // namespace

int main(int argc, char** argv) {
  bool Literal = false, Swap = false, Stream = false, HasLoad = false;
  uint32_t Load = 0, W = 6;
  std::vector<const char*> Files;
  try {
    for (int i = 1; i < argc; ++i) {
      std::string a = argv[i];
      if (a == "--literal") {
        Literal = true;
      } else if (a == "--swap") {
        Swap = true;
      } else if (a == "--stream") {
        Stream = true;
      } else if ((a == "--load" || a == "--window") && i + 1 < argc) {
        char* pEnd = nullptr;
        unsigned long v = std::strtoul(argv[++i], &pEnd, 0);
        if (*pEnd != 0 || (a == "--window" && v > 6)) {
          throw std::runtime_error("bad value for " + a);
        }
        (a == "--load" ? Load : W) = (uint32_t)v;
        HasLoad = HasLoad || a == "--load";
      } else {
        Files.push_back(argv[i]);
      }
    }
    if (Files.size() != 2) {
      std::fprintf(stderr, "usage: kflc_pack [--literal] [--swap] [--load ADDR] [--window W] loader.elf out.kflc\n"
                           "       kflc_pack --stream [--literal] [--window W] in.bin out.bin\n");
      return 2;
    }
    BYTES In = _ReadFile(Files[0]);
    _WriteFile(Files[1], Stream ? _Compress(In, W, Literal) : _Pack(_ReadElf(In), Literal, Swap, HasLoad, Load, W));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kflc_pack: %s\n", e.what());
    return 1;
  }
  return 0;
}
