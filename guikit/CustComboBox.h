/*
 * CustComboBox: a combo box that keeps its own array of named values beside
 * the Qt items (Qt item i always shows entry i), so that callers select and
 * read entries by name or by value. At most 128 entries; names are cut to
 * the box's name length (575 characters unless the constructor gives a
 * shorter one, as the GDB server's loader lists do with 323).
 *
 *   CustComboBox* p = new CustComboBox(this);
 *   p->AddItem("JTAG", 0); p->AddItem("SWD", 1);
 *   p->SelectByName("swd", "JTAG");
 */
#ifndef CUSTCOMBOBOX_H
#define CUSTCOMBOBOX_H

#include <stdint.h>

#include <QComboBox>

#include "QTUTIL.h"

#define CUSTCOMBO_NAME_SIZE      576  /* name field, NUL included */
#define CUSTCOMBO_MAX_NAME_LEN   (CUSTCOMBO_NAME_SIZE - 1)
#define CUSTCOMBO_START_CAPACITY 16
#define CUSTCOMBO_MAX_ITEMS      128

typedef struct CUSTCOMBO_ITEM {
  char     acName[CUSTCOMBO_NAME_SIZE];  /* at most 575 characters */
  uint64_t Value;                        /* an int (upper bytes 0) or a pointer */
} CUSTCOMBO_ITEM;

class CustComboBox : public QComboBox {
  Q_OBJECT
public:
  /* MaxNameLen: longest name kept (limited to CUSTCOMBO_MAX_NAME_LEN). */
  explicit CustComboBox(QWidget* pParent = nullptr, uint32_t MaxNameLen = CUSTCOMBO_MAX_NAME_LEN);
  CustComboBox(QWidget* pParent, const QTUTIL_COMBO_ITEM* paItem, int NumItems);
  ~CustComboBox() override;

  /* Appends n entries (a null text counts as empty): 0, -1 when the box
   * cannot take n more (nothing added), -2 when memory is short. */
  int  AddItems(const QTUTIL_COMBO_ITEM* paItem, int NumItems);
  int  AddItem(const char* sName, int Value);             /* text taken as Latin-1; 0 or negative */
  int  AddItemWithData(const char* sName, void* pValue);  /* text taken as local 8-bit; 0 or negative */
  void Clear(void);                                       /* removes everything, emits no signal */
  void GetCurrentText(char* sBuffer, uint32_t BufferSize) const;  /* empty when none is current */
  void* GetCurrentValue(void);                            /* the current entry's value slot, or null */
  uint32_t GetCount(void) const { return m_NumItems; }
  uint32_t GetCapacity(void) const { return m_Capacity; }
  uint32_t GetMaxNameLen(void) const { return m_MaxNameLen; }
  /* The first entry named sName (ASCII case ignored) becomes current, else
   * the first named sFallback, else entry 0. Either name may be null. */
  void SelectByName(const char* sName, const char* sFallback);
  /* The same by the 8-byte value slot (pointers to 8 bytes, may be null). */
  void SelectByValue(const void* pValue, const void* pFallback);

private:
  void _InitItemList(uint32_t MaxNameLen);
  void _CutName(char* acName, const char* sName) const;  /* acName: CUSTCOMBO_NAME_SIZE bytes */
  int  _Reserve(uint32_t NumItems);
  void _Append(const char* sName, uint64_t Value, const QString& Text);

  CUSTCOMBO_ITEM* m_paItem;
  uint32_t        m_NumItems;
  uint32_t        m_Capacity;
  uint32_t        m_MaxNameLen;
};

#endif
