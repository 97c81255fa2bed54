/* SVF_ScanParams: the parameters of HDR, HIR, SDR, SIR, TDR and TIR (a bit
 * count, then TDI, TDO, MASK and SMASK, each at most once), and their merge
 * into the stored set of the command's kind. Every new buffer ends up in
 * the stored set or freed. */
#include "SVF_Internal.h"

#include "SYS_MEM.h"

namespace {
const char* const kParamName[4] = {"TDI", "TDO", "MASK", "SMASK"};

// Gives the address of the pointer, not the buffer, so that callers can fill or clear the field.
// The order must match kParamName, since one index serves both; i must be 0 to 3.
uint8_t** _Slot(ScanParams* p, int i) {
  uint8_t** aSlot[4] = {&p->pTDI, &p->pTDO, &p->pMASK, &p->pSMASK};
  return aSlot[i];
}

const char* _Given(const uint8_t* p) { return p != nullptr ? "valid" : "NULL"; }

// Takes over pNew and frees what was stored before; a null pNew just empties the slot. Passing the
// buffer that is already stored would leave a freed pointer behind.
void _Replace(uint8_t** ppStored, uint8_t* pNew) {
  SYS_MEM_Free(*ppStored);
  *ppStored = pNew;
}
}  // namespace

void SVF_FreeScanParams(ScanParams* p) {
  SVF_Log("FreeScanParams()");
  for (int i = 0; i < 4; ++i) {
    _Replace(_Slot(p, i), nullptr);
  }
  p->NumBits = 0;
}

// The pointers in pNew must be null on entry, because a filled slot counts as a repeated
// parameter. After a return of -1, pNew can still hold buffers read before the error, and these
// remain the caller's to free or hand on.
int SVF_ParseScanParams(const char* sCommand, ScanParams* pNew) {
  SVF_Log("Parsing scan parameters");
  // The bit count has to come first: SVF_ReadHexData needs it for each parameter that follows.
  if (SVF_ReadInteger(&pNew->NumBits) != 0) {
    return -1;
  }
  for (;;) {
    SVF_SkipWhite();
    char c = SVF_Peek();
    if (SVF_Failed()) {
      return -1;
    }
    // The ';' is only looked at and stays in the text for the caller.
    if (c == ';') {
      SVF_Log("ScanParams: %d bits, pTDI = %s, pTDO = %s, pMASK = %s, pSMASK = %s", (int)pNew->NumBits,
              _Given(pNew->pTDI), _Given(pNew->pTDO), _Given(pNew->pMASK), _Given(pNew->pSMASK));
      return 0;
    }
    if (c == '\0') {
      return SVF_SyntaxError("Missing ';' before end of file !");
    }
    int Which = -1;
    for (int i = 0; i < 4 && Which < 0; ++i) {
      if (SVF_MatchWord(kParamName[i])) {
        Which = i;
      }
    }
    if (Which < 0) {
      return SVF_SyntaxError("Missing ';' before new identifier !");
    }
    if (*_Slot(pNew, Which) != nullptr) {
      return SVF_SyntaxError("Multiple definition of optional parameter \"%s\" in \"%s\" command !", kParamName[Which],
                             sCommand);
    }
    uint8_t* pData = nullptr;
    if (SVF_ExpectChar('(') != 0 || SVF_ReadHexData(kParamName[Which], sCommand, pNew->NumBits, &pData) != 0) {
      return -1;
    }
    *_Slot(pNew, Which) = pData;
    if (SVF_ExpectChar(')') != 0) {
      return -1;
    }
  }
}

// Takes ownership of the four new buffers on each path. A parameter left out is null; TDI, MASK
// and SMASK then keep their stored value as long as the bit count is the same.
void HandleScanParams(ScanParams* pStored, uint32_t NumBits, uint8_t* pTDI, uint8_t* pTDO, uint8_t* pMASK,
                      uint8_t* pSMASK, const char* sCommand) {
  SVF_Log("HandleScanParams()");
  ScanParams New = {NumBits, pTDI, pTDO, pMASK, pSMASK};
  // New holds copies of the pointers, so the function's own arguments dangle after FreeNew; each
  // use is therefore followed by a return.
  auto FreeNew = [&]() {
    SVF_Log("HandleScanParams(): Freeing all scan params");
    for (int i = 0; i < 4; ++i) {
      _Replace(_Slot(&New, i), nullptr);
    }
  };
  // After a failed parse the stored set stays as it was.
  if (SVF_Failed()) {
    FreeNew();
    return;
  }
  // Stored buffers fit the old bit count only. Going from 8 to 16 bits, a kept one-byte MASK would
  // be read past its end when two bytes are compared.
  if (NumBits != pStored->NumBits) {
    SVF_Log("HandleScanParams(): Freeing all scan params");
    for (int i = 0; i < 4; ++i) {
      _Replace(_Slot(pStored, i), nullptr);
    }
    pStored->NumBits = 0;
    if (pTDI == nullptr && NumBits != 0) {
      FreeNew();
      SVF_SyntaxError("\"TDI\" parameter must be specified if number of bits changed !");
      return;
    }
  }
  // The stored set is already empty here, either from before or through the block above, so "HDR
  // 0" removes a header without needing TDI.
  if (NumBits == 0) {
    FreeNew();
    return;
  }
  if (pTDI != nullptr) {
    SVF_Log("HandleScanParams(): Re-assigning pTDI");
    _Replace(&pStored->pTDI, pTDI);
  } else if (pStored->pTDI == nullptr) {
    FreeNew();
    SVF_SyntaxError("\"TDI\" parameter must be specified for first use of command \"%s\" !", sCommand);
    return;
  }
  // A null pTDO is stored too, and the next scan then shifts without comparing.
  SVF_Log("HandleScanParams(): Re-assigning pTDO");
  _Replace(&pStored->pTDO, pTDO);  /* TDO is never kept from an earlier command */
  // A mask outlives its command: after an 8-bit SDR with MASK (0F), a further 8-bit SDR without
  // MASK is still compared under 0F.
  if (pMASK != nullptr) {
    SVF_Log("HandleScanParams(): Re-assigning pMask");
    _Replace(&pStored->pMASK, pMASK);
  }
  if (pSMASK != nullptr) {
    SVF_Log("HandleScanParams(): Re-assigning pSMask");
    _Replace(&pStored->pSMASK, pSMASK);
  }
  pStored->NumBits = NumBits;
}
