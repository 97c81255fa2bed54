/* SP_SpiConfig: the target key "spi_flash" (the chip on the probe's SPI
 * lines) and the probe keys of the SPI download mode. Every value is
 * checked here; a faulty one is a configuration error that names the key
 * and the value. Opcodes are one hex byte as text ("02" or "0x02"); hex
 * byte strings are written "EF 40 18". */
#include <sys/stat.h>

#include "SP_ConfigRead.h"

using nlohmann::json;

namespace {

// Ends the parse by throwing, so the first faulty key is the one reported. Since it never returns,
// the callers need no return or else after it, and the code that follows a check may rely on the
// check having passed.
[[noreturn]] void _Fail(const std::string& sWhere, const std::string& sText) {
  throw std::runtime_error(sWhere + ": " + sText);
}

// v & (v - 1) clears the lowest set bit, so only a power of two gives 0: 256 & 255 is 0, but 384 &
// 383 leaves 256. Zero would pass that test as well and is excluded first.
bool _IsPow2(uint64_t v) { return v != 0 && (v & (v - 1)) == 0; }

// Gives the digit's value in either letter case, or -1 for any other character; callers test for a
// negative result before they compute with it.
int _HexDigit(char c) {
  return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
}

/* One opcode: "02", "0x02" (one or two hex digits). */
uint8_t _Opcode(const json& j, const std::string& sWhere, const char* sKey) {
  // A value that is no string becomes an empty text here, so the size arithmetic below stays
  // valid; the joint check then refuses it.
  std::string s = j.is_string() ? j.get<std::string>() : std::string();
  // The prefix is skipped only when something follows it. "0x2" leaves one digit, while a bare
  // "0x" keeps At at 0 and fails because 'x' is no hex digit.
  size_t At = s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X') ? 2 : 0;
  size_t n = s.size() - At;
  // The length is tested before the characters, so s[At] and s[At + 1] are read only where they
  // exist.
  if (!j.is_string() || n < 1 || n > 2 || _HexDigit(s[At]) < 0 || (n == 2 && _HexDigit(s[At + 1]) < 0)) {
    _Fail(sWhere, std::string("\"") + sKey + "\": " + j.dump() + " is not one hex byte");
  }
  return (uint8_t)(n == 1 ? _HexDigit(s[At]) : _HexDigit(s[At]) * 16 + _HexDigit(s[At + 1]));
}

// The result is a set, so "02" and "0x02" in one list count once. An empty list is accepted and
// gives an empty set, which replaces the default at the callers that assign it.
std::set<uint8_t> _Opcodes(const json& j, const std::string& sWhere, const char* sKey) {
  if (!j.is_array()) {
    _Fail(sWhere, std::string("\"") + sKey + "\" must be a list of opcodes");
  }
  std::set<uint8_t> s;
  for (const json& o : j) {
    s.insert(_Opcode(o, sWhere, sKey));
  }
  return s;
}

/* Hex bytes of at most MaxBytes. */
std::vector<uint8_t> _Bytes(const json& j, const std::string& sWhere, const char* sKey, size_t MaxBytes) {
  std::vector<uint8_t> v = SP_ConfHexBytes(j, sWhere + ", \"" + sKey + "\"");
  if (v.size() > MaxBytes) {
    _Fail(sWhere, std::string("\"") + sKey + "\" has " + std::to_string(v.size()) + " bytes, at most " +
                      std::to_string(MaxBytes) + " are allowed");
  }
  return v;
}

// Decides whether the "sfdp" text is the bytes themselves or a file name. Spaces are ignored
// wherever they stand, and the digits must come to an even number above zero: "53 46 44 50" has 8
// and passes, "sfdp.bin" stops at 's'. A file whose name consists of hex digits only, such as
// "cafe", is therefore taken as bytes.
bool _IsHexText(const std::string& s) {
  size_t Digits = 0;
  for (char c : s) {
    if (c == ' ') {
      continue;
    }
    if (_HexDigit(c) < 0) {
      return false;
    }
    ++Digits;
  }
  return Digits > 0 && Digits % 2 == 0;
}

// Only a JSON true or false passes; 0 and 1 are refused, not converted.
bool _Bool(const json& j, const char* sKey, const std::string& sWhere) {
  if (!j.is_boolean()) {
    _Fail(sWhere, std::string("\"") + sKey + "\" must be true or false: " + j.dump());
  }
  return j.get<bool>();
}

// The value is read at 32 bits and compared before the cast, so 256 is reported and not cut down
// to 0.
uint8_t _Byte(const json& j, const char* sKey, const std::string& sWhere) {
  uint32_t v = SP_ConfNum32(j, sKey);
  if (v > 0xFF) {
    _Fail(sWhere, std::string("\"") + sKey + "\" " + j.dump() + " does not fit a byte");
  }
  return (uint8_t)v;
}

std::string _Text(const json& j, const char* sKey, const std::string& sWhere) {
  if (!j.is_string()) {
    _Fail(sWhere, std::string("\"") + sKey + "\" must be a text: " + j.dump());
  }
  return j.get<std::string>();
}

/* "busy_reads" / "busy_us": {"page", "sector", "block", "chip", "status"}. */
template <typename T>
void _Busy(const json& j, const char* sKey, const std::string& sWhere, T* pa) {
  // The position of a name is the index written in pa, so this order has to match the order in
  // which the SP_SPI_BUSY_ kinds index the arrays. The key list below must hold the same names.
  static const char* const asKind[SP_SPI_BUSY_NUM] = {"page", "sector", "block", "chip", "status"};
  SP_ConfCheckKeys(j, {"page", "sector", "block", "chip", "status"}, sWhere + ", \"" + sKey + "\"");
  for (int k = 0; k < SP_SPI_BUSY_NUM; ++k) {
    // A kind that is not named keeps what pa already holds, so a configuration may change "sector"
    // alone.
    if (!j.contains(asKind[k])) {
      continue;
    }
    const json& v = j[asKind[k]];
    // The JSON library keeps negative integers as signed and parsed non-negative ones as unsigned,
    // so this catches a minus sign before the value reaches the unsigned readers.
    if (v.is_number_integer() && !v.is_number_unsigned() && v.get<long long>() < 0) {
      _Fail(sWhere, std::string("\"") + sKey + "." + asKind[k] + "\" must not be negative: " + v.dump());
    }
    // The element type of the array picks the reader: 32-bit elements take the 32-bit one, wider
    // ones the 64-bit one, so the cast to T loses nothing in either case.
    pa[k] = (T)(sizeof(T) == 4 ? SP_ConfNum32(v, asKind[k]) : SP_ConfNum(v, asKind[k]));
  }
}

// Size must already be the parsed chip size. The last address allowed is Size - 1: on a 1 MiB chip
// 0xFFFFF passes and 0x100000 fails. Duplicates collapse in the set.
std::set<uint32_t> _Addresses(const json& j, const char* sKey, const std::string& sWhere, uint32_t Size) {
  if (!j.is_array()) {
    _Fail(sWhere, std::string("\"") + sKey + "\" must be a list of addresses");
  }
  std::set<uint32_t> s;
  for (const json& a : j) {
    uint32_t v = SP_ConfNum32(a, sKey);
    if (v >= Size) {
      _Fail(sWhere, std::string("\"") + sKey + "\" address " + a.dump() + " is beyond the chip's " +
                        std::to_string(Size) + " bytes");
    }
    s.insert(v);
  }
  return s;
}

}  // namespace

