/*
 * CustDockWidget: the dock of one data window in the DataWindowArea, with
 * a CustDockWidgetTitleBar, a number in creation order (the newest open
 * dock takes over when the active one closes) and a closed state: a
 * closed dock is hidden and counts as no dock until its owner deletes it.
 */
#ifndef CUSTDOCKWIDGET_H
#define CUSTDOCKWIDGET_H

#include <stdint.h>

#include <QDockWidget>

class CHexEditor;
class CustDockWidgetTitleBar;
class DataWindowArea;
class QMainWindow;

class CustDockWidget : public QDockWidget {
  Q_OBJECT
public:
  CustDockWidget(DataWindowArea* pArea, QMainWindow* pHost, CHexEditor* pEditor, const char* sTitle);

  void SetActive(int OnOff);  /* bold title when on */
  int  GetNumber(void) const { return m_Number; }
  void SetNumber(int Number) { m_Number = Number; }
  bool IsClosed(void) const { return m_Closed != 0; }
  CHexEditor* GetEditor(void) const { return m_pEditor; }
  CustDockWidgetTitleBar* GetTitleBar(void) const { return m_pTitleBar; }

protected:
  void focusInEvent(QFocusEvent* pEvent) override;
  void closeEvent(QCloseEvent* pEvent) override;

private slots:
  void _SlotOnHexEditorFocusIn(void);
  void _SlotOnHexEditorClosed(void);
  void _SlotOnHexEditorTitleUpdate(QString Title);

private:
  int                     m_Number;
  CHexEditor*             m_pEditor;
  DataWindowArea*         m_pArea;
  CustDockWidgetTitleBar* m_pTitleBar;
  uint8_t                 m_Closed;
};

#endif
