/*
 * The connection dialog (no probe on USB) and the ID code dialog.
 */
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "GUISRVGUI_TestBench.h"

using namespace guitest;

namespace {

// Fills in the connection dialog and the ID code dialog as a user would and checks which fields
// reach the client's reply. This helper finds an input field by the label on the same row,
// comparing vertical centres, and returns null if the label or a field beside it is missing. The
// rows have to be laid out before it is called.
QLineEdit* _EditAfter(QWidget* pRoot, const char* sLabel) {
  QLabel* pLabel = findChildByText<QLabel>(pRoot, sLabel);
  if (pLabel == nullptr) {
    return nullptr;
  }
  QLineEdit* pBest = nullptr;
  for (QLineEdit* p : pRoot->findChildren<QLineEdit*>()) {
    // geometry() is relative to the parent widget, so label and field must share one parent. A
    // distance of 7 pixels still matches, 8 does not; if several fields match, the last one is
    // taken.
    if (qAbs(p->geometry().center().y() - pLabel->geometry().center().y()) < 8) {
      pBest = p;
    }
  }
  return pBest;
}

}  // namespace

TEST_F(GuiSrvTest, NoEmuUSBTunnelRows) {
  TestClient* c = Connect();
  c->Send("5;Title;No probe;Intro;No probe found on USB.;");
  DIALOG_NoEmuUSB* pDlg = WaitFor<DIALOG_NoEmuUSB>();
  ASSERT_NE(pDlg, nullptr);
  QLabel* pTunnelLabel = findChildByText<QLabel>(pDlg, "Tunnel server:");
  ASSERT_NE(pTunnelLabel, nullptr);
  EXPECT_FALSE(pTunnelLabel->isVisible());
  int Height = pDlg->height();
  QComboBox* pMethod = pDlg->findChild<QComboBox*>();
  ASSERT_NE(pMethod, nullptr);
  pMethod->setCurrentIndex(pMethod->findText("IP via tunnel"));
  // Lets the layout take in the new rows before visibility and height are read.
  settle();
  EXPECT_TRUE(pTunnelLabel->isVisible());
  EXPECT_TRUE(findChildByText<QLabel>(pDlg, "Password:")->isVisible());
  EXPECT_GT(pDlg->height(), Height);
  QLineEdit* pIdent = _EditAfter(pDlg, "Identifier:");
  ASSERT_NE(pIdent, nullptr);
  typeInto(pIdent, "123456");
  // The default host is read from the dialog and reused in the expected reply, so the test does
  // not depend on its name.
  QString Server = _EditAfter(pDlg, "Tunnel server:")->text();
  EXPECT_FALSE(Server.isEmpty());
  EXPECT_EQ(_EditAfter(pDlg, "Port:")->text(), "19020");
  EXPECT_EQ(_EditAfter(pDlg, "Password:")->echoMode(), QLineEdit::Password);
  clickButtonByText(pDlg, "Yes");
  // The password was left empty, so the reply has no Password key at all; the next test shows it
  // between Tunnel and Port.
  EXPECT_EQ(c->Reply(), "0;Button;0;ConnType;1;Ident;123456;Tunnel;" + Server.toStdString() + ";Port;19020;");
}

TEST_F(GuiSrvTest, NoEmuUSBDirectIPAndLongestFields) {
  TestClient* c = Connect();
  c->Send("5;Title;No probe;Button0;Connect;Button1;Give up;");
  DIALOG_NoEmuUSB* pDlg = WaitFor<DIALOG_NoEmuUSB>();
  ASSERT_NE(pDlg, nullptr);
  QPointer<DIALOG_NoEmuUSB> Old(pDlg);
  typeInto(_EditAfter(pDlg, "Identifier:"), "10.1.2.3");
  clickButtonByText(pDlg, "Connect");
  // For a direct connection ConnType is 0 and the tunnel keys are left out.
  EXPECT_EQ(c->Reply(), "0;Button;0;ConnType;0;Ident;10.1.2.3;");

  c->Send("5;Title;Again;");
  ASSERT_TRUE(tryUntil([&] { return Old.isNull(); }));
  pDlg = WaitFor<DIALOG_NoEmuUSB>();
  ASSERT_NE(pDlg, nullptr);
  pDlg->findChild<QComboBox*>()->setCurrentIndex(1);
  // These are the longest texts that come back. Each field is given three characters more, so 130
  // must be cut to 127 and 66 to 63.
  std::string Ident(127, 'i'), Tunnel(127, 't'), Password(63, 'p');
  _EditAfter(pDlg, "Identifier:")->setText(QString::fromStdString(Ident + "cut"));
  _EditAfter(pDlg, "Tunnel server:")->setText(QString::fromStdString(Tunnel + "cut"));
  _EditAfter(pDlg, "Password:")->setText(QString::fromStdString(Password + "cut"));
  clickButtonByText(pDlg, "Yes");
  EXPECT_EQ(c->Reply(), "0;Button;0;ConnType;1;Ident;" + Ident + ";Tunnel;" + Tunnel + ";Password;" + Password +
                            ";Port;19020;");
}

