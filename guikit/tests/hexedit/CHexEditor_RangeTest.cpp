/*
 * Fill, load and save of a range through the range dialog: pieces of at
 * most 1 MiB, nothing written when a range does not fit, only regular
 * files read, and saved files that read back with srec_cat and the suite's
 * own reader, gaps kept as gaps. A typed name of an existing file is only
 * replaced after the user said so.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <regex>

#include <QAction>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "CMemDialog.h"
#include "DIALOG_CustMsgBox.h"
#include "HEXEDIT_Fixtures.h"
#include "MEMAREA_READ.h"
#include "TESTSUPPORT.h"

namespace {

/* How the range dialog is answered; a null text leaves its field alone. */
struct RANGE_ANSWER {
  const char* sValue = nullptr;
  const char* sStart = nullptr;
  const char* sSize = nullptr;
  bool        ChooseFile = false;  /* the file button (the hook gives the name) */
  const char* sButton = nullptr;   /* OK's text, or "Cancel" */
};

/* What the dialog showed when it opened. */
struct RANGE_SEEN {
  QString Start;
  QString Size;
  QString Value;
};

class CHexEditorRangeTest : public HexWindowTest {
protected:
  void SetUp() override {
    HexWindowTest::SetUp();
    HexFileDialog::Install();
    ASSERT_TRUE(Tmp.Make("hexrange_"));
  }
  void TearDown() override {
    HexFileDialog::Remove();
    HexWindowTest::TearDown();
  }
  QAction* A(int i) const { return pEdit->GetAction(i); }
  /* Runs an action whose range dialog is answered as given. */
  RANGE_SEEN Run(int Action, const RANGE_ANSWER& Answer) {
    RANGE_SEEN Seen;
    guitest::ModalAnswerer Answerer(
        [&](QWidget* w) {
          auto Field = [w](const char* s) { return w->findChild<QLineEdit*>(QString::fromLatin1(s)); };
          Seen.Start = Field("pEditBoxAddr")->text();
          Seen.Size = Field("pEditBoxSize")->text();
          Seen.Value = Field("pEditBoxGenVal")->text();
          const char* asField[][2] = {{"pEditBoxGenVal", Answer.sValue},
                                      {"pEditBoxAddr", Answer.sStart},
                                      {"pEditBoxSize", Answer.sSize}};
          for (const auto& f : asField) {
            if (f[1] != nullptr) {
              guitest::typeInto(Field(f[0]), QString::fromLatin1(f[1]));
            }
          }
          if (Answer.ChooseFile) {
            QTest::mouseClick(w->findChild<QToolButton*>(QStringLiteral("pButtonSelectFile")), Qt::LeftButton);
          }
          if (guitest::clickButtonByText(w, QString::fromLatin1(Answer.sButton)) == nullptr) {
            ADD_FAILURE() << "no button " << Answer.sButton;
            qobject_cast<QDialog*>(w)->reject();
          }
        },
        guitest::ModalAnswerer::ByObjectName(QStringLiteral("HexEditorMemDialog")));
    A(Action)->trigger();
    EXPECT_TRUE(Answerer.answered());
    return Seen;
  }
  void Select(uint64_t From, uint64_t To) {
    HEXEDIT_LINE_LAYOUT L = {16, pEdit->GetItemSize(), 0};
    uint64_t Top = pEdit->GetTopForTest();
    auto At = [&](uint64_t a) {
      return Cell((int)((a - Top) / 16), HEXEDIT_GetByteColumn(&L, (uint32_t)(a % 16), 0)).center();
    };
    QTest::mousePress(Viewport(), Qt::LeftButton, Qt::NoModifier, At(From));
    QTest::mouseMove(Viewport(), At(From) + QPoint(8, 0));
    QTest::mouseMove(Viewport(), At(To));
    QTest::mouseRelease(Viewport(), Qt::LeftButton, Qt::NoModifier, At(To));
  }
  std::string Bytes(uint64_t Addr, size_t n) {
    std::string s(n, '\0');
    MEMAREA_Read(pImg, Addr, n, &s[0], 0);
    return s;
  }
  std::string LastMessage() const { return HexFake::Messages().empty() ? "" : HexFake::Messages().back().Text; }
  TestTempFolder Tmp;
};

/*********************************************************************
 * Fill
 */
