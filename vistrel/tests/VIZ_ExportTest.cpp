/*
 * Export and import of the sampled data: the raw file read back by
 * Python's struct and imported through job 11, the CSV read by Python's
 * csv (also written under a German desktop), the import's bad inputs, and
 * exports that cannot be written or fail half-way.
 */
#include "VIZ_StoreSupport.h"

#include <locale.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "SETUP.h"
#include "VIZ_EXPORT.h"

namespace {

// Takes sampled data out to raw and CSV files and back in, and checks every step against something
// independent: values the test computed itself, Python scripts that decode the files, or the slots
// as they were before. The fixture writes record files, runs imports on the worker and fills a
// store with one symbol of each kind. Exports get their path from an answer queued in Gui
// beforehand, and errors are read from the boxes it collected. Nodes lists the selected symbols,
// so a test that clears the selection must clear Nodes as well.
void _WriteFile(const std::string& sPath, const std::vector<uint8_t>& v) {
  std::ofstream f(sPath, std::ios::binary);
  f.write((const char*)v.data(), (std::streamsize)v.size());
}

bool _Exists(const std::string& sPath) { return access(sPath.c_str(), F_OK) == 0; }

/* Peak RSS since the last reset, and the reset, in KiB. */
long _PeakKb() {
  // The kernel reports the peak resident size in the VmHWM line, in kB. The number starts after
  // the six characters of the label, and strtol skips the blanks before it.
  std::ifstream f("/proc/self/status");
  for (std::string s; std::getline(f, s);) {
    if (s.rfind("VmHWM:", 0) == 0) return strtol(s.c_str() + 6, nullptr, 10);
  }
  return -1;
}
// Writing 5 to clear_refs sets the peak back to the current resident size. The temporary stream
// closes at the end of the statement, so the write has happened before the next read.
void _ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

}  // namespace

