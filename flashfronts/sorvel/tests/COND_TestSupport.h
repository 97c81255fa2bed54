/* Helpers of the conditioner tests: the program, fdn, srec_cat and the block
 * checker run as processes in a fresh folder per test, each bounded by a
 * time-out so that no test can hang on them. */
#ifndef COND_TESTSUPPORT_H
#define COND_TESTSUPPORT_H

#include "TESTSUPPORT.h"

#include <string>

/* The srec_cat options that write the conditioner's record format: no S0 or
 * S5 record, 32-byte records cut from each range start, S9030000FC, CR LF. */
#define COND_SRECCAT_FORMAT \
  " -execution-start-address=0 -o - -motorola -obs=32 -disable=header -disable=data-count -line-termination=crlf"

class CondTest : public TempDirTest {
protected:
  static std::string Bin(const std::string& sName) { return std::string(ZELVO_BIN_DIR) + "/" + sName; }
  static std::string Checker() {
    return std::string(ZELVO_SOURCE_DIR) + "/flashfronts/sorvel/tests/cond_block_check.py";
  }

  /* Runs shell commands in the folder (a subfolder of it when sSub is
   * given) with $FDN naming the fdn tool; their exit status, standard output
   * (and standard error when bWithErrors) in *pOut. Callers bound every
   * program they start with "timeout". */
  int Shell(const std::string& sCmd, std::string* pOut = nullptr, const std::string& sSub = "",
            bool bWithErrors = true) const {
    std::string Where = sSub.empty() ? Dir : P(sSub);
    return TestRunCommand("cd '" + Where + "' && FDN='timeout 60 " + Bin("fdn") + "' && { " + sCmd + "; }" +
                              (bWithErrors ? " 2>&1" : " 2>/dev/null"),
                          pOut);
  }
  /* Writes an image of fdn gen pieces ("ADDR:LEN:PATTERN ...") into the
   * folder, in the format of the file's extension. */
  void Gen(const std::string& sPieces, const std::string& sFile) const {
    std::string Out;
    ASSERT_EQ(0, Shell("$FDN gen " + sPieces + " -o " + sFile, &Out)) << Out;
  }
  /* Runs the program with the arguments in the folder (or a subfolder),
   * standard input from sStdin; its exit code and its standard output. */
  int Sorvel(const std::string& sArgs, std::string* pOut = nullptr, const std::string& sSub = "",
             const std::string& sStdin = "/dev/null") const {
    return Shell("timeout 60 '" + Bin("Sorvel") + "' " + sArgs + " <" + sStdin, pOut, sSub, false);
  }
  /* What srec_cat writes in the conditioner's format for the input (a path
   * and srec_cat's format options); warnings on standard error ignored. */
  std::string SrecCat(const std::string& sInput, const std::string& sMore = "") const {
    std::string Out;
    int r = Shell("timeout 60 srec_cat " + sInput + COND_SRECCAT_FORMAT + sMore, &Out, "", false);
    EXPECT_EQ(0, r) << "srec_cat " << sInput;
    return Out;
  }
  /* The block checker's verdict on a conditioned file: success, or its faults. */
  ::testing::AssertionResult BlocksOk(const std::string& sFile, uint32_t BlockAlign, uint32_t LineAlign) const {
    std::string Out;
    int r = Shell("timeout 60 python3 " + Checker() + " " + sFile + " " + std::to_string(BlockAlign) + " " +
                      std::to_string(LineAlign),
                  &Out);
    if (r == 0) {
      return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << sFile << " B=" << BlockAlign << " L=" << LineAlign << ":\n" << Out;
  }
  /* The program's output after the banner and usage lines. */
  static std::string AfterUsage(const std::string& sOut) {
    const std::string sLast = "to specify the start address.\n\n";
    size_t Pos = sOut.find(sLast);
    return Pos == std::string::npos ? "<no usage lines>" + sOut : sOut.substr(Pos + sLast.size());
  }
  /* Equal byte strings, or where they first differ (never whole files). */
  static ::testing::AssertionResult Same(const std::string& sWant, const std::string& sGot) {
    if (sWant == sGot) {
      return ::testing::AssertionSuccess();
    }
    size_t i = 0;
    while (i < sWant.size() && i < sGot.size() && sWant[i] == sGot[i]) {
      i++;
    }
    return ::testing::AssertionFailure() << "sizes " << sWant.size() << " and " << sGot.size()
                                         << ", first difference at offset " << i << ": \""
                                         << sWant.substr(i, 40) << "\" against \"" << sGot.substr(i, 40) << "\"";
  }
};

#endif
