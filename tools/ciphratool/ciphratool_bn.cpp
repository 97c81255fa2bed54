/*
 * ciphratool bn <op> <operands...> [--reducer basic|barrett|mont|f25519|f448]:
 * one big-number operation on signed hex operands ("-1f" is negative; a
 * lone "-" reads the operand from stdin; bit and limb counts are decimal). Prints the result as lowercase hex without
 * leading zeros ("0" for zero, "-" before a negative value); the red* ops
 * are the fast field reductions (non-negative x below p^2); divmod prints
 * the quotient and then the remainder (on one line, after a blank). Numbers live on the C heap.
 *
 * With --batch and no operands, each line of stdin is one case (operands
 * separated by blanks) and one line is printed per case: the result (divmod:
 * quotient and remainder separated by a blank), or "error <code>".
 */
#include "ciphratool.h"

#include "CRYPTO_ALLOC.h"
#include "CRYPTO_BN.h"
#include "CRYPTO_EC.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <iterator>

namespace {

CRYPTO_MEM_CONTEXT _Mem = {&CRYPTO_MEM_HEAP, 0, nullptr};

enum ARG { NUM, COUNT };

struct BN_OP {
  const char* sName;  /* op word */
  ARG aArg[3];        /* operand kinds */
  int NumArgs;        /* operands */
  const char* sUsage; /* operands, for the usage text */
};

const BN_OP _aOp[] = {
  {"add", {NUM, NUM}, 2, "x y"},
  {"sub", {NUM, NUM}, 2, "x y"},
  {"mul", {NUM, NUM}, 2, "x y"},
  {"mullow", {NUM, NUM, COUNT}, 3, "x y limbs"},
  {"sqr", {NUM}, 1, "x"},
  {"divmod", {NUM, NUM}, 2, "x d"},
  {"div", {NUM, NUM}, 2, "x d"},
  {"divceil", {NUM, NUM}, 2, "x d"},
  {"mod", {NUM, NUM}, 2, "x d"},
  {"modmul", {NUM, NUM, NUM}, 3, "x y m"},
  {"modexp", {NUM, NUM, NUM}, 3, "x e m"},
  {"gcd", {NUM, NUM}, 2, "a b"},
  {"gcdeuclid", {NUM, NUM}, 2, "a b"},
  {"shl", {NUM, COUNT}, 2, "x bits"},
  {"shr", {NUM, COUNT}, 2, "x bits"},
  {"maskbits", {NUM, COUNT}, 2, "x bits"},
  {"extractbits", {NUM, COUNT, COUNT}, 3, "y offset bits"},
  {"redp192", {NUM}, 1, "x"},
  {"redp224", {NUM}, 1, "x"},
  {"redp256", {NUM}, 1, "x"},
  {"redp384", {NUM}, 1, "x"},
  {"redp521", {NUM}, 1, "x"},
  {"red25519", {NUM}, 1, "x"},
  {"red448", {NUM}, 1, "x"},
};

struct REDUCER_ROW {
  const char* sName;
  const CRYPTO_BN_REDUCER* pReducer;
  const CRYPTO_BIGNUM* pPrime;  /* a special-prime reducer: the one modulus it reduces by; else null */
  const char* sPrime;           /* that prime, for the message */
};

const REDUCER_ROW _aReducer[] = {
  {"basic", &CRYPTO_BN_ReducerBasic, nullptr, nullptr},
  {"barrett", &CRYPTO_BN_ReducerBarrett, nullptr, nullptr},
  {"mont", &CRYPTO_BN_ReducerMontgomery, nullptr, nullptr},
  {"f25519", &CRYPTO_EC_Field25519.Reducer, &CRYPTO_EC_Field25519.P, "2^255 - 19"},
  {"f448", &CRYPTO_EC_Field448.Reducer, &CRYPTO_EC_Field448.P, "2^448 - 2^224 - 1"},
};

int _Usage() {
  std::string s = "usage: ciphratool bn <op> <operands> [--reducer basic|barrett|mont|f25519|f448] [--batch]; ops:";
  for (const BN_OP& op : _aOp) {
    s += std::string(" ") + op.sName + " " + op.sUsage + ";";
  }
  return CT_Error("%s", s.c_str());
}

/* Runs one op; the result in x (and r for divmod). */
int _Run(const BN_OP& op, CRYPTO_BIGNUM* a, const uint32_t* aCount, const CRYPTO_BN_REDUCER* pReducer,
         CRYPTO_BIGNUM* r) {
  CRYPTO_BIGNUM* x = &a[0];
  const char* s = op.sName;
  if (!std::strcmp(s, "add")) return CRYPTO_BN_Add(x, &a[1]);
  if (!std::strcmp(s, "sub")) return CRYPTO_BN_Sub(x, &a[1]);
  if (!std::strcmp(s, "mul")) return CRYPTO_BN_Mul(x, &a[1], &_Mem);
  if (!std::strcmp(s, "mullow")) return CRYPTO_BN_MulLow(x, &a[1], aCount[2], &_Mem);
  if (!std::strcmp(s, "sqr")) return CRYPTO_BN_Sqr(x, &_Mem);
  if (!std::strcmp(s, "divmod")) return CRYPTO_BN_DivMod(x, &a[1], r, &_Mem);
  if (!std::strcmp(s, "div")) return CRYPTO_BN_Div(x, &a[1], &_Mem);
  if (!std::strcmp(s, "divceil")) return CRYPTO_BN_DivCeil(x, &a[1], &_Mem);
  if (!std::strcmp(s, "mod")) return CRYPTO_BN_Mod(x, &a[1], &_Mem);
  if (!std::strcmp(s, "modmul")) return CRYPTO_BN_ModMul(x, &a[1], &a[2], &_Mem);
  if (!std::strcmp(s, "modexp")) return CRYPTO_BN_ModExpWith(x, &a[1], &a[2], pReducer, &_Mem);
  if (!std::strcmp(s, "gcd")) return CRYPTO_BN_Gcd(r, &a[0], &a[1], &_Mem) ?: CRYPTO_BN_Copy(x, r);
  if (!std::strcmp(s, "gcdeuclid")) return CRYPTO_BN_GcdEuclid(r, &a[0], &a[1], &_Mem) ?: CRYPTO_BN_Copy(x, r);
  if (!std::strcmp(s, "shl")) return CRYPTO_BN_Shl(x, aCount[1]);
  if (!std::strcmp(s, "shr")) return CRYPTO_BN_Shr(x, aCount[1]), 0;
  if (!std::strcmp(s, "maskbits")) return CRYPTO_BN_MaskBits(x, aCount[1]), 0;
  if (!std::strcmp(s, "extractbits")) return CRYPTO_BN_ExtractBits(r, x, aCount[1], aCount[2]) ?: CRYPTO_BN_Copy(x, r);
  if (!std::strcmp(s, "redp192")) return CRYPTO_EC_ReduceP192(x);
  if (!std::strcmp(s, "redp224")) return CRYPTO_EC_ReduceP224(x, &_Mem);
  if (!std::strcmp(s, "redp256")) return CRYPTO_EC_ReduceP256(x, &_Mem);
  if (!std::strcmp(s, "redp384")) return CRYPTO_EC_ReduceP384(x, &_Mem);
  if (!std::strcmp(s, "redp521")) return CRYPTO_EC_ReduceP521(x, &_Mem);
  if (!std::strcmp(s, "red25519")) return CRYPTO_EC_Reduce25519(x, &_Mem);
  if (!std::strcmp(s, "red448")) return CRYPTO_EC_Reduce448(x, &_Mem);
  return CT_USAGE;
}

/* One case: parses the operands, runs the op and formats the result (or
 * "error <code>") into *pOut. Returns CT_OK, CT_FAILED or CT_USAGE. */
int _Case(const BN_OP& op, const std::vector<char*>& Pos, const REDUCER_ROW* pReducer, std::string* pOut) {
  if ((int)Pos.size() != op.NumArgs) {
    return CT_Error("usage: ciphratool bn %s %s", op.sName, op.sUsage);
  }
  CRYPTO_BIGNUM a[3], r;
  uint32_t aCount[3] = {0, 0, 0};
  for (CRYPTO_BIGNUM& v : a) {
    CRYPTO_BN_Init(&v, &_Mem);
  }
  CRYPTO_BN_Init(&r, &_Mem);
  int Result = CT_OK;
  for (int i = 0; i < op.NumArgs && Result == CT_OK; i++) {
    std::string What = "operand " + std::to_string(i + 1);
    if (op.aArg[i] == NUM) {
      Result = CT_ParseBignum(Pos[i], What.c_str(), &a[i]) ? CT_USAGE : CT_OK;
    } else {
      Result = CT_ParseCount(Pos[i], What.c_str(), &aCount[i]) ? CT_USAGE : CT_OK;
    }
  }
  // A special-prime reducer reduces by its own prime whatever the modulus:
  // any other modulus would give a wrong result.
  if (Result == CT_OK && std::strcmp(op.sName, "modexp") == 0 && pReducer->pPrime != nullptr &&
      CRYPTO_BN_Cmp(&a[2], pReducer->pPrime) != 0) {
    Result = CT_Error("bn modexp: the %s reducer works only for the modulus %s", pReducer->sName, pReducer->sPrime);
  }
  if (Result == CT_OK) {
    int rc = _Run(op, a, aCount, pReducer->pReducer, &r);
    if (rc != 0) {
      *pOut = "error " + std::to_string(rc);
      Result = CT_FAILED;
    } else {
      *pOut = CT_BignumHex(&a[0]);
      if (std::strcmp(op.sName, "divmod") == 0) {
        *pOut += " " + CT_BignumHex(&r);
      }
    }
  }
  for (CRYPTO_BIGNUM& v : a) {
    CRYPTO_BN_Free(&v);
  }
  CRYPTO_BN_Free(&r);
  return Result;
}

}  // namespace

