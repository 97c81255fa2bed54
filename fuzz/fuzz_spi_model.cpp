/* libFuzzer target: the simulated library's SPI bus and chip. Each input
 * restarts the library on a small chip whose kind its first byte chooses
 * (NOR with 4-byte modes, QPI and sequences, FRAM or EEPROM), opens the
 * probe on the QSPI interface and plays the rest as frames: chip-select
 * edges, raw transfers with any flags and lengths, descriptor lists with
 * polls, and download-mode set-ups and jobs. After every step the array
 * must still be exactly the chip's size. */
#include "fuzz_simprobe_common.h"

#include <cstdint>
#include <vector>

extern "C" int SIMPROBE_ReadSpi(uint32_t Off, uint32_t n, void* pBuf);

namespace {

const uint32_t kSize = 4096;

struct CURSOR {
  const uint8_t* p;
  size_t n;
  uint8_t Byte() {
    if (n == 0) {
      return 0;
    }
    --n;
    return *p++;
  }
  std::vector<uint8_t> Take(size_t k) {
    k = std::min(k, n);
    std::vector<uint8_t> v(p, p + k);
    p += k;
    n -= k;
    return v;
  }
};

const char* const _asChip[] = {
    R"({"size": 4096, "id": "EF 40 18", "page_size": 256, "sr3": true, "addr4": "enter_exit", "qpi_enter": "38",
        "qpi_exit": "FF", "init_cmd": "41", "busy_reads": {"page": 1, "sector": 2, "block": 2, "chip": 3, "status": 1}})",
    R"({"size": 4096, "id": "1F 26", "needs_wren": false, "status_cmds": ["D7", "05", "70"], "erase_cmds": {"50": 2048},
        "chip_erase_seq": "C7 94 80 9A", "unprotect_seq": "3D 2A 7F 9A", "sr1": 28, "sfdp": "53464450 0001",
        "program_fails_at": [5], "erase_fails_at": [7], "never_ready": ["52"]})",
    R"({"type": "fram", "size": 4096, "id": "04 7F 48 03", "qe": "none"})",
    R"({"type": "eeprom", "size": 4096, "page_size": 32, "addr_bytes": 2, "qe": "none", "global_unlock": true,
        "busy_us": {"page": 50}})",
};

void _CheckArray() {
  static std::vector<uint8_t> s_Buf(kSize + 1);
  if (SIMPROBE_ReadSpi(0, kSize, s_Buf.data()) != (int)kSize || SIMPROBE_ReadSpi(1, kSize, s_Buf.data()) >= 0) {
    std::abort();  /* the array left its size */
  }
}

void _List(CURSOR& c) {
  uint32_t n = c.Byte() % 8;
  std::vector<ZELVO_SPI_CMD_DESC> v(n);
  std::vector<std::vector<uint8_t>> Bufs;
  ZELVO_SPI_POLL_PARAMS P = {0, 1, 0, (uint32_t)c.Byte() % 64};
  for (ZELVO_SPI_CMD_DESC& d : v) {
    d = ZELVO_SPI_CMD_DESC();
    d.Type = c.Byte() % 4;
    uint32_t Bits = c.Byte() % 80;
    d.NumBits = Bits;
    d.Flags = (((uint32_t)c.Byte() << 4) & 0xF00) | (c.Byte() & 0xEu);
    Bufs.push_back(c.Take((Bits + 7) / 8));
    Bufs.back().resize((Bits + 7) / 8);
    d.pOut = (c.Byte() & 1) ? Bufs.back().data() : nullptr;
    Bufs.emplace_back((Bits + 7) / 8 + 1);
    d.pIn = (c.Byte() & 1) ? Bufs.back().data() : nullptr;
    if (d.Type == 2) {
      d.pParams = &P;
      d.ParamsSize = (c.Byte() & 1) ? 16 : 8;
    }
    d.Result = -1;
  }
  auto pf = (ZELVO_ENTRY_SPI_TRANSFER_MULTIPLE*)ZELVO_GetpFunc(1);
  pf(n != 0 ? v.data() : nullptr, n);
}

void _Download(CURSOR& c) {
  switch (c.Byte() % 5) {
    case 0: {
      ZELVO_SPI_FLASHDL_SETUP_EX b = {};
      std::vector<uint8_t> r = c.Take(sizeof(b));
      if (!r.empty()) {
        std::memcpy(&b, r.data(), r.size());
      }
      b.Size = (c.Byte() & 1) ? 64 : b.Size;
      b.NumPages = std::min<uint32_t>(b.NumPages, 64);
      b.TimeoutProgPage = b.TimeoutEraseSect = 1;  /* a stuck chip fails within a millisecond */
      ((ZELVO_ENTRY_FLASHDL_SPI_SETUP_EX*)ZELVO_GetpFunc(72))(&b);
      break;
    }
    case 1:
    case 2: {
      uint64_t Addr = c.Byte() * 16u;
      std::vector<uint8_t> d = c.Take(c.Byte() + 1u);
      ((ZELVO_ENTRY_FLASHDL_SPI_SCHED_JOB*)ZELVO_GetpFunc(46 + (d.size() & 1)))(Addr, (uint32_t)d.size(), d.data());
      break;
    }
    case 3:
      ((ZELVO_ENTRY_FLASHDL_SPI_SCHED_ERASE_JOB*)ZELVO_GetpFunc(48))(c.Byte() * 256u, 1u << (c.Byte() % 16));
      break;
    default: {
      uint64_t Fail = 0;
      ((ZELVO_ENTRY_FLASHDL_GET_STATUS*)ZELVO_GetpFunc(43))(&Fail);
      break;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t Size) {
  CURSOR c = {pData, Size};
  std::string sChip = _asChip[c.Byte() % 4];
  FUZZ_RestartSimprobe(R"({"probes": [{"serial": 1, "interfaces": [1, 5, 14], "target": "t"}],
                           "targets": {"t": {"core": "virtual", "spi_flash": )" + sChip + "}}}");
  if (VEZOREVI_OpenEx(nullptr, nullptr) != nullptr || VEZOREVI_TIF_Select(14) != 0) {
    std::abort();  /* the configuration is good */
  }
  for (int Steps = 0; c.n > 0 && Steps < 256; ++Steps) {
    uint8_t Op = c.Byte();
    switch (Op % 6) {
      case 0: VEZOREVI_ClrTMS(); break;
      case 1: VEZOREVI_SetTMS(); break;
      case 2:
      case 3: {
        uint32_t Bits = c.Byte() % 72;
        uint32_t Flags = ((uint32_t)(Op & 0xF0) << 4) | (c.Byte() & 0xEu);
        std::vector<uint8_t> Out = c.Take((Bits + 7) / 8);
        Out.resize((Bits + 7) / 8);
        std::vector<uint8_t> In((Bits + 7) / 8 + 1);
        ZELVO_SPI_Transfer((Op & 8) ? Out.data() : nullptr, (Op & 4) ? In.data() : nullptr, Bits, Flags);
        break;
      }
      case 4: _List(c); break;
      default: _Download(c); break;
    }
    _CheckArray();
  }
  VEZOREVI_Close();
  return 0;
}
