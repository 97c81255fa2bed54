/* The chip's rules, one table: write enable, program and erase semantics,
 * address widths, init commands and sequences, protection, status
 * registers, the memory types, resets and the absent-chip buses. */
#include <gtest/gtest.h>

#include <functional>

#include "SP_SpiBench.h"

namespace {

// Each entry is one independent case: the runner builds a new bench from sConfig and sPatch, opens
// it and hands it to Run, so no chip state passes from one rule to the next. A null sPatch takes
// the configuration file as it is. Run reports through EXPECT macros, so one failed check does not
// stop the rest of its rule.
struct RULE {
  const char* sName;
  const char* sConfig;
  const char* sPatch;
  std::function<void(SpiBench&)> Run;  /* drives the chip and checks */
};

// 1 MiB leaves room for the block erase rule, which fills 0x30000 bytes; the rules that patch in
// 65536 stay below 0x10000.
const char kSmall[] = R"({"targets": {"spi": {"spi_flash": {"size": 1048576}}}})";
const Bytes kFF16(16, 0xFF);

// Most rules change the chip by bus frames and check the array through the back door, so a wrong
// read command cannot hide a wrong write.
const RULE aRule[] = {
    {"02 without 06 changes nothing and leaves WEL clear", "spi_w25q128", kSmall,
     [](SpiBench& B) {
       B.Program(0x02, 0x100, {1, 2, 3});
       EXPECT_EQ(B.Array(0x100, 3), Bytes(3, 0xFF));
       // Bit 0 is WIP and bit 1 is WEL, so a mask of 3 checks that the chip is neither busy nor
       // write enabled.
       EXPECT_EQ(B.Status() & 3, 0);
       EXPECT_GE(B.TraceCount("{\"chip\":\"ignored\",\"op\":\"02\",\"addr\":256,\"why\":\"no WEL\"}"), 1u);
     }},
    {"02 after 06 ANDs into the array and is busy for its reads", "spi_w25q128", kSmall,
     [](SpiBench& B) {
       // Programming can only clear bits: F0 & 3C = 30, 0F & 3C = 0C and FF & 3C = 3C.
       B.SetArray(0x200, {0xF0, 0x0F, 0xFF});
       B.Wren();
       EXPECT_EQ(B.Status() & 2, 2);
       B.Program(0x02, 0x200, {0x3C, 0x3C, 0x3C});
       // WaitReady also counts the read that finds the chip ready, so its result is the busy reads
       // plus one, here 2 + 1.
       EXPECT_EQ(B.WaitReady(), 3);  /* busy_reads.page 2 */
       EXPECT_EQ(B.Array(0x200, 3), (Bytes{0x30, 0x0C, 0x3C}));
       EXPECT_EQ(B.Status() & 2, 0);
     }},
    {"a page crossing its end wraps to its start", "spi_w25q128", kSmall,
     [](SpiBench& B) {
       B.Wren();
       // 0x1F8 is 8 bytes before the end of the page 0x100 to 0x1FF. The first 8 bytes fill it up,
       // the other 8 land at 0x100, and 0x200 must stay blank.
       B.Program(0x02, 0x1F8, SpiPattern(16));
       B.WaitReady();
       Bytes p = SpiPattern(16);
       EXPECT_EQ(B.Array(0x1F8, 8), Bytes(p.begin(), p.begin() + 8));
       EXPECT_EQ(B.Array(0x100, 8), Bytes(p.begin() + 8, p.end()));
       EXPECT_EQ(B.Array(0x200, 8), Bytes(8, 0xFF));
     }},
    {"more than a page keeps the last page's worth", "spi_w25q128", kSmall,
     [](SpiBench& B) {
       B.Wren();
       Bytes d = SpiPattern(300);
       B.Program(0x02, 0x100, d);
       B.WaitReady();
       Bytes a = B.Array(0x100, 256);
       // Bytes 256 to 299 come round to offsets 0 to 43 and replace what was sent there first;
       // offsets 44 to 255 keep bytes 44 to 255. The replaced bytes must leave no trace, so the
       // page is collected before it is ANDed into the array.
       EXPECT_EQ(Bytes(a.begin(), a.begin() + 44), Bytes(d.begin() + 256, d.end()));
       EXPECT_EQ(Bytes(a.begin() + 44, a.end()), Bytes(d.begin() + 44, d.begin() + 256));
     }},
    {"20, D8 and C7 erase the aligned block and the chip", "spi_w25q128", kSmall,
     [](SpiBench& B) {
       // Zeros make erased bytes visible as FF and show a neighbour that was wrongly erased.
       B.SetArray(0, Bytes(0x30000, 0));
       B.Wren();
       // 0x1234 is inside the sector 0x1000 to 0x1FFF; the bytes just before and just after it
       // must remain 0.
       B.Frame(SpiBench::Cat({0x20}, SpiBench::Addr(0x1234)));
       EXPECT_EQ(B.WaitReady(), 4);  /* busy_reads.sector 3 */
       EXPECT_EQ(B.Array(0xFFF, 1)[0], 0);
       EXPECT_EQ(B.Array(0x1000, 0x1000), Bytes(0x1000, 0xFF));
       EXPECT_EQ(B.Array(0x2000, 1)[0], 0);
       B.Wren();
       // The last address of the block is used on purpose: it must be aligned down to 0x20000, not
       // erase from 0x2FFFF on.
       B.Frame(SpiBench::Cat({0xD8}, SpiBench::Addr(0x2FFFF)));
       EXPECT_EQ(B.WaitReady(), 5);
       EXPECT_EQ(B.Array(0x1FFFF, 1)[0], 0);
       EXPECT_EQ(B.Array(0x20000, 0x10000), Bytes(0x10000, 0xFF));
       B.Wren();
       B.Frame({0xC7});
       EXPECT_EQ(B.WaitReady(), 6);
       EXPECT_EQ(B.Array(0, 0x30000), Bytes(0x30000, 0xFF));
     }},
    {"an erase with a byte too many is ignored", "spi_w25q128", kSmall,
     [](SpiBench& B) {
       B.SetArray(0x1000, {0});
       B.Wren();
       // WEL is set and the address is valid, so the fourth byte after the opcode is the one
       // reason left to ignore the erase.
       B.Frame({0x20, 0x00, 0x10, 0x00, 0x00});
       EXPECT_EQ(B.Array(0x1000, 1)[0], 0);
     }},
    {"3-byte addresses wrap at 16 MiB; after B7 four bytes reach the upper half", "spi_32mib_enter_exit", nullptr,
     [](SpiBench& B) {
       B.SetArray(0, {0x11, 0x22});
       B.SetArray(0x1000000, {0xAA, 0xBB});
       // The frame is 03 01 00 00 00. In 3-byte mode the chip takes 010000 as the address and is
       // already sending data during the last 00, so the two bytes read come from 0x10001, which
       // is blank.
       EXPECT_EQ(B.Read(0x1000000, 2, 4), Bytes(2, 0xFF)) << "a 4-byte address before B7 is read as 3 + data";
       EXPECT_EQ(B.Frame({0x03, 0x00, 0x00, 0x00}, 2), (Bytes{0x11, 0x22}));
       B.Frame({0xB7});
       EXPECT_EQ(B.Read(0x1000000, 2, 4), (Bytes{0xAA, 0xBB}));
       // After E9 three address bytes must be enough again; in 4-byte mode the chip would take the
       // first read clocks as the rest of the address.
       B.Frame({0xE9});
       EXPECT_EQ(B.Read(0x000000, 2, 3), (Bytes{0x11, 0x22}));
       B.Frame({0xB7});
       B.Frame({0x66});
       B.Frame({0x99});  /* the reset leaves 4-byte mode */
       EXPECT_EQ(B.Read(0x000000, 2, 3), (Bytes{0x11, 0x22}));
     }},
    {"init_cmd 41 must be the frame before a program", "spi_w25q128", R"({"targets": {"spi": {"spi_flash": {"size": 65536, "init_cmd": "41"}}}})",
     [](SpiBench& B) {
       B.Wren();
       B.Program(0x02, 0x10, {0x12});
       EXPECT_EQ(B.Array(0x10, 1)[0], 0xFF);
       EXPECT_GE(B.TraceCount("\"why\":\"no init command\""), 1u);
       // 06 has to come before 41, because 41 must be the frame directly before the program.
       B.Wren();
       B.Frame({0x41});
       B.Program(0x02, 0x10, {0x12});
       B.WaitReady();
       EXPECT_EQ(B.Array(0x10, 1)[0], 0x12);
     }},
    {"AT45 style: C7 alone is ignored, C7 94 80 9A erases after 3D 2A 7F 9A", "spi_at45", nullptr,
     [](SpiBench& B) {
       B.SetArray(0, Bytes(16, 0));
       EXPECT_EQ(B.Status(0xD7), 0x82);  /* ready, protected */
       // The full sequence is right, so only protection keeps the array. The chip still goes busy:
       // bit 7 (ready) drops and 0x82 becomes 0x02.
       B.Frame({0xC7, 0x94, 0x80, 0x9A});
       EXPECT_EQ(B.Array(0, 16), Bytes(16, 0)) << "protected";
       EXPECT_EQ(B.Status(0xD7), 0x02) << "busy for one read";
       B.Frame({0x3D, 0x2A, 0x7F, 0x9A});
       // This read uses up a busy read and its value is not checked; the next must show ready with
       // the protect bit gone, 0x82 turned into 0x80.
       B.Status(0xD7);
       EXPECT_EQ(B.Status(0xD7), 0x80);
       B.Frame({0xC7});
       EXPECT_EQ(B.Array(0, 16), Bytes(16, 0));
       B.Frame({0xC7, 0x94, 0x80});
       EXPECT_EQ(B.Array(0, 16), Bytes(16, 0)) << "a part of the sequence";
       B.Frame({0xC7, 0x94, 0x80, 0x9A});
       // Two reads find the erase busy and the third finds it ready.
       EXPECT_EQ(B.Status(0xD7), 0x00);
       EXPECT_EQ(B.Status(0xD7), 0x00);
       EXPECT_EQ(B.Status(0xD7), 0x80);
       EXPECT_EQ(B.Array(0, 16), kFF16);
     }},
    {"BP bits protect until 01 00 clears them", "spi_w25q128", R"({"targets": {"spi": {"spi_flash": {"size": 65536, "sr1": 28}}}})",
     [](SpiBench& B) {
       // sr1 28 is 0x1C, bits 2 to 4, the same mask that is checked after the status write. The 0
       // placed here lets the refused erase be told from one that ran.
       B.SetArray(0x1000, {0});
       B.Wren();
       B.Program(0x02, 0x10, {0x12});
       EXPECT_EQ(B.Status() & 1, 1) << "WIP for one read";
       EXPECT_EQ(B.Status() & 1, 0);
       B.Wren();
       B.Frame({0x20, 0x00, 0x10, 0x00});
       EXPECT_EQ(B.Array(0x10, 1)[0], 0xFF);
       EXPECT_EQ(B.Array(0x1000, 1)[0], 0);
       // The refused erase is busy for one read as well, so the second read is the ready one.
       EXPECT_EQ(B.WaitReady(), 2);
       B.Wren();
       B.Frame({0x01, 0x00});
       B.WaitReady();
       EXPECT_EQ(B.Status() & 0x1C, 0);
       B.Wren();
       B.Program(0x02, 0x10, {0x12});
       B.WaitReady();
       EXPECT_EQ(B.Array(0x10, 1)[0], 0x12);
     }},
    {"SRWD with the WP pin low ignores status writes", "spi_w25q128", R"({"targets": {"spi": {"spi_flash": {"size": 65536, "sr1": 156, "wp_pin": "low"}}}})",
     [](SpiBench& B) {
       B.Wren();
       B.Frame({0x01, 0x00});
       // 156 is 0x9C: SRWD (0x80) plus the BP bits (0x1C). The exact compare also proves that WEL
       // is clear, as it would otherwise read 0x9E.
       EXPECT_EQ(B.Status(), 0x9C);
       EXPECT_GE(B.TraceCount("\"why\":\"write protect pin\""), 1u);
     }},
    {"35 / 50 / 31 with bit 1 ORed in sets QE and keeps SR2", "spi_w25q128", R"({"targets": {"spi": {"spi_flash": {"size": 65536, "sr2": 64}}}})",
     [](SpiBench& B) {
       uint8_t Sr2 = B.Status(0x35);
       EXPECT_EQ(Sr2, 0x40);
       B.Frame({0x50});
       // SR2 is written as a whole, so the old value is read first and bit 1 ORed in: 0x40 | 2 =
       // 0x42. Writing a plain 2 would lose bit 6.
       B.Frame({0x31, (uint8_t)(Sr2 | 2)});
       EXPECT_EQ(B.Status(0x35), 0x42);
       EXPECT_EQ(B.Status() & 1, 0) << "a volatile write is not busy";
       B.Frame({0x31, 0x00});
       EXPECT_EQ(B.Status(0x35), 0x42) << "50 enables exactly one write";
     }},
    {"one-byte 01 keeps SR2 unless the chip clears it", "spi_w25q128", R"({"targets": {"spi": {"spi_flash": {"size": 65536, "sr2": 2}}}})",
     [](SpiBench& B) {
       B.Wren();
       B.Frame({0x01, 0x00});
       B.WaitReady();
       EXPECT_EQ(B.Status(0x35), 0x02);
     }},
    {"with wrsr_one_byte_clears_sr2 a one-byte 01 clears QE", "spi_w25q128",
     R"({"targets": {"spi": {"spi_flash": {"size": 65536, "sr2": 2, "wrsr_one_byte_clears_sr2": true}}}})",
     [](SpiBench& B) {
       B.Wren();
       B.Frame({0x01, 0x00});
       B.WaitReady();
       EXPECT_EQ(B.Status(0x35), 0x00);
       B.Wren();
       // With two data bytes the first goes to SR1 and the second to SR2, so QE can be set again
       // on this chip.
       B.Frame({0x01, 0x00, 0x02});
       B.WaitReady();
       EXPECT_EQ(B.Status(0x35), 0x02);
     }},
    {"SR3 through 15 and 11", "spi_w25q128", kSmall,
     [](SpiBench& B) {
       B.Wren();
       B.Frame({0x11, 0x60});
       B.WaitReady();
       EXPECT_EQ(B.Status(0x15), 0x60);
     }},
    {"FRAM: its ID, bytes without page wrap, no busy time", "spi_fram", nullptr,
     [](SpiBench& B) {
       // The ID has four bytes; the fifth reads FF because the chip has nothing more to send.
       EXPECT_EQ(B.Frame({0x9F}, 5), (Bytes{0x04, 0x7F, 0x48, 0x03, 0xFF}));
       B.Wren();
       Bytes d = SpiPattern(300);
       // 300 bytes from 0xF0 run to 0x21B, across 0x100 and 0x200, where a paged chip would wrap.
       // There is no WaitReady because the write must be finished when the frame ends.
       B.Frame(SpiBench::Cat({0x02, 0x00, 0x00, 0xF0}, d));
       EXPECT_EQ(B.Status() & 1, 0);
       EXPECT_EQ(B.Array(0xF0, 300), d);
       EXPECT_EQ(B.Read(0xF0, 300), d);
     }},
    {"EEPROM: 2 address bytes, page wrap, busy reads, no 9F", "spi_eeprom2", nullptr,
     [](SpiBench& B) {
       EXPECT_EQ(B.Frame({0x9F}, 3), Bytes(3, 0xFF));
       B.SetArray(0x40, {0x0F});
       B.Wren();
       // 0x5C is 4 bytes before the end of a 32-byte page that starts at 0x40, so 1 to 4 are
       // stored at 0x5C and 5 and 6 wrap to 0x40.
       B.Frame({0x02, 0x00, 0x5C, 1, 2, 3, 4, 5, 6});
       EXPECT_EQ(B.WaitReady(), 4);
       EXPECT_EQ(B.Array(0x5C, 4), (Bytes{1, 2, 3, 4}));
       EXPECT_EQ(B.Array(0x40, 2), (Bytes{5, 6})) << "overwritten, not ANDed";
       EXPECT_EQ(B.Frame({0x03, 0x00, 0x5C}, 4), (Bytes{1, 2, 3, 4}));
     }},
    {"global unlock: locked until 06 98", "spi_global_unlock", nullptr,
     [](SpiBench& B) {
       B.Wren();
       B.Program(0x02, 0, {0});
       B.WaitReady();
       EXPECT_EQ(B.Array(0, 1)[0], 0xFF);
       // No 06 comes before this 98. It also relies on the refused program having cleared WEL; a
       // WEL left set would let it unlock the chip.
       B.Frame({0x98});
       B.Wren();
       B.Program(0x02, 0, {0});
       B.WaitReady();
       EXPECT_EQ(B.Array(0, 1)[0], 0xFF) << "98 needs WEL";
       B.Wren();
       B.Frame({0x98});
       B.Wren();
       B.Program(0x02, 0, {0});
       B.WaitReady();
       EXPECT_EQ(B.Array(0, 1)[0], 0);
     }},
    {"a busy chip ignores everything but status reads", "spi_w25q128", kSmall,
     [](SpiBench& B) {
       B.Wren();
       B.Program(0x02, 0, {0x00});
       // There is no wait after the first program, so both this 06 and the 02 after it meet a busy
       // chip, which gives the two "busy" trace lines.
       B.Wren();
       B.Program(0x02, 1, {0x00});
       B.WaitReady();
       EXPECT_EQ(B.Array(0, 2), (Bytes{0x00, 0xFF}));
       EXPECT_GE(B.TraceCount("\"why\":\"busy\""), 2u);
     }},
    {"deep power-down answers only AB", "spi_w25q128", kSmall,
     [](SpiBench& B) {
       B.Frame({0xB9});
       EXPECT_EQ(B.Frame({0x9F}, 3), Bytes(3, 0xFF));
       B.Frame({0xAB});
       EXPECT_EQ(B.Frame({0x9F}, 3), (Bytes{0xEF, 0x40, 0x18}));
     }},
    {"a chip without a 9F answer still reads and programs", "spi_w25q128", R"({"targets": {"spi": {"spi_flash": {"size": 65536, "id": ""}}}})",
     [](SpiBench& B) {
       EXPECT_EQ(B.Frame({0x9F}, 3), Bytes(3, 0xFF));
       B.Wren();
       B.Program(0x02, 0x20, {0x5A});
       B.WaitReady();
       EXPECT_EQ(B.Read(0x20, 1), Bytes{0x5A});
     }},
    {"failing cells keep their bytes and the chip reports ready", "spi_w25q128",
     R"({"targets": {"spi": {"spi_flash": {"size": 65536, "program_fails_at": [1], "erase_fails_at": [4097]}}}})",
     [](SpiBench& B) {
       B.Wren();
       B.Program(0x02, 0, {0, 0, 0});
       EXPECT_GT(B.WaitReady(), 0);
       // Only the byte at address 1 fails; its neighbours are programmed. The status shows no
       // error, so a programmer finds the failure only by reading back.
       EXPECT_EQ(B.Array(0, 3), (Bytes{0x00, 0xFF, 0x00}));
       B.SetArray(0x1000, {0x11, 0x22});
       B.Wren();
       B.Frame({0x20, 0x00, 0x10, 0x00});
       EXPECT_GT(B.WaitReady(), 0);
       // 4097 is 0x1001, so 0x1000 is erased and the byte after it keeps 0x22.
       EXPECT_EQ(B.Array(0x1000, 2), (Bytes{0xFF, 0x22}));
     }},
    {"unknown opcodes and a frame inside a byte are ignored", "spi_w25q128", kSmall,
     [](SpiBench& B) {
       EXPECT_EQ(B.Frame({0x90, 0, 0, 0}, 2), Bytes(2, 0xFF));
       B.Wren();
       Bytes Out = {0x02, 0x00, 0x00, 0x00, 0x00};
       // 36 bits are the opcode, three address bytes and half a data byte. The transfer still
       // reports 5 bytes, rounded up, but the chip drops the frame although WEL is set.
       EXPECT_EQ(B.Xfer(Out, nullptr, 36, 14), 5);
       EXPECT_EQ(B.Array(0, 1)[0], 0xFF);
       EXPECT_GE(B.TraceCount("\"why\":\"unknown command\""), 1u);
       EXPECT_GE(B.TraceCount("\"why\":\"frame ends inside a byte\""), 1u);
     }},
};

TEST(SpiChip, Rules) {
  for (const RULE& r : aRule) {
    SCOPED_TRACE(r.sName);
    // The bench lives for one pass of the loop, which gives each rule a freshly loaded
    // configuration.
    SpiBench B(r.sConfig, r.sPatch);
    B.Open();
    r.Run(B);
  }
}

TEST(SpiChip, AbsentChipBuses) {
  struct CASE {
    const char* sBus;
    uint8_t Read;
  };
  // With no chip to drive it the data line keeps its level, so an open bus reads all ones and a
  // grounded one all zeros, for the ID and for data alike.
  for (const CASE& c : {CASE{"open", 0xFF}, CASE{"grounded", 0x00}}) {
    std::string sPatch = std::string(R"({"targets": {"spi": {"spi_flash": {"bus": ")") + c.sBus + "\"}}}}";
    SpiBench B("spi_w25q128", sPatch.c_str());
    B.Open();
    EXPECT_EQ(B.Frame({0x9F}, 3), Bytes(3, c.Read)) << c.sBus;
    EXPECT_EQ(B.Read(0, 4), Bytes(4, c.Read)) << c.sBus;
  }
}

}  // namespace
