/*
 * Parvi's submit callback of the Vorder file dialog (job 51).
 */
#include "GUI_VORDERFILES.h"

#include <QCoreApplication>
#include <QThread>

#include "APP_JOBS_PARVI.h"

int GUI_OnVorderFileAction(VORDERFILE_REQUEST* pReq) {
  if (pReq == nullptr) {
    return -1;
  }
  QCoreApplication* pApp = QCoreApplication::instance();
  bool OnGuiThread = pApp != nullptr && QThread::currentThread() == pApp->thread();
  return APP_VorderFileActionEx(&pReq->Req, OnGuiThread ? -1 : 0) == 0 ? 0 : -1;
}
