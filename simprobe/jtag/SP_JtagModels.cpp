/* SP_JtagModels: the device models a "jtag_chain" entry can name with
 * "model". A model lives in a file of its own (SP_Jtag<Device>.cpp) and is
 * listed here by one row {name, factory}; the configuration refuses names
 * that have no row. */
#include "SP_Jtag.h"

namespace {
const SP_JTAG_MODEL_ROW _aModels[] = {
    {"str91x-flash", &SP_CreateStr91xFlash},
    {"str91x-bscan", &SP_CreateStr91xBScan},
    {nullptr, nullptr},  /* end of the table */
};
}  // namespace

const SP_JTAG_MODEL_ROW* SP_JtagFindModel(const std::string& sName) {
  for (const SP_JTAG_MODEL_ROW* p = _aModels; p->sName != nullptr; ++p) {
    if (sName == p->sName) {
      return p;
    }
  }
  return nullptr;
}

bool SP_JtagHasModel(const std::string& sName) { return SP_JtagFindModel(sName) != nullptr; }
