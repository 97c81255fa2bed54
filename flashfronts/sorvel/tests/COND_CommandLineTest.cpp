/* The program as a user runs it: options, messages, exit codes and the file
 * left behind, one row per case, each in a folder of its own. No run may
 * leave a temporary file, and a failed run never changes an existing file. */
#include "COND_TestSupport.h"

#include <vector>

namespace {

const char* const _sMissing = "<missing>";  /* what TestReadFile gives for a file it cannot read */

// One run of the program with everything a user could see of it. The members are filled by
// position in Cases(), so a new member or another order means changing every row.
struct CLI_CASE {
  const char* sWhat;
  // Runs inside braces that are closed with a semicolon, so the text must not end with a separator
  // of its own. Any failing command list fails the test before the program is started.
  std::string sPrepare;  /* shell commands run in the case's folder first ($FDN, $SORVEL) */
  std::string sArgs;     /* the program's arguments */
  // Matters for the runs without arguments, which wait for a key: /dev/null ends the input at
  // once, so the wait returns.
  const char* sStdin;    /* standard input (a file in the case's folder, or a path) */
  int         Exit;      /* exit code */
  // Compared as a whole, so an extra, missing or reordered message fails the row.
  std::string sLines;    /* standard output after the banner and usage lines */
  // With null the file check is skipped and sWant has no effect, as in the row where a folder
  // stands at the destination.
  const char* sFile;     /* file looked at afterwards, or null */
  // An empty text asks for an existing file of 0 bytes, which differs from a missing one: the
  // empty e.srec must still be there after its refused run.
  std::string sWant;     /* its bytes; _sMissing when it must not exist; "=NAME": the bytes of file NAME */
};

// The count byte covers address, data and checksum: 0x23 = 35 = 2 + 32 + 1, then 0x0B = 11 = 2 + 8
// + 1 for the rest at 0x0020. With line ends the records take 76 + 28 + 12 = 116 characters, so a
// block of 8192 is never filled and no empty lines appear.
const std::string _s40 =  // 40 bytes 00..27 at 0
    "S1230000000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1FEC\r\n"
    "S10B00202021222324252627B8\r\n"
    "S9030000FC\r\n";
// Also the complete expected file when the source holds no data.
const std::string _sEnd = "S9030000FC\r\n";
// 40 bytes are more than one 32-byte record holds, so rows that use this input also check where
// the data is cut.
const std::string _sGen40 = "$FDN gen 0:40:inc -o in.bin";

// The source is shown with the path as given, the destination only by name and extension: "-o
// out/x.s19" is reported as "x.s19". Rows therefore pass the bare name as sDest.
std::string Done(const std::string& sSource, const std::string& sDest) {
  return "Reading source file from " + sSource + ".\nWriting destination file to " + sDest + ".\nConditioning done.\n";
}
// Used when reading worked but saving did not. The writer's own text is not printed, so a refused
// alignment and an unwritable destination give the same lines.
std::string WriteFailed(const std::string& sSource, const std::string& sDest) {
  return "Reading source file from " + sSource + ".\nWriting destination file to " + sDest +
         ".\nFailed with error code -1\n";
}

// Builds the rows anew on each call, since many texts are put together from the helpers above. The
// last argument is taken as the source before options are paired, so "-a in.bin" leaves "-a" alone
// without a value and is refused. For a refused run a row names either the output that must not
// appear or an existing file that must keep its bytes.
std::vector<CLI_CASE> Cases() {
  // 8188 letters and the 4 of ".bin". The row using it as source expects only the first 2047
  // characters of the message, without a newline, because the console line is cut there; the path
  // itself must be refused whole.
  const std::string LongPath = std::string(8188, 'p') + ".bin";  // 8192 characters
  // Alignments are typed in hexadecimal and confirmed in decimal, so "-balign 50" reports 80.
  // There the first record of 76 characters leaves 4, filled by two empty lines of CR LF, and the
  // next record starts at offset 80. With "-balign 22" the block is 34: a record of 8 bytes takes
  // 28 characters and three empty lines fill the other 6, while the 40-byte input cannot be placed
  // and fails. The in-place row gets its expected bytes by converting a copy to another name
  // first.
  return {
      // Options and their confirmation lines
      {"block alignment 0x20 is too small", _sGen40, "-balign 20 in.bin", "/dev/null", 1,
       "Set block alignment to 32.\n" + WriteFailed("in.bin", "in.srec"), "in.srec", _sMissing},
      {"odd block alignment", _sGen40, "-balign 51 in.bin", "/dev/null", 1,
       "Set block alignment to 81.\n" + WriteFailed("in.bin", "in.srec"), "in.srec", _sMissing},
      {"numbers are hexadecimal", _sGen40, "-balign 2000 in.bin", "/dev/null", 0,
       "Set block alignment to 8192.\n" + Done("in.bin", "in.srec"), "in.srec", _s40},
      {"option names ignore case", _sGen40, "-LALIGN 10 -blockalign 0x50 in.bin", "/dev/null", 0,
       "Set line alignment to 16.\nSet block alignment to 80.\n" + Done("in.bin", "in.srec"), "in.srec",
       "S1230000000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1FEC\r\n\r\n\r\n"
       "S10B00202021222324252627B8\r\nS9030000FC\r\n"},
      {"line alignment 0 is refused", _sGen40, "-lalign 0 in.bin", "/dev/null", 1,
       "Set line alignment to 0.\n" + WriteFailed("in.bin", "in.srec"), "in.srec", _sMissing},
      {"odd line alignment", _sGen40, "-lalign 3 in.bin", "/dev/null", 1,
       "Set line alignment to 3.\n" + WriteFailed("in.bin", "in.srec"), "in.srec", _sMissing},

      // Where the data goes and where the file goes
      {"40 bytes at 0: 32 bytes, 8 bytes, end record", _sGen40, "in.bin", "/dev/null", 0, Done("in.bin", "in.srec"),
       "in.srec", _s40},
      {"binary placed at -a", "$FDN gen 0:4:inc -o in.bin", "-a 8000000 in.bin", "/dev/null", 0,
       Done("in.bin", "in.srec"), "in.srec", "S3090800000000010203E8\r\n" + _sEnd},
      {"binary placed at -BaseAddr with 0x", "$FDN gen 0:4:inc -o in.bin", "-BaseAddr 0x8000000 in.bin", "/dev/null",
       0, Done("in.bin", "in.srec"), "in.srec", "S3090800000000010203E8\r\n" + _sEnd},
      {"without -o the file goes to the current folder", "mkdir sub && $FDN gen 0:40:inc -o sub/in.bin",
       "sub/in.bin", "/dev/null", 0, Done("sub/in.bin", "in.srec"), "in.srec", _s40},
      {"-o names the file, its folder is made", _sGen40, "-o out/x.s19 in.bin", "/dev/null", 0,
       Done("in.bin", "x.s19"), "out/x.s19", _s40},
      {"an S-record source in the current folder is replaced by its conditioned form",
       "$FDN gen 0:40:inc -o in.srec && cp in.srec copy.srec && $SORVEL -balign 50 -o want.srec copy.srec",
       "-balign 50 in.srec", "/dev/null", 0, "Set block alignment to 80.\n" + Done("in.srec", "in.srec"), "in.srec",
       "=want.srec"},
      {"HEX source, upper-case extension", "$FDN gen 0:40:inc -o in.hex && mv in.hex IN.HEX", "IN.HEX",
       "/dev/null", 0, Done("IN.HEX", "IN.srec"), "IN.srec", _s40},
      {"empty binary: only the end record", ": > e.bin", "e.bin", "/dev/null", 0, Done("e.bin", "e.srec"), "e.srec",
       _sEnd},
      {"HEX with only its end record: only the end record", "printf \":00000001FF\\r\\n\" > e.hex", "e.hex",
       "/dev/null", 0, Done("e.hex", "e.srec"), "e.srec", _sEnd},
      {"data ending at 0xFFFFFFFF", "$FDN gen 0:16:03 -o top.bin", "-a FFFFFFF0 top.bin", "/dev/null", 0,
       Done("top.bin", "top.srec"), "top.srec", "S315FFFFFFF003030303030303030303030303030303CD\r\n" + _sEnd},

      // Arguments the program refuses
      {"no arguments, input at its end", "", "", "/dev/null", 1,
       "No source file specified.\n\n\nPress any key to exit\n", nullptr, ""},
      {"no arguments, one key piped in", "printf k > key", "", "key", 1,
       "No source file specified.\n\n\nPress any key to exit\n", nullptr, ""},
      {"six arguments", _sGen40, "-a 0 -a 0 -a in.bin", "/dev/null", 1, "Too many arguments.\n", "in.srec",
       _sMissing},
      {"unknown option", _sGen40, "-x 1 in.bin", "/dev/null", 1, "Invalid argument specified.\n", "in.srec",
       _sMissing},
      {"value without a hexadecimal digit", _sGen40, "-a zz in.bin", "/dev/null", 1, "Invalid argument specified.\n",
       "in.srec", _sMissing},
      {"option without its value", _sGen40, "-a in.bin", "/dev/null", 1, "Invalid argument specified.\n",
       "in.srec", _sMissing},
      {"extension .s28 is not in the table", "$FDN gen 0:4:inc -o x.s28", "x.s28", "/dev/null", 1,
       "Failed to open source file x.s28.\nUnsupported file extension.\n", "x.srec", _sMissing},
      {"extension .txt is not in the table", "$FDN gen 0:4:inc -o x.txt", "x.txt", "/dev/null", 1,
       "Failed to open source file x.txt.\nUnsupported file extension.\n", "x.srec", _sMissing},
      {"no extension", "printf x > noext", "noext", "/dev/null", 1,
       "Failed to open source file noext.\nUnsupported file extension.\n", "noext.srec", _sMissing},
      {"a source path of 8192 characters is refused, not cut", "", LongPath, "/dev/null", 1,
       ("Failed to open source file " + LongPath).substr(0, 2047), nullptr, ""},

      // Sources the readers refuse: their text, then the result line
      {"missing source", "", "nope.srec", "/dev/null", 1,
       "Reading source file from nope.srec.\nCould not open file [nope.srec]\nFile not found!\n"
       "Failed with error code -1\n",
       "nope.srec", _sMissing},
      {"a FIFO as source is refused, never waited on", "mkfifo in.bin", "in.bin", "/dev/null", 1,
       "Reading source file from in.bin.\nCould not open file [in.bin]\nin.bin is not a regular file\n"
       "Failed with error code -1\n",
       "in.srec", _sMissing},
      {"bad checksum: the line is named, the source stays",
       "printf \"S107000000010203F2\\r\\nS1070004000102030F\\r\\n\" > bad.srec && cp bad.srec copy.srec",
       "bad.srec", "/dev/null", 1,
       "Reading source file from bad.srec.\nError in line 2: Checksum error! Checksum in file: 0x0F, checksum "
       "calculated 0xEE\nFailed with error code -1\n",
       "bad.srec", "=copy.srec"},
      {"not a HEX file", "printf \"hello\\r\\n\" > bad.hex", "bad.hex", "/dev/null", 1,
       "Reading source file from bad.hex.\nNot a hex file\nFailed with error code -1\n", "bad.srec", _sMissing},
      {"overlapping records", "printf \"S107000000010203F2\\r\\nS107000200010203F0\\r\\n\" > ov.mot", "ov.mot",
       "/dev/null", 1, "Reading source file from ov.mot.\nError in line 2: Areas overlap\nFailed with error code -1\n",
       "ov.srec", _sMissing},
      {"empty S-record file", ": > e.srec", "e.srec", "/dev/null", 1,
       "Reading source file from e.srec.\nNot a mot file\nFailed with error code -1\n", "e.srec", ""},

      // Layouts and destinations that cannot be written: nothing changes
      {"records that cannot be placed in a block of 34 leave the source as it was",
       "$FDN gen 0:40:inc -o in.srec && cp in.srec copy.srec", "-balign 22 in.srec", "/dev/null", 1,
       "Set block alignment to 34.\n" + WriteFailed("in.srec", "in.srec"), "in.srec", "=copy.srec"},
      {"blocks of 34 that the records fit", "$FDN gen 0:8:inc 0x100:8:inc -o in.hex", "-balign 22 in.hex",
       "/dev/null", 0, "Set block alignment to 34.\n" + Done("in.hex", "in.srec"), "in.srec",
       "S10B00000001020304050607D8\r\n\r\n\r\n\r\nS10B01000001020304050607D7\r\n\r\n\r\n\r\nS9030000FC\r\n"},
      {"data above 0xFFFFFFFF", "$FDN gen 0:32:inc -o hi.bin", "-a FFFFFFF0 hi.bin", "/dev/null", 1,
       WriteFailed("hi.bin", "hi.srec"), "hi.srec", _sMissing},
      {"the parent of -o is a regular file", _sGen40 + " && printf x > f", "-o f/x.srec in.bin", "/dev/null", 1,
       WriteFailed("in.bin", "x.srec"), "f", "x"},
      {"a folder stands where the file goes", _sGen40 + " && mkdir in.srec", "in.bin", "/dev/null", 1,
       WriteFailed("in.bin", "in.srec"), nullptr, ""},
      {"a file without write permission stays", _sGen40 + " && printf old > in.srec && chmod 444 in.srec", "in.bin",
       "/dev/null", 1, WriteFailed("in.bin", "in.srec"), "in.srec", "old"},
      {"-o naming the input is refused before anything is written", _sGen40 + " && cp in.bin copy.bin",
       "-a 0 -o in.bin in.bin", "/dev/null", 1, "Output file is the input file.\nFailed with error code -1\n",
       "in.bin", "=copy.bin"},
      {"-o naming the input through a link is refused", _sGen40 + " && cp in.bin copy.bin && ln -s in.bin l.srec",
       "-o l.srec in.bin", "/dev/null", 1, "Output file is the input file.\nFailed with error code -1\n", "in.bin",
       "=copy.bin"},
      {"the name made from the source links to the source: refused", _sGen40 + " && cp in.bin copy.bin && "
       "ln -s in.bin in.srec", "in.bin", "/dev/null", 1, "Output file is the input file.\nFailed with error code -1\n",
       "in.bin", "=copy.bin"},
      {"a -o path of 8192 characters is refused, not cut", _sGen40, "-o " + LongPath + " in.bin", "/dev/null", 1,
       "Failed with error code -1\n", nullptr, ""},
  };
}

// Runs the rows in order. A failed EXPECT lets the remaining checks and rows go on, but a failed
// ASSERT ends the whole test, so it is used for the shell steps without which a row's results mean
// nothing.
TEST_F(CondTest, CommandLineCases) {
  const std::vector<CLI_CASE> aCase = Cases();
  for (size_t i = 0; i < aCase.size(); i++) {
    const CLI_CASE& c = aCase[i];
    // Names the row in each failure message of this pass, as all rows share the same lines of
    // code.
    SCOPED_TRACE(c.sWhat);
    // A folder per row keeps equal names such as in.bin and in.srec from meeting the files of an
    // earlier row.
    const std::string Sub = "case" + std::to_string(i);
    std::string Out;
    ASSERT_EQ(0, Shell("mkdir " + Sub, &Out)) << Out;
    if (!c.sPrepare.empty()) {
      // SORVEL is set in the same shell, so a row can run the program in its preparation; the time
      // limit of 60 seconds keeps a hanging run from blocking the test. Normal output of the
      // commands is dropped.
      ASSERT_EQ(0, Shell("SORVEL='timeout 60 " + Bin("Sorvel") + "'; { " + c.sPrepare + "; } >/dev/null", &Out, Sub))
          << Out;
    }
    // The run starts in the row's folder, which makes relative paths and the default destination
    // land there.
    EXPECT_EQ(c.Exit, Sorvel(c.sArgs, &Out, Sub, c.sStdin));
    EXPECT_EQ(c.sLines, AfterUsage(Out));
    if (c.sFile != nullptr) {
      std::string Want = c.sWant;
      // A lone "=" would be taken literally; only with a name after it is the text a reference.
      if (Want.size() > 1 && Want[0] == '=') {
        // Read after the run, so the name must be a file that the preparation made and the run
        // does not write, such as copy.srec.
        Want = TestReadFile(P(Sub + "/" + Want.substr(1)));
      }
      EXPECT_TRUE(Same(Want, TestReadFile(P(Sub + "/" + c.sFile)))) << c.sFile;
    }
    // Searches subfolders too, since "-o out/x.s19" writes outside the row's own folder. find
    // succeeds without a match, so only its output tells; a row must not create a *.tmp file
    // itself.
    ASSERT_EQ(0, Shell("find . -name \"*.tmp\"", &Out, Sub));
    EXPECT_EQ("", Out) << "temporary files left behind";
  }
}

// Covers the part that AfterUsage removes in the other test. A run without arguments is enough, as
// the banner is printed before the arguments are looked at.
TEST_F(CondTest, BannerAndUsageLines) {
  std::string Out;
  EXPECT_EQ(1, Sorvel("", &Out));
  const std::string Head = "Kovren conditioner for drag & drop programming files V1.00 (compiled ";
  // The offsets below count from the end of this text, so nothing further can be checked unless
  // the output starts with it.
  ASSERT_EQ(0u, Out.find(Head)) << Out;
  // The build date and time as the compiler gives them: "Mmm dd yyyy hh:mm:ss".
  const std::string Stamp = Out.substr(Head.size(), 20);
  // The stamp is 11 characters of date, a space and 8 of time, 20 in all. A day below 10 is padded
  // with a space, so the positions stay fixed, and checking separators instead of values keeps the
  // test independent of the build time.
  EXPECT_EQ(' ', Stamp[3]);
  EXPECT_EQ(' ', Stamp[11]);
  EXPECT_EQ(':', Stamp[14]);
  EXPECT_EQ(':', Stamp[17]);
  // Everything after the stamp must match to the last character, including the newline printed
  // once the key wait is over.
  EXPECT_EQ(")\n\n"
            "Description: https://www.kovren.example/sorvel\n"
            "Usage: Sorvel [-BaseAddr <Addr>] <InputFile>\n"
            "Accepts hex / mot / srec / bin files as <InputFile>\n"
            "and creates a conditioned *.srec in the directory of <InputFile>.\n"
            "<Addr> is only required for *.bin input files to specify the start address.\n\n"
            "No source file specified.\n\n\nPress any key to exit\n",
            Out.substr(Head.size() + 20));
}

}  // namespace
