/*
 * DataWindowArea: the area in which every open data image is shown as a
 * CHexEditor inside a dock of its own (CustDockWidget). Docks can be
 * stacked, tabbed and floated; exactly one open dock is the active data
 * window (bold title), announced through SignalDataWinInFocus. While no
 * dock is docked, the area shows a large hint text.
 *
 *   DataWindowArea* pArea = new DataWindowArea(this, "Drag & Drop data file here");
 *   pArea->AddDataWindow(pEditor, "Memory window");
 *   ...  pArea->DeleteDataWindow(pEditor);   (once no one refers to it any more)
 *
 * Closing a dock (its close button, the editor's SignalClosed, or closing
 * the editor) only hides dock and editor: the editor stays alive, inert,
 * until its owner calls DeleteDataWindow, so that code still holding the
 * editor's pointer never reaches a deleted object. A closed dock counts as
 * no dock. GUI thread only.
 */
#ifndef DATAWINDOWAREA_H
#define DATAWINDOWAREA_H

#include <stdint.h>

#include <QColor>
#include <QFont>
#include <QMainWindow>
#include <QMdiArea>

class CHexEditor;
class CustDockWidget;

#define DATAWINAREA_HINT_SIZE 32  /* hint text, NUL included */

/* The dock host inside the area; it cannot be closed by the user. */
class SubMainWindow : public QMainWindow {
  Q_OBJECT
public:
  explicit SubMainWindow(QWidget* pParent);
  void ForceClose(void);  /* allows the close, then closes */

protected:
  void closeEvent(QCloseEvent* pEvent) override;

private:
  uint8_t m_MayClose;
};

class DataWindowArea : public QMdiArea {
  Q_OBJECT
public:
  DataWindowArea(QWidget* pParent, const char* sHint);
  ~DataWindowArea() override;

  /* Puts the editor into a new dock at the bottom of the host and makes it
   * the active one. The dock and, inside it, the editor belong to the area. */
  CustDockWidget* AddDataWindow(CHexEditor* pEditor, const char* sTitle);
  /* Makes the dock active (null: the newest open dock other than the
   * active one) and emits SignalDataWinInFocus with its editor (or null). */
  void SetActiveDataWindow(CustDockWidget* pDock);
  /* Called by a dock that closed: hands the activity on when it was active. */
  void OnDockClosed(CustDockWidget* pDock);
  /* Deletes the editor's dock and the editor (closing it first when it is
   * still open). Not from a slot of the editor's or the dock's own signals. */
  void DeleteDataWindow(CHexEditor* pEditor);

  CustDockWidget* GetActiveDock(void) const { return m_pActive; }
  SubMainWindow*  GetHost(void) const { return m_pHost; }
  const QColor&   GetWindowColor(void) const { return m_WindowColor; }
  const QFont&    GetHintFont(void) const { return m_HintFont; }
  QRect           GetHintRect(void) const;  /* in viewport coordinates */
  bool            IsHintShown(void) const;  /* no open dock is docked */

signals:
  void SignalDataWinInFocus(CHexEditor* pEditor);

private slots:
  void _SlotOnDockWidgetVisibilityChanged(bool Visible);

protected:
  void paintEvent(QPaintEvent* pEvent) override;

private:
  QColor          m_WindowColor;   /* background of every dock */
  QColor          m_DockFillColor; /* fills the area */
  char            m_acHint[DATAWINAREA_HINT_SIZE];
  QFont           m_HintFont;
  int             m_HintWidth;
  int             m_HintHeight;
  SubMainWindow*  m_pHost;
  CustDockWidget* m_pActive;
  int             m_NumDocks;      /* docks created so far */
};

#endif
