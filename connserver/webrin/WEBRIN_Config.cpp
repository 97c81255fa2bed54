/*
 * WEBRIN configuration: the process-wide record, its buffer defaults and
 * the registration of hooks. Everything here runs before connections are
 * served; afterwards the configuration is only read.
 */
#include "WEBRIN_Internal.h"

// Holds the one configuration record that all connections share, and fills the separate setup
// record of each caller. Hooks are kept as linked lists threaded through entries the caller owns,
// and are added without a lock.
static WEBRIN_CONFIG _Config;

WEBRIN_CONFIG* WEBRIN_GetConfig(void) {
  return &_Config;
}

// Sizes the application set earlier are kept, except that a URI size below 11 is raised, so 5
// becomes 11. pNonce is left untouched: the caller clears the record first.
void WEBRIN_ConfigInit(WEBRIN_SETUP* pSetup, const WEBRIN_IO_API* pIO, const WEBRIN_MEM_API* pMem,
                       const WEBRIN_FS_API* pFS, const WEBRIN_APP_TABLES* pTables) {
  WEBRIN_CONFIG* p = &_Config;
  if (p->RecvBufSize == 0) p->RecvBufSize = 256;
  if (p->OutBufSize == 0) p->OutBufSize = 1460;
  if (p->URIBufSize == 0) p->URIBufSize = 64;
  if (p->URIBufSize < 11) p->URIBufSize = 11;
  if (p->PrefixBufSize == 0) p->PrefixBufSize = 12;
  if (p->ParamBufSize == 0) p->ParamBufSize = 256;
  if (p->TargetBufSize == 0) p->TargetBufSize = 512;
  pSetup->pIO = pIO;
  pSetup->pMem = pMem;
  pSetup->pFS = pFS;
  pSetup->pTables = pTables;
}

void WEBRIN_EnableDigestAuth(WEBRIN_SETUP* pSetup, const WEBRIN_NONCE_API* pNonce) {
  pSetup->pNonce = pNonce;
}

void WEBRIN_SetRequestHook(WEBRIN_REQUEST_HOOK* pfHook) {
  _Config.pfRequestHook = pfHook;
}

void WEBRIN_AddRequestStartHook(WEBRIN_REQUEST_START_HOOK* pEntry,
                                void (*pfHook)(const char* sPath, WEBRIN_OUTPUT* pOutput, const char* sMethod)) {
  // The new entry goes to the front of the list. It must stay in memory and be added only once,
  // since a second time could link it to itself.
  pEntry->pfHook = pfHook;
  pEntry->pNext = _Config.pRequestStartHooks;
  _Config.pRequestStartHooks = pEntry;
}

void WEBRIN_AddPreOutputHook(WEBRIN_PRE_OUTPUT_HOOK* pEntry, int (*pfHook)(WEBRIN_OUTPUT* pOutput)) {
  pEntry->pfHook = pfHook;
  pEntry->pNext = _Config.pPreOutputHooks;
  _Config.pPreOutputHooks = pEntry;
}

void WEBRIN__Events(WEBRIN_CONNECTION* pConn, int Event) {
  // The link is read after the hook returns, so a hook must leave its own entry intact.
  for (WEBRIN_EVENT_HOOK* p = pConn->pConfig->pEventHooks; p; p = p->pNext) {
    p->pfHook(&pConn->Out, Event);
  }
}
