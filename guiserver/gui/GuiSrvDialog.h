/*
 * GuiSrvDialog: what the question dialogs of the GUI server share: the
 * client's request they hold until they close, and the close step that
 * completes it (done event set, entry removed from the open-object list).
 */
#ifndef GUISRVDIALOG_H
#define GUISRVDIALOG_H

#include <QDialog>

#include "GUISRV.h"

class MainWidget;

class GuiSrvDialog : public QDialog {
  Q_OBJECT
public:
  GuiSrvDialog(MainWidget* pMain, GUISRV_REQUEST* pReq);
  /* However it goes, a dialog leaves the open-object list and never
   * leaves its client waiting. */
  ~GuiSrvDialog() override;

protected:
  /* Sets the request's done event once, then leaves the open-object list;
   * the request is not touched afterwards. */
  void _Complete();
  MainWidget*     m_pMain;
  GUISRV_REQUEST* m_pReq;  /* null once completed */
};

#endif
