/*
 * Test support of the flash engine, on top of TESTSUPPORT: byte-vector file
 * reads and writes, the packer and target-code paths, a small ELF32/ELF64
 * writer and a loader builder on top of it (CMSIS flash algorithms with a
 * `FlashDevice` record as the tests need them), and the report sink the
 * databases write to.
 *
 *   LoaderSpec s;  s.aSectors = {{0x1000, 0}, {0x10000, 0x8000}};
 *   std::vector<uint8_t> Elf = BuildLoader(s);
 */
#ifndef FLASH_TESTSUPPORT_H
#define FLASH_TESTSUPPORT_H

#include <cstdint>
#include <cstring>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "FLASH.h"
#include "TESTSUPPORT.h"

/* Sector regions compare and print by value (for EXPECT_EQ on tables). */
inline bool operator==(const FLASH_SECTOR_REGION& a, const FLASH_SECTOR_REGION& b) {
  return a.NumSectors == b.NumSectors && a.SectorSize == b.SectorSize && a.Offset == b.Offset;
}
inline std::ostream& operator<<(std::ostream& o, const FLASH_SECTOR_REGION& r) {
  // The hex flag sticks to the stream, so std::dec at the end keeps numbers printed later in the
  // same failure message decimal.
  return o << "{" << r.NumSectors << " x 0x" << std::hex << r.SectorSize << " @0x" << r.Offset << std::dec << "}";
}

