/* fdn command table and dispatch. */
#include "fdn.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {

// Looks up the first argument in a constant command table and returns the handler's result as the
// exit code. The usage text is printed from the same table, so one new row serves both dispatch
// and help. FDN_ReadFile stands beside the dispatch as a helper that loads a whole file into
// memory for a command.
struct FDN_COMMAND {
  const char* name;     /* command word */
  FDN_HANDLER* handler; /* runs the command */
  const char* help;     /* usage line */
};

const FDN_COMMAND _aCommand[] = {
  {"selfcheck", FDN_CmdSelfCheck, "selfcheck              run a quick check of the foundation"},
  {"crc32", FDN_CmdCrc32, "crc32 FILE             print the CRC-32 of the file (start 0, no inversion) as 8 hex digits"},
  {"crc32c", FDN_CmdCrc32C, "crc32c FILE            print the CRC-32C of the file (start 0, no inversion) as 8 hex digits"},
  {"probedll", FDN_CmdProbeDLL, "probedll STEP...       load the probe library and call it (host PATH, load, fatal, open, usb SN, sn, fw, date, devsel, devindex NAME)"},
  {"gen", FDN_CmdGen, "gen ADDR:LEN:PATTERN... -o OUT  write an image (PATTERN: hex byte, inc, rand:SEED) by OUT's extension"},
  {"convert", FDN_CmdConvert, "convert IN OUT [--base ADDR]  read IN by its extension (.bin at ADDR), write OUT by its extension"},
  {"ranges", FDN_CmdRanges, "ranges IN              print start and end address of every range of IN's image"},
};

void _Usage() {
  std::fprintf(stderr,
               "fdn: test-support command of the Zelvo suite (not a deliverable).\n"
               "Usage: fdn <command> [arguments]\n");
  for (const FDN_COMMAND& c : _aCommand) {
    std::fprintf(stderr, "  fdn %s\n", c.help);
  }
}

}  // namespace

// Returns 0 and a buffer the caller must release with delete[], or -1 after a message, with *data
// and *size left as they were.
int FDN_ReadFile(const char* path, unsigned char** data, unsigned long long* size) {
  FILE* f = std::fopen(path, "rb");
  if (f == nullptr) {
    std::fprintf(stderr, "fdn: cannot open %s\n", path);
    return -1;
  }
  std::fseek(f, 0, SEEK_END);
  long n = std::ftell(f);
  std::fseek(f, 0, SEEK_SET);
  // ftell gives -1 for input that cannot seek, such as a pipe, so only seekable files can be read.
  if (n < 0) {
    std::fclose(f);
    std::fprintf(stderr, "fdn: cannot read %s\n", path);
    return -1;
  }
  // An empty file gets a one-byte buffer while *size is 0.
  unsigned char* p = new unsigned char[n > 0 ? n : 1];
  size_t got = std::fread(p, 1, (size_t)n, f);
  std::fclose(f);
  // A short read counts as a failure; the buffer is freed here because the caller never receives
  // it.
  if (got != (size_t)n) {
    delete[] p;
    std::fprintf(stderr, "fdn: cannot read %s\n", path);
    return -1;
  }
  *data = p;
  *size = (unsigned long long)n;
  return 0;
}

int main(int argc, char** argv) {
  if (argc < 2) {
    _Usage();
    return 2;
  }
  for (const FDN_COMMAND& c : _aCommand) {
    if (strcasecmp(argv[1], c.name) == 0) {
      // The handler sees only what follows the command word: "fdn crc32 a.bin" has argc 3 here,
      // and the handler gets argc 1 with "a.bin" as argv[0].
      return c.handler(argc - 2, argv + 2);
    }
  }
  std::fprintf(stderr, "fdn: unknown command \"%s\"\n", argv[1]);
  _Usage();
  return 2;
}
