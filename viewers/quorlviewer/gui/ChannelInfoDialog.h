/*
 * ChannelInfoDialog: the target's up and down Quorl channels as two
 * read-only tables (Id, Name, Size, Mode).
 *
 *   ChannelInfoDialog Dlg(this, &QVIEW_State.Channels);  Dlg.exec();
 */
#ifndef CHANNELINFODIALOG_H
#define CHANNELINFODIALOG_H

#include <QDialog>

#include "QVIEW_JOBS.h"

class QTableWidget;

class ChannelInfoDialog : public QDialog {
  Q_OBJECT
 public:
  ChannelInfoDialog(QWidget* pParent, const QVIEW_CHANNEL_TABLE* pTable);
  QTableWidget* UpTable() const { return _pUp; }
  QTableWidget* DownTable() const { return _pDown; }

 protected:
  void closeEvent(QCloseEvent* pEvent) override;

 private:
  QTableWidget* _pUp;
  QTableWidget* _pDown;
};

/* "Non-blocking, skip" (0), "Non-blocking, trim" (1), "Blocking" (2), else "Unknown". */
const char* QVIEW_ChannelModeText(int Mode);

#endif
