/*
 * CustDockWidgetTitleBar: the compact title bar of every dock: the title
 * (elided at the right, bold for the active data window), a float button
 * (shown while docked) and a close button.
 *
 *   pDock->setTitleBarWidget(new CustDockWidgetTitleBar(pDock));
 */
#ifndef CUSTDOCKWIDGETTITLEBAR_H
#define CUSTDOCKWIDGETTITLEBAR_H

#include <QToolBar>

class QDockWidget;
class QLabel;
class QToolButton;

#define CUSTDOCK_TITLE_SIZE 640  /* stored title, NUL included */

#define CUSTDOCK_STYLE_DOCKED \
  "QToolButton {padding: -1px;} QToolBar {border: none; background-color: rgb(200, 200, 200);}"
#define CUSTDOCK_STYLE_FLOATING \
  "QToolButton {padding: -1px;} QToolBar {border: none; background-color: rgb(255, 255, 255);}"

class CustDockWidgetTitleBar : public QToolBar {
  Q_OBJECT
public:
  explicit CustDockWidgetTitleBar(QDockWidget* pDock);

  void SetTitle(const char* sTitle);  /* Latin-1, at most 639 characters kept */
  void SetActive(int OnOff);          /* bold title when on */
  QLabel*      GetTitleLabel(void) const { return m_pLabel; }
  QToolButton* GetFloatButton(void) const { return m_pBtnFloat; }
  QToolButton* GetCloseButton(void) const { return m_pBtnClose; }

protected:
  void resizeEvent(QResizeEvent* pEvent) override;

private slots:
  void _SlotOnBtnFloat(void);
  void _SlotOnBtnClose(void);
  void _SlotOnFloatChange(bool Floating);

private:
  void _UpdateTitleText(void);

  char         m_acTitle[CUSTDOCK_TITLE_SIZE];
  QDockWidget* m_pDock;
  QLabel*      m_pLabel;
  QToolButton* m_pBtnFloat;
  QToolButton* m_pBtnClose;
};

#endif