int CT_ParseBignum(const char* sArg, const char* sWhat, CRYPTO_BIGNUM* x) {
  std::string Text = sArg;
  if (Text == "-") {
    // The operand is read from stdin, surrounding white space dropped.
    Text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    size_t First = Text.find_first_not_of(" \t\r\n"), Last = Text.find_last_not_of(" \t\r\n");
    Text = First == std::string::npos ? "" : Text.substr(First, Last - First + 1);
    if (Text.empty()) {
      CT_Error("%s: stdin holds no hex number", sWhat);
      return -1;
    }
  }
  bool Neg = Text[0] == '-';
  std::string Digits = Neg ? Text.substr(1) : Text;
  if (Digits.empty()) {
    CT_Error("%s: '%s' is not a hex number", sWhat, Text.c_str());
    return -1;
  }
  for (size_t i = 0; i < Digits.size(); i++) {
    if (!std::isxdigit((unsigned char)Digits[i])) {
      CT_Error("%s: '%c' at position %zu is not a hex digit", sWhat, Digits[i], i + 1 + (Neg ? 1 : 0));
      return -1;
    }
  }
  if (Digits.size() % 2 != 0) {
    Digits = "0" + Digits;  // numbers may have an odd digit count
  }
  CT_BYTES b;
  if (CT_ParseHex(Digits.c_str(), sWhat, &b) != 0) {
    return -1;
  }
  if (CRYPTO_BN_LoadBytes(x, b.data(), (uint32_t)b.size()) != 0) {
    CT_Error("%s: out of memory", sWhat);
    return -1;
  }
  if (Neg) {
    CRYPTO_BN_Negate(x);
  }
  return 0;
}