namespace flashtest {

typedef std::vector<uint8_t> Bytes;

/* A temporary folder of the flash tests (removed with its contents). */
class TempDir : public TestTempFolder {
 public:
  TempDir() : TestTempFolder("flashtest_") {}
};

inline Bytes ReadBytes(const std::string& sPath) {
  std::string s = TestReadFile(sPath, "");
  return Bytes(s.begin(), s.end());
}
// The bytes pass through std::string by iterator range, so zero bytes inside the vector are kept
// and do not end the text.
inline void WriteBytes(const std::string& sPath, const Bytes& v) {
  TestWriteFile(sPath, std::string(v.begin(), v.end()));
}
inline void WriteText(const std::string& sPath, const std::string& s) { TestWriteFile(sPath, s); }

/* Runs a shell command: its exit status, with its output and errors in *psOut. */
inline int RunCommand(const std::string& sCmd, std::string* psOut = nullptr) {
  // The redirection is appended as text, so in a line of several commands it binds to the last one
  // only.
  return TestRunCommand(sCmd + " 2>&1", psOut);
}

inline std::string BinDir() { return ZELVO_BIN_DIR; }
inline std::string TargetFile(const std::string& sName) { return BinDir() + "/simprobe-target/" + sName; }
inline std::string Packer() { return BinDir() + "/kflc_pack"; }

/* Collects the texts a report callback receives. */
struct Reports {
  std::vector<std::string> Texts;
  // Static so that it fits a plain callback pointer. pContext must be the address of a Reports
  // object that outlives the calls.
  static void Fn(void* pContext, int Level, const char* sText) {
    (void)Level;
    // A null text is stored as an empty one, because building a std::string from a null pointer is
    // undefined. The report still counts in Texts.size(), which tests compare with 1.
    static_cast<Reports*>(pContext)->Texts.push_back(sText != nullptr ? sText : "");
  }
  std::string Joined() const {
    std::string s;
    for (const std::string& t : Texts) {
      // The separator depends on the text gathered so far, so {"a", "b"} gives "a | b" and empty
      // texts at the front add no separator.
      s += (s.empty() ? "" : " | ") + t;
    }
    return s;
  }
};

inline void PutU16(Bytes& v, size_t At, uint16_t x) {
  // Grows the vector with zeros when the field reaches past its end and leaves longer vectors at
  // their size. Passing v.size() as At therefore appends, which FlashDeviceBytes uses for its
  // sector list.
  if (v.size() < At + 2) {
    v.resize(At + 2, 0);
  }
  v[At] = (uint8_t)x;
  v[At + 1] = (uint8_t)(x >> 8);
}
inline void PutU32(Bytes& v, size_t At, uint32_t x) {
  if (v.size() < At + 4) {
    v.resize(At + 4, 0);
  }
  for (int i = 0; i < 4; ++i) {
    // Lowest byte first, whatever the host's byte order: 0x12345678 is stored as 78 56 34 12.
    v[At + i] = (uint8_t)(x >> (8 * i));
  }
}
inline void PutU64(Bytes& v, size_t At, uint64_t x) {
  PutU32(v, At, (uint32_t)x);
  PutU32(v, At + 4, (uint32_t)(x >> 32));
}
inline uint32_t GetU32(const Bytes& v, size_t At) {
  // Does not grow or check the vector: At + 3 must lie inside it. The bytes are widened before the
  // shift so that a top byte of 0x80 or more does not shift into the sign bit of an int.
  return (uint32_t)v[At] | (uint32_t)v[At + 1] << 8 | (uint32_t)v[At + 2] << 16 | (uint32_t)v[At + 3] << 24;
}

/*********************************************************************
 * ELF writer (little endian, no program headers)
 */
struct ElfSection {
  std::string Name;
  uint64_t    Flags = 0;      /* SHF_*: 1 write, 2 alloc, 4 execute */
  uint64_t    Addr = 0;
  // Copied into the file as it is. Leave it empty for a NOBITS section, whose header takes its
  // size from NoBitsSize instead.
  Bytes       Data;
  uint64_t    NoBitsSize = 0; /* non-zero: a SHT_NOBITS section of this size */
};

struct ElfSymbol {
  std::string Name;
  uint64_t    Value = 0;
  uint64_t    Size = 0;
  int         Type = 1;        /* 1 object, 2 function */
  uint16_t    Section = 1;     /* index into the sections (1 = the first one) */
};

// Lays the file out as ELF header, section contents, symbol table, two string tables and section
// header table. The ELF header is reserved as zeros first and filled in last, because the position
// of the header table is known only then. Indices and sizes in the input are written unchecked,
// which lets tests describe inconsistent loaders.
inline Bytes BuildElf(bool Is64, const std::vector<ElfSection>& Sections, const std::vector<ElfSymbol>& Symbols) {
  const size_t EhSize = Is64 ? 64 : 52, ShEnt = Is64 ? 64 : 40, SymEnt = Is64 ? 24 : 16;
  Bytes f(EhSize, 0);
  std::vector<uint64_t> Off;
  for (const ElfSection& s : Sections) {
    // Matches the alignment of 4 that every section header declares below. Contents ending at
    // offset 54, for example, are followed by two zero bytes.
    while (f.size() % 4 != 0) {
      f.push_back(0);
    }
    Off.push_back(f.size());
    f.insert(f.end(), s.Data.begin(), s.Data.end());
  }
  /* .symtab, .strtab, .shstrtab */
  std::string StrTab(1, '\0'), ShStr(1, '\0');
  // ELF reserves symbol 0 as an all-zero entry. Both string tables likewise start with a NUL, so
  // that name offset 0 means "no name" and the first real name sits at offset 1.
  Bytes Sym(SymEnt, 0);
  for (const ElfSymbol& y : Symbols) {
    size_t At = Sym.size();
    Sym.resize(At + SymEnt, 0);
    // The name offset is the table's length before the name is appended, so this line must stay
    // ahead of the append.
    PutU32(Sym, At, (uint32_t)StrTab.size());
    StrTab += y.Name + '\0';
    uint8_t Info = (uint8_t)((1 << 4) | y.Type);  /* global */
    // The two classes order the symbol fields differently: the 64-bit form has info and section
    // index ahead of value and size, the 32-bit form behind them.
    if (Is64) {
      Sym[At + 4] = Info;
      PutU16(Sym, At + 6, y.Section);
      PutU64(Sym, At + 8, y.Value);
      PutU64(Sym, At + 16, y.Size);
    } else {
      PutU32(Sym, At + 4, (uint32_t)y.Value);
      PutU32(Sym, At + 8, (uint32_t)y.Size);
      Sym[At + 12] = Info;
      PutU16(Sym, At + 14, y.Section);
    }
  }
  std::vector<uint32_t> NameOff;
  for (const ElfSection& s : Sections) {
    NameOff.push_back((uint32_t)ShStr.size());
    ShStr += s.Name + '\0';
  }
  uint32_t SymName = (uint32_t)ShStr.size();
  // The std::string is needed: a bare literal plus '\0' would be pointer arithmetic by zero and
  // lose the terminator that separates the names.
  ShStr += std::string(".symtab") + '\0';
  uint32_t StrName = (uint32_t)ShStr.size();
  ShStr += std::string(".strtab") + '\0';
  uint32_t ShStrName = (uint32_t)ShStr.size();
  ShStr += std::string(".shstrtab") + '\0';
  // The 64-bit symbol entry holds 8-byte fields, so the table starts on a multiple of 8. The
  // section header table below is padded for the same reason.
  while (f.size() % 8 != 0) {
    f.push_back(0);
  }
  uint64_t SymOff = f.size();
  f.insert(f.end(), Sym.begin(), Sym.end());
  uint64_t StrOff = f.size();
  f.insert(f.end(), StrTab.begin(), StrTab.end());
  uint64_t ShStrOff = f.size();
  f.insert(f.end(), ShStr.begin(), ShStr.end());
  while (f.size() % 8 != 0) {
    f.push_back(0);
  }
  uint64_t ShOff = f.size();
  size_t NumSections = Sections.size() + 4;  /* null, ours, symtab, strtab, shstrtab */
  // Reserves the whole table as zeros. Entry 0 is never written afterwards and so is the null
  // section that ELF requires.
  f.resize(ShOff + NumSections * ShEnt, 0);
  // Writes entry i of the section header table in the layout of the chosen class. It works on f by
  // reference, so the table must already have been reserved.
  auto Header = [&](size_t i, uint32_t Name, uint32_t Type, uint64_t Flags, uint64_t Addr, uint64_t Offset,
                    uint64_t Size, uint32_t Link, uint64_t EntSize) {
    size_t h = ShOff + i * ShEnt;
    PutU32(f, h, Name);
    PutU32(f, h + 4, Type);
    if (Is64) {
      PutU64(f, h + 8, Flags);
      PutU64(f, h + 16, Addr);
      PutU64(f, h + 24, Offset);
      PutU64(f, h + 32, Size);
      PutU32(f, h + 40, Link);
      PutU64(f, h + 48, 4);
      PutU64(f, h + 56, EntSize);
    } else {
      PutU32(f, h + 8, (uint32_t)Flags);
      PutU32(f, h + 12, (uint32_t)Addr);
      PutU32(f, h + 16, (uint32_t)Offset);
      PutU32(f, h + 20, (uint32_t)Size);
      PutU32(f, h + 24, Link);
      PutU32(f, h + 32, 4);
      PutU32(f, h + 36, (uint32_t)EntSize);
    }
  };
  for (size_t i = 0; i < Sections.size(); ++i) {
    const ElfSection& s = Sections[i];
    bool NoBits = s.NoBitsSize != 0;
    // Shifted by one behind the null section, which is why ElfSymbol::Section counts from 1. Type
    // 8 is NOBITS, type 1 is PROGBITS.
    Header(i + 1, NameOff[i], NoBits ? 8 : 1, s.Flags, s.Addr, Off[i], NoBits ? s.NoBitsSize : s.Data.size(), 0, 0);
  }
  size_t iSym = Sections.size() + 1;
  // The link field names the section with the symbol names, the string table in the next entry.
  // The entry size lets a reader work out the number of symbols.
  Header(iSym, SymName, 2, 0, 0, SymOff, Sym.size(), (uint32_t)iSym + 1, SymEnt);
  Header(iSym + 1, StrName, 3, 0, 0, StrOff, StrTab.size(), 0, 0);
  Header(iSym + 2, ShStrName, 3, 0, 0, ShStrOff, ShStr.size(), 0, 0);
  // The literal is split because a hex escape takes every hex digit that follows: "\x7fELF" would
  // swallow the E.
  std::memcpy(f.data(), "\x7f" "ELF", 4);
  f[4] = Is64 ? 2 : 1;
  f[5] = 1;
  f[6] = 1;
  PutU16(f, 16, 2);                 /* executable */
  PutU16(f, 18, Is64 ? 183 : 40);   /* AArch64 / ARM */
  PutU32(f, 20, 1);
  if (Is64) {
    PutU64(f, 40, ShOff);
    PutU16(f, 52, (uint16_t)EhSize);
    PutU16(f, 58, (uint16_t)ShEnt);
    PutU16(f, 60, (uint16_t)NumSections);
    // Index of .shstrtab, the last entry. It has to follow the order of the Header calls above.
    PutU16(f, 62, (uint16_t)(iSym + 2));
  } else {
    PutU32(f, 32, (uint32_t)ShOff);
    PutU16(f, 40, (uint16_t)EhSize);
    PutU16(f, 46, (uint16_t)ShEnt);
    PutU16(f, 48, (uint16_t)NumSections);
    PutU16(f, 50, (uint16_t)(iSym + 2));
  }
  return f;
}

/*********************************************************************
 * Loader builder: "PrgCode" @0 (0x100 bytes, the seven CMSIS functions),
 * "PrgData" @0x100 (4 bytes), "DevDscr" @0x104 with `FlashDevice`.
 */
struct LoaderSpec {
  bool     Is64 = false;
  uint16_t Version = 0x0101;
  uint32_t DevAddr = 0x08000000;
  uint32_t DevSize = 0x18000;
  uint32_t PageSize = 0x100;
  uint8_t  ErasedValue = 0xFF;
  uint32_t ProgramTimeout = 100;
  uint32_t EraseTimeout = 500;
  // Each pair starts a run of equal sectors that lasts to the next address or the device end. With
  // DevSize 0x18000 the default gives 8 sectors of 0x1000 up to 0x8000 and one of 0x10000 up to
  // 0x18000.
  std::vector<std::pair<uint32_t, uint32_t>> aSectors = {{0x1000, 0}, {0x10000, 0x8000}};  /* {size, addr} */
  bool     EndMark = true;
  uint32_t SpareEntries = 1;      /* unused entries behind the end mark */
  bool     WithPrgCode = true, WithPrgData = true, WithFlashDevice = true, WithDevDscr = true;
  // Changes only the size the symbol claims, not the bytes of the record, so a test can announce
  // more entries than exist.
  uint64_t FlashDeviceSize = 0;   /* 0: the record's own size */
  uint64_t BssSize = 0;           /* a NOBITS section behind the record */
  std::vector<ElfSymbol> Extra;   /* further symbols */
  std::vector<ElfSection> ExtraSections;
};

/* Offsets of the seven CMSIS functions in "PrgCode" (Thumb: bit 0 set). */
inline const std::vector<std::pair<const char*, uint32_t>>& CmsisFunctions() {
  static const std::vector<std::pair<const char*, uint32_t>> v = {
      {"Init", 0x01}, {"UnInit", 0x21}, {"EraseSector", 0x41}, {"ProgramPage", 0x61},
      {"EraseChip", 0x81}, {"BlankCheck", 0xA1}, {"Verify", 0xC1}};
  return v;
}

inline Bytes FlashDeviceBytes(const LoaderSpec& s) {
  // The fixed part of the record takes 160 bytes, and the sector list is appended behind it. The
  // defaults give 160 + 2 * 8 + 8 for the end mark + 8 spare = 192 bytes.
  Bytes d(160, 0);
  PutU16(d, 0, s.Version);
  std::memcpy(&d[2], "TEST flash", 10);
  PutU16(d, 130, 1);
  PutU32(d, 132, s.DevAddr);
  PutU32(d, 136, s.DevSize);
  PutU32(d, 140, s.PageSize);
  d[148] = s.ErasedValue;
  PutU32(d, 152, s.ProgramTimeout);
  PutU32(d, 156, s.EraseTimeout);
  for (const auto& e : s.aSectors) {
    PutU32(d, d.size(), e.first);
    PutU32(d, d.size(), e.second);
  }
  if (s.EndMark) {
    PutU32(d, d.size(), 0xFFFFFFFFu);
    PutU32(d, d.size(), 0xFFFFFFFFu);
  }
  d.resize(d.size() + 8 * s.SpareEntries, 0);
  return d;
}

inline Bytes BuildLoader(const LoaderSpec& s) {
  std::vector<ElfSection> Sec;
  std::vector<ElfSymbol> Sym;
  Bytes Code(0x100);
  for (size_t i = 0; i < Code.size(); ++i) {
    // Since 7 is odd, the 256 bytes are all different, so shifted or misplaced code shows in a
    // comparison. The first byte is 1.
    Code[i] = (uint8_t)(i * 7 + 1);
  }
  Bytes Fd = FlashDeviceBytes(s);
  if (s.WithPrgCode) {
    Sec.push_back({"PrgCode", 6, 0, Code, 0});
  }
  if (s.WithPrgData) {
    Sec.push_back({"PrgData", 3, 0x100, Bytes{1, 0, 0, 0}, 0});
  }
  if (s.WithDevDscr) {
    Sec.push_back({"DevDscr", 2, 0x104, Fd, 0});
  } else {
    // Same bytes at the same address under another name, so the symbol stays valid and only the
    // section name is missing.
    Sec.push_back({"Dscr", 2, 0x104, Fd, 0});
  }
  if (s.BssSize != 0) {
    Sec.push_back({".bss", 3, 0x104 + Fd.size(), Bytes(), s.BssSize});
  }
  Sec.insert(Sec.end(), s.ExtraSections.begin(), s.ExtraSections.end());
  if (s.WithPrgCode) {
    for (const auto& f : CmsisFunctions()) {
      Sym.push_back({f.first, f.second, 0x1E, 2, 1});
    }
  }
  if (s.WithFlashDevice) {
    // The section index is 3 behind PrgCode and PrgData, and 2 when PrgCode is left out.
    Sym.push_back({"FlashDevice", 0x104, s.FlashDeviceSize != 0 ? s.FlashDeviceSize : Fd.size(), 1,
                   (uint16_t)(s.WithPrgCode ? 3 : 2)});
  }
  Sym.insert(Sym.end(), s.Extra.begin(), s.Extra.end());
  return BuildElf(s.Is64, Sec, Sym);
}

}  // namespace flashtest

#endif