TEST_F(CHexEditorRangeTest, FillTheSelectionOrTheView) {
  Open(HexImageBuffer(0, 0x10000), 10);
  pEdit->GoToAddress(0x100, false, false);
  Select(0x110, 0x11F);
  std::string Before = Bytes(0x100, 0x40);
  RANGE_ANSWER Fill;
  Fill.sValue = "1FF";
  Fill.sButton = "Fill";
  RANGE_SEEN Seen = Run(HEXEDIT_ACTION_FILL, Fill);
  EXPECT_EQ(QStringLiteral("00000110"), Seen.Start);
  EXPECT_EQ(QStringLiteral("10"), Seen.Size);
  EXPECT_EQ(QStringLiteral("0"), Seen.Value);
  std::string After = Before;
  After.replace(0x10, 0x10, std::string(0x10, '\xFF'));  /* the low 8 bits of 1FF */
  EXPECT_EQ(After, Bytes(0x100, 0x40));
  EXPECT_EQ(QStringLiteral("FF"), pEdit->FormatLineForTest(0x110).mid(11, 2));  /* read back */
  EXPECT_TRUE(pEdit->windowTitle().endsWith(QStringLiteral(" (*)")));
  /* Without a selection: the lines on screen; a value that is not hex fills 0. */
  QTest::keyClick(pEdit->GetTextArea(), Qt::Key_Escape);
  Fill.sValue = "zz";
  Seen = Run(HEXEDIT_ACTION_FILL, Fill);
  EXPECT_EQ(QStringLiteral("00000100"), Seen.Start);
  EXPECT_EQ(QStringLiteral("A0"), Seen.Size);
  EXPECT_EQ(std::string(0xA0, '\0'), Bytes(0x100, 0xA0));
  EXPECT_NE('\0', Bytes(0x1A0, 1)[0]);
  /* Cancel fills nothing. */
  Fill.sValue = "55";
  Fill.sButton = "Cancel";
  Run(HEXEDIT_ACTION_FILL, Fill);
  EXPECT_EQ(std::string(0xA0, '\0'), Bytes(0x100, 0xA0));
}

/* A record that holds only the message callback: reads and writes stay on
 * the image, and its failures are shown. */
TEST_F(CHexEditorRangeTest, FillAcrossAGapWritesNothingAndSaysSo) {
  Open(HexImageTwoRanges(), 10);
  HEXEDIT_MEM_CALLBACKS Cb = {};
  Cb.pfShowMessage = HexFake::Callbacks().pfShowMessage;
  pEdit->SetMemCallbacks(&Cb);
  pEdit->GoToAddress(0x10F0, false, false);
  Select(0x10F0, 0x110F);
  std::string Before = Bytes(0x10F0, 0x10);
  RANGE_ANSWER Fill;
  Fill.sValue = "AB";
  Fill.sButton = "Fill";
  Run(HEXEDIT_ACTION_FILL, Fill);
  EXPECT_EQ("Failed to write target memory", LastMessage());
  EXPECT_EQ(1, HexFake::Messages().back().Kind);
  EXPECT_EQ(Before, Bytes(0x10F0, 0x10));
  EXPECT_EQ(0, MEMAREA_HasDataInRange(pImg, 0x1100, 0x11FF));
  /* A start at or above 4 GiB shows its low 32 bits and writes nothing. */
  Fill.sStart = "100001000";
  Fill.sSize = "10";
  Run(HEXEDIT_ACTION_FILL, Fill);
  EXPECT_EQ("Failed to write target memory", LastMessage());
  EXPECT_NE(std::string(0x10, '\xAB'), Bytes(0x1000, 0x10));
}

