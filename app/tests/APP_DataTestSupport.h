/*
 * What the data-file and data-window tests share: the application fixture
 * with an empty data-window list and fresh remembered addresses, images
 * read out as (address, bytes) ranges, files made by srec_cat, and the
 * CRCs python's zlib computes (the suite's CRC-32 runs without inversion:
 * the register from 0 is zlib.crc32(data, 0xFFFFFFFF) ^ 0xFFFFFFFF).
 */
#ifndef APP_DATATESTSUPPORT_H
#define APP_DATATESTSUPPORT_H

#include <string>
#include <utility>
#include <vector>

#include "APP_DATA.h"
#include "APP_TestSupport.h"
#include "MEMAREA.h"

typedef std::vector<std::pair<uint64_t, std::string>> RANGES;

class DataTest : public AppTest {
protected:
  void SetUp() override {
    AppTest::SetUp();
    APP_ExitDataWindows();
    APP_ResetDataFileDefaults();
    ASSERT_EQ(APP_InitDataWindows(), 0);
  }
  void TearDown() override {
    APP_ExitDataWindows();
    APP_ResetDataFileDefaults();
    AppTest::TearDown();
  }
  static RANGES Ranges(MEMAREA* pImg) {
    RANGES v;
    uint64_t a, n;
    for (int i = 0;; ++i) {
      uint8_t* p = MEMAREA_GetRange(pImg, i, &a, &n);
      if (n == 0) {
        break;
      }
      v.emplace_back(a, p != nullptr ? std::string((const char*)p, (size_t)n) : std::string());
    }
    return v;
  }
  /* The bytes as the image reads them (edits included). */
  static std::string Read(MEMAREA* pImg, uint64_t Addr, uint32_t n) {
    std::string s(n, '\0');
    MEMAREA_Read(pImg, Addr, n, &s[0], 0xFF);
    return s;
  }
  std::string Sh(const std::string& sCmd) {
    std::string Out;
    EXPECT_EQ(TestRunCommand(sCmd + " 2>&1", &Out), 0) << sCmd << "\n" << Out;
    return Out;
  }
  /* A file of the two test ranges (300 bytes at 0x1000, 64 at 0x2000) in
   * srec_cat's output format sFormat ("-intel", "-motorola", "-ti-txt"). */
  std::string MakeData(const std::string& sName, const std::string& sFormat) {
    TestWriteFile(P("r0.bin"), Range0());
    TestWriteFile(P("r1.bin"), Range1());
    Sh("srec_cat " + P("r0.bin") + " -binary -offset 0x1000 " + P("r1.bin") + " -binary -offset 0x2000 -o " +
       P(sName) + " " + sFormat);
    return P(sName);
  }
  static std::string Range0() {
    std::string s;
    for (int i = 0; i < 300; ++i) {
      s += (char)(i * 7 + 1);
    }
    return s;
  }
  static std::string Range1() { return std::string(64, '\x42'); }
  /* "0x%08X" of the suite's CRC-32 and CRC-32C of a file, by python. */
  std::pair<std::string, std::string> PyCRC(const std::string& sPath) {
    std::string s = Sh("python3 -c \"import zlib,sys\n"
                       "d=open(sys.argv[1],'rb').read()\n"
                       "c=0\n"
                       "for b in d:\n"
                       "  c^=b\n"
                       "  for _ in range(8): c=(c>>1)^(0x82F63B78 if c&1 else 0)\n"
                       "print('0x%08X 0x%08X'%(zlib.crc32(d,0xFFFFFFFF)^0xFFFFFFFF,c))\" " +
                       sPath);
    return {s.substr(0, 10), s.substr(11, 10)};
  }
  /* The window's image. */
  MEMAREA* Img(CHexEditor* pWindow) { return APP_GetDataWindowImage(pWindow); }
  /* Opens a file into a new window (as the "Open data file" job does). */
  CHexEditor* OpenWindow(const std::string& sPath, uint64_t Addr = 0, int AddrGiven = 0) {
    int n = APP_GetNumDataWindows();
    APP_OpenPath(sPath.c_str(), Addr, AddrGiven);
    if (APP_GetNumDataWindows() != n + 1) {
      return nullptr;
    }
    return GUI_GetActiveDataWindow(Gui.Window());
  }
  std::vector<std::string> ErrorTexts() const {
    std::vector<std::string> v;
    for (const GUI_HEADLESS::BOX& b : Gui.Boxes()) {
      if (b.Kind == APP_BOX_ERROR) {
        v.push_back(b.Text);
      }
    }
    return v;
  }
  bool AnyError(const std::string& s) const {
    for (const std::string& t : ErrorTexts()) {
      if (t.find(s) != std::string::npos) {
        return true;
      }
    }
    return Logged(s);
  }
};

#endif
