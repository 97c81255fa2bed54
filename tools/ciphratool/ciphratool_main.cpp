/*
 * ciphratool command table and dispatch.
 */
#include "ciphratool.h"

#include <cstdio>
#include <cstring>

namespace {

// Maps the first command-line word to a handler and returns the handler's result as the exit code.
// The same table drives the dispatch and the usage text, so a command is added with one row and
// its handler. The library is initialised only after a command has matched.
struct CT_COMMAND {
  const char* sName;     /* command word */
  CT_HANDLER* pfRun;     /* runs the command */
  const char* sUsage;    /* arguments */
};

const CT_COMMAND _aCommand[] = {
  {"enc", CT_CmdEnc, "enc <cipher> <keyhex> <datahex>                 ECB, whole blocks, no padding"},
  {"dec", CT_CmdDec, "dec <cipher> <keyhex> <datahex>"},
  {"dgst", CT_CmdDgst, "dgst <hash> <datahex> [--split 1,7,64,...] [--get-twice]"},
  {"mac", CT_CmdMac, "mac <mac> <keyhex|-null> <datahex> [--iv hex] [--len n] [--split ...]"},
  {"pbkdf2", CT_CmdPbkdf2, "pbkdf2 <passhex|-null> <salthex> <iter> <len>"},
  {"tunnel", CT_CmdTunnel, "tunnel <challengehex> <password-text> <nbytes>  answer, key, keystream"},
  {"drbg", CT_CmdDrbg, "drbg <mech> --entropy H [--nonce H] [--pers H] [--add H] [--reseed H [--reseed-add H]] --len N [--twice [--add2 H]]"},
  {"bench", CT_CmdBench, "bench <alg> [--bytes n] [--seconds s] [--iter n] [--len n]"},
  {"bn", CT_CmdBn, "bn <op> <hex>... [--reducer basic|barrett|mont|f25519|f448] [--batch]   'ciphratool bn' lists the ops"},
  {"prime", CT_CmdPrime, "prime <variant> <bits> <seedhex>                prime, final seed"},
  {"curve", CT_CmdCurve, "curve <name>                                    p a b gx gy n flag oid"},
  {"selftest", CT_CmdSelftest, "selftest                                        built-in published vectors"},
};

// Goes to stderr, which keeps stdout for results that a script may read.
void _Usage() {
  std::fprintf(stderr, "ciphratool: test tool of the crypto library. A data argument '-' reads hex from stdin.\n"
                       "Usage:\n");
  for (const CT_COMMAND& c : _aCommand) {
    std::fprintf(stderr, "  ciphratool %s\n", c.sUsage);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    _Usage();
    return CT_USAGE;
  }
  for (const CT_COMMAND& c : _aCommand) {
    if (std::strcmp(argv[1], c.sName) == 0) {
      // Both calls must come before the handler, since handlers use the library straight away.
      CRYPTO_Init();
      CRYPTO_InstallAll();
      // Program name and command word are dropped: "ciphratool enc A B C" has argc 5, and the
      // handler sees 3 arguments starting at A.
      int r = c.pfRun(argc - 2, argv + 2);
      std::fflush(stdout);
      return r;
    }
  }
  std::fprintf(stderr, "ciphratool: unknown command '%s'\n", argv[1]);
  _Usage();
  return CT_USAGE;
}
