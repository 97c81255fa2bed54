/*
 * The text-view tests' fixture and readers.
 */
#include "TEXTVIEW_Support.h"

#include <math.h>
#include <stdlib.h>

#include <algorithm>

#include <QTest>
#include <QVBoxLayout>

namespace textview {

// The hooks are plain functions without a context pointer, so they hand what they receive to the
// tests through these globals. All views of a test share them; a test that checks several views in
// turn clears them in between.
std::vector<std::string> aError;
std::vector<std::string> aWarning;
std::vector<std::string> aCallback;
std::string              sReportName;

void CaptureError(const char* sName, const char* sMessage) {
  sReportName = sName;
  aError.push_back(sMessage);
}

void CaptureWarning(const char* sName, const char* sMessage) {
  sReportName = sName;
  aWarning.push_back(sMessage);
}

void CaptureLine(const char* sText, unsigned NumBytes) {
  // Built from pointer and length, so zero bytes inside the text are kept and no terminator is
  // needed.
  aCallback.push_back(std::string(sText, NumBytes));
}

std::vector<std::string> Lines(CustTextView* pView) {
  std::vector<std::string> a;
  std::string s;
  // The accessor's zero result ends the loop, so an empty view gives an empty vector.
  for (uint32_t i = 0; pView->GetArea()->GetLineForTest(i, &s, nullptr); i++) {
    a.push_back(s);
  }
  return a;
}

std::vector<LINE_ATTR> Runs(CustTextView* pView, uint32_t Line) {
  std::vector<LINE_ATTR> a;
  pView->GetArea()->GetLineForTest(Line, nullptr, &a);
  return a;
}

std::string Text(CustTextView* pView, uint32_t Line) {
  std::string s;
  pView->GetArea()->GetLineForTest(Line, &s, nullptr);
  return s;
}

/* Cells in viewport coordinates (the pictures are of the viewport). */
static QRectF _Cells(CustTextView* pView, uint32_t Line, uint32_t Col, uint32_t Count) {
  CustTextArea* pArea = pView->GetArea();
  // The area moves inside the viewport when scrolled, so its mapped origin carries the scroll
  // position into the result.
  QPoint Origin = pArea->mapTo(pView->viewport(), QPoint(0, 0));
  qreal x = 5 + Col * pArea->GetCharWidth();
  qreal y = (int)(Line * pArea->GetLineHeight() + 5);
  return QRectF(Origin.x() + x, Origin.y() + y, Count * pArea->GetCharWidth(), pArea->GetLineHeight());
}

QRect CellInside(CustTextView* pView, uint32_t Line, uint32_t Col, uint32_t Count) {
  QRectF r = _Cells(pView, Line, Col, Count);
  // Rounds inwards, then drops one more pixel per side. QRect's corner points are inclusive, hence
  // 2 on the right: cells from 12.5 to 20.0 give pixels 14 to 18.
  int Left = (int)ceil(r.left()) + 1;
  int Right = (int)floor(r.right()) - 2;
  int Top = (int)ceil(r.top()) + 1;
  int Bottom = (int)floor(r.bottom()) - 2;
  return QRect(QPoint(Left, Top), QPoint(Right, Bottom));
}

QRect CellTop(CustTextView* pView, uint32_t Line, uint32_t Col, uint32_t Count) {
  QRect r = CellInside(pView, Line, Col, Count);
  return QRect(r.left(), r.top(), r.width(), 1);
}

int Nearest(const std::set<QRgb>& Inks, QColor c) {
  // One more than the largest possible channel difference, so an empty set returns 256. Ink
  // (250,10,0) against (255,0,0) gives 10.
  int Best = 256;
  for (QRgb Ink : Inks) {
    int d = std::max({abs(qRed(Ink) - c.red()), abs(qGreen(Ink) - c.green()), abs(qBlue(Ink) - c.blue())});
    Best = std::min(Best, d);
  }
  return Best;
}

QPoint CellCentre(CustTextView* pView, uint32_t Line, uint32_t Col) {
  CustTextArea* pArea = pView->GetArea();
  return QPoint((int)(5 + (Col + 0.5) * pArea->GetCharWidth()), (int)(5 + (Line + 0.5) * pArea->GetLineHeight()));
}

}  // namespace textview

void TextViewTest::SetUp() {
  GuiTest::SetUp();
  textview::aError.clear();
  textview::aWarning.clear();
  textview::aCallback.clear();
  textview::sReportName.clear();
}

void TextViewTest::TearDown() {
  // An ASSERT can leave a test while allocations are still set to fail; this ends that before
  // anything is destroyed.
  SYS_TEST_FailAllocations(0);
  for (QPointer<CustTextView>& p : aView) {
    // A view with a parent is left to that parent's destructor, and a pointer to an already
    // deleted view reads as null.
    if (p != nullptr && p->parentWidget() == nullptr) {
      delete p;
    }
  }
  aView.clear();
  // A test that deletes the window itself must set pWindow to null.
  delete pWindow;
  pWindow = nullptr;
  GuiTest::TearDown();
}

CustTextView* TextViewTest::Make(int Mode, int Scheme, uint32_t NumLines, uint8_t ShowClearAll, const char* sName) {
  CUSTTEXTVIEW_CONFIG Config = {sName, Mode, Scheme, NumLines, ShowClearAll};
  CustTextView* pView = new CustTextView(nullptr, &Config);
  pView->SetReportCallbacks(textview::CaptureError, textview::CaptureWarning);
  aView.push_back(pView);
  return pView;
}

// Call it once per test: pWindow keeps a single window for TearDown.
CustTextView* TextViewTest::Shown(int Mode, int Scheme, QSize Size, uint8_t ShowClearAll) {
  CustTextView* pView = Make(Mode, Scheme, 100, ShowClearAll);
  pWindow = new QWidget();
  QVBoxLayout* pLayout = new QVBoxLayout(pWindow);
  pLayout->setContentsMargins(0, 0, 0, 0);
  pLayout->addWidget(pView);
  pWindow->resize(Size);
  pWindow->show();
  pWindow->activateWindow();
  // EXPECT, because ASSERT cannot be used in a function that returns a value.
  EXPECT_TRUE(QTest::qWaitForWindowActive(pWindow));
  pView->setFocus();
  guitest::settle();
  return pView;
}

QImage TextViewTest::Area(CustTextView* pView) {
  return guitest::img(pView->viewport());
}
