/* TOSKEL_Alias: script file names replaced by newer ones. The map is a
 * binary trie keyed by the CRC-32 of the upper-cased name: a lookup descends
 * from bit 31 of the key (a 1 bit takes the right branch); entries whose keys
 * agree are chained and told apart by their names, ignoring ASCII case. */
#include "CRC.h"
#include "TOSKEL.h"
#include "UTIL.h"

namespace {

struct ALIAS {
  const char* sGiven;
  const char* sUsed;
};

const ALIAS _aAlias[] = {
    {"PCode_Toskel_ST_STM32F74_F75.pex", "PCode_Toskel_ST_STM32F72_F73_F74_F75.pex"},
    {"PCode_Toskel_TI_CC2744_PG2_HSM.pex", "PCode_Toskel_TI_CC2745_PG2_HSM.pex"},
};
constexpr unsigned _NumAlias = sizeof(_aAlias) / sizeof(_aAlias[0]);

struct NODE {
  uint32_t     Key;
  const ALIAS* pAlias;
  NODE*        apChild[2];  /* [0] left (bit 0), [1] right (bit 1) */
  NODE*        pSame;       /* next entry with the same key */
};

NODE  _aNode[_NumAlias];
NODE* _pRoot;
bool  _Built;

void _Insert(NODE* pNew) {
  NODE** pp = &_pRoot;
  for (int Bit = 31; *pp != nullptr; --Bit) {
    if ((*pp)->Key == pNew->Key) {
      pNew->pSame = (*pp)->pSame;
      (*pp)->pSame = pNew;
      return;
    }
    pp = &(*pp)->apChild[(pNew->Key >> (Bit & 31)) & 1];
  }
  *pp = pNew;
}

void _Build() {
  for (unsigned i = 0; i < _NumAlias; ++i) {
    _aNode[i] = NODE{TOSKEL_AliasKey(_aAlias[i].sGiven), &_aAlias[i], {nullptr, nullptr}, nullptr};
    _Insert(&_aNode[i]);
  }
  _Built = true;
}

}  // namespace

uint32_t TOSKEL_AliasKey(const char* sName) {
  uint32_t Crc = 0;
  for (const char* p = sName; *p != '\0'; ++p) {
    unsigned char c = (unsigned char)UTIL_ToUpper((unsigned char)*p);
    Crc = CRC_Calc32(&c, 1, Crc);
  }
  return Crc;
}

const char* TOSKEL_ResolveAlias(const char* sName) {
  if (!_Built) {
    _Build();
  }
  uint32_t Key = TOSKEL_AliasKey(sName);
  const NODE* p = _pRoot;
  for (int Bit = 31; p != nullptr && p->Key != Key; --Bit) {
    p = p->apChild[(Key >> (Bit & 31)) & 1];
  }
  for (; p != nullptr; p = p->pSame) {
    if (UTIL_CompareNoCase(p->pAlias->sGiven, sName) == 0) {
      return p->pAlias->sUsed;
    }
  }
  return sName;
}
