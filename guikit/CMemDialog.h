/*
 * CMemDialog: the range dialog of a data window's "&Fill", "&Load" and
 * "Sav&e". It asks for a value (a fill byte or a file name) and a range
 * given as start, end and size, and keeps the three consistent while the
 * user types: start and size give the end, start and end give the size.
 * The three address fields hold hexadecimal text without prefix; a field
 * that does not parse counts as 0. The dialog remembers the last load and
 * save names in its owner.
 *
 *   CMemDialog Dialog(pWindow);
 *   Dialog.SetMode(CMEMDIALOG_MODE_FILL); Dialog.SetStartAddr(Addr); Dialog.SetNumBytes(Size);
 *   if (Dialog.exec() == QDialog::Accepted) { ... GetStartAddr(), GetNumBytes(), GetValueText() }
 */
#ifndef CMEMDIALOG_H
#define CMEMDIALOG_H

#include <stdint.h>

#include <QDialog>
#include <QString>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class CHexEditor;

#define CMEMDIALOG_MODE_LOAD 0
#define CMEMDIALOG_MODE_SAVE 1
#define CMEMDIALOG_MODE_FILL 2

#define CMEMDIALOG_PATH_SIZE 512  /* file names from the file dialogs, NUL included */

/* The file dialogs' filters. */
#define CMEMDIALOG_LOAD_FILTER                                                                                   \
  "Data files (*.mot *.srec *.s19 *.s28 *.s37 *.s *.hex *.mcs *.txt *.bin *.raw *.elf *.axf *.out);;"           \
  "Motorola S files (*.mot *.srec *.s19 *.s28 *.s37 *.s);;Intel Hex files (*.hex *.mcs);;TI-TXT file (*.txt);;" \
  "Binary files (*.bin *.raw);;ELF files (*.elf *.axf);;OUT files (*.out)"
#define CMEMDIALOG_SAVE_FILTER                                                                                  \
  "Motorola S file (*.mot);;Motorola S file (*.srec);;Motorola S file (*.s19);;Motorola S file (*.s28);;"      \
  "Motorola S file (*.s37);;Motorola S file (*.s);;Intel Hex file (*.hex);;Intel MCS-86 Hex file (*.mcs);;"   \
  "Binary file (*.bin);;Binary file (*.raw);;ANSI \"C\" file (*.c);;TI-TXT file (*.txt)"

class CMemDialog : public QDialog {
  Q_OBJECT
public:
  explicit CMemDialog(CHexEditor* pOwner);
  ~CMemDialog() override;

  void SetMode(int Mode);            /* CMEMDIALOG_MODE_*: proposes the value of the mode */
  void SetStartAddr(uint64_t Addr);  /* shown as its low 32 bits, 8 digits */
  void SetNumBytes(uint64_t NumBytes);  /* shown in lower case without leading zeros */
  void UpdateMode(void);

  int      GetMode(void) const { return m_Mode; }
  QString  GetValueText(void) const { return m_ValueText; }
  uint64_t GetStartAddr(void) const;
  uint64_t GetEndAddr(void) const;
  uint64_t GetNumBytes(void) const;
  /* true when the value is the name chosen in the save dialog (the dialog
   * asked about replacing an existing file then) */
  bool     IsChosenName(void) const;

public slots:
  void OnButtonLoadSaveClicked(void);
  void OnButtonCancelClicked(void);
  void OnButtonSelectFileClicked(void);
  void OnEditboxGenericValTextChanged(const QString& Text);
  void OnEditboxStartAddrTextChanged(const QString& Text);
  void OnEditboxEndAddrTextChanged(const QString& Text);
  void OnEditboxNumBytesTextChanged(const QString& Text);

protected:
  void showEvent(QShowEvent* pEvent) override;

private:
  void _SetFileName(const QString& Text);
  QFrame* _AddRow(const char* sFrame, const char* sLabel, const char* sLabelText, const char* sLine,
                  const char* sEdit, QLabel** ppLabel, QLineEdit** ppEdit);

  CHexEditor*  m_pOwner;
  int          m_Mode;
  QString      m_ValueText;
  QString      m_ChosenName;  /* the last name the save dialog gave */
  QLabel*      m_pLabelFile;
  QLineEdit*   m_pEditValue;
  QLineEdit*   m_pEditStart;
  QLineEdit*   m_pEditEnd;
  QLineEdit*   m_pEditSize;
  QToolButton* m_pButtonFile;
  QPushButton* m_pButtonOK;
  QPushButton* m_pButtonCancel;
};

#endif
