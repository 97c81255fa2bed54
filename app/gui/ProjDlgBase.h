/*
 * ProjDlgBase: what the programs' project settings dialogs share: the page
 * tree with the scroll area that shows the current page, the page helpers,
 * the count of outstanding worker requests with the close rule, the
 * dialog's lifetime past its requests, and the message boxes that worker
 * jobs show through the dialog. It knows nothing of a project record.
 *
 *   class MyDialog : public ProjDlgBase { ... _AddTopLevelPageItem("General", pPage); ... };
 *   MyDialog* p = new MyDialog(this);  p->exec();  p->Release();   // never delete
 *
 * Requests: call _BeginUpdate only after a post that returned 0, and
 * _EndUpdate first in the completion's slot. Cancel and Escape end exec()
 * at once and hide the dialog even while requests are outstanding; the
 * window's close button is ignored meanwhile. Release() deletes the dialog
 * at once when nothing is outstanding, else after the last _EndUpdate.
 * A completion emits its signal while it holds CompletionLock(), so the
 * dialog is never deleted while a completion on the worker still touches it.
 */
#ifndef PROJDLGBASE_H
#define PROJDLGBASE_H

#include <stdint.h>

#include <QDialog>
#include <atomic>
#include <deque>
#include <mutex>
#include <utility>
#include <vector>

#include "CUSTMSGBOX.h"
#include "SYS.h"

class ProjSettingsDialog;
class QGridLayout;
class QGroupBox;
class QLayout;
class QScrollArea;
class QTreeWidget;
class QTreeWidgetItem;

/* A page: a plain widget holding the layout. */
QWidget*     PROJDLG_CreatePageWidget(QWidget* pParent, QLayout* pLayout);
/* A grid aligned top-left. */
QGridLayout* PROJDLG_CreateGridLayout(QWidget* pParent);
/* A group box of fixed size; Checkable 1 makes it checkable with its
 * toggled(bool) connected to the slot (receiver and slot may be null). */
QGroupBox*   PROJDLG_CreateCheckableGroupBox(QWidget* pParent, const char* sTitle, QLayout* pLayout, int Checkable,
                                             const QObject* pReceiver, const char* sSlot);
/* Runs the suite's message box modally over pParent (GUI thread); the
 * outputs are in the record. */
void         GUI_ExecCustMsgBox(QWidget* pParent, CUSTMSGBOX_PARA* pPara);

class ProjDlgBase : public QDialog {
  Q_OBJECT
public:
  explicit ProjDlgBase(QWidget* pParent);
  ~ProjDlgBase() override;

  /* Instead of delete (see above). */
  void Release(void);
  /* The handle the jobs and the GUI services know the dialog by. */
  ProjSettingsDialog* Handle(void) { return reinterpret_cast<ProjSettingsDialog*>(this); }
  static ProjDlgBase* FromHandle(void* p) { return reinterpret_cast<ProjDlgBase*>(p); }

  /* Worker thread: shows a box over the dialog and waits for it. The
   * result: 0 or 1 for the button pressed, GUI_BOX_CANCELLED for Escape or
   * the close button, the default when it timed out or when the dialog is
   * closing (then nothing is shown); -1 when title, text or btn0 is null. */
  int RequestMsgBox(const char* sTitle, const char* sText, const char* sBtn0, const char* sBtn1, int DefaultResult,
                    int Kind, int TimeoutMs);

  uint32_t GetPendingRequests(void) const { return m_PendingRequests; }
  bool     IsClosing(void) const { return m_Closing.load(); }
  QTreeWidget* GetTree(void) const { return m_pTree; }
  QScrollArea* GetScrollArea(void) const { return m_pScroll; }
  /* The page of a tree entry; null when it has none. */
  QWidget* GetPage(int Index) const;
  void     SetCurrentPage(int Index);
  int      GetCurrentPage(void) const;

public slots:
  void reject() override;

signals:
  void _SignalFinAsyncShowCustMsgBox();

protected slots:
  void _SlotOnFinAsyncShowCustMsgBox();
  void _SlotOnItemChanged(QTreeWidgetItem* pItemCur, QTreeWidgetItem* pItemPrev);

protected:
  /* The page tree, made by the constructor; entries in page-number order. */
  QTreeWidgetItem* _AddTopLevelPageItem(const char* sText, QWidget* pPage);
  QTreeWidgetItem* _AddPageItem(QTreeWidgetItem* pParent, const char* sText, QWidget* pPage);
  /* After the last page: fixes the tree's width and expands it. */
  void _FinishTree(void);
  void _BeginUpdate(void);
  void _EndUpdate(void);
  /* Opened without a project: the one "No project is opened." box, then rejected. */
  void _RejectWithoutProject(void);
  void closeEvent(QCloseEvent* pEvent) override;
  std::mutex& CompletionLock(void) { return m_CompletionLock; }

  QTreeWidget* m_pTree;
  QScrollArea* m_pScroll;

private:
  struct BOX_REQUEST {
    CUSTMSGBOX_PARA Para;
    SYS_HANDLE      hDone;
    int             Result;
  };
  void _AnswerBox(BOX_REQUEST* pReq);

  std::vector<std::pair<QTreeWidgetItem*, QWidget*>> m_Pages;
  uint32_t                 m_PendingRequests;
  bool                     m_Released;
  std::atomic<bool>        m_Closing;
  std::mutex               m_CompletionLock;
  std::mutex               m_MsgBoxLock;  /* the box queue */
  std::deque<BOX_REQUEST*> m_BoxQueue;
};

#endif
