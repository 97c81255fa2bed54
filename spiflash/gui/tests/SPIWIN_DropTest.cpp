/*
 * Files dropped on the window: a ".bin" opens a data window (between the
 * begin and end of the file drop), a file of another type is refused with
 * a box naming it, and no data window comes of it.
 */
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QRegularExpression>
#include <QUrl>

#include "CHexEditor.h"
#include "DIALOG_CustMsgBox.h"
#include "HEXEDIT.h"
#include "SPIWIN_TestSupport.h"

namespace {

using guitest::ModalAnswerer;

TEST_F(SpiWindowTest, ADroppedBinOpensADataWindowAndAnotherTypeIsRefused) {
  Start({"-openprj", Project()});
  pWin->show();
  guitest::settle();
  std::string Data(4096, '\0');
  for (size_t i = 0; i < Data.size(); ++i) {
    Data[i] = (char)(i * 7);
  }
  TestWriteFile(P("fw.bin"), Data);
  TestWriteFile(P("notes.doc"), "not a data file\n");
  /* a binary file asks for its start address: the offered one */
  ModalAnswerer Address([](QWidget* w) { qobject_cast<QDialog*>(w)->accept(); },
                        ModalAnswerer::ByClass("EditValueDialog"));
  QMimeData Mime;
  Mime.setUrls({QUrl::fromLocalFile(QString::fromStdString(P("notes.doc"))),
                QUrl::fromLocalFile(QString::fromStdString(P("fw.bin")))});
  QPoint At(pWin->width() / 2, pWin->height() / 2);
  QDragEnterEvent Enter(At, Qt::CopyAction, &Mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(pWin, &Enter);
  ASSERT_TRUE(Enter.isAccepted());
  QDropEvent Drop(QPointF(At), Qt::CopyAction, &Mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(pWin, &Drop);
  EXPECT_TRUE(Drop.isAccepted());
  ASSERT_TRUE(guitest::workerBarrier(20000));
  guitest::settle();
  EXPECT_TRUE(Address.answered());

  QStringList Boxes;
  for (DIALOG_CustMsgBox* p : pWin->findChildren<DIALOG_CustMsgBox*>()) {
    Boxes << p->GetTextLabel()->text().remove(QRegularExpression(QStringLiteral("<[^>]*>")));
  }
  ASSERT_EQ(Boxes.size(), 1) << Boxes.join("|").toStdString();
  EXPECT_TRUE(Boxes[0].contains(QString::fromStdString("Cannot open file " + P("notes.doc"))))
      << Boxes[0].toStdString();
  EXPECT_TRUE(Boxes[0].contains(QStringLiteral("Unsupported file format."))) << Boxes[0].toStdString();

  EXPECT_TRUE(Logged("Data file opened successfully"));
  CHexEditor* pData = pWin->GetActiveDataWindow();
  ASSERT_NE(pData, nullptr);
  EXPECT_EQ(pWin->findChildren<CHexEditor*>().size(), 1);
  char acPath[HEXEDIT_PATH_SIZE] = "";
  HEXEDIT_GetFilePath(pData, acPath, (int)sizeof(acPath));
  EXPECT_NE(std::string(acPath).find("fw.bin"), std::string::npos) << acPath;
}

}  // namespace