class VizExport : public VizStoreTest {
public:
  /* Writes count records of record size r (5 to 8: the u32 time stamp and
   * the value both the index) in large blocks. */
  void WriteRecords(const std::string& sPath, uint64_t Count, uint32_t r) {
    FILE* f = fopen(sPath.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    // Only whole records go into a block, so none is split between two writes.
    const uint64_t PerBlock = (4u << 20) / r;
    std::vector<uint8_t> Block(PerBlock * r, 0);
    for (uint64_t i = 0; i < Count;) {
      uint8_t* p = Block.data();
      uint64_t n = 0;
      // This inner loop also advances i, which is why the outer one has no step of its own. The
      // last block may be short, and only its n records are written.
      for (; n < PerBlock && i < Count; n++, i++, p += r) {
        const uint32_t t = (uint32_t)i;
        memcpy(p, &t, 4);
        // At most four value bytes are copied, so a shorter value keeps the low bytes: with r = 5,
        // index 300 is stored as 44. In records longer than 8 bytes the rest stays zero from the
        // block's initialisation.
        memcpy(p + 4, &t, r - 4 < 4 ? r - 4 : 4);
      }
      ASSERT_EQ(fwrite(Block.data(), 1, n * r, f), n * r);
    }
    fclose(f);
  }
  int Import(const std::string& sPath) {
    // The start value is neither of the results the tests expect, 0 or -1, so an import that never
    // ran is noticed.
    int r = -9;
    OnWorker([&] { r = PROJ_ImportRaw(sPath.c_str()); });
    return r;
  }
  /* The store of the CSV case: every type, records in slots 0..9. */
  void CsvStore() {
    Select("f32", VIZ_TYPE_F32, 4);
    Select("f64", VIZ_TYPE_F64, 8);
    Select("flag", VIZ_TYPE_BOOL, 1);
    Select("u8", VIZ_TYPE_U8, 1);
    Select("s8", VIZ_TYPE_S8, 1);
    Select("u16", VIZ_TYPE_U16, 2);
    Select("s16", VIZ_TYPE_S16, 2);
    Select("u32", VIZ_TYPE_U32, 4);
    Select("s32", VIZ_TYPE_S32, 4);
    Select("u64", VIZ_TYPE_U64, 8);
    Select("s64", VIZ_TYPE_S64, 8);
    // Nine bits from bit 3 of a two-byte value. Record 1 holds 0x7FFF - 999 = 31768, which gives
    // (31768 >> 3) & 0x1FF = 387.
    Select("bits", VIZ_TYPE_BITFIELD, 2, 9, 3);
    Select("blob", VIZ_TYPE_NONE, 4);
    Prepare();
    RECORDS r(this);
    for (int i = 0; i < 10; i++) {
      // k runs from -150 to 183, so the signed columns get both signs. The s8 column also
      // overflows its byte: 183 has to read back as -73.
      const int64_t k = i * 37 - 150;
      r.Add(1000 + 10 * i, {F32Bits((float)k / 7.0f), F64Bits(k * 1234.5678 + 0.25), (uint64_t)(i & 1),
                            (uint64_t)(200 + i), (uint64_t)k, (uint64_t)(60000 + i), (uint64_t)(k * 100),
                            0x80000000ull + (uint64_t)i * 0x1000000, (uint64_t)(k * 1000000),
                            0xFFFFFFFFFFFFFFF0ull + (uint64_t)i, (uint64_t)(k * 1000000000000ll),
                            (uint64_t)(0x7FFF - i * 999), (uint64_t)(0xABCD0000 + i)});
    }
    Feed(r.Bytes);
  }
};

TEST_F(VizExport, RawRoundTrip) {
  Start();
  OpenProject();
  Select("a", VIZ_TYPE_U8, 1);
  Select("b", VIZ_TYPE_S16, 2);
  Select("c", VIZ_TYPE_F32, 4);
  Select("d", VIZ_TYPE_BITFIELD, 4, 5, 2);
  Prepare();
  RECORDS r(this);
  for (int i = 0; i < 1000; i++) {
    r.Add(5000 + 7 * i, {(uint64_t)(i * 3), (uint64_t)(int64_t)(i * 61 - 30000), F32Bits(i * 0.37f - 100),
                         (uint64_t)(i * 2654435761u)});
  }
  Feed(r.Bytes);
  const uint32_t Count = VIZ_GetSampleCount();
  // The last of the 1000 records fed is not counted, so the export holds 999.
  ASSERT_EQ(Count, 999u);
  std::vector<uint32_t> Stamps;
  std::vector<std::vector<uint64_t>> Slots(Nodes.size());
  // The stamps and slots are remembered here because the rings are cleared further down, before
  // the import has to bring them back.
  for (uint32_t i = 0; i <= Count; i++) {
    Stamps.push_back(VIZ_LoadTimeStamp(&VIZ_GetTimeStampArray()[i]));
    for (size_t j = 0; j < Nodes.size(); j++) Slots[j].push_back(SlotValue(Nodes[j], i));
  }

  const std::string sPath = P("data/out.vraw");
  mkdir(P("data").c_str(), 0700);
  Gui.Clear();
  Gui.QueueFileAnswer(sPath);
  EXPECT_EQ(PROJ_ExportRaw(), 0);
  EXPECT_EQ(Gui.BoxTexts(), std::vector<std::string>{"Raw data exported in the order:\nTimestamp\na\nb\nc\nd"});
  EXPECT_EQ(Gui.Boxes().back().Btn0, "OK");
  // A record is the 4-byte time stamp and the values at their storage sizes with no padding, 15
  // bytes here. The bit field is written as its whole 4-byte word, not as its five bits.
  EXPECT_EQ(Slurp(sPath).size(), Count * (4u + 1 + 2 + 4 + 4));
  VIZ_SETTINGS Settings;
  PROJ_GetSettings(&Settings);
  // A successful export stores the chosen path in the settings, and the data folder then follows
  // that file.
  EXPECT_EQ(std::string(Settings.acRawFile), sPath);
  char acDir[260];
  SETUP_GetDataFilesPath(acDir, sizeof(acDir));
  EXPECT_EQ(std::string(acDir), P("data") + "/");

  // an independent reader: Python's struct against the values the test wrote
  std::string sExpect;
  // The expected values are computed again from the formulas above and not read from the store, so
  // an error in storing shows up as well. b stays within 16 bits, from -30000 to 30939.
  for (uint32_t i = 0; i < Count; i++) {
    sExpect += std::to_string(5000 + 7 * i) + " " + std::to_string(i * 3 & 0xFF) + " " +
               std::to_string((int16_t)(i * 61 - 30000)) + " " + std::to_string(i * 0.37f - 100) + " " +
               std::to_string((uint32_t)(i * 2654435761u)) + "\n";
  }
  std::ofstream(P("expect.txt")) << sExpect;
  std::ofstream(P("check.py")) << R"(import struct, sys
data = open(sys.argv[1], 'rb').read()
rows = [l.split() for l in open(sys.argv[2])]
assert len(data) == len(rows) * 15, (len(data), len(rows))
for i, row in enumerate(rows):
    t, a, b, c, d = struct.unpack_from('<IBhfI', data, i * 15)
    assert (t, a, b, d) == (int(row[0]), int(row[1]), int(row[2]), int(row[4])), (i, t, a, b, d, row)
    assert abs(c - float(row[3])) < 1e-3, (i, c, row)
)";
  EXPECT_EQ(TestRunCommand("python3 '" + P("check.py") + "' '" + sPath + "' '" + P("expect.txt") + "'"), 0);

