/* The build's expansion of the function list (ZELVO_API_Prototypes.h in the
 * build tree): every row appears once under each prefix, with its function
 * type, so grep and tags find each function. */
#include <gtest/gtest.h>

#include <string>

#include "TESTSUPPORT.h"
#include "ZELVO_API.h"

namespace {

const char* const kRows[] = {
#define ROW_NAME(Name, Ret, Params, Args, M, P, C) #Name,
    ZELVO_API_FUNCS(ROW_NAME)
#undef ROW_NAME
};

size_t Count(const std::string& sText, const std::string& sWhat) {
  size_t n = 0;
  for (size_t Pos = sText.find(sWhat); Pos != std::string::npos; Pos = sText.find(sWhat, Pos + 1)) {
    n++;
  }
  return n;
}

TEST(ZELVO_API_Prototypes, EveryRowIsDeclaredOnceUnderBothPrefixes) {
  std::string sText = TestReadFile(std::string(ZELVO_BINARY_DIR) + "/foundation/api/ZELVO_API_Prototypes.h");
  ASSERT_NE(sText, "<missing>");
  for (const char* sRow : kRows) {
    for (const char* sPrefix : {" VEZOREVI_", " ZELVO_", " ZELVO_PF_"}) {
      EXPECT_EQ(Count(sText, sPrefix + std::string(sRow) + "("), 1u) << sPrefix << sRow;
    }
  }
  EXPECT_NE(sText.find("int VEZOREVI_ReadMem(uint32_t Addr, uint32_t NumBytes, void* pData);\n"), std::string::npos);
}

}  // namespace
