/*
 * Fixtures of the data-window tests (see HEXEDIT_Fixtures.h).
 */
#include "HEXEDIT_Fixtures.h"

#include <stdlib.h>
#include <string.h>

#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>

#include "CustScrollBar.h"
#include "QTUTIL.h"

MEMAREA* HexImageTwoRanges(void) {
  MEMAREA* pImg = MEMAREA_Create();
  uint8_t ab[0x100];
  // The ranges 1000-10FF and 1200-12FF hold the same bytes and leave a gap of 0x100 addresses
  // between them.
  for (uint64_t Base : {0x1000ull, 0x1200ull}) {
    for (int i = 0; i < 0x100; i++) {
      ab[i] = (uint8_t)(i ^ 0x5A);
    }
    EXPECT_EQ(0, MEMAREA_AddData(pImg, Base, sizeof(ab), ab));
  }
  // Zeroed after the data is in, so the image starts as unchanged whatever the filling did to the
  // count.
  MEMAREA_SetChangeCnt(pImg, 0);
  return pImg;
}

// One full line of 16 bytes at 20000100, with the values 00, 11, 22 up to FF, so each byte shows
// its own column.
MEMAREA* HexImageLine(void) {
  MEMAREA* pImg = MEMAREA_Create();
  uint8_t ab[16];
  for (int i = 0; i < 16; i++) {
    ab[i] = (uint8_t)(i * 0x11);
  }
  EXPECT_EQ(0, MEMAREA_AddData(pImg, 0x20000100, sizeof(ab), ab));
  MEMAREA_SetChangeCnt(pImg, 0);
  return pImg;
}

MEMAREA* HexImageBuffer(uint64_t Addr, uint64_t Size) {
  uint8_t* p = (uint8_t*)malloc(Size);
  for (uint64_t i = 0; i < Size; i++) {
    // The page number is added because i * 7 alone repeats every 256 bytes: offset 0 gives 00 and
    // offset 0x1000 gives 01, so data taken from the wrong page shows. The pattern counts from the
    // start of the buffer, not from Addr.
    p[i] = (uint8_t)((i * 7 + (i >> 12)) & 0xFF);
  }
  MEMAREA* pImg = MEMAREA_Create();
  EXPECT_EQ(0, MEMAREA_AddBuffer(pImg, Addr, Size, p));
  MEMAREA_SetChangeCnt(pImg, 0);
  return pImg;
}

/*********************************************************************
 * The fake host
 */