  // cleared, then imported through job 11: the same time stamps and slots
  OnWorker([&] {
    // Without this the comparison below would find the old data even if the import did nothing.
    VIZ_ClearTimeStamps();
    VIZ_ResetRings();
  });
  ASSERT_EQ(VIZ_GetSampleCount(), 0u);
  ASSERT_EQ(SlotValue(Nodes[3], 5), 0u);
  ASSERT_EQ(APP_PostImportRaw(sPath.c_str()), 0);
  // Posting only queues the job, so the test has to wait for the worker before it looks at the
  // store.
  ASSERT_TRUE(TestWorkerBarrier(60000));
  ASSERT_EQ(VIZ_GetWritePos(), Count);
  for (uint32_t i = 0; i < Count; i++) {
    ASSERT_EQ(VIZ_LoadTimeStamp(&VIZ_GetTimeStampArray()[i]), Stamps[i]) << i;
    for (size_t j = 0; j < Nodes.size(); j++) ASSERT_EQ(SlotValue(Nodes[j], i), Slots[j][i]) << i << " " << j;
  }
  EXPECT_EQ(VIZ_IsNotRecording(), 1);
}

TEST_F(VizExport, ImportCases) {
  Start();
  Select("h", VIZ_TYPE_U16, 2);
  Select("w", VIZ_TYPE_U32, 4);
  ASSERT_EQ(VIZ_GetRawRecordSize(), 10u);
  // 105 bytes of records of 10: a warning and 10 records
  WriteRecords(P("105.vraw"), 10, 10);
  // The 105 bytes are ten whole records and five zero bytes. The incomplete record causes the
  // warning and is dropped, and the import still returns 0.
  std::vector<uint8_t> v(105, 0);
  {
    std::string s = Slurp(P("105.vraw"));
    memcpy(v.data(), s.data(), 100);
  }
  _WriteFile(P("105.vraw"), v);
  Gui.Clear();
  EXPECT_EQ(Import(P("105.vraw")), 0);
  EXPECT_EQ(Gui.BoxTexts(), std::vector<std::string>{"File size does not align with selected symbols!\n"
                                                     "File size: 105 Bytes\nSize of selected symbols + "
                                                     "timestamp: 10 Bytes"});
  EXPECT_EQ(VIZ_GetWritePos(), 10u);
  EXPECT_EQ(VIZ_GetTimeStamp(9), 9u);
  // The copied index lies across both symbols: h gets its low 16 bits, and w starts with the upper
  // ones.
  EXPECT_EQ(SlotValue(Nodes[0], 9), 9u);

  // an empty file imports nothing and leaves the store cleared
  _WriteFile(P("empty.vraw"), {});
  Gui.Clear();
  EXPECT_EQ(Import(P("empty.vraw")), 0);
  EXPECT_TRUE(Gui.BoxTexts().empty());
  EXPECT_EQ(VIZ_GetWritePos(), 0u);
  // These read slot 9 directly, where the import before had left a 9, so a zero proves that the
  // old data is gone.
  EXPECT_EQ(VIZ_LoadTimeStamp(&VIZ_GetTimeStampArray()[9]), 0u);
  EXPECT_EQ(SlotValue(Nodes[0], 9), 0u);

  // files that cannot be read
  mkdir(P("folder.vraw").c_str(), 0700);
  for (const std::string& s : {P("missing.vraw"), P("folder.vraw")}) {
    Gui.Clear();
    EXPECT_EQ(Import(s), -1) << s;
    EXPECT_EQ(Gui.BoxTexts(), std::vector<std::string>{"File could not be opened!"}) << s;
  }
  // Root may read a file whatever its mode, so this case would not fail as expected there.
  if (geteuid() != 0) {
    _WriteFile(P("locked.vraw"), v);
    chmod(P("locked.vraw").c_str(), 0);
    Gui.Clear();
    EXPECT_EQ(Import(P("locked.vraw")), -1);
    EXPECT_EQ(Gui.BoxTexts(), std::vector<std::string>{"File could not be opened!"});
  }

  // values are bytes: NaN, infinities and denormals go through the statistics and an armed trigger
  VIZ_ClearSelected();
  Nodes.clear();
  OpenProject();
  VIZ_NODE* f = Select("f", VIZ_TYPE_F32, 4);
  Select("d", VIZ_TYPE_F64, 8);
  SetTrigger(f, 0, 1, 1);
  const float afOdd[] = {NAN, INFINITY, -INFINITY, 1e-45f, -NAN, 0.0f, NAN};
  RECORDS r(this);
  // The second symbol gets the same odd values three records ahead, scaled, so the two columns
  // never hold the same list in step.
  for (int i = 0; i < 7; i++) r.Add(i, {F32Bits(afOdd[i]), F64Bits((double)afOdd[(i + 3) % 7] * 1e-300)});
  _WriteFile(P("odd.vraw"), r.Bytes);
  EXPECT_EQ(Import(P("odd.vraw")), 0);
  VIZ_TRIGGER t;
  PROJ_GetTrigger(&t);
  EXPECT_EQ(t.Fired, 1);  // inf -> -inf fell through 0: the rings restarted there, once
  // Seven records went in and the restart came at record 2, which leaves records 2 to 6. Slot 0 is
  // therefore the -inf and slot 4 the last NaN.
  EXPECT_EQ(VIZ_GetWritePos(), 5u);
  EXPECT_EQ(SlotValue(f, 0), F32Bits(-INFINITY));
  EXPECT_EQ(SlotValue(f, 4), F32Bits(NAN));

  // no selection: nothing to import or export
  VIZ_ClearSelected();
  Nodes.clear();
  // The file exists and was readable before, so the -1 comes from the empty selection.
  EXPECT_EQ(Import(P("105.vraw")), -1);
  Gui.QueueFileAnswer(P("none.vraw"));
  EXPECT_EQ(PROJ_ExportRaw(), -1);
  Gui.QueueFileAnswer(P("none.csv"));
  EXPECT_EQ(PROJ_ExportCSV(), -1);
  EXPECT_FALSE(_Exists(P("none.vraw")));
  EXPECT_FALSE(_Exists(P("none.csv")));
}