std::string CT_BignumHex(const CRYPTO_BIGNUM* x) {
  uint32_t n = (CRYPTO_BN_BitLength(x) + 7u) / 8u;
  CT_BYTES b(n ? n : 1u);
  CRYPTO_BN_StoreBytes(x, b.data(), (uint32_t)b.size());
  std::string s = CT_Hex(b.data(), b.size());
  size_t Lead = s.find_first_not_of('0');
  s = Lead == std::string::npos ? "0" : s.substr(Lead);
  return CRYPTO_BN_IsNegative(x) ? "-" + s : s;
}

int CT_CmdBn(int argc, char** argv) {
  if (argc < 1) {
    return _Usage();
  }
  const BN_OP* pOp = nullptr;
  for (const BN_OP& op : _aOp) {
    if (std::strcmp(argv[0], op.sName) == 0) {
      pOp = &op;
    }
  }
  if (pOp == nullptr) {
    CT_Error("bn: unknown op '%s'", argv[0]);
    return _Usage();
  }
  const REDUCER_ROW* pReducer = &_aReducer[0];
  bool Batch = false;
  std::vector<char*> Pos;
  for (int i = 1; i < argc; i++) {
    if (std::strcmp(argv[i], "--reducer") == 0 && i + 1 < argc) {
      pReducer = nullptr;
      for (const REDUCER_ROW& r : _aReducer) {
        if (std::strcmp(argv[i + 1], r.sName) == 0) {
          pReducer = &r;
        }
      }
      if (pReducer == nullptr) {
        return CT_Error("--reducer: unknown reducer '%s'; known: basic barrett mont f25519 f448", argv[i + 1]);
      }
      i++;
    } else if (std::strcmp(argv[i], "--batch") == 0) {
      Batch = true;
    } else if (std::strncmp(argv[i], "--", 2) == 0) {
      return CT_Error("bn: unknown option '%s'", argv[i]);
    } else {
      Pos.push_back(argv[i]);
    }
  }
  if (Batch) {
    if (!Pos.empty()) {
      return CT_Error("bn --batch reads its cases from stdin; no operands on the command line");
    }
    std::string Line;
    int Exit = CT_OK;
    while (std::getline(std::cin, Line)) {
      std::vector<std::string> Words;
      size_t i = 0;
      while ((i = Line.find_first_not_of(" \t\r", i)) != std::string::npos) {
        size_t j = Line.find_first_of(" \t\r", i);
        Words.push_back(Line.substr(i, j == std::string::npos ? std::string::npos : j - i));
        i = j;
      }
      if (Words.empty()) {
        continue;
      }
      std::vector<char*> Args;
      for (std::string& w : Words) {
        Args.push_back(&w[0]);
      }
      std::string Out;
      int r = _Case(*pOp, Args, pReducer, &Out);
      if (r == CT_USAGE) {
        Exit = CT_USAGE;
        break;
      }
      std::printf("%s\n", Out.c_str());
    }
    return Exit;
  }
  std::string Out;
  int Result = _Case(*pOp, Pos, pReducer, &Out);
  if (Result == CT_OK) {
    std::printf("%s\n", Out.c_str());
  } else if (Result == CT_FAILED) {
    CT_Error("bn %s: %s%s", pOp->sName, Out.c_str(),
             Out == "error -405" ? " (zero divisor or modulus)" : "");
  }
  return Result;
}
