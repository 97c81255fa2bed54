/*
 * WelcomeDialog: the start options after start-up: open one of the recent
 * projects (or another project file), or create a new project; the choice
 * can be stored as the start action. The program hands in its jobs (open a
 * project, store the start action) and its new-project dialog.
 *
 *   WelcomeDialog* p = new WelcomeDialog(this, aRecent, &Jobs);
 *   int Result = p->exec();   // 0 opened, 1 created, 3 left without a choice
 *   p->Release();             // never delete: an open may be outstanding
 *
 * The combo keeps copies of the paths, so a list the worker reorders
 * meanwhile cannot change what an entry opens. While an open is
 * outstanding, Escape and the close button end exec with 3; the dialog
 * stays alive (hidden) until the open's completion has arrived.
 */
#ifndef WELCOMEDIALOG_H
#define WELCOMEDIALOG_H

#include <stdint.h>

#include <deque>
#include <vector>

#include <QDialog>
#include <QString>

#include "APP_JOBS.h"

class QCheckBox;
class QGridLayout;
class QLabel;
class QPushButton;
class QRadioButton;
class CustComboBox;

/* What the dialog asks of the program. */
typedef struct WELCOME_JOBS {
  /* Posts the project open: the result (0 opened) into *pResult, then pfDone(pOwner). 0 posted. */
  int (*pfOpenProject)(void* pOwner, const char* sPath, int32_t* pResult, APP_COMPLETION_FUNC* pfDone);
  /* Posts the start action (0 this dialog, 1 the last project, 2 the new-project dialog). */
  int (*pfSetStartAction)(int32_t Action);
  /* Runs the new-project dialog: true when a project was created. */
  bool (*pfNewProject)(QWidget* pParent);
} WELCOME_JOBS;

#define WELCOME_RESULT_OPENED  0
#define WELCOME_RESULT_CREATED 1
#define WELCOME_RESULT_NONE    3

class WelcomeDialog : public QDialog {
  Q_OBJECT
public:
  WelcomeDialog(QWidget* pParent, const std::vector<QString>& aRecent, const WELCOME_JOBS* pJobs);
  ~WelcomeDialog() override;
  void Release(void);

  /* Test accessors */
  CustComboBox* GetCombo() const { return m_pCombo; }
  QPushButton*  GetOtherButton() const { return m_pBtnOther; }
  QPushButton*  GetStartButton() const { return m_pBtnStart; }
  QRadioButton* GetRecentRadio() const { return m_pRbRecent; }
  QRadioButton* GetNewRadio() const { return m_pRbNew; }
  QCheckBox*    GetCheckBox() const { return m_pChk; }
  QGridLayout*  GetLayout() const { return m_pGrid; }
  int           GetNumOutstanding() const { return (int)m_Results.size(); }

signals:
  void _SignalFinAsyncOpenProjFile(void);

private slots:
  void _SlotOnBtnStart(void);
  void _SlotOnRBtn(void);
  void _SlotOnBtnOther(void);
  void _SlotOnRejected(void);
  void _SlotOnChkBox(int State);
  void _SlotOnFinAsyncOpenProjFile(void);

private:
  static void _NotifyOpenDone(void* pOwner);
  void _Open(const QString& Path);
  void _UpdateLayout(void);
  void _CloseWithResult(int Code);

  WELCOME_JOBS  m_Jobs;
  QLabel*       m_pLabel;
  QRadioButton* m_pRbRecent;
  CustComboBox* m_pCombo = nullptr;
  QPushButton*  m_pBtnOther;
  QRadioButton* m_pRbNew;
  QCheckBox*    m_pChk;
  QPushButton*  m_pBtnStart;
  QGridLayout*  m_pGrid;
  std::deque<int32_t*> m_Results;  /* one block per open the job writes into */
  bool m_Released = false;
  bool m_Done = false;  /* a result is chosen */
};

#endif