// Resets *c to its defaults and then overwrites what the keys give, so an absent key means the
// default. The order of the blocks matters: the type is needed by the address width check, and the
// size by the checks of page, erase blocks, ranges, failing addresses and image. When a check
// throws, *c is left partly filled and must not be used.
void SP_ParseSpiFlash(const json& j, const std::string& sBase, const std::string& sWhere, SP_SPI_CONF* c) {
  SP_ConfCheckKeys(j, {"type", "id", "bus", "size", "page_size", "addr_bytes", "bp_mask", "qe", "sr1", "sr2", "sr3",
                       "wrsr_one_byte_clears_sr2", "status_cmds", "needs_wren", "init_cmd", "program_cmds",
                       "erase_cmds", "chip_erase", "chip_erase_seq", "read_cmds", "qpi_enter", "qpi_exit", "addr4",
                       "addr4_needs_wren", "bp_ranges", "wp_pin", "global_unlock", "unprotect_seq", "busy_reads",
                       "busy_us", "call_us", "sfdp", "image", "never_ready", "program_fails_at", "erase_fails_at",
                       "spi_out_of_memory"},
                   sWhere);
  *c = SP_SPI_CONF();
  c->Present = true;
  if (j.contains("type")) {
    std::string s = _Text(j["type"], "type", sWhere);
    // 0 marks an unknown word here, which relies on none of the three type constants being 0. The
    // other word lists below use -1 for this.
    c->Type = s == "nor" ? SP_SPI_NOR : s == "fram" ? SP_SPI_FRAM : s == "eeprom" ? SP_SPI_EEPROM : 0;
    if (c->Type == 0) {
      _Fail(sWhere, "\"type\" must be \"nor\", \"fram\" or \"eeprom\": " + j["type"].dump());
    }
  }
  if (j.contains("bus")) {
    std::string s = _Text(j["bus"], "bus", sWhere);
    c->Bus = s == "chip" ? SP_SPI_BUS_CHIP : s == "open" ? SP_SPI_BUS_OPEN : s == "grounded" ? SP_SPI_BUS_GROUNDED : -1;
    if (c->Bus < 0) {
      _Fail(sWhere, "\"bus\" must be \"chip\", \"open\" or \"grounded\": " + j["bus"].dump());
    }
  }
  if (!j.contains("size")) {
    _Fail(sWhere, "\"size\" is required");
  }
  // Read at 64 bits so that an oversized value meets the range check as written. After that check
  // the size is at most 256 MiB, and the cast to 32 bits keeps it whole.
  uint64_t Size = SP_ConfNum(j["size"], "size");
  if (!_IsPow2(Size) || Size < 256 || Size > SP_MAX_MEMORY) {
    _Fail(sWhere, "\"size\" " + j["size"].dump() + " must be a power of two from 256 bytes to 256 MiB");
  }
  c->Size = (uint32_t)Size;
  if (j.contains("id")) {
    c->Id = _Bytes(j["id"], sWhere, "id", 64);
  }
  if (j.contains("page_size")) {
    c->PageSize = SP_ConfNum32(j["page_size"], "page_size");
  }
  // Stands outside the block above so that the default page size is checked too: a chip smaller
  // than the default page needs its own "page_size".
  if (!_IsPow2(c->PageSize) || c->PageSize > c->Size) {
    _Fail(sWhere, "\"page_size\" " + std::to_string(c->PageSize) + " must be a power of two up to the chip's size");
  }
  if (j.contains("addr_bytes")) {
    c->AddrBytes = SP_ConfNum32(j["addr_bytes"], "addr_bytes");
  }
  // Checks the default as well as a configured width. Two address bytes pass only with "type" set
  // to EEPROM, which is why the type has been parsed before.
  if (c->AddrBytes < 2 || c->AddrBytes > 4 || (c->AddrBytes == 2 && c->Type != SP_SPI_EEPROM)) {
    _Fail(sWhere, "\"addr_bytes\" " + std::to_string(c->AddrBytes) + " must be 3 or 4 (2 only for an EEPROM)");
  }
  if (j.contains("bp_mask")) {
    c->BpMask = _Byte(j["bp_mask"], "bp_mask", sWhere);
  }
  if (j.contains("qe")) {
    std::string s = _Text(j["qe"], "qe", sWhere);
    if (s == "none") {
      // The length test comes first, so the fixed positions can be read. "sr2:1" gives register 2
      // and bit 1; bits run from 0 to 7.
      c->QeReg = 0;
    } else if (s.size() == 5 && s.compare(0, 2, "sr") == 0 && s[2] >= '1' && s[2] <= '3' && s[3] == ':' &&
               s[4] >= '0' && s[4] <= '7') {
      c->QeReg = s[2] - '0';
      c->QeBit = s[4] - '0';
    } else {
      _Fail(sWhere, "\"qe\" must be \"sr1:<bit>\", \"sr2:<bit>\", \"sr3:<bit>\" or \"none\": " + j["qe"].dump());
    }
  }
  if (j.contains("sr3")) {
    /* true / false: the chip has SR3; a number: it has, with that value */
    c->Sr3 = j["sr3"].is_boolean() ? j["sr3"].get<bool>() : true;
    if (!j["sr3"].is_boolean()) {
      c->Sr[2] = _Byte(j["sr3"], "sr3", sWhere);
    }
  }
  if (j.contains("sr1")) {
    c->Sr[0] = _Byte(j["sr1"], "sr1", sWhere);
  }
  if (j.contains("sr2")) {
    c->Sr[1] = _Byte(j["sr2"], "sr2", sWhere);
  }
  // Tested only after both keys are parsed. "sr3": 0 satisfies it, since any number means that the
  // register exists, while "sr3": false does not.
  if (c->QeReg == 3 && !c->Sr3) {
    _Fail(sWhere, "\"qe\" names SR3, which the chip only has with \"sr3\"");
  }
  if (j.contains("wrsr_one_byte_clears_sr2")) {
    c->WrsrOneByteClearsSr2 = _Bool(j["wrsr_one_byte_clears_sr2"], "wrsr_one_byte_clears_sr2", sWhere);
  }
  if (j.contains("status_cmds")) {
    c->StatusCmds = _Opcodes(j["status_cmds"], sWhere, "status_cmds");
    for (uint8_t o : c->StatusCmds) {
      if (o != 0x05 && o != 0x70 && o != 0xD7) {
        _Fail(sWhere, "\"status_cmds\" may list 05, 70 and D7 only");
      }
    }
  }
  if (j.contains("needs_wren")) {
    c->NeedsWren = _Bool(j["needs_wren"], "needs_wren", sWhere);
  }
  if (j.contains("init_cmd")) {
    c->InitCmd = _Opcode(j["init_cmd"], sWhere, "init_cmd");
  }
  if (j.contains("program_cmds")) {
    c->ProgramCmds = _Opcodes(j["program_cmds"], sWhere, "program_cmds");
    for (uint8_t o : c->ProgramCmds) {
      if (o != 0x02 && o != 0x12 && o != 0x32 && o != 0x38 && o != 0x34) {
        _Fail(sWhere, "\"program_cmds\" may list 02, 12, 32, 38 and 34 only");
      }
    }
  }
  if (j.contains("erase_cmds")) {
    const json& e = j["erase_cmds"];
    if (!e.is_object()) {
      _Fail(sWhere, "\"erase_cmds\" must map opcodes to block sizes");
    }
    // A given map replaces the default erase commands as a whole, it is not merged with them. An
    // empty object leaves none.
    c->EraseCmds.clear();
    for (auto it = e.begin(); it != e.end(); ++it) {
      uint8_t o = _Opcode(json(it.key()), sWhere, "erase_cmds");
      uint32_t s = SP_ConfNum32(it.value(), "erase_cmds");
      if (!_IsPow2(s)) {
        _Fail(sWhere, "\"erase_cmds\" block size " + it.value().dump() + " of " + it.key() + " is not a power of two");
      }
      c->EraseCmds[o] = s;
    }
  }
  // Only defaults are dropped silently. A configured block larger than a NOR chip is kept here and
  // refused by the check that follows.
  if (!j.contains("erase_cmds")) {
    /* the default blocks a small chip does not have */
    for (auto it = c->EraseCmds.begin(); it != c->EraseCmds.end();) {
      // erase() returns the next entry; stepping on from the erased iterator would be undefined.
      it = it->second > c->Size ? c->EraseCmds.erase(it) : std::next(it);
    }
  }
  // Each erase block of a NOR chip must hold at least one page and fit in the chip: a page of 512
  // bytes with a block of 256 is refused. For FRAM and EEPROM these limits are not applied.
  if (c->Type == SP_SPI_NOR) {
    for (const auto& e : c->EraseCmds) {
      if (e.second > c->Size) {
        _Fail(sWhere, "the erase block of " + std::to_string(e.second) + " bytes (\"erase_cmds\") is larger than the chip");
      }
      if (c->PageSize > e.second) {
        _Fail(sWhere, "\"page_size\" " + std::to_string(c->PageSize) + " is larger than the smallest erase block (" +
                          std::to_string(e.second) + " bytes)");
      }
    }
  }
  if (j.contains("chip_erase")) {
    c->ChipErase = _Opcodes(j["chip_erase"], sWhere, "chip_erase");
  }
  if (j.contains("chip_erase_seq")) {
    c->ChipEraseSeq = _Bytes(j["chip_erase_seq"], sWhere, "chip_erase_seq", 16);
  }
  if (j.contains("unprotect_seq")) {
    c->UnprotectSeq = _Bytes(j["unprotect_seq"], sWhere, "unprotect_seq", 16);
  }
  if (j.contains("read_cmds")) {
    const json& r = j["read_cmds"];
    if (!r.is_object()) {
      _Fail(sWhere, "\"read_cmds\" must map opcodes to {\"dummy\": clocks}");
    }
    // Unlike "erase_cmds", this adjusts the default table: an opcode must already be in it, and
    // the commands not named keep their dummy clocks. No read command can be added or removed
    // here.
    for (auto it = r.begin(); it != r.end(); ++it) {
      uint8_t o = _Opcode(json(it.key()), sWhere, "read_cmds");
      if (c->ReadCmds.count(o) == 0) {
        _Fail(sWhere, "\"read_cmds\" names " + it.key() + ", which is no read command (03, 0B, 13, 0C, 6B, EB)");
      }
      SP_ConfCheckKeys(it.value(), {"dummy"}, sWhere + ", \"read_cmds\" " + it.key());
      if (it.value().contains("dummy")) {
        uint32_t d = SP_ConfNum32(it.value()["dummy"], "dummy");
        if (d > 255) {
          _Fail(sWhere, "\"read_cmds\" " + it.key() + " \"dummy\" " + std::to_string(d) + " is more than 255 clocks");
        }
        c->ReadCmds[o] = d;
      }
    }
  }
  if (j.contains("qpi_enter")) {
    c->QpiEnter = _Opcode(j["qpi_enter"], sWhere, "qpi_enter");
  }
  if (j.contains("qpi_exit")) {
    c->QpiExit = _Opcode(j["qpi_exit"], sWhere, "qpi_exit");
  }
  if (j.contains("addr4")) {
    std::string s = _Text(j["addr4"], "addr4", sWhere);
    c->Addr4 = s == "none" ? SP_SPI_ADDR4_NONE : s == "enter_exit" ? SP_SPI_ADDR4_ENTER_EXIT
               : s == "extra_cmds" ? SP_SPI_ADDR4_EXTRA_CMDS : -1;
    if (c->Addr4 < 0) {
      _Fail(sWhere, "\"addr4\" must be \"none\", \"enter_exit\" or \"extra_cmds\": " + j["addr4"].dump());
    }
  }
  if (j.contains("addr4_needs_wren")) {
    c->Addr4NeedsWren = _Bool(j["addr4_needs_wren"], "addr4_needs_wren", sWhere);
  }
  if (j.contains("bp_ranges")) {
    const json& r = j["bp_ranges"];
    if (!r.is_object()) {
      _Fail(sWhere, "\"bp_ranges\" must map BP values to [start, size]");
    }
    for (auto it = r.begin(); it != r.end(); ++it) {
      // JSON object keys are always text, so the BP value is wrapped as a JSON string for the
      // number reader.
      uint8_t Bp = _Byte(json(it.key()), "bp_ranges", sWhere);
      const json& v = it.value();
      if (!v.is_array() || v.size() != 2) {
        _Fail(sWhere, "\"bp_ranges\" " + it.key() + " must be [start, size]");
      }
      // Held in 64 bits so that the sum cannot wrap: 0xFFFFFFFF + 2 would be 1 in 32 bits and
      // pass. A range may end exactly at the chip's end, such as 0x80000 + 0x80000 on 1 MiB.
      uint64_t s = SP_ConfNum32(v[0], "bp_ranges"), n = SP_ConfNum32(v[1], "bp_ranges");
      if (s + n > c->Size) {
        _Fail(sWhere, "\"bp_ranges\" " + it.key() + " " + v.dump() + " reaches beyond the chip");
      }
      c->BpRanges[Bp] = {(uint32_t)s, (uint32_t)n};
    }
  }
  if (j.contains("wp_pin")) {
    std::string s = _Text(j["wp_pin"], "wp_pin", sWhere);
    if (s != "high" && s != "low") {
      _Fail(sWhere, "\"wp_pin\" must be \"high\" or \"low\": " + j["wp_pin"].dump());
    }
    c->WpPinLow = s == "low";
  }
  if (j.contains("global_unlock")) {
    c->GlobalUnlock = _Bool(j["global_unlock"], "global_unlock", sWhere);
  }
  if (j.contains("busy_reads")) {
    _Busy(j["busy_reads"], "busy_reads", sWhere, c->BusyReads);
  }
  if (j.contains("busy_us")) {
    // Set even when the object is empty, so the presence of the key itself is recorded apart from
    // the times in it.
    c->HasBusyUs = true;
    _Busy(j["busy_us"], "busy_us", sWhere, c->BusyUs);
  }
  if (j.contains("call_us")) {
    c->CallUs = SP_ConfNum32(j["call_us"], "call_us");
  }
  if (j.contains("sfdp")) {
    std::string s = _Text(j["sfdp"], "sfdp", sWhere);
    c->HasSfdp = true;
    if (_IsHexText(s)) {
      c->Sfdp = _Bytes(j["sfdp"], sWhere, "sfdp", SP_MAX_MEMORY);
    } else {
      std::string sWhy;
      if (!SP_ReadFile(SP_ConfResolve(sBase, s), &c->Sfdp, &sWhy, 1u << 20)) {
        _Fail(sWhere, "\"sfdp\" " + j["sfdp"].dump() + ": " + sWhy);
      }
    }
  }
  if (j.contains("image")) {
    c->sImage = SP_ConfResolve(sBase, _Text(j["image"], "image", sWhere));
    struct stat St;
    // Only the existence, the file kind and the size are tested here; the contents are not read,
    // and the resolved path is kept in sImage. The size must match exactly, so a shorter image is
    // not padded.
    if (stat(c->sImage.c_str(), &St) != 0 || !S_ISREG(St.st_mode)) {
      _Fail(sWhere, "\"image\" " + j["image"].dump() + ": cannot read " + c->sImage);
    }
    if ((uint64_t)St.st_size != c->Size) {
      _Fail(sWhere, "\"image\" " + c->sImage + " holds " + std::to_string(St.st_size) + " bytes, the chip " +
                        std::to_string(c->Size));
    }
  }
  if (j.contains("never_ready")) {
    c->NeverReady = _Opcodes(j["never_ready"], sWhere, "never_ready");
  }
  if (j.contains("program_fails_at")) {
    c->ProgramFailsAt = _Addresses(j["program_fails_at"], "program_fails_at", sWhere, c->Size);
  }
  if (j.contains("erase_fails_at")) {
    c->EraseFailsAt = _Addresses(j["erase_fails_at"], "erase_fails_at", sWhere, c->Size);
  }
  if (j.contains("spi_out_of_memory")) {
    std::string s = _Text(j["spi_out_of_memory"], "spi_out_of_memory", sWhere);
    // 1 stands for once and 2 for always; -1 exists only until the check below throws.
    c->OutOfMemory = s == "once" ? 1 : s == "always" ? 2 : -1;
    if (c->OutOfMemory < 0) {
      _Fail(sWhere, "\"spi_out_of_memory\" must be \"once\" or \"always\": " + j["spi_out_of_memory"].dump());
    }
  }
}

