/*
 * COND command-line options: one table of {short name, long name, setter},
 * names compared ignoring case. Every option takes one value; numbers are
 * hexadecimal whether or not "0x" precedes them.
 */
#include "COND_Internal.h"

#include "CONSOLE.h"
#include "UTIL.h"

namespace {

typedef int OPTION_SETTER(COND_SETTINGS* pSettings, const char* sValue);

struct OPTION {
  const char*    sShort;  /* "-a" */
  const char*    sLong;   /* "-BaseAddr" */
  OPTION_SETTER* pfSet;   /* takes the value: 0, or COND_ERR_FAILED */
};

/* A hexadecimal number: blanks, an optional "-", an optional "0x", digits. */
int _ParseNumber(const char* sValue, uint32_t* pValue) {
  int32_t v = 0;
  if (UTIL_ParseHex(&sValue, &v) != 0) {
    return COND_ERR_FAILED;
  }
  *pValue = (uint32_t)v;
  return 0;
}

int _SetBaseAddr(COND_SETTINGS* pSettings, const char* sValue) {
  return _ParseNumber(sValue, &pSettings->BaseAddr);
}

int _SetDest(COND_SETTINGS* pSettings, const char* sValue) {
  pSettings->sDest = sValue;  // its length is checked when the descriptor is made
  return 0;
}

int _SetBlockAlign(COND_SETTINGS* pSettings, const char* sValue) {
  if (_ParseNumber(sValue, &pSettings->BlockAlign) != 0) {
    return COND_ERR_FAILED;
  }
  CONSOLE_Printf("Set block alignment to %u.\n", pSettings->BlockAlign);
  return 0;
}

int _SetLineAlign(COND_SETTINGS* pSettings, const char* sValue) {
  if (_ParseNumber(sValue, &pSettings->LineAlign) != 0) {
    return COND_ERR_FAILED;
  }
  CONSOLE_Printf("Set line alignment to %u.\n", pSettings->LineAlign);
  return 0;
}

const OPTION _aOption[] = {
    {"-a", "-BaseAddr", _SetBaseAddr},
    {"-o", "-Out", _SetDest},
    {"-balign", "-BlockAlign", _SetBlockAlign},
    {"-lalign", "-LineAlign", _SetLineAlign},
};

const OPTION* _FindOption(const char* sName) {
  for (const OPTION& Opt : _aOption) {
    if (UTIL_CompareNoCase(sName, Opt.sShort) == 0 || UTIL_CompareNoCase(sName, Opt.sLong) == 0) {
      return &Opt;
    }
  }
  return nullptr;
}

}  // namespace

void COND_InitSettings(COND_SETTINGS* pSettings) {
  pSettings->sSource    = nullptr;
  pSettings->sDest      = nullptr;
  pSettings->BaseAddr   = 0;
  pSettings->BlockAlign = COND_DEFAULT_BLOCK_ALIGN;
  pSettings->LineAlign  = COND_DEFAULT_LINE_ALIGN;
}

int COND_ParseOptions(COND_SETTINGS* pSettings, char** aArg, int NumArgs) {
  for (int i = 0; i < NumArgs; i += 2) {
    const OPTION* pOpt = _FindOption(aArg[i]);
    if (pOpt == nullptr || i + 1 >= NumArgs || pOpt->pfSet(pSettings, aArg[i + 1]) != 0) {
      return COND_ERR_FAILED;
    }
  }
  return 0;
}