TEST_F(CHexEditorRangeTest, FillAndLoadInPiecesOnTheHost) {
  Open(nullptr, 10);
  using HexFake::Call;
  ASSERT_EQ(0, pEdit->FillRange(0x100000, 0x250000, 0x5A));
  EXPECT_EQ((std::vector<Call>{{0x100000, 0x100000}, {0x200000, 0x100000}, {0x300000, 0x50000}}),
            HexFake::Writes());
  /* The first failed piece is reported and ends the fill. */
  HexFake::ClearCalls();
  HexFake::FailWrite(0x1100010);
  EXPECT_EQ(-1, pEdit->FillRange(0x1000000, 0x250000, 0x5A));
  EXPECT_EQ((std::vector<Call>{{0x1000000, 0x100000}, {0x1100000, 0x100000}}), HexFake::Writes());
  EXPECT_EQ("Failed to write target memory", LastMessage());
  /* A load reads and writes the same pieces, and only as much as asked for. */
  std::string Data(0x250000, '\0');
  for (size_t i = 0; i < Data.size(); i++) {
    Data[i] = (char)(i * 13 + (i >> 16));
  }
  std::string File = Tmp.Write("big.bin", Data);
  HexFake::ClearCalls();
  EXPECT_EQ(0, pEdit->LoadFileToMemory(File.c_str(), 0x400000, 0x240001));
  EXPECT_EQ((std::vector<Call>{{0x400000, 0x100000}, {0x500000, 0x100000}, {0x600000, 0x40001}}), HexFake::Writes());
  /* Ranges past 4 GiB are refused whole. */
  HexFake::ClearCalls();
  EXPECT_EQ(-1, pEdit->FillRange(0xFFFFFF00ull, 0x200, 0));
  EXPECT_EQ(-1, pEdit->LoadFileToMemory(File.c_str(), 0x100000000ull, 0x10));
  EXPECT_TRUE(HexFake::Writes().empty());
}

/*********************************************************************
 * Load
 */
TEST_F(CHexEditorRangeTest, LoadWritesTheFileAtTheItemStart) {
  Open(HexImageBuffer(0, 0x10000), 10);
  std::string Data;
  for (int i = 0; i < 300; i++) {
    Data += (char)(0xC0 ^ i);
  }
  std::string File = Tmp.Write("data300.bin", Data);
  pEdit->SetItemFormat(2);
  pEdit->GoToAddress(0, false, false);
  HEXEDIT_LINE_LAYOUT L = {16, 2, 0};
  QTest::mouseClick(Viewport(), Qt::LeftButton, Qt::NoModifier, Cell(4, HEXEDIT_GetByteColumn(&L, 1, 0)).center());
  ASSERT_EQ(0x41u, pEdit->GetCursorForTest());
  HexFileDialog::Answer(QString::fromStdString(File));
  RANGE_ANSWER Load;
  Load.ChooseFile = true;
  Load.sButton = "Load";
  RANGE_SEEN Seen = Run(HEXEDIT_ACTION_LOAD, Load);
  EXPECT_EQ(QStringLiteral("00000040"), Seen.Start);
  EXPECT_EQ(Data, Bytes(0x40, 300));
  EXPECT_EQ(QString::fromStdString(File), pEdit->GetLastLoadFileForTest());
  /* In the character area the cursor itself is the start; the next dialog proposes the file again. */
  QTest::mouseClick(Viewport(), Qt::LeftButton, Qt::NoModifier, Cell(0, HEXEDIT_GetCharStart(&L) + 3).center());
  Load.ChooseFile = false;
  Seen = Run(HEXEDIT_ACTION_LOAD, Load);
  EXPECT_EQ(QStringLiteral("00000003"), Seen.Start);
  EXPECT_EQ(QString::fromStdString(File), Seen.Value);
  EXPECT_EQ(QStringLiteral("12C"), Seen.Size);
  EXPECT_EQ(Data, Bytes(3, 300));
}

