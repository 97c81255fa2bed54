/* Saves the layout refuses: each names its reason in the error text and
 * leaves the disk as it was (no file, no temporary, no folder made). */
#include "COND.h"

#include "TESTSUPPORT.h"

#include <sys/stat.h>

#include <string>
#include <vector>

namespace {

class CondSave : public TempDirTest {};

/* An image of one range of Len bytes (values 0, 1, 2, ...) at Addr. */
MEMAREA* Image(uint64_t Addr, uint64_t Len) {
  std::vector<uint8_t> Data(Len);
  for (uint64_t i = 0; i < Len; i++) {
    Data[i] = (uint8_t)i;
  }
  MEMAREA* pImg = MEMAREA_Create();
  EXPECT_EQ(0, MEMAREA_AddData(pImg, Addr, Len, Data.data()));
  return pImg;
}

bool Exists(const std::string& sPath) {
  struct stat St;
  return stat(sPath.c_str(), &St) == 0;
}

TEST_F(CondSave, RefusalsNameTheirReasonAndTouchNothing) {
  struct CASE {
    const char* sWhat;
    uint64_t    Addr;   /* the image: one range */
    uint64_t    Len;
    uint32_t    Line;   /* alignments */
    uint32_t    Block;
    const char* sText;  /* part of the error text */
  };
  const CASE aCase[] = {
      {"line alignment 0", 0, 40, 0, 8192, "Line alignment 0 must be even and not 0"},
      {"odd line alignment", 0, 40, 7, 8192, "Line alignment 7 must be even"},
      {"block of 32", 0, 40, 8, 32, "Block alignment 32 must be even and above 32"},
      {"odd block", 0, 40, 8, 8193, "Block alignment 8193 must be even"},
      {"a record that fits no block of 34", 0, 40, 8, 34, "does not fit into a block of 34 characters"},
      {"data above 0xFFFFFFFF", 0xFFFFFFF0, 0x20, 8, 8192, "above 0xFFFFFFFF"},
  };
  for (const CASE& c : aCase) {
    SCOPED_TRACE(c.sWhat);
    MEMAREA* pImg = Image(c.Addr, c.Len);
    char acError[256];
    EXPECT_EQ(COND_ERR_FAILED,
              COND_SaveAlignedSrec(pImg, P("sub/out.srec").c_str(), acError, sizeof(acError), c.Line, c.Block));
    EXPECT_NE(std::string::npos, std::string(acError).find(c.sText)) << acError;
    EXPECT_FALSE(Exists(P("sub/out.srec")));
    EXPECT_FALSE(Exists(P("sub/out.srec.tmp")));
    MEMAREA_Delete(pImg);
  }
  // The alignments are checked before the folder would be made.
  MEMAREA* pImg = Image(0, 40);
  char acError[256];
  EXPECT_EQ(COND_ERR_FAILED, COND_SaveAlignedSrec(pImg, P("new/out.srec").c_str(), acError, sizeof(acError), 0, 8192));
  EXPECT_FALSE(Exists(P("new")));
  MEMAREA_Delete(pImg);
}

TEST_F(CondSave, WriterWithoutAnImageOrAFileFails) {
  char acError[256];
  EXPECT_EQ(COND_ERR_FAILED, COND_SaveAlignedSrec(nullptr, P("out.srec").c_str(), acError, sizeof(acError), 8, 8192));
  EXPECT_FALSE(Exists(P("out.srec")));
  MEMAREA* pImg = Image(0, 4);
  EXPECT_EQ(COND_ERR_FAILED, COND_WriteAlignedSrec(pImg, nullptr, 8, 8192));
  MEMAREA_Delete(pImg);
}

}  // namespace