namespace HexFake {
namespace {
std::vector<Call>                     _Reads;
std::vector<Call>                     _Writes;
std::vector<Message>                  _Messages;
std::set<uint64_t>                    _Failing;
std::set<uint64_t>                    _FailingWrites;
/* Bytes set, in pages of 4 KiB: data | status << 8, or _Unset. */
const uint16_t _Unset = 0xFFFF;
// The key is the address shifted right by 12. A page is created at the first write or SetByte in
// it; addresses without one read as DefaultByte.
std::map<uint64_t, std::vector<uint16_t>> _Pages;
// Applies to reads only; _Write looks at _FailingWrites alone.
bool                                  _FailAll;
int                                   _Result;

// Handles each byte on its own: a failing address gives 0 and the unreadable status, while its
// neighbours still get their data. One failed byte makes the whole call return -1; otherwise it
// returns the value given to SetResult.
int _Read(uint64_t Addr, uint64_t NumBytes, uint8_t AccessWidth, const char* sZone, uint8_t* pData,
          uint8_t* pStatus) {
  _Reads.push_back({Addr, NumBytes, AccessWidth, sZone != nullptr ? sZone : ""});
  bool Failed = false;
  for (uint64_t i = 0; i < NumBytes; i++) {
    uint64_t a = Addr + i;
    if (_FailAll || _Failing.count(a) != 0) {
      pData[i] = 0;
      pStatus[i] = HEXEDIT_STATUS_UNREADABLE;
      Failed = true;
      continue;
    }
    auto it = _Pages.find(a >> 12);
    uint16_t v = it != _Pages.end() ? it->second[a & 0xFFF] : _Unset;
    pData[i] = v != _Unset ? (uint8_t)v : DefaultByte(a);
    pStatus[i] = v != _Unset ? (uint8_t)(v >> 8) : HEXEDIT_STATUS_VALID;
  }
  return Failed ? -1 : _Result;
}

int _Write(uint64_t Addr, uint64_t NumBytes, uint8_t AccessWidth, const char* sZone, const uint8_t* pData) {
  _Writes.push_back({Addr, NumBytes, AccessWidth, sZone != nullptr ? sZone : ""});
  // Finds the lowest failing address at or above Addr. A write of 4 bytes at 0x1000 fails for
  // 0x1003 (3 < 4) but not for 0x1004. Subtracting avoids Addr + NumBytes, which could wrap at the
  // top of the address space. A refused write stores nothing, yet it is already in the log.
  auto it = _FailingWrites.lower_bound(Addr);
  if (it != _FailingWrites.end() && *it - Addr < NumBytes) {
    return -1;
  }
  for (uint64_t i = 0; i < NumBytes;) {  /* page by page: hosts get writes of megabytes */
    uint64_t a = Addr + i;
    std::vector<uint16_t>& Page = _Pages[a >> 12];
    if (Page.empty()) {
      Page.assign(0x1000, _Unset);
    }
    // Fills up to the end of the page, then the outer loop takes the next one: 0x20 bytes at
    // 0x1FF0 put 16 in page 1 and 16 in page 2. The status half of each entry becomes 0, so no
    // written byte can equal _Unset.
    for (uint64_t k = a & 0xFFF; k < 0x1000 && i < NumBytes; k++, i++) {
      Page[k] = pData[i];
    }
  }
  return 0;
}

void _ShowMessage(QString Text, int Kind) {
  _Messages.push_back({Text.toStdString(), Kind});
}
}  // namespace

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Call.
void PrintTo(const Call& c, std::ostream* pOut) {
  *pOut << "(0x" << std::hex << c.Addr << ", " << std::dec << c.NumBytes << ")";
}

void Reset(void) {
  _Reads.clear();
  _Writes.clear();
  _Messages.clear();
  _Failing.clear();
  _FailingWrites.clear();
  _Pages.clear();
  _FailAll = false;
  _Result = 0;
}

void Fail(uint64_t Addr) { _Failing.insert(Addr); }
void FailAll(bool OnOff) { _FailAll = OnOff; }
void SetByte(uint64_t Addr, uint8_t Data, uint8_t Status) {
  std::vector<uint16_t>& Page = _Pages[Addr >> 12];
  if (Page.empty()) {
    // The rest of a new page stays _Unset, so its other addresses keep reading as DefaultByte.
    Page.assign(0x1000, _Unset);
  }
  Page[Addr & 0xFFF] = (uint16_t)(Data | Status << 8);
}
void SetResult(int Result) { _Result = Result; }
void FailWrite(uint64_t Addr) { _FailingWrites.insert(Addr); }
// Only the low 8 bits remain, so the values repeat every 256 addresses; within such a run all
// differ, because 3 is odd.
uint8_t DefaultByte(uint64_t Addr) { return (uint8_t)(Addr * 3 + 1); }
const std::vector<Call>& Reads(void) { return _Reads; }
const std::vector<Call>& Writes(void) { return _Writes; }
const std::vector<Message>& Messages(void) { return _Messages; }

// Empties only the call logs. Stored bytes, failing addresses and messages stay, unlike after
// Reset.
void ClearCalls(void) {
  _Reads.clear();
  _Writes.clear();
}

HEXEDIT_MEM_CALLBACKS Callbacks(void) {
  HEXEDIT_MEM_CALLBACKS Cb = {};
  Cb.pfReadMem = _Read;
  Cb.pfWriteMem = _Write;
  Cb.pfShowMessage = _ShowMessage;
  return Cb;
}
}  // namespace HexFake

/*********************************************************************
 * The file dialogs
 */
