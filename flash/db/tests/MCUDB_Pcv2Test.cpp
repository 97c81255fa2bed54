/* The "PCV2" container reader on damaged and odd containers: every offset
 * and length is checked against the container, and each kind of damage
 * gives its result. */
#include <gtest/gtest.h>

#include "FLASH_TestSupport.h"
#include "MCUDB_Internal.h"

using namespace flashtest;

namespace {

/* A container with one entry "E": its name at 40, its 8 data bytes in the
 * data area at 64 (data offset 0). */
Bytes Container() {
  Bytes c(72, 0);
  PutU32(c, 0, 0x32564350u);
  PutU32(c, 12, 1);
  PutU32(c, 16, 64);
  PutU32(c, 32, 40);
  PutU32(c, 36, 0);
  const uint8_t aName[] = {'E', 0, 6, 1, 8, 0};  /* name, tag 6, length 1, size 8, end */
  std::memcpy(&c[40], aName, sizeof(aName));
  for (int i = 0; i < 8; ++i) {
    c[64 + i] = (uint8_t)(0xA0 + i);
  }
  return c;
}

TEST(McudbPcv2, DamagedContainers) {
  struct Case {
    const char* sWhat;
    void (*Damage)(Bytes&);
    uint32_t MinSize;
    int      Result;
  } const aCase[] = {
      {"intact", [](Bytes&) {}, 8, 0},
      {"too short for its data", [](Bytes&) {}, 9, MCUDB_ERR_TOO_SHORT},
      {"no magic", [](Bytes& c) { c[0] = 'X'; }, 0, MCUDB_ERR_NO_CONTAINER},
      {"shorter than a header", [](Bytes& c) { c.resize(31); }, 0, MCUDB_ERR_NO_CONTAINER},
      {"no entries", [](Bytes& c) { PutU32(c, 12, 0); }, 0, MCUDB_ERR_NO_ENTRIES},
      {"entry table beyond the end", [](Bytes& c) { PutU32(c, 12, 6); }, 0, MCUDB_ERR_NO_CONTAINER},
      {"no such entry", [](Bytes& c) { c[40] = 'F'; }, 0, MCUDB_ERR_NO_ENTRY},
      {"name offset beyond the end", [](Bytes& c) { PutU32(c, 32, 0xFFFFFFF0u); }, 0, MCUDB_ERR_NO_ENTRY},
      {"data beyond the end", [](Bytes& c) { PutU32(c, 36, 4); }, 0, MCUDB_ERR_TOO_SHORT},
      {"data offset wraps", [](Bytes& c) { PutU32(c, 36, 0xFFFFFFC0u); }, 0, MCUDB_ERR_TOO_SHORT},
      {"size attribute of 5 bytes", [](Bytes& c) { c[43] = 5; }, 0, MCUDB_ERR_TOO_SHORT},
      {"attribute length beyond the end", [](Bytes& c) { c[43] = 0x7F; }, 0, MCUDB_ERR_TOO_SHORT},
      {"attributes run to the end unended", [](Bytes& c) {
         c.resize(46);
         c[45] = 9;
         PutU32(c, 16, 0);
       }, 0, MCUDB_ERR_TOO_SHORT},
      {"no size attribute", [](Bytes& c) { c[42] = 0; }, 1, MCUDB_ERR_TOO_SHORT},
  };
  for (const Case& k : aCase) {
    Bytes c = Container();
    k.Damage(c);
    const uint8_t* p = nullptr;
    uint32_t n = 0;
    EXPECT_EQ(MCUDB_FindPCV2Entry(c.data(), (uint32_t)c.size(), "E", k.MinSize, &p, &n), k.Result) << k.sWhat;
    if (k.Result == 0) {
      EXPECT_EQ(p, c.data() + 64);
      EXPECT_EQ(n, 8u);
    }
  }
  EXPECT_EQ(MCUDB_FindPCV2Entry(nullptr, 100, "E", 0, nullptr, nullptr), MCUDB_ERR_NO_CONTAINER);
}

}  // namespace
