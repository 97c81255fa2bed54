/*
 * The clipboard between two processes, on a real X server: this process
 * copies AA BB CC DD and starts itself again as a child that pastes them
 * into its own data window. The copying process serves the X selection
 * from its event loop, so it keeps processing events while the child runs.
 *
 * Run by the CTest entry guikit_hexedit.clipboard_x11 under Xvfb; on any
 * other platform (the offscreen entries) both cases skip themselves.
 */
#include <stdlib.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTest>
#include <QTimer>

#include "CustScrollBar.h"
#include "HEXEDIT_Fixtures.h"

namespace {

const char _sChildVariable[] = "ZELVO_HEXEDIT_PASTE_CHILD";

class CHexEditorClipboardX11Test : public GuiTest {
protected:
  /* The child must not clear the clipboard it came to read. */
  void SetUp() override {
    if (getenv(_sChildVariable) == nullptr) {
      GuiTest::SetUp();
    }
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
      GTEST_SKIP() << "needs an X server (the CTest entry guikit_hexedit.clipboard_x11)";
    }
  }
  void TearDown() override {
    delete pEdit;
    GuiTest::TearDown();
    MEMAREA_Delete(pImg);
  }
  /* A window on 256 counting bytes at 0, 80 columns, laid out. */
  void OpenWindow() {
    pImg = HexImageBuffer(0, 0x100);
    pEdit = new CHexEditor(nullptr);
    HEXEDIT_SetMemArea(pEdit, pImg);
    int Width = 80 * pEdit->GetCharWidth() + 2 * pEdit->GetTextArea()->frameWidth() +
                pEdit->GetScrollBar()->sizeHint().width();
    pEdit->resize(Width, 400);
    pEdit->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(pEdit));
    guitest::settle();
    pEdit->GetResizeTimer()->stop();
    pEdit->OnResizeTimerTimeout();
    guitest::settle();
    ASSERT_EQ(16u, pEdit->GetBytesPerLine());
  }
  CHexEditor* pEdit = nullptr;
  MEMAREA*    pImg = nullptr;
};

TEST_F(CHexEditorClipboardX11Test, CopyReachesAnotherProcess) {
  if (getenv(_sChildVariable) != nullptr) {
    GTEST_SKIP() << "the child only pastes";
  }
  OpenWindow();
  uint8_t ab[4] = {0xAA, 0xBB, 0xCC, 0xDD};
  MEMAREA_WriteData(pImg, 0x10, sizeof(ab), ab);
  pEdit->ReloadPage();
  HEXEDIT_LINE_LAYOUT L = {16, 1, 0};
  auto At = [&](uint32_t Offset) {
    return QPoint(HEXEDIT_GetByteColumn(&L, Offset, 0) * pEdit->GetCharWidth() + pEdit->GetLeftMargin() + 2,
                  pEdit->GetLineHeight() + 4);  /* line 1: 0x10 on */
  };
  QWidget* pViewport = pEdit->GetTextArea()->viewport();
  QTest::mousePress(pViewport, Qt::LeftButton, Qt::NoModifier, At(0));
  QTest::mouseMove(pViewport, At(0) + QPoint(8, 0));
  QTest::mouseMove(pViewport, At(3));
  QTest::mouseRelease(pViewport, Qt::LeftButton, Qt::NoModifier, At(3));
  ASSERT_EQ(4u, pEdit->GetSelLengthForTest());
  pEdit->GetAction(HEXEDIT_ACTION_COPY)->trigger();
  guitest::settle();
  ASSERT_TRUE(QApplication::clipboard()->ownsClipboard());

  QProcess Child;
  QProcessEnvironment Env = QProcessEnvironment::systemEnvironment();
  Env.insert(QString::fromLatin1(_sChildVariable), QStringLiteral("1"));
  Child.setProcessEnvironment(Env);
  Child.setProcessChannelMode(QProcess::MergedChannels);
  Child.start(QCoreApplication::applicationFilePath(),
              {QStringLiteral("--gtest_filter=CHexEditorClipboardX11Test.PasteInAChild")});
  ASSERT_TRUE(Child.waitForStarted(10000));
  /* Serving the selection needs this event loop: never block on the child. */
  bool Ended = guitest::tryUntil([&] { return Child.state() == QProcess::NotRunning; }, 10000);
  if (!Ended) {
    Child.kill();
    Child.waitForFinished(2000);
  }
  QString Output = QString::fromLocal8Bit(Child.readAll());
  ASSERT_TRUE(Ended) << "the child did not end within 10 s:\n" << Output.toStdString();
  EXPECT_EQ(0, Child.exitCode()) << Output.toStdString();
  EXPECT_TRUE(Output.contains(QStringLiteral("pasted: AA BB CC DD"))) << Output.toStdString();
  EXPECT_TRUE(Output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << Output.toStdString();
}

/* The child: its own window pastes at 0x40 what the parent copied. */
TEST_F(CHexEditorClipboardX11Test, PasteInAChild) {
  if (getenv(_sChildVariable) == nullptr) {
    GTEST_SKIP() << "started by CopyReachesAnotherProcess only";
  }
  OpenWindow();
  pEdit->MoveCursorTo(0x40, 0);
  pEdit->GetAction(HEXEDIT_ACTION_PASTE)->trigger();
  uint8_t ab[4] = {0, 0, 0, 0};
  MEMAREA_Read(pImg, 0x40, sizeof(ab), ab, 0);
  printf("pasted: %02X %02X %02X %02X\n", ab[0], ab[1], ab[2], ab[3]);
  EXPECT_EQ(0xAA, ab[0]);
  EXPECT_EQ(0xBB, ab[1]);
  EXPECT_EQ(0xCC, ab[2]);
  EXPECT_EQ(0xDD, ab[3]);
}

}  // namespace
