/*
 * CEditOverlay: the one-line editor a data window (CHexEditor) lays over
 * the item being typed over. The window fills it with the item's digits
 * and shows it; the editor tracks the keys and closes itself, and the
 * window reads its flags in the slot connected to Closed():
 *
 *   commit   Return or Enter was pressed;
 *   advance  the last digit was typed (the editor is "armed");
 *   result   the text of a digit typed over the armed last digit: the
 *            item is complete and the window goes on in the next one.
 *
 * Escape, Up and Down discard the item. States: hidden, open, armed,
 * closing (Closed() emitted exactly once), hidden again; every way out (a
 * key, a lost focus, being hidden) goes through closing. The slot of
 * Closed() may open the editor again at once (ShowAt, the next item): the
 * editor then stays shown instead of hiding, so it is never shown from
 * inside its own hiding.
 */
#ifndef CEDITOVERLAY_H
#define CEDITOVERLAY_H

#include <stdint.h>

#include <QLineEdit>
#include <QString>

class QKeyEvent;

class CEditOverlay : public QLineEdit {
  Q_OBJECT
public:
  /* Pixels between the editor's edge and its text: the frame (kFrame on
   * every side, no padding) and, to the left and right, the line edit's
   * own margin. The window places the editor this much up and left of the
   * item's cell, so that the digits stand on the item's digits and the
   * frame runs just outside the cell. */
  static const int kFrame = 1;
  static const int kTextInsetX = kFrame + 2;

  explicit CEditOverlay(QWidget* pParent);
  ~CEditOverlay() override;

  bool eventFilter(QObject* pObject, QEvent* pEvent) override;

  void Reset(void);              /* flags and result cleared, item address 0 (the pending text stays) */
  void ShowAt(uint32_t ItemAddr);  /* reset, store the item's address, show (open again) */
  /* Sets mask, maximum length, text and cursor without the editor reading
   * any of it as typing (the mask and length reset the editor first). */
  void SetUp(const QString& InputMask, int MaxLength, const QString& Text, int CursorPos);

  bool     IsCommit(void) const { return m_Commit != 0; }
  bool     IsAdvance(void) const { return m_Advance != 0; }
  bool     IsClosed(void) const { return m_Closed != 0; }
  uint32_t GetItemAddr(void) const { return m_ItemAddr; }
  const QString& GetResultText(void) const { return m_ResultText; }
  const QString& GetPendingText(void) const { return m_PendingText; }

signals:
  void Closed(void);

public slots:
  void OnEditingFinished(void);
  void OnCursorPosChanged(int Old, int New);
  void OnTextChanged(const QString& Text);
  bool OnKeyPressed(QKeyEvent* pEvent);  /* true: the key is consumed */

protected:
  void showEvent(QShowEvent* pEvent) override;

private:
  void _Close(void);

  QString  m_PendingText;  /* the whole item text, saved when the last digit was typed */
  QString  m_ResultText;   /* the overflow keystroke that closed the editor */
  uint8_t  m_Commit;
  uint8_t  m_Advance;
  uint8_t  m_Closed;
  uint8_t  m_Quiet;        /* text and cursor are being set by the window */
  uint32_t m_ItemAddr;
};

#endif
