/*
 * The data-window area: which dock is active after adds, closes, focus
 * and tab switches; the hint while no dock is docked; and the life of a
 * closed data window, which stays alive for its owner until
 * DeleteDataWindow.
 */
#include <QApplication>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>
#include <QToolButton>

#include "CustDockWidget.h"
#include "CustDockWidgetTitleBar.h"
#include "DataWindowArea.h"
#include "HEXEDIT_Fixtures.h"

namespace {

class DataWindowAreaTest : public GuiTest {
protected:
  DataWindowArea* pArea = nullptr;
  std::vector<CHexEditor*> aInFocus;  /* every SignalDataWinInFocus */

  void SetUp() override {
    GuiTest::SetUp();
    pArea = new DataWindowArea(nullptr, "Drag & Drop data file here");
    pArea->resize(900, 700);
    QObject::connect(pArea, &DataWindowArea::SignalDataWinInFocus, [this](CHexEditor* p) { aInFocus.push_back(p); });
    guitest::settle();
  }
  void TearDown() override {
    delete pArea;
    GuiTest::TearDown();
  }
  CustDockWidget* Add(const char* sTitle) {
    CustDockWidget* pDock = pArea->AddDataWindow(new CHexEditor(pArea), sTitle);
    guitest::settle();
    return pDock;
  }
  bool Bold(CustDockWidget* pDock) { return pDock->GetTitleBar()->GetTitleLabel()->font().bold(); }
  /* Ink of the hint font in the hint rectangle of the area's picture. */
  bool HintDrawn() {
    QImage Image = guitest::img(pArea->viewport());
    QRect r = pArea->GetHintRect();
    return !guitest::inkColours(Image, r, Image.pixelColor(r.left() - 20, r.top() - 20)).empty();
  }
};

TEST_F(DataWindowAreaTest, ClosingTheActiveDockActivatesTheNewest) {
  CustDockWidget* a = Add("A");
  CustDockWidget* b = Add("B");
  CustDockWidget* c = Add("C");
  EXPECT_EQ(c, pArea->GetActiveDock());
  EXPECT_TRUE(Bold(c));
  EXPECT_FALSE(Bold(a) || Bold(b));
  pArea->SetActiveDataWindow(a);
  EXPECT_EQ(a, pArea->GetActiveDock());
  aInFocus.clear();
  a->close();  /* the newest remaining: C */
  EXPECT_EQ(c, pArea->GetActiveDock());
  ASSERT_EQ(1u, aInFocus.size());
  EXPECT_EQ(c->GetEditor(), aInFocus.back());
  EXPECT_TRUE(Bold(c));
  c->close();
  EXPECT_EQ(b, pArea->GetActiveDock());
  EXPECT_EQ(b->GetEditor(), aInFocus.back());
  b->close();
  EXPECT_EQ(nullptr, pArea->GetActiveDock());
  EXPECT_EQ(nullptr, aInFocus.back());
  EXPECT_EQ(3u, aInFocus.size());
}

TEST_F(DataWindowAreaTest, ActivatingTheActiveDockAgainReannounces) {
  Add("A");
  CustDockWidget* b = Add("B");
  aInFocus.clear();
  pArea->SetActiveDataWindow(b);
  ASSERT_EQ(1u, aInFocus.size());
  EXPECT_EQ(b->GetEditor(), aInFocus[0]);
  /* A press in the editor's text area activates its dock. */
  CustDockWidget* a = qobject_cast<CustDockWidget*>(pArea->GetHost()->findChildren<CustDockWidget*>()[0]);
  QTest::mouseClick(a->GetEditor()->GetTextArea()->viewport(), Qt::LeftButton);
  EXPECT_EQ(a, pArea->GetActiveDock());
  EXPECT_EQ(a->GetEditor(), aInFocus.back());
}

TEST_F(DataWindowAreaTest, SwitchingTabsActivatesTheShownDock) {
  CustDockWidget* a = Add("A");
  CustDockWidget* b = Add("B");
  pArea->GetHost()->tabifyDockWidget(a, b);
  pArea->show();
  guitest::settle();
  a->raise();
  guitest::settle();
  EXPECT_EQ(a, pArea->GetActiveDock());
  b->raise();
  guitest::settle();
  EXPECT_EQ(b, pArea->GetActiveDock());
  EXPECT_EQ(b->GetEditor(), aInFocus.back());
}

TEST_F(DataWindowAreaTest, TheHostCannotBeClosedByTheUser) {
  SubMainWindow* pHost = pArea->GetHost();
  EXPECT_FALSE(pHost->close());
  EXPECT_TRUE(pHost->isVisible());
  QMdiSubWindow* pSub = qobject_cast<QMdiSubWindow*>(pHost->parentWidget());
  ASSERT_NE(nullptr, pSub);
  EXPECT_FALSE(pSub->close());
  EXPECT_TRUE(pSub->isVisible());
  QPointer<SubMainWindow> Host(pHost);
  Add("A");
  delete pArea;  /* the area's end closes and deletes the host with its docks */
  pArea = nullptr;
  EXPECT_TRUE(Host.isNull());
}

TEST_F(DataWindowAreaTest, HintWhileNoDockIsDocked) {
  pArea->show();
  guitest::settle();
  EXPECT_TRUE(pArea->IsHintShown());
  EXPECT_TRUE(HintDrawn());  /* no dock at all */
  EXPECT_EQ(20, pArea->GetHintFont().pointSize());
  CustDockWidget* a = Add("A");
  CustDockWidget* b = Add("B");
  EXPECT_FALSE(pArea->IsHintShown());
  a->setFloating(true);
  guitest::settle();
  EXPECT_FALSE(pArea->IsHintShown());
  b->setFloating(true);
  guitest::settle();
  EXPECT_TRUE(pArea->IsHintShown());
  EXPECT_TRUE(HintDrawn());
}

/* A closed data window stays alive and usable for its owner, who deletes
 * it when nothing refers to it any more. */
TEST_F(DataWindowAreaTest, ClosedDockLivesUntilDeleted) {
  pArea->show();
  CustDockWidget* a = Add("A");
  CustDockWidget* b = Add("B");
  QPointer<CHexEditor> Editor(b->GetEditor());
  QPointer<CustDockWidget> Dock(b);
  int NumClosed = 0;
  QObject::connect(Editor.data(), &CHexEditor::SignalClosed, [&NumClosed] { NumClosed++; });
  QTest::mouseClick(b->GetTitleBar()->GetCloseButton(), Qt::LeftButton);
  guitest::settle();
  EXPECT_EQ(1, NumClosed);
  ASSERT_FALSE(Editor.isNull());
  ASSERT_FALSE(Dock.isNull());
  EXPECT_TRUE(b->IsClosed());
  EXPECT_FALSE(b->isVisible());
  EXPECT_EQ(a, pArea->GetActiveDock());
  /* The worker may still call the window. */
  HEXEDIT_SetReadOnly(Editor, 1);
  HEXEDIT_NotifyDataChanged(Editor);
  EXPECT_EQ(0, HEXEDIT_IsModified(Editor));
  guitest::settle();
  EXPECT_EQ(1, Editor->GetReadOnly());
  Editor->close();  /* a second close announces nothing */
  b->close();
  EXPECT_EQ(1, NumClosed);
  aInFocus.clear();
  pArea->SetActiveDataWindow(b);  /* never active again */
  EXPECT_EQ(a, pArea->GetActiveDock());
  EXPECT_TRUE(aInFocus.empty());
  EXPECT_FALSE(Bold(b));
  /* Closing the last open dock brings the hint back at once. */
  a->GetEditor()->close();
  guitest::settle();
  EXPECT_TRUE(a->IsClosed());
  EXPECT_EQ(nullptr, pArea->GetActiveDock());
  EXPECT_TRUE(pArea->IsHintShown());
  EXPECT_TRUE(HintDrawn());
  pArea->DeleteDataWindow(Editor);
  EXPECT_TRUE(Editor.isNull());
  EXPECT_TRUE(Dock.isNull());
  /* Deleting an open data window closes it first. */
  CustDockWidget* c = Add("C");
  QPointer<CHexEditor> Open(c->GetEditor());
  pArea->DeleteDataWindow(Open);
  EXPECT_TRUE(Open.isNull());
  EXPECT_EQ(nullptr, pArea->GetActiveDock());
  pArea->DeleteDataWindow(nullptr);
}

TEST_F(DataWindowAreaTest, DockFollowsTheEditorsTitle) {
  CustDockWidget* a = Add("Memory window");
  EXPECT_EQ(QStringLiteral("Memory window"), a->windowTitle());
  HEXEDIT_SetFilePath(a->GetEditor(), "fw/app.hex");
  guitest::settle();
  EXPECT_EQ(QStringLiteral("fw/app.hex @ 00000000"), a->windowTitle());
  EXPECT_EQ(pArea->GetWindowColor(), a->palette().color(QPalette::Window));
}

}  // namespace