TEST_F(CHexEditorRangeTest, LoadReadsOnlyRegularFilesAndOnlyWhatFits) {
  Open(HexImageTwoRanges(), 10);
  std::string File = Tmp.Write("abc.bin", "abcdefgh");
  struct {
    std::string Path;
    uint64_t    Addr;
    uint64_t    Size;
    int         Result;
    const char* sMessage;   /* null: none */
    std::string Expected;   /* the bytes at Addr afterwards (8 of them) */
  } aCase[] = {
      {File, 0x1000, 3, 0, nullptr, "abc" + Bytes(0x1003, 5)},  /* larger than the size: the first 3 bytes */
      {File, 0x1010, 100, 0, nullptr, "abcdefgh"},              /* shorter: its own bytes */
      {Tmp.Path("missing.bin"), 0x1020, 8, -1, "Could not open file for reading", Bytes(0x1020, 8)},
      {Tmp.Dir(), 0x1020, 8, -1, "Could not open file for reading", Bytes(0x1020, 8)},
      {"/dev/zero", 0x1020, 8, -1, "Could not open file for reading", Bytes(0x1020, 8)},
      {File, 0x10FC, 8, -1, "Failed to write target memory", Bytes(0x10FC, 8)},  /* into the gap */
  };
  std::string Fifo = Tmp.Path("fifo");
  ASSERT_EQ(0, mkfifo(Fifo.c_str(), 0600));
  for (const auto& c : aCase) {
    SCOPED_TRACE(c.Path + " at " + std::to_string(c.Addr));
    size_t NumMessages = HexFake::Messages().size();
    EXPECT_EQ(c.Result, pEdit->LoadFileToMemory(c.Path.c_str(), c.Addr, c.Size));
    EXPECT_EQ(c.Expected, Bytes(c.Addr, 8));
    if (c.sMessage != nullptr) {
      ASSERT_EQ(NumMessages + 1, HexFake::Messages().size());
      EXPECT_EQ(c.sMessage, LastMessage());
    } else {
      EXPECT_EQ(NumMessages, HexFake::Messages().size());
    }
  }
  /* A FIFO is never opened, so nothing waits for a writer. */
  EXPECT_EQ(-1, pEdit->LoadFileToMemory(Fifo.c_str(), 0x1000, 8));
  EXPECT_EQ("Could not open file for reading", LastMessage());
  if (geteuid() != 0) {  /* root reads anything */
    std::string Locked = Tmp.Write("locked.bin", "locked");
    chmod(Locked.c_str(), 0);
    EXPECT_EQ(-1, pEdit->LoadFileToMemory(Locked.c_str(), 0x1000, 6));
    EXPECT_EQ("Could not open file for reading", LastMessage());
  }
}

/*********************************************************************
 * Save
 */
/* srec_cat's reading of a saved file as the bytes from Base on. */
std::string ReadBack(const std::string& Path, const char* sFormat, uint64_t Base) {
  std::string Out;
  char acOffset[32];
  snprintf(acOffset, sizeof(acOffset), "-0x%llX", (unsigned long long)Base);
  int Exit = TestRunCommand("srec_cat '" + Path + "' " + sFormat + " -offset " + acOffset + " -o - -binary", &Out);
  EXPECT_EQ(0, Exit) << Path;
  return Out;
}

TEST_F(CHexEditorRangeTest, SavedFilesReadBackWithSrecCat) {
  Open(HexImageTwoRanges(), 10);
  std::string Expected = Bytes(0x1000, 0x100);
  struct {
    const char* sName;
    const char* sFormat;  /* srec_cat's reader, null for the raw files */
  } aFile[] = {{"dump.hex", "-intel"},      {"dump.mcs", "-intel"},   {"dump.mot", "-motorola"},
               {"dump.srec", "-motorola"},  {"dump.s19", "-motorola"}, {"dump.s28", "-motorola"},
               {"dump.s37", "-motorola"},   {"dump.s", "-motorola"},   {"dump.txt", "-ti-txt"},
               {"DUMP.TXT", "-ti-txt"},     {"dump.bin", nullptr},     {"dump.raw", nullptr}};
  for (const auto& f : aFile) {
    SCOPED_TRACE(f.sName);
    std::string Path = Tmp.Path(f.sName);
    ASSERT_EQ(0, pEdit->SaveRangeToFile(Path.c_str(), 0x1000, 0x100));
    EXPECT_EQ(Expected, f.sFormat != nullptr ? ReadBack(Path, f.sFormat, 0x1000) : TestReadFile(Path));
  }
  /* The C file: one array of 256 items. */
  std::string C = Tmp.Path("dump.c");
  ASSERT_EQ(0, pEdit->SaveRangeToFile(C.c_str(), 0x1000, 0x100));
  std::string Text = TestReadFile(C);
  std::regex Item("0x[0-9A-F]{2}(,|\r\n)");  /* the banner's "0xFF." is no item */
  EXPECT_EQ(256, std::distance(std::sregex_iterator(Text.begin(), Text.end(), Item), std::sregex_iterator()));
  EXPECT_TRUE(HexFake::Messages().empty());
  /* Names the writers do not know. */
  struct {
    const char* sName;
    const char* sMessage;
  } aBad[] = {{"dump.xyz", "Unsupported file type (*.xyz)"}, {"", "Unsupported file type (*)"},
              {"dump", "Unsupported file type (*)"}};
  for (const auto& b : aBad) {
    std::string Path = b.sName[0] != 0 ? Tmp.Path(b.sName) : std::string();
    EXPECT_EQ(-1, pEdit->SaveRangeToFile(Path.c_str(), 0x1000, 0x100));
    EXPECT_EQ(b.sMessage, LastMessage());
    EXPECT_EQ(1, HexFake::Messages().back().Kind);
  }
  EXPECT_EQ(13u, TestListFolder(Tmp.Dir()).size());  /* nothing else was written */
}

