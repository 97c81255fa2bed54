/*
 * Instance record of the ELF reader, shared by its files (not part of the
 * module's contract). All tables are widened to the 64-bit layout at open
 * and checked against the file; pointers point into the file's bytes.
 */
#ifndef ELFFILE_INTERNAL_H
#define ELFFILE_INTERNAL_H

#include "ELFFILE.h"
#include "UTIL.h"

#include <stdint.h>
#include <memory>
#include <new>
#include <utility>
#include <vector>

/* Allocator of the file buffer: resizing leaves new bytes uninitialised
 * (the file is read over them at once), so a large file is not cleared
 * before it is read. */
template <class T>
struct ELFFILE_RAW_ALLOC : std::allocator<T> {
  template <class U>
  struct rebind {
    typedef ELFFILE_RAW_ALLOC<U> other;
  };
  ELFFILE_RAW_ALLOC() noexcept = default;
  template <class U>
  ELFFILE_RAW_ALLOC(const ELFFILE_RAW_ALLOC<U>&) noexcept {}
  template <class U>
  void construct(U* p) noexcept {
    ::new ((void*)p) U;
  }
  template <class U, class... ARGS>
  void construct(U* p, ARGS&&... Args) {
    ::new ((void*)p) U(std::forward<ARGS>(Args)...);
  }
};

typedef std::vector<uint8_t, ELFFILE_RAW_ALLOC<uint8_t>> ELFFILE_BUFFER;

/* Fields of the file, little endian (the only byte order read), at any
 * alignment. */
static inline uint16_t ELFFILE__U16(const uint8_t* p) { return UTIL_LoadU16LE(p); }
static inline uint32_t ELFFILE__U32(const uint8_t* p) { return UTIL_LoadU32LE(p); }
static inline uint64_t ELFFILE__U64(const uint8_t* p) { return UTIL_LoadU64LE(p); }

#define ELFFILE_MAGIC       0x11557799u
#define ELFFILE_FLAG_64BIT  4u
#define ELFFILE_FLAG_BIGEND 2u

#define ELFFILE_SHT_NULL   0u
#define ELFFILE_SHT_SYMTAB 2u
#define ELFFILE_SHT_NOBITS 8u
#define ELFFILE_SHT_DYNSYM 11u
#define ELFFILE_SHF_ALLOC  2u

struct ELFFILE_HEADER {       /* the ELF header in the 64-bit layout */
  uint8_t  aIdent[16];        /* identification bytes */
  uint16_t Type;              /* e_type */
  uint16_t Machine;           /* e_machine */
  uint32_t Version;           /* e_version */
  uint64_t Entry;             /* e_entry */
  uint64_t PhOff;             /* program-header table offset */
  uint64_t ShOff;             /* section-header table offset */
  uint32_t Flags;             /* e_flags */
  uint16_t EhSize;            /* header size */
  uint16_t PhEntSize;         /* program-header entry size */
  uint16_t PhNum;             /* program-header count */
  uint16_t ShEntSize;         /* section-header entry size */
  uint16_t ShNum;             /* section count */
  uint16_t ShStrNdx;          /* section-name table index */
};

struct ELFFILE_SECTION {      /* one section header, widened */
  uint32_t    NameIdx;        /* sh_name */
  uint32_t    Type;           /* sh_type */
  uint64_t    Flags;          /* sh_flags */
  uint64_t    Addr;           /* sh_addr */
  uint64_t    Offset;         /* sh_offset */
  uint64_t    Size;           /* sh_size */
  uint64_t    EntSize;        /* sh_entsize */
  const char* sName;          /* resolved name ("" when none) */
};

struct ELFFILE_SEGMENT {      /* one program header, widened */
  uint32_t Type;              /* p_type */
  uint64_t Offset;            /* p_offset */
  uint64_t VAddr;             /* p_vaddr */
  uint64_t PAddr;             /* p_paddr */
  uint64_t FileSize;          /* p_filesz */
  uint64_t MemSize;           /* p_memsz */
};

struct APP_IMG_RANGE_INFO {   /* one merged range of the application image */
  uint64_t    VAddr;          /* virtual address */
  uint64_t    LoadAddr;       /* load address */
  uint64_t    NumBytes;       /* length */
  uint64_t    FileOff;        /* offset of the bytes in the file */
  uint64_t    SegVAddr;       /* virtual address of the covering segment */
  const char* sName;          /* name of the first section of the range */
};

struct ELFFILE_INST {
  uint32_t                        Magic;       /* ELFFILE_MAGIC while open */
  uint32_t                        Flags;       /* ELFFILE_FLAG_* */
  ELFFILE_HEADER                  Header;      /* the header, widened */
  ELFFILE_BUFFER                  File;        /* the whole file (empty when it is the caller's) */
  const uint8_t*                  pFile;       /* the file's bytes: File's or the caller's */
  uint64_t                        FileSize;    /* their number */
  std::vector<ELFFILE_SECTION>    aSection;    /* empty when the file has no usable section table */
  std::vector<ELFFILE_SEGMENT>    aSegment;    /* program headers */
  std::vector<APP_IMG_RANGE_INFO> aRange;      /* merged application image */
  const uint8_t*                  pSymTab;     /* symbol table data, null when absent */
  uint64_t                        SymEntSize;  /* 16 or 24 */
  uint64_t                        NumSymbols;  /* symbol count */
  const char*                     pStrTab;     /* symbol string table, null when absent */
  uint64_t                        StrTabSize;  /* its size; its last byte is NUL */
  const char*                     pShStrTab;   /* section-name table, null when absent */
  ELFFILE_TEXT_FUNC*              pfError;     /* callbacks, null = not reported */
  ELFFILE_TEXT_FUNC*              pfWarning;
  ELFFILE_TEXT_FUNC*              pfLog;
};

/* Formats into a 1024-byte buffer and hands the text to pf (if any). */
void ELFFILE_Report(ELFFILE_TEXT_FUNC* pf, const char* sFormat, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;

/* Builds pInst->aRange from sections and segments (the last step of open). */
void ELFFILE_BuildImage(ELFFILE_INST* pInst);

/* Copies the caller-sized prefix of a whole record and clears the rest. */
void ELFFILE_CopySized(void* pDest, const void* pWhole, uint32_t WholeSize);

#endif