TEST_F(VizExport, ImportWrapsAndStaysBounded) {
  Start();
  Select("b", VIZ_TYPE_U8, 1);
  // 0x800001 records: the oldest one is overwritten
  WriteRecords(P("wrap.vraw"), VIZ_NUM_SAMPLES + 1, 5);
  EXPECT_EQ(Import(P("wrap.vraw")), 0);
  // The stamps run from 0 to 0x800000. With record 0 overwritten, the oldest sample has stamp 1
  // and the newest has VIZ_NUM_SAMPLES.
  EXPECT_EQ(VIZ_GetSampleCount(), VIZ_NUM_SAMPLES);
  EXPECT_EQ(VIZ_GetTimeStamp(0), 1u);
  EXPECT_EQ(VIZ_GetTimeStamp(VIZ_NUM_SAMPLES - 1), VIZ_NUM_SAMPLES);
  unlink(P("wrap.vraw").c_str());

  // 3 x 64 MiB of records: read in chunks, the peak stays far below the file
  VIZ_ClearSelected();
  Nodes.clear();
  Select("u", VIZ_TYPE_U32, 4);
  // With records of 8 bytes this is 25165824 of them, three times what the rings can hold.
  const uint64_t Count = 3ull * VIZ_RING_SIZE / 8;
  WriteRecords(P("big.vraw"), Count, 8);
  // The reset comes after the file is written, so that its creation does not count towards the
  // peak.
  _ResetPeak();
  const long Start = _PeakKb();
  Gui.Clear();
  EXPECT_EQ(Import(P("big.vraw")), 0);
  const long Peak = _PeakKb();
  EXPECT_LT(Peak - Start, 256 * 1024) << Start << " KiB at the start";
  EXPECT_EQ(Gui.BoxTexts(), std::vector<std::string>{"File size exceeds symbol buffers!\n Excess data will be discarded."});
  // The newest records are the ones kept: the last sample has the file's last index, 25165823.
  EXPECT_EQ(VIZ_GetTimeStamp(VIZ_NUM_SAMPLES - 1), (uint32_t)(Count - 1));
  EXPECT_EQ(SlotValue(Nodes[0], VIZ_NUM_SAMPLES - 1), (Count - 1) & 0xFFFFFFFFu);
  unlink(P("big.vraw").c_str());
}