/* A range across the gap: the record formats keep the gap, the raw formats
 * fill it with 0xFF and keep the range's size. */
TEST_F(CHexEditorRangeTest, SavedGapsStayGaps) {
  Open(HexImageTwoRanges(), 10);
  for (const char* sName : {"gap.hex", "gap.mot", "gap.txt"}) {
    SCOPED_TRACE(sName);
    std::string Path = Tmp.Path(sName);
    ASSERT_EQ(0, pEdit->SaveRangeToFile(Path.c_str(), 0x10F0, 0x120));
    std::string Info;
    const char* sFormat = sName[4] == 'h' ? "-intel" : (sName[4] == 'm' ? "-motorola" : "-ti-txt");
    EXPECT_EQ(0, TestRunCommand("srec_info '" + Path + "' " + sFormat, &Info));
    std::regex Ranges("10F0 - 10FF\\s+1200 - 120F");
    EXPECT_TRUE(std::regex_search(Info, Ranges)) << Info;
  }
  MEMAREA* pBack = MEMAREA_Create();
  char acError[256] = {0};
  ASSERT_EQ(0, MEMAREA_ReadHexFile(pBack, Tmp.Path("gap.hex").c_str(), acError, sizeof(acError))) << acError;
  ASSERT_EQ(2, MEMAREA_GetNumRanges(pBack));
  uint64_t Addr;
  uint64_t Size;
  uint8_t* p = MEMAREA_GetRange(pBack, 0, &Addr, &Size);
  EXPECT_EQ(0x10F0u, Addr);
  EXPECT_EQ(0x10u, Size);
  EXPECT_EQ(Bytes(0x10F0, 0x10), std::string((const char*)p, Size));
  p = MEMAREA_GetRange(pBack, 1, &Addr, &Size);
  EXPECT_EQ(0x1200u, Addr);
  EXPECT_EQ(0x10u, Size);
  EXPECT_EQ(Bytes(0x1200, 0x10), std::string((const char*)p, Size));
  MEMAREA_Delete(pBack);
  std::string Bin = Tmp.Path("gap.bin");
  ASSERT_EQ(0, pEdit->SaveRangeToFile(Bin.c_str(), 0x10F0, 0x120));
  EXPECT_EQ(Bytes(0x10F0, 0x10) + std::string(0x100, '\xFF') + Bytes(0x1200, 0x10), TestReadFile(Bin));
  /* A trailing gap is kept in the raw file too: exactly the range's size. */
  ASSERT_EQ(0, pEdit->SaveRangeToFile(Bin.c_str(), 0x10F8, 0x10));
  EXPECT_EQ(Bytes(0x10F8, 8) + std::string(8, '\xFF'), TestReadFile(Bin));
}

/* Far more lines than a view's read may narrow: every byte that is there is
 * saved, however large the range and wherever its gaps lie. */
