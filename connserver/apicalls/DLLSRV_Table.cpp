/*
 * The API call table: 371 rows, row N for command 1000 + N, assembled from
 * the row families (one file per family). A row that no family declares,
 * and the reserved rows 52, 55 and 162 to 164, have no handler: the command
 * loop answers them as unknown commands.
 */
#include "DLLSRV_APICALL.h"

#include <cstring>
#include <mutex>

namespace {

const DLLSRV_ROW_FAMILY* const _apFamily[] = {
    &DLLSRV_RowsConnect,
    &DLLSRV_RowsMemory,
    &DLLSRV_RowsCpu,
    &DLLSRV_RowsRegs,
    &DLLSRV_RowsJtag,
    &DLLSRV_RowsTrace,
    &DLLSRV_RowsEntries,
    &DLLSRV_RowsPcode,
    &DLLSRV_RowsDevice,
};

bool _IsReserved(uint32_t Row) { return Row == 52 || Row == 55 || (Row >= 162 && Row <= 164); }

DLLSRV_API_CALL _aTable[ZELVO_CONN_SRV_CMD_NUM_API_CALLS];
const DLLSRV_API_CALL* _pTable = nullptr;
std::once_flag _Once;

}  // namespace

int DLLSRV_BuildApiTable(DLLSRV_API_CALL* paTable, const DLLSRV_ROW_FAMILY* paFamily, uint32_t NumFamilies,
                         uint32_t* pBadCmd) {
  memset(paTable, 0, sizeof(DLLSRV_API_CALL) * ZELVO_CONN_SRV_CMD_NUM_API_CALLS);
  for (uint32_t f = 0; f < NumFamilies; ++f) {
    for (uint32_t i = 0; i < paFamily[f].NumRows; ++i) {
      const DLLSRV_ROW& r = paFamily[f].paRow[i];
      uint32_t Row = r.Cmd - ZELVO_CONN_SRV_CMD_API_CALL_BASE;
      if (r.Cmd < ZELVO_CONN_SRV_CMD_API_CALL_BASE || Row >= ZELVO_CONN_SRV_CMD_NUM_API_CALLS || _IsReserved(Row) ||
          paTable[Row].pfHandler != nullptr || (r.pfHandler == nullptr && r.pfCall == nullptr)) {
        if (pBadCmd != nullptr) {
          *pBadCmd = r.Cmd;
        }
        return -1;
      }
      paTable[Row] = {r.pfHandler != nullptr ? r.pfHandler : DLLSRV_RunRow, r.sCmdName, r.sApiName, &r};
    }
  }
  return 0;
}

const DLLSRV_API_CALL* DLLSRV_GetApiTable(void) {
  std::call_once(_Once, [] {
    DLLSRV_ROW_FAMILY aFamily[sizeof(_apFamily) / sizeof(_apFamily[0])];
    for (size_t i = 0; i < sizeof(_apFamily) / sizeof(_apFamily[0]); ++i) {
      aFamily[i] = *_apFamily[i];
    }
    if (DLLSRV_BuildApiTable(_aTable, aFamily, sizeof(aFamily) / sizeof(aFamily[0]), nullptr) == 0) {
      _pTable = _aTable;
    }
  });
  return _pTable;
}