TEST_F(VizExport, CsvReadByPython) {
  Start();
  OpenProject();
  CsvStore();
  const std::string sPath = P("out.csv");
  Gui.QueueFileAnswer(sPath);
  ASSERT_EQ(PROJ_ExportCSV(), 0);
  VIZ_SETTINGS Settings;
  PROJ_GetSettings(&Settings);
  EXPECT_EQ(std::string(Settings.acDataFile), sPath);
  // the slots as the test wrote them, for Python to decode on its own
  std::string sSlots;
  // All ten slots are written out, but the CSV has only nine rows because the last record is not
  // counted. The script's zip stops at the shorter list.
  for (uint32_t k = 0; k < 10; k++) {
    sSlots += std::to_string(VIZ_LoadTimeStamp(&VIZ_GetTimeStampArray()[k]));
    for (VIZ_NODE* p : Nodes) sSlots += " " + std::to_string(VIZ_LoadSlot(VIZ_GetRingSlot(p, k)));
    sSlots += "\n";
  }
  std::ofstream(P("slots.txt")) << sSlots;
  // The script expects ten CRLF line ends, one header and nine rows. Half a millionth is the
  // largest rounding error of a number with six decimals, and integers must match exactly.
  std::ofstream(P("check.py")) << R"(import csv, struct, sys
raw = open(sys.argv[1], 'rb').read()
assert raw.count(b'\r\n') == 10 and raw.count(b'\n') == 10, raw[:200]
rows = list(csv.reader(open(sys.argv[1], newline=''), delimiter=';'))
names = ['f32', 'f64', 'flag', 'u8', 's8', 'u16', 's16', 'u32', 's32', 'u64', 's64', 'bits', 'blob']
assert rows[0] == ['Timestamp'] + names, rows[0]
slots = [[int(x) for x in l.split()] for l in open(sys.argv[2])]
assert len(rows) == 1 + 9, len(rows)
def signed(w, bits):
    w &= (1 << bits) - 1
    return w - (1 << bits) if w >> (bits - 1) else w
for row, s in zip(rows[1:], slots):
    assert len(row) == 1 + len(names), row
    t, w = s[0], dict(zip(names, s[1:]))
    assert int(row[0]) == t
    f = dict(zip(names, row[1:]))
    assert abs(float(f['f32']) - struct.unpack('<f', struct.pack('<I', w['f32'] & 0xFFFFFFFF))[0]) <= 0.5e-6, f
    assert abs(float(f['f64']) - struct.unpack('<d', struct.pack('<Q', w['f64']))[0]) <= 0.5e-6, f
    exact = {'flag': w['flag'] & 0xFF, 'u8': w['u8'] & 0xFF, 's8': signed(w['s8'], 8),
             'u16': w['u16'] & 0xFFFF, 's16': signed(w['s16'], 16), 'u32': w['u32'] & 0xFFFFFFFF,
             's32': signed(w['s32'], 32), 'u64': w['u64'], 's64': signed(w['s64'], 64),
             'bits': (w['bits'] >> 3) & 0x1FF}
    for k, v in exact.items():
        assert int(f[k]) == v, (k, f[k], v)
    assert int(f['u32']) >= 2**31
    assert f['blob'] == '', f
)";
  EXPECT_EQ(TestRunCommand("python3 '" + P("check.py") + "' '" + sPath + "' '" + P("slots.txt") + "'"), 0);

  // the same export by a process on a German desktop gives the same bytes
  const std::string sGerman = P("german.csv");
  // The test program runs itself again with only the next test selected, since the locale applies
  // to a whole process. The variable carries the target path and also tells that test to run.
  std::string sCmd = "env LOCPATH='" VIZ_TEST_LOCPATH "' LC_ALL=de_DE.UTF-8 VIZ_TEST_CSV_TO='" + sGerman + "' '" +
                     std::string(ZELVO_BIN_DIR) + "/vistrel_core_tests' --gtest_filter=VizExport.CsvUnderTheDesktopLocale >/dev/null";
  ASSERT_EQ(TestRunCommand(sCmd), 0);
  // This also catches a child that skipped its test: it would end with 0 but leave no file.
  EXPECT_EQ(Slurp(sGerman), Slurp(sPath));
}

