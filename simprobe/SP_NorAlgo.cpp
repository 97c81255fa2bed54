/* SP_NorAlgo: the library's algorithms for external NOR flash (entry 14):
 * the NOR RAM code of target/nor_ramcode.c for the AMD standard command set
 * on Cortex-M, one 16-bit chip or two side by side. The descriptions are
 * built once per organisation and form and live as long as the library. */
#include <cstring>
#include <map>
#include <memory>
#include <tuple>

#include "SP.h"

namespace {

const uint32_t kKindAmd = 1, kKindAmdBuffer = 16;
const uint32_t kFamilyCortexM = 1;

struct NOR_ALGO {
  std::vector<uint8_t> Image, ImageLarge;
  ZELVO_ALGO_INFO Info;
  ZELVO_ALGO_API  Api;
};

std::string _Name(uint32_t Chips, bool Large) {
  return std::string(SP_TARGET_DIR) + "/nor_ramcode" + (Chips == 2 ? "_2x16" : "") + (Large ? "_large" : "") + ".bin";
}

}  // namespace

ZELVO_ALGO_INFO* SP_NorAlgoInfo(uint32_t Kind, uint32_t ExtraCode, uint32_t NumChips, uint32_t BitsPerChip,
                                uint32_t CoreFamily) {
  (void)ExtraCode;
  if ((Kind != kKindAmd && Kind != kKindAmdBuffer) || BitsPerChip != 16 || (NumChips != 1 && NumChips != 2) ||
      CoreFamily != kFamilyCortexM) {
    return nullptr;  /* no RAM code built for it */
  }
  static std::map<std::tuple<uint32_t, uint32_t, bool>, std::unique_ptr<NOR_ALGO>> s_Algos;
  const bool Large = SP_Session().Config.NorAlgoLarge;
  std::unique_ptr<NOR_ALGO>& p = s_Algos[std::make_tuple(Kind, NumChips, Large)];
  if (p) {
    return &p->Info;
  }
  auto a = std::make_unique<NOR_ALGO>();
  std::string sWhy;
  if (!SP_ReadFile(_Name(NumChips, false), &a->Image, &sWhy) ||
      (Large && !SP_ReadFile(_Name(NumChips, true), &a->ImageLarge, &sWhy))) {
    SP_ErrorOut("NOR RAM code not available: %s", sWhy.c_str());
    return nullptr;
  }
  std::memset(&a->Info, 0, sizeof(a->Info));
  std::memset(&a->Api, 0, sizeof(a->Api));
  ZELVO_ALGO_INFO& I = a->Info;
  I.ProgramParam[0] = 1;  /* the chip base */
  I.EraseParam[0] = 1;
  I.EraseParam[1] = 3;    /* the sector address */
  I.pImageLE = a->Image.data();
  I.SizeImageLE = (uint32_t)a->Image.size();
  if (Large) {
    I.pImageLE2 = a->ImageLarge.data();
    I.SizeImageLE2 = (uint32_t)a->ImageLarge.size();
  }
  I.pAPI = &a->Api;
  I.PageSizeShift = NumChips == 2 ? 2 : 1;  /* one bus unit */
  I.ExtraRAM = 256;
  I.Flags = 0x0008 | 0x0010;                /* sector and chip erase */
  p = std::move(a);
  return &p->Info;
}