// Changes only the fields whose keys are present and, unlike SP_ParseSpiFlash, neither resets the
// structure nor checks for unknown keys. The caller has to pass *p with its defaults set.
void SP_ParseSpiProbeKeys(const json& j, const std::string& sWhere, SP_SPI_PROBE_CONF* p) {
  if (j.contains("spi_flashdl")) {
    std::string s = _Text(j["spi_flashdl"], "spi_flashdl", sWhere);
    p->FlashDL = s == "accept" ? 0 : s == "refuse" ? 1 : s == "refuse_ex" ? 2 : -1;
    if (p->FlashDL < 0) {
      _Fail(sWhere, "\"spi_flashdl\" must be \"accept\", \"refuse\" or \"refuse_ex\": " + j["spi_flashdl"].dump());
    }
  }
  if (j.contains("spi_jobs_busy_calls")) {
    p->JobsBusyCalls = SP_ConfNum32(j["spi_jobs_busy_calls"], "spi_jobs_busy_calls");
  }
}

// Call it after SP_ParseSpiFlash, as it compares with the parsed size. A state file left from a
// run with another chip size is refused; a missing one is no error. For the target "t1" the file
// is "t1_spi.bin" in the state directory.
void SP_CheckSpiStateFile(const SP_SPI_CONF& c, const std::string& sStateDir, const std::string& sTarget) {
  // Without a chip on the bus or without a state directory there is no file to compare, so the
  // lookup is skipped.
  if (!c.Present || c.Bus != SP_SPI_BUS_CHIP || sStateDir.empty()) {
    return;
  }
  std::string sFile = sStateDir + "/" + sTarget + "_spi.bin";
  struct stat St;
  if (stat(sFile.c_str(), &St) == 0 && (uint64_t)St.st_size != c.Size) {
    _Fail("target " + sTarget + ", \"spi_flash\"", "the state file " + sFile + " holds " + std::to_string(St.st_size) +
                                                      " bytes, the chip " + std::to_string(c.Size));
  }
}