TEST_F(VizExport, CsvUnderTheDesktopLocale) {
  const char* sTo = getenv("VIZ_TEST_CSV_TO");
  // In a normal run the variable is not set and there is nothing to compare with.
  if (sTo == nullptr) GTEST_SKIP() << "run by CsvReadByPython";
  ASSERT_NE(setlocale(LC_ALL, ""), nullptr);
  // Proves that the German locale was really loaded, since with a decimal point the test would
  // show nothing.
  ASSERT_STREQ(localeconv()->decimal_point, ",");
  // This has to follow setlocale, which with LC_ALL replaces the numeric category too.
  VIZ_SetNumericLocale();
  Start();
  OpenProject();
  CsvStore();
  Gui.QueueFileAnswer(sTo);
  EXPECT_EQ(PROJ_ExportCSV(), 0);
}

TEST_F(VizExport, TargetsThatCannotBeWritten) {
  Start();
  CsvStore();
  mkdir(P("dir").c_str(), 0700);
  // Such a name is also longer than the 255 bytes Linux file systems commonly allow.
  const std::string sLong = P(std::string(300, 'n') + ".csv");
  struct ROW {
    const char* sCase;
    std::string Path;
  };
  const ROW aRow[] = {
      {"a folder that cannot be written", "/proc/vistrel-export.csv"},
      {"a folder", P("dir")},
      {"a name longer than the dialog's", sLong},
  };
  for (const ROW& Row : aRow) {
    SCOPED_TRACE(Row.sCase);
    // 0 is the CSV export and 1 the raw one. Both must refuse with the same box.
    for (int Raw = 0; Raw < 2; Raw++) {
      Gui.Clear();
      Gui.QueueFileAnswer(Row.Path);
      EXPECT_EQ(Raw ? PROJ_ExportRaw() : PROJ_ExportCSV(), -1);
      EXPECT_EQ(Gui.BoxTexts(), std::vector<std::string>{"File could not be opened!"});
    }
  }
  // Failed exports must not leave anything behind in the folder either.
  EXPECT_TRUE(TestListFolder(P("dir")).empty());
  EXPECT_FALSE(_Exists(sLong));
  Gui.Clear();
  // No answer is queued, which counts as a cancelled dialog and returns 0, unlike the -1 of a
  // failure.
  EXPECT_EQ(PROJ_ExportCSV(), 0);  // cancelled: nothing asked, nothing written
  EXPECT_TRUE(Gui.BoxTexts().empty());

  // a write that fails half-way leaves the older file as it was
  const std::string sPath = P("old.csv");
  std::ofstream(sPath) << "older export\r\n";
  for (int Raw = 0; Raw < 2; Raw++) {
    // Queued before the fork, so that the child has the answer in its copy of the memory.
    Gui.QueueFileAnswer(sPath);
    std::vector<pid_t> Child = TestForkChildren(1, [&](int) {
      // Going over the file size limit raises SIGXFSZ, which would end the process. When it is
      // ignored, the write fails with an error that the export has to handle.
      signal(SIGXFSZ, SIG_IGN);
      // Both exports need more than 200 bytes: nine raw records of 53 bytes alone make 477. The
      // limit is set in a child because it would otherwise stay on the test process and cut off
      // its later files.
      struct rlimit Limit = {200, 200};
      setrlimit(RLIMIT_FSIZE, &Limit);
      return (Raw ? PROJ_ExportRaw() : PROJ_ExportCSV()) == -1 ? 0 : 1;
    });
    ASSERT_EQ(Child.size(), 1u);
    int Status = -1;
    ASSERT_EQ(waitpid(Child[0], &Status, 0), Child[0]);
    EXPECT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 0) << Status;
    EXPECT_EQ(Slurp(sPath), "older export\r\n");
    Gui.Clear();
  }
  // Neither failed export may leave a file with .tmp in its name in the test's folder.
  for (const std::string& s : TestListFolder(P(""))) EXPECT_EQ(s.find(".tmp"), std::string::npos) << s;
}
