/*
 * CustComboBox: the entry array grows in steps of at least 16 up to 128
 * entries; Qt item i always shows entry i, and adding or clearing emits no
 * signal. Every name is cut to the box's name length before it is stored
 * or shown.
 */
#include "CustComboBox.h"

#include <string.h>

#include "SYS.h"
#include "UTIL.h"

CustComboBox::CustComboBox(QWidget* pParent, uint32_t MaxNameLen) : QComboBox(pParent) {
  _InitItemList(MaxNameLen);
}

// The result of AddItems is dropped because a constructor cannot return it. As a list goes in
// completely or not at all, GetCount reads 0 afterwards if it did not fit.
CustComboBox::CustComboBox(QWidget* pParent, const QTUTIL_COMBO_ITEM* paItem, int NumItems) : QComboBox(pParent) {
  _InitItemList(CUSTCOMBO_MAX_NAME_LEN);
  AddItems(paItem, NumItems);
}

CustComboBox::~CustComboBox() {
  SYS_MEM_Free(m_paItem);
}

// Limiting the length to 575 keeps a cut name plus its NUL within the 576-byte name field. If the
// allocation fails the capacity stays 0, so the first add goes through _Reserve and tries to
// allocate again.
void CustComboBox::_InitItemList(uint32_t MaxNameLen) {
  m_MaxNameLen = MaxNameLen < CUSTCOMBO_MAX_NAME_LEN ? MaxNameLen : CUSTCOMBO_MAX_NAME_LEN;
  m_NumItems = 0;
  m_paItem = (CUSTCOMBO_ITEM*)SYS_MEM_Alloc(CUSTCOMBO_START_CAPACITY * sizeof(CUSTCOMBO_ITEM), "CustComboBox: Items");
  m_Capacity = m_paItem ? CUSTCOMBO_START_CAPACITY : 0;
}

// Makes room for NumItems more entries without changing the count. A full array of 16 grows to 32
// for one more entry and to 36 for 20 more.
int CustComboBox::_Reserve(uint32_t NumItems) {
  if (m_Capacity - m_NumItems >= NumItems) {
    return 0;
  }
  uint32_t Capacity = m_Capacity + (NumItems > CUSTCOMBO_START_CAPACITY ? NumItems : CUSTCOMBO_START_CAPACITY);
  // The limit is applied before the test for room: with 5 entries in 16 slots and 120 more wanted,
  // 136 is cut to 128, which still leaves 123 free.
  if (Capacity > CUSTCOMBO_MAX_ITEMS) {
    Capacity = CUSTCOMBO_MAX_ITEMS;
  }
  if (Capacity - m_NumItems < NumItems) {
    return -1;
  }
  // The old array is released only after the new one exists, so a failure here leaves the entries
  // untouched.
  CUSTCOMBO_ITEM* paNew = (CUSTCOMBO_ITEM*)SYS_MEM_Alloc(Capacity * sizeof(CUSTCOMBO_ITEM), "CustComboBox: Items");
  if (paNew == nullptr) {
    return -2;
  }
  if (m_NumItems != 0) {
    memcpy(paNew, m_paItem, m_NumItems * sizeof(CUSTCOMBO_ITEM));
  }
  SYS_MEM_Free(m_paItem);
  m_paItem = paNew;
  m_Capacity = Capacity;
  return 0;
}

void CustComboBox::_CutName(char* acName, const char* sName) const {
  UTIL_CopyString(acName, sName ? sName : "", m_MaxNameLen + 1);
}

// Does not check for room, so each caller must have had a 0 from _Reserve first.
void CustComboBox::_Append(const char* sName, uint64_t Value, const QString& Text) {
  CUSTCOMBO_ITEM* pItem = &m_paItem[m_NumItems];
  memset(pItem, 0, sizeof(*pItem));
  UTIL_CopyString(pItem->acName, sName ? sName : "", sizeof(pItem->acName));
  pItem->Value = Value;
  // Qt makes the first item added to an empty box current and would signal that. The earlier block
  // state is put back, so a caller's own block survives.
  bool WasBlocked = blockSignals(true);
  addItem(Text);
  blockSignals(WasBlocked);
  m_NumItems++;
}

int CustComboBox::AddItems(const QTUTIL_COMBO_ITEM* paItem, int NumItems) {
  if (paItem == nullptr || NumItems <= 0) {
    return 0;
  }
  // Room for the whole list is reserved up front, which is why a failure adds nothing.
  int r = _Reserve((uint32_t)NumItems);
  if (r < 0) {
    return r;
  }
  for (int i = 0; i < NumItems; i++) {
    char acName[CUSTCOMBO_NAME_SIZE];
    _CutName(acName, paItem[i].sText);
    _Append(acName, paItem[i].Value, QString::fromLatin1(acName));
  }
  return 0;
}

int CustComboBox::AddItem(const char* sName, int Value) {
  int r = _Reserve(1);
  if (r < 0) {
    return r;
  }
  char acName[CUSTCOMBO_NAME_SIZE];
  _CutName(acName, sName);
  // The cast through uint32_t keeps the upper bytes 0: -1 is stored as 0x00000000FFFFFFFF, and
  // SelectByValue must be given those same 8 bytes.
  _Append(acName, (uint64_t)(uint32_t)Value, QString::fromLatin1(acName));
  return 0;
}

int CustComboBox::AddItemWithData(const char* sName, void* pValue) {
  int r = _Reserve(1);
  if (r < 0) {
    return r;
  }
  char acName[CUSTCOMBO_NAME_SIZE];
  _CutName(acName, sName);
  // Only the address is stored; the object behind it is not freed by the box.
  _Append(acName, (uint64_t)(uintptr_t)pValue, QString::fromLocal8Bit(acName));
  return 0;
}

// The array and its capacity are kept for the next entries.
void CustComboBox::Clear(void) {
  m_NumItems = 0;
  bool WasBlocked = blockSignals(true);
  clear();
  blockSignals(WasBlocked);
}

void CustComboBox::GetCurrentText(char* sBuffer, uint32_t BufferSize) const {
  int i = currentIndex();
  UTIL_CopyString(sBuffer, (i >= 0 && (uint32_t)i < m_NumItems) ? m_paItem[i].acName : "", BufferSize);
}

// The pointer leads into the entry array, so it must not be kept across an add, which may move the
// array.
void* CustComboBox::GetCurrentValue(void) {
  int i = currentIndex();
  return (i >= 0 && (uint32_t)i < m_NumItems) ? &m_paItem[i].Value : nullptr;
}

void CustComboBox::SelectByName(const char* sName, const char* sFallback) {
  // The fallback gets its turn only after the whole list was searched for sName. Unlike adding,
  // selecting here does not block Qt's signals.
  for (const char* s : {sName, sFallback}) {
    if (s == nullptr) {
      continue;
    }
    for (uint32_t i = 0; i < m_NumItems; i++) {
      if (UTIL_CompareNoCase(m_paItem[i].acName, s) == 0) {
        setCurrentIndex((int)i);
        return;
      }
    }
  }
  setCurrentIndex(0);
}

void CustComboBox::SelectByValue(const void* pValue, const void* pFallback) {
  for (const void* p : {pValue, pFallback}) {
    if (p == nullptr) {
      continue;
    }
    for (uint32_t i = 0; i < m_NumItems; i++) {
      // All 8 bytes are compared, so a pointer to a plain 4-byte int is not enough.
      if (memcmp(&m_paItem[i].Value, p, sizeof(m_paItem[i].Value)) == 0) {
        setCurrentIndex((int)i);
        return;
      }
    }
  }
  setCurrentIndex(0);
}
