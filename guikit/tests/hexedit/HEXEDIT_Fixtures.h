/*
 * Fixtures of the data-window tests: small memory images (change counter
 * 0, as a file reader leaves it), a fake host whose read and write
 * callbacks record every call and deliver data and status per byte, a
 * recorder of the window's messages, and a window shown at 80 character
 * columns (16 bytes per line).
 *
 *   HexFake::Reset();  HexFake::Fail(0x105);
 *   HexWindowTest: Open(nullptr) binds the fake host instead of an image.
 */
#ifndef HEXEDIT_FIXTURES_H
#define HEXEDIT_FIXTURES_H

#include <stdint.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "CHexEditor.h"
#include "GUITEST.h"
#include "MEMAREA.h"

/* Images; the caller deletes them with MEMAREA_Delete. */
MEMAREA* HexImageTwoRanges(void);  /* 0x1000-0x10FF and 0x1200-0x12FF; byte = low address byte ^ 0x5A */
MEMAREA* HexImageLine(void);       /* 00 11 22 ... FF at 0x20000100 */
/* One range of Size bytes at Addr, taken over from a malloc'd buffer;
 * byte i = (i * 7 + (i >> 12)) & 0xFF. */
MEMAREA* HexImageBuffer(uint64_t Addr, uint64_t Size);

/* The fake host. Its callbacks carry no context, so its state is global. */
namespace HexFake {
/* One call; two calls are equal when address and length are. */
struct Call {
  Call(uint64_t a, uint64_t n, uint8_t w = 0, const std::string& z = std::string())
      : Addr(a), NumBytes(n), AccessWidth(w), Zone(z) {}
  uint64_t    Addr;
  uint64_t    NumBytes;
  uint8_t     AccessWidth;
  std::string Zone;
  bool operator==(const Call& o) const { return Addr == o.Addr && NumBytes == o.NumBytes; }
};
void PrintTo(const Call& c, std::ostream* pOut);
void Reset(void);                        /* no calls, no failures, default bytes */
void Fail(uint64_t Addr);                /* the byte fails: status 1, the read returns -1 */
void FailAll(bool OnOff);                /* every byte fails */
void SetByte(uint64_t Addr, uint8_t Data, uint8_t Status = 0);
void SetResult(int Result);              /* result of a successful read (default 0) */
void FailWrite(uint64_t Addr);           /* a write that covers the byte fails (-1) and stores nothing */
uint8_t DefaultByte(uint64_t Addr);      /* data of a byte that was not set */
const std::vector<Call>& Reads(void);
const std::vector<Call>& Writes(void);
void ClearCalls(void);
HEXEDIT_MEM_CALLBACKS Callbacks(void);   /* read, write and the message recorder */
struct Message {
  std::string Text;
  int         Kind;
};
const std::vector<Message>& Messages(void);
}  // namespace HexFake

/* The file dialogs of the range dialog, answered without a dialog: each
 * call records its arguments and returns the name set before (empty:
 * cancelled). Install() in SetUp, Remove() in TearDown. */
namespace HexFileDialog {
struct Seen {
  int     Kind = -1;  /* QTUTIL_FILE_DIALOG_* */
  QString Caption;
  QString Start;
  QString Filter;
};
void Install(void);
void Remove(void);
void Answer(const QString& Path);
const Seen& Last(void);
int Count(void);
}  // namespace HexFileDialog

/* A shown, active window with the focus in its text area, 80 columns wide. */
class HexWindowTest : public GuiTest {
protected:
  CHexEditor* pEdit = nullptr;
  MEMAREA*    pImg = nullptr;

  void SetUp() override;
  void TearDown() override;
  /* Creates the window with the image (null: the fake host) and Lines
   * visible lines, shows it and lays it out; the fake's call log is empty
   * afterwards. */
  void Open(MEMAREA* pImage, int Lines = 20);
  /* Text-area width in pixels for a number of character columns. */
  int TextWidthFor(int Columns) const;
  /* Resizes the text area to Columns columns and Lines lines (and runs
   * the re-layout the resize timer would run). */
  void Layout(int Columns, int Lines);
  QWidget* Viewport(void) const;
  /* The cell rectangle of a column on a line, in viewport pixels. */
  QRect Cell(int Line, int Column, int NumColumns = 1) const;
  QColor Base(void) const;
  QColor Text(void) const;
};

#endif