TEST_F(CHexEditorRangeTest, LargeRangesLoseNoByteAroundTheirGaps) {
  MEMAREA* pImage = HexImageBuffer(0, 0x20000);
  std::string Tail(0x100, '\0');
  for (size_t i = 0; i < Tail.size(); i++) {
    Tail[i] = (char)(0xA0 ^ i);
  }
  MEMAREA_AddData(pImage, 0x30000, Tail.size(), Tail.data());
  Open(pImage, 10);
  std::string Hex = Tmp.Path("large.hex");
  ASSERT_EQ(0, pEdit->SaveRangeToFile(Hex.c_str(), 0, 0x30100));
  MEMAREA* pBack = MEMAREA_Create();
  char acError[256] = {0};
  ASSERT_EQ(0, MEMAREA_ReadHexFile(pBack, Hex.c_str(), acError, sizeof(acError))) << acError;
  ASSERT_EQ(2, MEMAREA_GetNumRanges(pBack));
  uint64_t Addr;
  uint64_t Size;
  uint8_t* p = MEMAREA_GetRange(pBack, 0, &Addr, &Size);
  EXPECT_EQ(0u, Addr);
  ASSERT_EQ(0x20000u, Size);
  EXPECT_EQ(Bytes(0, 0x20000), std::string((const char*)p, Size));
  p = MEMAREA_GetRange(pBack, 1, &Addr, &Size);
  EXPECT_EQ(0x30000u, Addr);
  ASSERT_EQ(0x100u, Size);
  EXPECT_EQ(Tail, std::string((const char*)p, Size));
  MEMAREA_Delete(pBack);
  std::string Bin = Tmp.Path("large.bin");
  ASSERT_EQ(0, pEdit->SaveRangeToFile(Bin.c_str(), 0, 0x30100));
  EXPECT_EQ(Bytes(0, 0x20000) + std::string(0x10000, '\xFF') + Tail, TestReadFile(Bin));
  EXPECT_TRUE(HexFake::Messages().empty());
}

TEST_F(CHexEditorRangeTest, HostBytesThatFailAreGapsInTheFile) {
  Open(nullptr, 10);
  HexFake::Fail(0x105);
  HexFake::Fail(0x106);
  std::string Path = Tmp.Path("host.hex");
  ASSERT_EQ(0, pEdit->SaveRangeToFile(Path.c_str(), 0x100, 0x10));
  std::string Info;
  EXPECT_EQ(0, TestRunCommand("srec_info '" + Path + "' -intel", &Info));
  EXPECT_TRUE(std::regex_search(Info, std::regex("0100 - 0104\\s+0107 - 010F"))) << Info;
  /* A large range with failing bytes far apart: the bytes between them are all saved. */
  HexFake::Fail(0x100);
  HexFake::Fail(0x30000);
  ASSERT_EQ(0, pEdit->SaveRangeToFile(Path.c_str(), 0, 0x40000));
  EXPECT_EQ(0, TestRunCommand("srec_info '" + Path + "' -intel", &Info));
  EXPECT_TRUE(std::regex_search(Info, std::regex("0+ - 0*FF\\s+0*101 - 0*104\\s+0*107 - 0*2FFFF\\s+0*30001 - "
                                                 "0*3FFFF")))
      << Info;
  /* A host that fails everywhere: no file with bytes missing that may be there. */
  HexFake::FailAll(true);
  std::string None = Tmp.Path("none.hex");
  EXPECT_EQ(-1, pEdit->SaveRangeToFile(None.c_str(), 0, 0x100000));
  EXPECT_EQ("Failed to read target memory", LastMessage());
  EXPECT_EQ(0, SYS_FILE_Exists(None.c_str()));
  EXPECT_LE(HexFake::Reads().size(), 3u * HEXEDIT_READ_BUDGET);  /* bounded, as the view's reads are */
}

/* The writers save through a temporary file: a save that cannot be done
 * reports the writer's text and leaves what was there. */
TEST_F(CHexEditorRangeTest, SaveThatCannotBeWrittenKeepsWhatWasThere) {
  Open(HexImageTwoRanges(), 10);
  std::string Plain = Tmp.Write("plain", "a file, not a folder");
  std::string Folder = Tmp.Path("folder.hex");
  ASSERT_EQ(0, mkdir(Folder.c_str(), 0755));
  struct {
    std::string Path;
    std::string Name;  /* the writer's text names it */
  } aCase[] = {{Plain + "/out.hex", "out.hex"}, {Folder, "folder.hex"}};
  for (const auto& c : aCase) {
    SCOPED_TRACE(c.Path);
    size_t NumMessages = HexFake::Messages().size();
    EXPECT_EQ(-1, pEdit->SaveRangeToFile(c.Path.c_str(), 0x1000, 0x10));
    ASSERT_EQ(NumMessages + 1, HexFake::Messages().size());
    EXPECT_NE(std::string::npos, LastMessage().find(c.Name)) << LastMessage();
  }
  EXPECT_EQ("a file, not a folder", TestReadFile(Plain));
  EXPECT_EQ(1, SYS_IsDir(Folder.c_str()));
  if (geteuid() != 0) {  /* root writes into any folder */
    std::string Dir = Tmp.Path("ro");
    ASSERT_EQ(0, mkdir(Dir.c_str(), 0755));
    std::string Old = Dir + "/old.hex";
    TestWriteFile(Old, "old contents");
    chmod(Dir.c_str(), 0555);
    EXPECT_EQ(-1, pEdit->SaveRangeToFile(Old.c_str(), 0x1000, 0x10));
    chmod(Dir.c_str(), 0755);
    EXPECT_EQ("old contents", TestReadFile(Old));
    EXPECT_NE(std::string::npos, LastMessage().find("old.hex")) << LastMessage();
  }
}

