/*
 * The probe list (three layouts, double click, 64 rows, pictures) and the
 * device list.
 */
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include "GUISRVGUI_TestBench.h"

using namespace guitest;

namespace {

// The list tests connect a client, send request text, wait for the dialog it opens, pick or
// cancel, and compare the reply text. Fields of a request end in ';', while the sub-fields inside
// one probe or device record end in the byte 0x80. A test that opens a second list first waits
// until a QPointer to the old dialog turns null, so that the next lookup cannot return the old
// window.
QStringList _Headers(QTableWidget* p) {
  QStringList l;
  for (int i = 0; i < p->columnCount(); i++) {
    l << p->horizontalHeaderItem(i)->text();
  }
  return l;
}

std::string _Emu(const std::string& Fields) {
  return "EmuInfo;" + Fields + ";";
}

}  // namespace

TEST_F(GuiSrvTest, SelEmuLayoutsAndDoubleClick) {
  TestClient* c = Connect();
  // No record gives a product or a serial number, so the list shows the two-column layout.
  c->Send("1;Title;Pick;" + _Emu("USBIdent\x80USB0\x80") + _Emu("USBIdent\x80USB1\x80") + _Emu("USBIdent\x80USB2\x80"));
  DIALOG_SelEmu* pDlg = WaitFor<DIALOG_SelEmu>();
  ASSERT_NE(pDlg, nullptr);
  QPointer<DIALOG_SelEmu> Old(pDlg);
  QTableWidget* pTable = pDlg->GetTable();
  EXPECT_EQ(_Headers(pTable), QStringList({"#", "USB Identification"}));
  ASSERT_EQ(pTable->rowCount(), 3);
  EXPECT_EQ(pTable->item(2, 1)->text(), "USB2");
  EXPECT_FALSE(pDlg->GetPicture()->pixmap().isNull()) << "row 0 shows its picture";
  // The zero-based row is the answer: the third probe gives SelEmuID 2.
  emit pTable->cellDoubleClicked(2, 1);
  EXPECT_EQ(c->Reply(), "0;SelEmuID;2;");

  // HIF 2 brings the network columns. Some literals are split after \x80 because a hex escape
  // takes in every hex digit that follows: \x80601 would be read as one number.
  c->Send("1;Title;Net;HIF;2;" + _Emu("Product\x80Zelvo PRO\x80SN\x80" "601000001\x80Nickname\x80lab\x80IPAddr\x80" "10.0.0.9\x80"
                                      "MACAddr\x80" "00:22:C7:01:02:03\x80PingUS\x80" "250\x80"));
  ASSERT_TRUE(tryUntil([&] { return Old.isNull(); }));
  pDlg = WaitFor<DIALOG_SelEmu>();
  ASSERT_NE(pDlg, nullptr);
  Old = pDlg;
  pTable = pDlg->GetTable();
  EXPECT_EQ(_Headers(pTable), QStringList({"#", "Product", "S/N", "Nickname", "IP Address", "MAC Address", "Ping"}));
  EXPECT_EQ(pTable->item(0, 2)->text(), "601000001");
  EXPECT_EQ(pTable->item(0, 4)->text(), "10.0.0.9");
  EXPECT_EQ(pTable->item(0, 6)->text(), "250 us");
  // No row was picked here, so OK answers with row 0.
  clickButtonByText(pDlg, "OK");
  EXPECT_EQ(c->Reply(), "0;SelEmuID;0;");

  // Without Title and HIF the dialog uses its own title and the normal columns; Nickname keeps its
  // column although this probe has none.
  c->Send("1;" + _Emu("Product\x80Zelvo BASE\x80SN\x80" "5\x80"));
  ASSERT_TRUE(tryUntil([&] { return Old.isNull(); }));
  pDlg = WaitFor<DIALOG_SelEmu>();
  ASSERT_NE(pDlg, nullptr);
  EXPECT_EQ(_Headers(pDlg->GetTable()), QStringList({"#", "Product", "S/N", "Nickname"}));
  EXPECT_EQ(pDlg->windowTitle(), "Zelvo probe selection");
  clickButtonByText(pDlg, "Cancel");
  EXPECT_EQ(c->Reply(), "0;SelEmuID;-1;");
}

TEST_F(GuiSrvTest, SelEmuListsSixtyFourOfSixtyFive) {
  TestClient* c = Connect();
  std::string Msg = "1;Title;Many;";
  // One record more than the list takes: the 65th is dropped and the request still succeeds.
  for (int i = 0; i < 65; i++) {
    Msg += _Emu("SN\x80" + std::to_string(100 + i) + "\x80");
  }
  c->Send(Msg);
  DIALOG_SelEmu* pDlg = WaitFor<DIALOG_SelEmu>();
  ASSERT_NE(pDlg, nullptr);
  EXPECT_EQ(pDlg->GetTable()->rowCount(), 64);
  pDlg->close();  // the window's close button
  EXPECT_EQ(c->Reply(), "0;SelEmuID;-1;");
}

TEST_F(GuiSrvTest, ProbePicturesByName) {
  QPixmap Generic = GUISRV_GetProbePicture("no such model");
  QPixmap OnBoard = GUISRV_GetProbePicture(GUISRV_GetPictureName(1));
  ASSERT_FALSE(Generic.isNull());
  ASSERT_FALSE(OnBoard.isNull());
  // If both pictures were equal, the two comparisons below would prove nothing.
  EXPECT_NE(Generic.toImage(), OnBoard.toImage());
  // A model name with more text after it still finds the model's picture.
  EXPECT_EQ(GUISRV_GetProbePicture((std::string(GUISRV_GetPictureName(1)) + " rev 2").c_str()).toImage(), OnBoard.toImage());
  EXPECT_EQ(GUISRV_GetProbePicture(GUISRV_GetPictureName(0)).toImage(), Generic.toImage());
}

TEST_F(GuiSrvTest, DeviceListPickAndCancel) {
  TestClient* c = Connect();
  std::string Msg = "6;Title;Target device;";
  for (const char* s : {"DEV-A", "DEV-B", "DEV-C"}) {
    Msg += "DevInfo;Devicename\x80" + std::string(s) + "\x80Manufacturer\x80Sim\x80" "Flash\x80" "512 KB\x80;";
  }
  c->Send(Msg);
  DIALOG_DeviceList* pDlg = WaitFor<DIALOG_DeviceList>();
  ASSERT_NE(pDlg, nullptr);
  QPointer<DIALOG_DeviceList> Old(pDlg);
  EXPECT_EQ(pDlg->windowTitle(), "Target device");
  pDlg->SelectDevice(1);
  QTest::mouseClick(pDlg->GetOKButton(), Qt::LeftButton);
  // OK reports EndianMode 0 with the row; a cancelled list reports -1 for both.
  EXPECT_EQ(c->Reply(), "0;SelDeviceID;1;EndianMode;0;");

  c->Send(Msg);
  ASSERT_TRUE(tryUntil([&] { return Old.isNull(); }));
  pDlg = WaitFor<DIALOG_DeviceList>();
  ASSERT_NE(pDlg, nullptr);
  clickButtonByText(pDlg, "Cancel");
  EXPECT_EQ(c->Reply(), "0;SelDeviceID;-1;EndianMode;-1;");
}
