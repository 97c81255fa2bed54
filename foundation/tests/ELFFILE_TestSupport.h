/*
 * Test support for the ELF reader and the ELF data-file reader: fixtures
 * made with the host and cross toolchains (built once per build folder and
 * shared by the test processes), a small in-memory ELF32 builder for files
 * no toolchain makes, and a helper that runs a command and returns its output.
 */
#ifndef ELFFILE_TESTSUPPORT_H
#define ELFFILE_TESTSUPPORT_H

#include "TESTSUPPORT.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace elftest {

/* The standard output of a shell command. */
inline std::string RunOutput(const std::string& sCmd) {
  std::string Out;
  TestRunCommand(sCmd, &Out);
  return Out;
}

// An unopenable file gives an empty vector, the same as an empty file. The stream-buffer iterators
// take each byte as it is; whitespace is not skipped.
inline std::vector<uint8_t> ReadAll(const std::string& sPath) {
  std::ifstream f(sPath, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// Replaces the former contents. Binary mode keeps newlines untranslated, which the ELF images and
// the exact-text fixtures need.
inline void WriteAll(const std::string& sPath, const void* p, size_t n) {
  std::ofstream f(sPath, std::ios::binary | std::ios::trunc);
  f.write((const char*)p, (std::streamsize)n);
}

// Takes the length from the string, so embedded zero bytes are written and no terminator is added.
inline void WriteText(const std::string& sPath, const std::string& s) { WriteAll(sPath, s.data(), s.size()); }

/* C source shared by the host and the cross fixture: ten named symbols of
 * every kind the tests look up. */
inline const char* FixtureCSource() {
  // The noinline and used attributes keep helper_local as a symbol of its own although it is
  // static and called once. The entry function ends in an endless loop because the fixture is
  // linked with -nostdlib and entry is the ELF entry point, so there is no caller to return to. As
  // a worked value, helper_add(1, 2) gives 1 + 2 + ro_table[1] = 5.
  return "const unsigned char ro_table[24] = {1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24};\n"
         "const char ro_text[] = \"fixture text\";\n"
         "unsigned int data_word = 0x12345678u;\n"
         "unsigned char data_bytes[10] = {0xA0,0xA1,0xA2,0xA3,0xA4,0xA5,0xA6,0xA7,0xA8,0xA9};\n"
         "unsigned int bss_words[16];\n"
         "static int local_count = 3;\n"
         "__attribute__((weak)) int weak_value = 7;\n"
         "int helper_add(int a, int b) { return a + b + ro_table[a & 15]; }\n"
         "__attribute__((noinline, used)) static int helper_local(int a) { local_count += a; return local_count; }\n"
         "void entry(void) { data_word += helper_add(1, 2) + helper_local(3) + ro_text[1] + weak_value;\n"
         "  bss_words[1] = data_bytes[2]; for (;;) {} }\n";
}

/* Builds every fixture once into <build>/test-fixtures/elf-v2/ (made in a
 * private folder and renamed into place, so parallel tests never see a half
 * made one). Returns the folder, or "" when a toolchain failed. */
inline std::string FixtureDir() {
  // Holds the folder for the rest of the process. It is set only on success, so a call after a
  // failed build tries again.
  static std::string s;
  if (!s.empty()) {
    return s;
  }
  std::string Root = std::string(ZELVO_BINARY_DIR) + "/test-fixtures";
  std::string Dir = Root + "/elf-v2";
  struct stat st;
  // The marker is made by the last command of the build chain, so its presence means that every
  // fixture before it was made.
  if (stat((Dir + "/done").c_str(), &st) == 0) {
    return s = Dir;
  }
  mkdir(Root.c_str(), 0777);
  // The process id keeps parallel builders apart. The folder sits under the same root as the final
  // one, so the later rename stays within one file system and moves the finished folder in a
  // single step.
  std::string Tmp = Root + "/elf-tmp-" + std::to_string(getpid());
  mkdir(Tmp.c_str(), 0777);
  WriteText(Tmp + "/fix.c", FixtureCSource());
  WriteText(Tmp + "/fix32.s",
            ".section .text\n.globl _start\n_start:\n  movl $1, %eax\n  movl $0, %ebx\n  int $0x80\n"
            ".globl func32\nfunc32:\n  ret\n"
            ".section .rodata\n.globl msg32\nmsg32: .ascii \"hello, 32-bit world\\n\"\n"
            ".section .data\n.globl val32\nval32: .long 0xCAFEBABE, 0x11223344\n"
            ".section .bss\n.lcomm buf32, 64\n");
  // The data section runs in RAM but is loaded from FLASH, so its virtual and physical addresses
  // differ in cortexm.elf. The bss section takes RAM without taking room in the file.
  WriteText(Tmp + "/cm.ld",
            "MEMORY { FLASH (rx) : ORIGIN = 0x08000000, LENGTH = 64K\n"
            "         RAM (rwx) : ORIGIN = 0x20000000, LENGTH = 16K }\n"
            "ENTRY(entry)\n"
            "SECTIONS {\n"
            "  .text : { KEEP(*(.vectors)) *(.text*) . = ALIGN(4); } > FLASH\n"
            "  .rodata : { *(.rodata*) . = ALIGN(4); } > FLASH\n"
            "  .data : { *(.data*) . = ALIGN(4); } > RAM AT> FLASH\n"
            "  .bss (NOLOAD) : { *(.bss*) *(COMMON) } > RAM\n"
            "  /DISCARD/ : { *(.ARM.exidx*) *(.comment) }\n"
            "}\n");
  // The commands are joined with && so that the first failure stops the chain before the marker is
  // made. Linking without PIE and with entry as the start symbol gives the host file fixed
  // addresses.
  std::string Cmd = "cd '" + Tmp + "' && " +
                    "gcc -O1 -fno-pic -no-pie -static -nostdlib -fno-asynchronous-unwind-tables "
                    "-Wl,-e,entry -Wl,--build-id=none -o host64.elf fix.c && "
                    "as --32 -o fix32.o fix32.s && ld -m elf_i386 -o x86_32.elf fix32.o && "
                    "arm-none-eabi-gcc -mcpu=cortex-m4 -mthumb -O1 -nostdlib -fno-asynchronous-unwind-tables "
                    "-T cm.ld -o cortexm.elf fix.c && "
                    "objcopy -O binary host64.elf host64.bin && objcopy -O binary x86_32.elf x86_32.bin && "
                    "arm-none-eabi-objcopy -O binary cortexm.elf cortexm.bin && touch done";
  // All tool output goes to log.txt in the private folder, which stays there after a failure.
  if (std::system((Cmd + " >'" + Tmp + "/log.txt' 2>&1").c_str()) != 0) {
    return "";
  }
  // Renaming onto a folder that already has files in it fails, so the loser of a race drops its
  // own copy and uses the winner's.
  if (rename(Tmp.c_str(), Dir.c_str()) != 0) {
    std::system(("rm -rf '" + Tmp + "'").c_str());  // another process was first
  }
  return s = Dir;
}

/* Builds small ELF32 little-endian executables in memory. */
struct MiniElf {
  struct Section {
    std::string          sName;
    uint32_t             Type;   /* 1 PROGBITS, 8 NOBITS, ... */
    uint32_t             Flags;  /* 2 ALLOC, ... */
    uint32_t             Addr;
    std::vector<uint8_t> Data;   /* contents (not for NOBITS) */
    uint32_t             NobitsSize;
    uint32_t             Offset = 0;  /* set by Build */
  };
  struct Segment {
    uint32_t VAddr, PAddr, FileSize, MemSize;
  };
  // The order here is the order in the file: aSec[i] gets section header i + 1, after the null
  // header.
  std::vector<Section> aSec;
  std::vector<Segment> aSeg;

  void AddProgbits(const std::string& sName, uint32_t Addr, std::vector<uint8_t> Data, uint32_t Flags = 2) {
    aSec.push_back({sName, 1, Flags, Addr, std::move(Data), 0});
  }
  // Flags 3 is WRITE plus ALLOC. Data stays empty, so Build stores no bytes and takes the
  // section's size from NobitsSize.
  void AddNobits(const std::string& sName, uint32_t Addr, uint32_t Size) {
    aSec.push_back({sName, 8, 3, Addr, {}, Size});
  }
  // The values go into the program header as given and are not compared with the sections, so a
  // test can describe any combination.
  void AddSegment(uint32_t VAddr, uint32_t PAddr, uint32_t FileSize, uint32_t MemSize) {
    aSeg.push_back({VAddr, PAddr, FileSize, MemSize});
  }

  // Writes in place, low byte first, so the vector must already reach past Off + 1. For example,
  // 0x1234 is stored as 34 12.
  static void Put16(std::vector<uint8_t>& v, size_t Off, uint32_t x) {
    v[Off] = (uint8_t)x;
    v[Off + 1] = (uint8_t)(x >> 8);
  }
  static void Put32(std::vector<uint8_t>& v, size_t Off, uint32_t x) {
    for (int i = 0; i < 4; i++) {
      v[Off + i] = (uint8_t)(x >> (8 * i));
    }
  }

  /* Layout: header, program headers, section data, names, section headers. */
  std::vector<uint8_t> Build() {
    // Reserves zeroed room for the ELF header and the program headers; fields not written below
    // therefore read as 0. With two segments the section data starts at 52 + 64 = 116.
    std::vector<uint8_t> v(52 + 32 * aSeg.size(), 0);
    for (Section& s : aSec) {
      // Taken before the bytes are appended, so it is where this section's data starts. Sections
      // follow each other without padding, and one without data shares its offset with whatever
      // comes next.
      s.Offset = (uint32_t)v.size();
      v.insert(v.end(), s.Data.begin(), s.Data.end());
    }
    // The leading zero byte makes index 0 the empty name, which the null section header refers to.
    // With sections .text and .data the indices are 1 and 7.
    std::string Names(1, '\0');
    std::vector<uint32_t> aNameIdx;
    for (const Section& s : aSec) {
      aNameIdx.push_back((uint32_t)Names.size());
      Names += s.sName + '\0';
    }
    uint32_t ShstrIdx = (uint32_t)Names.size();
    Names += std::string(".shstrtab") + '\0';
    uint32_t NamesOff = (uint32_t)v.size();
    v.insert(v.end(), Names.begin(), Names.end());
    // Aligns the section header table to 4 bytes; a size of 118 grows to 120.
    while (v.size() % 4) {
      v.push_back(0);
    }
    uint32_t ShOff = (uint32_t)v.size();
    // Two more than the caller's sections: the null header in front and the name table's header at
    // the end.
    uint32_t ShNum = (uint32_t)aSec.size() + 2;
    v.resize(v.size() + 40 * ShNum, 0);
    const uint8_t Ident[16] = {0x7F, 'E', 'L', 'F', 1, 1, 1, 0};
    std::memcpy(v.data(), Ident, 16);
    Put16(v, 16, 2);   // ET_EXEC
    Put16(v, 18, 40);  // ARM
    Put32(v, 20, 1);
    Put32(v, 28, aSeg.empty() ? 0 : 52);
    Put32(v, 32, ShOff);
    Put16(v, 40, 52);
    Put16(v, 42, 32);
    Put16(v, 44, (uint32_t)aSeg.size());
    Put16(v, 46, 40);
    Put16(v, 48, ShNum);
    // The name table's header is the last one, so its index is the count less one.
    Put16(v, 50, ShNum - 1);
    for (size_t i = 0; i < aSeg.size(); i++) {
      size_t o = 52 + 32 * i;
      Put32(v, o, 1);
      Put32(v, o + 8, aSeg[i].VAddr);
      Put32(v, o + 12, aSeg[i].PAddr);
      Put32(v, o + 16, aSeg[i].FileSize);
      Put32(v, o + 20, aSeg[i].MemSize);
    }
    for (size_t i = 0; i < aSec.size(); i++) {
      // Skips header 0, which stays all zero from the resize.
      size_t         o = ShOff + 40 * (i + 1);
      const Section& s = aSec[i];
      Put32(v, o, aNameIdx[i]);
      Put32(v, o + 4, s.Type);
      Put32(v, o + 8, s.Flags);
      Put32(v, o + 12, s.Addr);
      Put32(v, o + 16, s.Offset);
      Put32(v, o + 20, s.Type == 8 ? s.NobitsSize : (uint32_t)s.Data.size());
    }
    // The name table describes itself here: type 3 is a string table, and its own name is the last
    // entry in it.
    size_t o = ShOff + 40 * (ShNum - 1);
    Put32(v, o, ShstrIdx);
    Put32(v, o + 4, 3);
    Put32(v, o + 16, NamesOff);
    Put32(v, o + 20, (uint32_t)Names.size());
    return v;
  }
};

// Gives n bytes counting up from First and wrapping after 0xFF: Bytes(4, 0xFE) is FE FF 00 01.
inline std::vector<uint8_t> Bytes(size_t n, uint8_t First) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; i++) {
    v[i] = (uint8_t)(First + i);
  }
  return v;
}

}  // namespace elftest

#endif