namespace HexFileDialog {
namespace {
QString _Answer;
Seen    _Last;
int     _Count;

// Records the request and returns the same answer each time until Answer changes it; an empty
// string stands for Cancel.
QString _Hook(int Kind, QWidget*, const QString& Caption, const QString& Start, const QString& Filter, QString*,
              QFileDialog::Options) {
  _Last.Kind = Kind;
  _Last.Caption = Caption;
  _Last.Start = Start;
  _Last.Filter = Filter;
  _Count++;
  return _Answer;
}
}  // namespace

void Install(void) {
  _Answer.clear();
  _Last = Seen();
  _Count = 0;
  QTUTIL_TEST_SetFileDialogHook(_Hook);
}
void Remove(void) { QTUTIL_TEST_SetFileDialogHook(nullptr); }
void Answer(const QString& Path) { _Answer = Path; }
const Seen& Last(void) { return _Last; }
int Count(void) { return _Count; }
}  // namespace HexFileDialog

/*********************************************************************
 * The window
 */
void HexWindowTest::SetUp() {
  GuiTest::SetUp();
  HexFake::Reset();
}

void HexWindowTest::TearDown() {
  // The window goes before the image, since HEXEDIT_SetMemArea gave it a pointer to pImg.
  delete pEdit;
  pEdit = nullptr;
  GuiTest::TearDown();
  MEMAREA_Delete(pImg);
  pImg = nullptr;
}

int HexWindowTest::TextWidthFor(int Columns) const {
  return Columns * pEdit->GetCharWidth() + 2 * pEdit->GetTextArea()->frameWidth();
}

/* The text area gets exactly Columns x Lines cells (the last line one
 * pixel short); the window around it adds the tool bar and the scroll bar. */
void HexWindowTest::Layout(int Columns, int Lines) {
  QSize Text(TextWidthFor(Columns), Lines * pEdit->GetLineHeight() + 1);
  for (int i = 0; i < 5 && pEdit->GetTextArea()->size() != Text; i++) {  /* a pending layout may resize again */
    // Adds what currently surrounds the text area to the wanted size: a 700 pixel window around a
    // 680 pixel text area keeps its 20 extra pixels.
    pEdit->resize(Text + (pEdit->size() - pEdit->GetTextArea()->size()));
    guitest::settle();
  }
  // The timer's work is done here at once, and stopping it first keeps it from running again in
  // the middle of a test.
  pEdit->GetResizeTimer()->stop();
  pEdit->OnResizeTimerTimeout();
  guitest::settle();
}

// The assertions here end only Open, not the test that called it. pImg is set first, so TearDown
// still deletes the image if one of them fails.
void HexWindowTest::Open(MEMAREA* pImage, int Lines) {
  pImg = pImage;
  pEdit = new CHexEditor(nullptr);
  HEXEDIT_MEM_CALLBACKS Cb = HexFake::Callbacks();
  if (pImage != nullptr) {
    HEXEDIT_SetMemArea(pEdit, pImage);
    Cb.pfReadMem = nullptr;
    Cb.pfWriteMem = nullptr;
  }
  pEdit->SetMemCallbacks(&Cb);
  pEdit->resize(TextWidthFor(80) + pEdit->GetScrollBar()->sizeHint().width(), Lines * pEdit->GetLineHeight() + 1);
  pEdit->show();
  pEdit->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(pEdit));
  pEdit->GetTextArea()->setFocus(Qt::OtherFocusReason);
  Layout(80, Lines);
  ASSERT_EQ(16u, pEdit->GetBytesPerLine());
  ASSERT_EQ(Lines, pEdit->GetVisibleLines());
  ASSERT_NE(0u, pEdit->GetPageSize());
  ASSERT_TRUE(pEdit->GetTextArea()->hasFocus());
  // Opening the window may itself have read memory; clearing the log leaves a test with just the
  // calls it causes.
  HexFake::ClearCalls();
}

QWidget* HexWindowTest::Viewport(void) const {
  return pEdit->GetTextArea()->viewport();
}

// In viewport pixels, with Line and Column counted from 0; the left margin shifts the cells but is
// not part of their width.
QRect HexWindowTest::Cell(int Line, int Column, int NumColumns) const {
  return QRect(Column * pEdit->GetCharWidth() + pEdit->GetLeftMargin(), Line * pEdit->GetLineHeight(),
               NumColumns * pEdit->GetCharWidth(), pEdit->GetLineHeight());
}

QColor HexWindowTest::Base(void) const {
  return pEdit->GetTextArea()->palette().color(QPalette::Base);
}

QColor HexWindowTest::Text(void) const {
  return pEdit->GetTextArea()->palette().color(QPalette::Text);
}