/* The dialog's save: a typed name of an existing file asks first; a name
 * chosen in the save dialog does not. */
TEST_F(CHexEditorRangeTest, TypedNamesOfExistingFilesAskFirst) {
  Open(HexImageTwoRanges(), 10);
  pEdit->GoToAddress(0x1000, false, false);
  std::string Path = Tmp.Write("keep.bin", "old");
  RANGE_ANSWER Save;
  Save.sValue = Path.c_str();
  Save.sStart = "1000";
  Save.sSize = "10";
  Save.sButton = "Save";
  struct {
    const char* sAnswer;  /* the question's button, or null to close it */
    bool        Replaced;
  } aCase[] = {{"&No", false}, {nullptr, false}, {"&Yes", true}};
  for (const auto& c : aCase) {
    SCOPED_TRACE(c.sAnswer != nullptr ? c.sAnswer : "closed");
    TestWriteFile(Path, "old");
    size_t NumMessages = HexFake::Messages().size();
    QString Title;
    QString Text;
    uint32_t Icon = 0;
    QStringList Buttons;
    guitest::ModalAnswerer Question(
        [&](QWidget* w) {
          DIALOG_CustMsgBox* pBox = qobject_cast<DIALOG_CustMsgBox*>(w);
          Title = pBox->windowTitle();
          Text = pBox->GetTextLabel()->text();
          Buttons << pBox->GetButton(0)->text() << pBox->GetButton(1)->text();
          Icon = !pBox->GetIconLabel()->pixmap().isNull();
          if (c.sAnswer != nullptr) {
            guitest::clickButtonByText(w, QString::fromLatin1(c.sAnswer).remove(QLatin1Char('&')));
          } else {
            pBox->close();
          }
        },
        guitest::ModalAnswerer::ByClass("DIALOG_CustMsgBox"));
    Run(HEXEDIT_ACTION_SAVE, Save);
    EXPECT_TRUE(Question.answered());
    EXPECT_EQ(QStringLiteral("Save Memory Data"), Title);
    EXPECT_TRUE(Text.contains(QStringLiteral("keep.bin&quot; already exists.<br>Do you want to replace it?")) ||
                Text.contains(QStringLiteral("keep.bin\" already exists.")))
        << Text.toStdString();
    EXPECT_EQ((QStringList{"&Yes", "&No"}), Buttons);
    EXPECT_EQ(1u, Icon);
    EXPECT_EQ(c.Replaced ? Bytes(0x1000, 0x10) : std::string("old"), TestReadFile(Path));
    EXPECT_EQ(NumMessages, HexFake::Messages().size());
  }
  /* Chosen through the save dialog (which asked already): saved without a question. */
  TestWriteFile(Path, "old");
  HexFileDialog::Answer(QString::fromStdString(Path));
  RANGE_ANSWER Chosen = Save;
  Chosen.sValue = nullptr;
  Chosen.ChooseFile = true;
  guitest::ModalAnswerer Question([](QWidget* w) { w->close(); }, guitest::ModalAnswerer::ByClass("DIALOG_CustMsgBox"));
  Run(HEXEDIT_ACTION_SAVE, Chosen);
  EXPECT_FALSE(Question.answered());
  EXPECT_EQ(Bytes(0x1000, 0x10), TestReadFile(Path));
  /* A typed name of a new file needs no question either. */
  std::string New = Tmp.Path("new.bin");
  RANGE_ANSWER Typed = Save;
  Typed.sValue = New.c_str();
  Run(HEXEDIT_ACTION_SAVE, Typed);
  EXPECT_FALSE(Question.answered());
  EXPECT_EQ(Bytes(0x1000, 0x10), TestReadFile(New));
}

}  // namespace
