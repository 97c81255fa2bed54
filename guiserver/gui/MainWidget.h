/*
 * MainWidget: the GUI server's hidden widget, owner of the GUI side.
 * Connection threads hand it requests (PostRequest) and ask it to close a
 * connection's objects (RequestCloseDialogs); both wake the GUI thread
 * through queued signals. It keeps the open-object list (object, type,
 * connection) from which a gone connection's dialogs are found.
 *
 *   MainWidget* pMain = new MainWidget();   // hidden, one instance
 *   GUISRV_InstallGui(pMain);               // the connection threads reach it
 */
#ifndef MAINWIDGET_H
#define MAINWIDGET_H

#include <QIcon>
#include <QWidget>

#include "GUISRV.h"

class QCloseEvent;
class QDialog;
class QLabel;

class MainWidget : public QWidget {
  Q_OBJECT
public:
  MainWidget();
  ~MainWidget() override;
  static MainWidget* Instance();

  /* Connection threads. */
  void PostRequest(GUISRV_REQUEST* pReq, GUISRV_CONN* pConn);
  void RequestCloseDialogs(GUISRV_CONN* pConn);
  void RequestQuit();

  /* GUI thread. */
  int  AddOpenDialog(QObject* pObject, int Type, GUISRV_CONN* pConn);
  void RemoveOpenDialog(QObject* pObject);
  /* Rich-text labels of client text open only web pages, through this. */
  void GuardLinks(QLabel* pLabel);

  /* For tests. */
  int      GetOpenListSize() const { return m_NumEntries; }
  int      GetNumOpen() const;
  QObject* GetOpenObject(int Index) const;

signals:
  void SignalUpdateGUI();
  void SignalCloseDialogsReq();
  void SignalCloseReq();

private slots:
  void _SlotOnGUIUpdate();
  void _SlotOnCloseDialogsReq();
  void _SlotOnCloseReq();
  void _SlotOnLinkActivated(const QString& Link);

protected:
  void closeEvent(QCloseEvent* pEvent) override;

private:
  struct PENDING {
    GUISRV_REQUEST* pReq;
    GUISRV_CONN*    pConn;
  };
  struct CLOSE_REQ {
    GUISRV_CONN* pConn;
    SYS_HANDLE   hDone;
  };
  struct ENTRY {
    QObject*     pObject;
    int          Type;
    GUISRV_CONN* pConn;
  };
  void _Process(const PENDING& Req);
  void _CloseObjectsOf(GUISRV_CONN* pConn);

  SYS_MUTEX* m_pLock;
  PENDING    m_aPending[16];
  int        m_NumPending;
  CLOSE_REQ  m_aClose[16];
  int        m_NumClose;
  ENTRY*     m_paEntry;
  int        m_NumEntries;
  bool       m_InUpdate;
};

/* Installs the widget's entry points for the connection threads. */
void GUISRV_InstallGui(MainWidget* pMain);
/* The application icon (ten sizes) and the dialogs' show step. */
QIcon GUISRV_GetAppIcon();
void  GUISRV_ShowDialog(QWidget* pDialog);
void  GUISRV_PlaceBottomRight(QWidget* pDialog);
/* A client's page or link: opened only when it is an http(s) address. */
void  GUISRV_OpenPage(const char* sUrl);
/* The resources of this library. */
void  GUISRV_InitResources();

#endif
