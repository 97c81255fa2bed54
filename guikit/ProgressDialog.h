/*
 * ProgressDialog: the modal progress dialog of long worker operations
 * (information line, status line, bar, "Cancel"). It is bound to a
 * PROGRESS_INST that the worker changes through the PROGRESS_* functions;
 * each change posts one queued update, on which the dialog copies the
 * record on the GUI thread. Once bound, the dialog owns the record and its
 * destructor frees it.
 *
 *   ProgressDialog* p = new ProgressDialog(pMainWindow, pInst);  // GUI thread
 *   ... worker: PROGRESS_SetValue(pInst, n), PROGRESS_Close(pInst)
 *   delete PROGRESS_GetDialog(pInst);                            // GUI thread
 */
#ifndef PROGRESSDIALOG_H
#define PROGRESSDIALOG_H

#include <QDialog>

#include "PROGRESS.h"

class QLabel;
class QPushButton;
class CustProgBar;

class ProgressDialog : public QDialog {
  Q_OBJECT
public:
  ProgressDialog(QWidget* pParent, PROGRESS_INST* pInst);
  ~ProgressDialog() override;

  /* Test accessors: the number of queued updates taken, and the widgets. */
  int          GetUpdateCount(void) const { return m_NumUpdates; }
  QLabel*      GetInfoLabel(void) const { return m_pInfo; }
  QLabel*      GetTextLabel(void) const { return m_pText; }
  CustProgBar* GetProgressBar(void) const { return m_pBar; }
  QPushButton* GetCancelButton(void) const { return m_pBtnCancel; }

signals:
  void _SignalUpdateGUI(void);

private slots:
  void _SlotOnRejected(void);
  void _SlotOnUpdateGUI(void);

private:
  void _UpdateFromInstance(void);

  PROGRESS_INST* m_pInst;
  PROGRESS_INST  m_Snapshot;  /* copy of the record, GUI thread only */
  QLabel*        m_pInfo;
  QLabel*        m_pText;
  CustProgBar*   m_pBar;
  QPushButton*   m_pBtnCancel;
  int            m_Width;
  int            m_Height;
  int            m_NumUpdates;
};

#endif