TEST_F(GuiSrvTest, NoEmuUSBEscapeIsButton1) {
  TestClient* c = Connect();
  c->Send("5;Title;No probe;");
  DIALOG_NoEmuUSB* pDlg = WaitFor<DIALOG_NoEmuUSB>();
  ASSERT_NE(pDlg, nullptr);
  pDlg->activateWindow();
  QTest::keyClick(pDlg, Qt::Key_Escape);
  // Even a refusal reports the connection type and the identifier, here with an empty value
  // between the two semicolons.
  EXPECT_EQ(c->Reply(), "0;Button;1;ConnType;0;Ident;;");
}

TEST_F(GuiSrvTest, IDCodeASCII) {
  TestClient* c = Connect();
  c->Send("10;Title;Secured;InputMode;1;");
  DIALOG_RXIDCode* pDlg = WaitFor<DIALOG_RXIDCode>();
  ASSERT_NE(pDlg, nullptr);
  EXPECT_FALSE(pDlg->GetOKButton()->isEnabled());
  EXPECT_EQ(pDlg->GetErrorLabel()->text(), "ID Code too short.");
  // In ASCII mode 16 characters make a full code. The reply writes each as two hex digits, from A
  // as 41 to P as 50, 32 digits in all.
  typeInto(pDlg->findChild<QLineEdit*>(), "ABCDEFGHIJKLMNOP");
  EXPECT_TRUE(pDlg->GetOKButton()->isEnabled());
  EXPECT_FALSE(pDlg->GetErrorLabel()->isVisible());
  QTest::mouseClick(pDlg->GetOKButton(), Qt::LeftButton);
  EXPECT_EQ(c->Reply(), "0;IsAccepted;1;SelInputMode;1;Key;4142434445464748494A4B4C4D4E4F50;");
}

TEST_F(GuiSrvTest, IDCodeHexErrors) {
  TestClient* c = Connect();
  // The key given in advance has 31 digits, one short of a full code in hex mode.
  c->Send("10;Title;Secured;Key;0123456789abcdef0123456789ABCDE;InputMode;0;");
  DIALOG_RXIDCode* pDlg = WaitFor<DIALOG_RXIDCode>();
  ASSERT_NE(pDlg, nullptr);
  QLineEdit* pEdit = pDlg->findChild<QLineEdit*>();
  struct {
    const char* sText;
    const char* sError;  // null: valid
  } aCase[] = {
      {"0123456789abcdef0123456789ABCDE", "ID Code too short."},
      {"0123456789abcdef0123456789ABCDEF0", "ID Code too long."},
      {"1G23456789abcdef0123456789ABCDEF", "Invalid HEX characters."},
      {"00112233445566778899AABBCCDDEEFF", nullptr},
  };
  // The lengths are 31, 33, 32 and 32: one too few, one too many, the right number with a G among
  // them, and a valid code.
  for (const auto& k : aCase) {
    pEdit->setText(k.sText);
    EXPECT_EQ(pDlg->GetOKButton()->isEnabled(), k.sError == nullptr) << k.sText;
    if (k.sError != nullptr) {
      EXPECT_TRUE(pDlg->GetErrorLabel()->isVisible());
      EXPECT_EQ(pDlg->GetErrorLabel()->text(), k.sError) << k.sText;
    }
  }
  // Too short and not hexadecimal. The final reply must not carry this text but the last valid
  // code, the one from the end of the table.
  pEdit->setText("1G");
  EXPECT_FALSE(pDlg->GetOKButton()->isEnabled());
  pDlg->accept();  // Return with an invalid code does nothing
  EXPECT_TRUE(pDlg->isVisible());
  pDlg->close();   // the close button still ends it
  EXPECT_EQ(c->Reply(), "0;IsAccepted;0;SelInputMode;0;Key;00112233445566778899AABBCCDDEEFF;");
}
