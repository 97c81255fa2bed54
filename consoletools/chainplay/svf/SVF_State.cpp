/* SVF_State: what the commands of one file leave behind: the six scan
 * parameter sets, the end states of SDR and SIR, the run state and run end
 * state of RUNTEST, and the PIOMAP columns. It lives from the reset at the
 * start of a run to the reset at its end. */
#include "SVF_Internal.h"

#include <string.h>

#include "TAP.h"
#include "UTIL.h"

namespace {
ScanParams _aScan[SVF_NUM_SCANS];
int _EndDR = TAP_IDLE, _EndIR = TAP_IDLE;
int _RunState = TAP_IDLE, _RunEndState = TAP_IDLE;
int _NumColumns = 0;
int _aDirection[SVF_MAX_PIO_COLUMNS];
char _aColumnName[SVF_MAX_PIO_COLUMNS][SVF_MAX_COLUMN_NAME + 1];
const SVF_EXECUTOR* _pExecutor = nullptr;
}  // namespace

const ScanParams* SVF_GetScanParams(int Kind) { return Kind >= 0 && Kind < SVF_NUM_SCANS ? &_aScan[Kind] : nullptr; }
ScanParams* SVF_ScanSet(int Kind) { return &_aScan[Kind]; }
int SVF_GetEndDR(void) { return _EndDR; }
int SVF_GetEndIR(void) { return _EndIR; }
int SVF_GetRunState(void) { return _RunState; }
int SVF_GetRunEndState(void) { return _RunEndState; }
void SVF_SetEndDR(int State) { _EndDR = State; }
void SVF_SetEndIR(int State) { _EndIR = State; }
void SVF_SetRunStates(int RunState, int EndState) {
  _RunState = RunState;
  _RunEndState = EndState;
}

int SVF_GetPioColumns(void) { return _NumColumns; }
int SVF_GetPioDirection(int Column) { return _aDirection[Column]; }
void SVF_SetPioColumns(int NumColumns, const int* paDirection, const char (*paName)[SVF_MAX_COLUMN_NAME + 1]) {
  _NumColumns = NumColumns;
  for (int i = 0; i < NumColumns; ++i) {
    _aDirection[i] = paDirection[i];
    UTIL_CopyString(_aColumnName[i], paName[i], sizeof(_aColumnName[i]));
  }
}

void SVF_SetExecutor(const SVF_EXECUTOR* pExecutor) { _pExecutor = pExecutor; }
const SVF_EXECUTOR* SVF_Executor(void) { return _pExecutor != nullptr ? _pExecutor : TAP_GetJtagExecutor(); }

void SVF_ResetState(void) {
  SVF_Log("Resetting internal SVF data state");
  for (ScanParams& s : _aScan) {
    SVF_FreeScanParams(&s);
  }
  _EndDR = _EndIR = TAP_IDLE;
  _RunState = _RunEndState = TAP_IDLE;
  SVF_Executor()->pfForgetState();
  _NumColumns = 0;
  memset(_aColumnName, 0, sizeof(_aColumnName));
}
