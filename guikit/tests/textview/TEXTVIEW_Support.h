/*
 * What the text-view tests share: a fixture that builds views, captures
 * the report hooks and the line callback, and reads lines and cell
 * geometry through the area's accessors.
 */
#ifndef TEXTVIEW_SUPPORT_H
#define TEXTVIEW_SUPPORT_H

#include <ostream>
#include <set>
#include <string>
#include <vector>

#include <QPointer>
#include <QRect>

#include "CustTextView.h"
#include "GUITEST.h"

/* Positions compare and print in test expectations. */
inline bool operator==(CUSTTEXTVIEW_POS a, CUSTTEXTVIEW_POS b) {
  return a.Line == b.Line && a.Col == b.Col;
}
inline std::ostream& operator<<(std::ostream& s, CUSTTEXTVIEW_POS p) {
  return s << "(" << p.Line << "," << p.Col << ")";
}

namespace textview {

/* What the hooks and the line callback received (reset by the fixture). */
extern std::vector<std::string> aError;
extern std::vector<std::string> aWarning;
extern std::vector<std::string> aCallback;  /* one entry per call */
extern std::string              sReportName;

void CaptureError(const char* sName, const char* sMessage);
void CaptureWarning(const char* sName, const char* sMessage);
void CaptureLine(const char* sText, unsigned NumBytes);

/* Every stored line, oldest first. */
std::vector<std::string> Lines(CustTextView* pView);
std::vector<LINE_ATTR>   Runs(CustTextView* pView, uint32_t Line);
std::string              Text(CustTextView* pView, uint32_t Line);
/* The pixels inside cells Col..Col+Count of a line (one pixel kept off
 * every edge, where neighbouring cells may share a pixel). */
QRect CellInside(CustTextView* pView, uint32_t Line, uint32_t Col, uint32_t Count);
/* The top rows of those cells: above every glyph, so only the background shows. */
QRect CellTop(CustTextView* pView, uint32_t Line, uint32_t Col, uint32_t Count);
/* How close the nearest ink colour comes to c (largest channel difference;
 * 256 for no ink): antialiased glyphs reach their colour only in stems. */
int Nearest(const std::set<QRgb>& Inks, QColor c);
/* The centre of a cell in area coordinates. */
QPoint CellCentre(CustTextView* pView, uint32_t Line, uint32_t Col);

}  // namespace textview

class TextViewTest : public GuiTest {
protected:
  void SetUp() override;
  void TearDown() override;
  /* A view with hooks installed; the fixture deletes it. */
  CustTextView* Make(int Mode, int Scheme, uint32_t NumLines = 100, uint8_t ShowClearAll = 0, const char* sName = "T");
  /* The view in a shown, active window of the given size, focused. */
  CustTextView* Shown(int Mode, int Scheme, QSize Size = QSize(400, 200), uint8_t ShowClearAll = 0);
  QImage Area(CustTextView* pView);  /* picture of the area, after settle() */
  QWidget* pWindow = nullptr;
  std::vector<QPointer<CustTextView>> aView;  /* a window deleted by the test takes its view along */
};

#endif
