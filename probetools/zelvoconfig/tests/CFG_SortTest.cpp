/* Sorting of a display list by table column: every column in both
 * directions, ties by position, and values whose difference does not fit 31
 * bits (serial numbers, addresses, reaction times) in their order. */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "CFG_TestSupport.h"

namespace {

/* A record known by its serial number, at its position in serial order. */
EMU_INFO _Rec(uint32_t SN, int32_t Pos, const std::function<void(EMU_INFO&)>& Set) {
  EMU_INFO r;
  // Every field a test doesn't set stays zero, so records tie on any key left alone and only
  // Position separates them.
  memset(&r, 0, sizeof(r));
  r.SerialNo = SN;
  r.Position = Pos;
  Set(r);
  return r;
}

FW_DATE _Date(const char* s) {
  FW_DATE d;
  FWINFO_Parse(s, &d);
  // The flag is added whatever FWINFO_Parse returned, so "no date" also gives a date marked as
  // filled. That is how the table gets its record with a date that cannot be compared.
  d.Flags |= FW_DATE_FILLED;
  return d;
}

uint32_t _IP(int a, int b, int c, int d) { return (uint32_t)a | (uint32_t)b << 8 | (uint32_t)c << 16 | (uint32_t)d << 24; }

std::vector<uint32_t> _Sorted(std::vector<EMU_INFO> v, uint32_t Column, bool Descending) {
  EMU_LIST l;
  memset(&l, 0, sizeof(l));
  // The list borrows the vector's storage and the sort works in place, so v itself holds the
  // result afterwards. As v is passed by value, the caller's records keep their order for the next
  // call.
  l.paInfo = v.data();
  l.Count = l.Capacity = (uint32_t)v.size();
  l.SortColumn = Column;
  l.IsDescending = Descending ? 1 : 0;
  EMULIST_Sort(&l);
  std::vector<uint32_t> SN;
  for (const EMU_INFO& r : v) {
    SN.push_back(r.SerialNo);
  }
  return SN;
}

// Expected orders are written as serial numbers. Each descending order is the exact reverse of the
// ascending one, ties included: equal keys at positions 1 and 2 come out as 2, 1 when descending.
TEST(Sorting, EveryColumnBothWaysTiesByPosition) {
  struct CASE {
    const char* sWhat;
    uint32_t Column;
    std::vector<EMU_INFO> Recs;
    std::vector<uint32_t> Ascending;
    std::vector<uint32_t> Descending;
  };
  // Each of these helpers returns a setter for one key, which _Rec applies to the zeroed record.
  // The product row uses the bytes C3 84: as unsigned values they sort after "B", as signed ones
  // they would sort before it.
  auto Name = [](const char* s) { return [s](EMU_INFO& r) { strcpy(r.acDisplayName, s); }; };
  auto Nick = [](const char* s) { return [s](EMU_INFO& r) { strcpy(r.acNickname, s); }; };
  auto Host = [](const char* s) { return [s](EMU_INFO& r) { r.HostFW = _Date(s); }; };
  auto Probe = [](const char* s) { return [s](EMU_INFO& r) { r.ProbeFW = _Date(s); }; };
  auto IP = [](uint32_t v) { return [v](EMU_INFO& r) { r.IPAddr = v; }; };
  // Eight bytes are copied, so every list given here must have eight elements. Records 1 and 2 of
  // the MAC row agree in the first six and differ only in the eighth, 9 against 0.
  auto Mac = [](std::vector<uint8_t> b) { return [b](EMU_INFO& r) { memcpy(r.abMAC, b.data(), 8); }; };
  auto React = [](uint64_t us) { return [us](EMU_INFO& r) { r.ReactionTime = us; }; };
  auto Conn = [](int32_t n) { return [n](EMU_INFO& r) { r.NumConnections = n; }; };
  auto Checked = [](uint8_t c) { return [c](EMU_INFO& r) { r.IsChecked = c; }; };
  auto None = [](EMU_INFO&) {};
  const char kOld[] = "compiled Mar 21 2024 14:05:33";
  // In the host firmware row this date sorts after 2024 but before the one that cannot be
  // compared. In the probe firmware row the text ending in "BTL" comes last ascending, although
  // its year, 2023, is the earliest.
  const char kFar[] = "compiled Dec 20 9999 20:20:00";
  const CASE aCase[] = {
      {"position", EMULIST_COL_POSITION, {_Rec(30, 2, None), _Rec(10, 0, None), _Rec(20, 1, None)},
       {10, 20, 30}, {30, 20, 10}},
      {"checked: unchecked first", EMULIST_COL_CHECKED,
       {_Rec(1, 0, Checked(1)), _Rec(2, 1, Checked(0)), _Rec(3, 2, Checked(0))}, {2, 3, 1}, {1, 3, 2}},
      {"product, bytes unsigned", EMULIST_COL_PRODUCT,
       {_Rec(1, 0, Name("Zelvo \xC3\x84")), _Rec(2, 1, Name("Zelvo B")), _Rec(3, 2, Name("Zelvo B")),
        _Rec(4, 3, Name("Vorder V5"))},
       {4, 2, 3, 1}, {1, 3, 2, 4}},
      {"nickname", EMULIST_COL_NICKNAME, {_Rec(1, 0, Nick("lab")), _Rec(2, 1, Nick("")), _Rec(3, 2, Nick("Lab"))},
       {2, 3, 1}, {1, 3, 2}},
      {"serial number: the highest first, beyond 2^31", EMULIST_COL_SN,
       {_Rec(1, 0, None), _Rec(7, 1, None), _Rec(4000000000u, 2, None)}, {4000000000u, 7, 1}, {1, 7, 4000000000u}},
      {"host firmware; a date of 9999 and one that cannot be compared", EMULIST_COL_HOST_FW,
       {_Rec(1, 0, Host(kFar)), _Rec(2, 1, Host("no date")), _Rec(3, 2, Host(kOld)), _Rec(4, 3, Host(kOld))},
       {3, 4, 1, 2}, {2, 1, 4, 3}},
      {"probe firmware", EMULIST_COL_PROBE_FW,
       {_Rec(1, 0, Probe("compiled Jan 02 2023BTL")), _Rec(2, 1, Probe(kFar)), _Rec(3, 2, Probe(kOld))},
       {3, 2, 1}, {1, 2, 3}},
      {"IP address value, last octet from 128", EMULIST_COL_IP_ADDR,
       {_Rec(1, 0, IP(_IP(200, 0, 0, 1))), _Rec(2, 1, IP(_IP(10, 0, 0, 1))), _Rec(3, 2, IP(_IP(10, 0, 0, 200))),
        _Rec(4, 3, IP(_IP(10, 0, 0, 1)))},
       {2, 4, 1, 3}, {3, 1, 4, 2}},
      {"MAC with the two bytes after it", EMULIST_COL_MAC_ADDR,
       {_Rec(1, 0, Mac({2, 0, 0, 0, 0, 1, 0, 9})), _Rec(2, 1, Mac({2, 0, 0, 0, 0, 1, 0, 0})),
        _Rec(3, 2, Mac({0xF2, 0, 0, 0, 0, 0, 0, 0}))},
       {2, 1, 3}, {3, 1, 2}},
      {"reaction time above 2^31 us; a USB probe's all ones", EMULIST_COL_REACT_TIME,
       {_Rec(1, 0, React(~0ull)), _Rec(2, 1, React(0x80000001u)), _Rec(3, 2, React(1)), _Rec(4, 3, React(1000))},
       {3, 4, 2, 1}, {1, 2, 4, 3}},
      {"connections, unknown first", EMULIST_COL_CONNECTIONS,
       {_Rec(1, 0, Conn(3)), _Rec(2, 1, Conn(-1)), _Rec(3, 2, Conn(0)), _Rec(4, 3, Conn(3))},
       {2, 3, 1, 4}, {4, 1, 3, 2}},
  };
  for (const CASE& c : aCase) {
    EXPECT_EQ(_Sorted(c.Recs, c.Column, false), c.Ascending) << c.sWhat;
    EXPECT_EQ(_Sorted(c.Recs, c.Column, true), c.Descending) << c.sWhat << " (descending)";
  }
}

/* Many records of few distinct keys: the order is total, whatever the
 * column and the input order. */
TEST(Sorting, ManyEqualKeysGiveOneOrder) {
  std::vector<EMU_INFO> v;
  for (uint32_t i = 0; i < 500; i++) {
    // 7919 and 500 have no common factor, so the positions are the numbers 0 to 499, each used
    // once, in scrambled order: 0, 419, 338 and so on. Without unique positions equal keys would
    // have no defined order.
    v.push_back(_Rec(1000 + i, (int32_t)((i * 7919) % 500), [i](EMU_INFO& r) {
      r.IsChecked = (uint8_t)(i % 2);
      r.NumConnections = (int32_t)(i % 3) - 1;
      // Every fourth record has all ones, the others one of five values from 0x80000000 up, so the
      // differences don't fit a signed 32-bit result.
      r.ReactionTime = i % 4 == 0 ? ~0ull : 0x80000000ull + i % 5;
      // Every third record keeps a zeroed host date without the filled flag, so unfilled dates are
      // mixed with those of 2024 and 9999.
      if (i % 3 != 0) {
        r.HostFW = _Date(i % 3 == 1 ? "compiled Mar 21 2024 14:05:33" : "compiled Dec 20 9999 20:20:00");
      }
    }));
  }
  for (uint32_t Col = 0; Col < EMULIST_NUM_COLUMNS; Col++) {
    for (bool Desc : {false, true}) {
      // Each sort starts from a fresh copy, so no column profits from the order the previous one
      // left behind.
      std::vector<EMU_INFO> w = v;
      EMU_LIST l;
      memset(&l, 0, sizeof(l));
      l.paInfo = w.data();
      l.Count = l.Capacity = (uint32_t)w.size();
      l.SortColumn = Col;
      l.IsDescending = Desc;
      EMULIST_Sort(&l);
      for (size_t i = 1; i < w.size(); i++) {
        // For a descending list the neighbours are swapped, so the one check below serves both
        // directions.
        const EMU_INFO& a = Desc ? w[i] : w[i - 1];
        const EMU_INFO& b = Desc ? w[i - 1] : w[i];
        int r = EMULIST_CompareColumn(Col, &a, &b);
        // Equal keys must have strictly rising positions. For columns where all records hold the
        // same key, such as the nickname, this means the position decides alone.
        ASSERT_TRUE(r < 0 || (r == 0 && a.Position < b.Position)) << "column " << Col << " at " << i;
      }
    }
  }
}

}  // namespace
