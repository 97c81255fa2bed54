/* SP_Script: the library's script engine. A script is C-like source text
 * (functions "int Name(int a, ...)" of up to 8 int parameters, int locals,
 * if/else, while, return, decimal and hexadecimal literals, the C operators
 * on 32-bit integers, string literals only as built-in arguments, "//"
 * comments). Translating (entry 61) checks the syntax and wraps the source
 * in an "SPC1" container; loading (entry 62) parses it into a tree that the
 * calls (65, 73) walk with a step budget. Built-ins reach target memory as
 * the probe does. Every call writes a trace line. */
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "SP.h"
#include "SP_Script.h"

namespace {

// The count belongs to one RUN, so nested user functions draw on the same budget as the function
// that SP_ScriptExec started.
const uint64_t kStepBudget = 1000000;   /* statements and calls of one script call */
// With one step for the call itself and 99 added in _Builtin, a million steps buy somewhat fewer
// than 10000 accesses per script call.
const uint64_t kAccessCost = 100;       /* steps a target access of a built-in costs */
const uint64_t kMaxSleepInsts = 100000000;  /* instructions the core may run in Sleeps of one call */
const int kMaxDepth = 64;               /* nested user-function calls */
// One pair of parentheses uses two levels, since _Expr and _Unary each count one; each nested
// statement uses one more.
const int kMaxNesting = 200;            /* nested statements and expressions of the source */
const int kMaxChain = 1000;             /* operators in a row of one expression level */
// kMaxDepth alone does not bound the stack: a chain of 999 operators nests about as many _Eval
// calls inside a single function, and 64 such functions could stack up.
const int kMaxEvalDepth = 4000;         /* nested evaluation of one call chain (bounds the stack) */
const uint32_t kMaxArgs = 8;

/*********************************************************************
 * Tokens
 */
enum TOK { T_END, T_NUM, T_IDENT, T_STR, T_OP };

// Kind decides which fields count: s is empty for T_NUM and T_END, and Value is 0 for all kinds
// but T_NUM.
struct TOKEN {
  TOK         Kind;
  std::string s;      /* identifier, operator or string contents */
  uint32_t    Value;  /* number */
  int         Line;
};

// Thrown by _Tokenize and PARSER at the first mistake, which ends the translation; SP_ScriptCheck
// and SP_ScriptLoad catch it.
struct SYNTAX_ERROR {
  int         Line;
  std::string sText;
};

// Splits the whole source before parsing starts. The list ends with one T_END token, which the
// parser relies on for looking ahead without a bounds check.
std::vector<TOKEN> _Tokenize(const std::string& sSrc) {
  std::vector<TOKEN> v;
  int Line = 1;
  size_t i = 0, n = sSrc.size();
  static const char* const _asOp2[] = {"<<", ">>", "<=", ">=", "==", "!=", "&&", "||"};
  while (i < n) {
    char c = sSrc[i];
    if (c == '\n') {
      Line++;
      i++;
    } else if (c == ' ' || c == '\t' || c == '\r') {
      i++;
    } else if (c == '/' && i + 1 < n && sSrc[i + 1] == '/') {
      while (i < n && sSrc[i] != '\n') {
        i++;
      }
    } else if (isdigit((unsigned char)c)) {
      size_t j = i;
      uint64_t Val = 0;
      // Only the 0x prefix changes the base; a leading zero does not, so 010 is ten here and not
      // eight as in C.
      bool Hex = c == '0' && i + 1 < n && (sSrc[i + 1] == 'x' || sSrc[i + 1] == 'X');
      j = Hex ? i + 2 : i;
      size_t Start = j;
      while (j < n && (Hex ? isxdigit((unsigned char)sSrc[j]) : isdigit((unsigned char)sSrc[j]))) {
        char d = sSrc[j];
        Val = Val * (Hex ? 16 : 10) + (uint64_t)(isdigit((unsigned char)d) ? d - '0' : (tolower(d) - 'a' + 10));
        // Testing after each digit keeps Val within 32 bits before the next multiplication, so the
        // 64-bit sum cannot wrap however long the literal is.
        if (Val > 0xFFFFFFFFull) {
          throw SYNTAX_ERROR{Line, "number too large"};
        }
        j++;
      }
      // Refuses "0x" without digits, and a number that runs into a name: 12ab is an error rather
      // than the number 12 followed by the identifier ab.
      if (j == Start || (j < n && (isalnum((unsigned char)sSrc[j]) || sSrc[j] == '_'))) {
        throw SYNTAX_ERROR{Line, "malformed number"};
      }
      v.push_back({T_NUM, "", (uint32_t)Val, Line});
      i = j;
    } else if (isalpha((unsigned char)c) || c == '_') {
      size_t j = i;
      while (j < n && (isalnum((unsigned char)sSrc[j]) || sSrc[j] == '_')) {
        j++;
      }
      v.push_back({T_IDENT, sSrc.substr(i, j - i), 0, Line});
      i = j;
    } else if (c == '"') {
      size_t j = i + 1;
      std::string s;
      while (j < n && sSrc[j] != '"' && sSrc[j] != '\n') {
        if (sSrc[j] == '\\' && j + 1 < n) {
          char e = sSrc[++j];
          // Only n and t have a special meaning; after a backslash another character stands for
          // itself, which is how a quote or a backslash gets into a string.
          s += e == 'n' ? '\n' : e == 't' ? '\t' : e;
        } else {
          s += sSrc[j];
        }
        j++;
      }
      if (j >= n || sSrc[j] != '"') {
        throw SYNTAX_ERROR{Line, "unterminated string"};
      }
      v.push_back({T_STR, s, 0, Line});
      i = j + 1;
    } else {
      std::string Op(1, c);
      // A two-character operator wins over its first character, so "<=" is not read as "<" and
      // "=". Pairs missing from the list stay separate: "--x" gives two minus signs and negates x
      // twice.
      for (const char* s2 : _asOp2) {
        if (sSrc.compare(i, 2, s2) == 0) {
          Op = s2;
        }
      }
      if (Op.size() == 1 && std::strchr("+-*/%&|^~!<>=(){},;", c) == nullptr) {
        throw SYNTAX_ERROR{Line, std::string("unexpected character '") + c + "'"};
      }
      v.push_back({T_OP, Op, 0, Line});
      i += Op.size();
    }
  }
  v.push_back({T_END, "", 0, Line});
  return v;
}

/*********************************************************************
 * Tree
 */
enum NODE_KIND { N_NUM, N_VAR, N_STR, N_ASSIGN, N_UNARY, N_BINARY, N_CALL,
                 N_BLOCK, N_DECL, N_IF, N_WHILE, N_RETURN, N_EXPR, N_EMPTY };

// The meaning of Kids depends on Kind: N_IF holds condition, then-branch and perhaps else-branch;
// N_WHILE condition and body; N_BINARY left and right; N_CALL the arguments; N_DECL and N_RETURN
// at most one expression. _Eval and _Exec index Kids by this layout without checking it.
struct NODE {
  NODE_KIND   Kind;
  int         Line = 0;
  uint32_t    Value = 0;    /* number */
  int         Slot = -1;    /* variable slot */
  std::string s;            /* operator, callee, string */
  std::vector<std::unique_ptr<NODE>> Kids;
};
typedef std::unique_ptr<NODE> PNODE;

// Parameters take slots 0 to NumParams - 1 and locals the slots after them. For "int f(int a, int
// b) { int c; }" NumParams is 2, NumSlots is 3 and c has slot 2.
struct FUNC {
  std::string sName;
  uint32_t    NumParams = 0;
  uint32_t    NumSlots = 0;
  PNODE       pBody;
  int         Line = 0;
};

// The parser takes argument count and type from this table, while _Builtin picks the action by
// comparing names. A new entry therefore needs a branch in _Builtin too, or it ends in the final
// return there, which resets the target.
struct BUILTIN {
  const char* sName;
  uint32_t    NumArgs;
  bool        TakesText;  /* the one argument is a string literal */
};
const BUILTIN _aBuiltin[] = {
    {"ReadU8", 1, false},  {"ReadU16", 1, false}, {"ReadU32", 1, false}, {"WriteU8", 2, false},
    {"WriteU16", 2, false}, {"WriteU32", 2, false}, {"Sleep", 1, false}, {"Report", 1, true},
    {"Error", 1, true},    {"DataSize", 0, false}, {"DataU8", 1, false}, {"DataU32", 1, false},
    {"Halt", 0, false},    {"Go", 0, false},      {"ResetTarget", 0, false}, {"ConfigInt", 1, true},
};

const BUILTIN* _FindBuiltin(const std::string& s) {
  for (const BUILTIN& b : _aBuiltin) {
    if (s == b.sName) {
      return &b;
    }
  }
  return nullptr;
}

// Funcs stays unchanged once parsed; Config can change between calls through SP_ScriptSetConfig.
struct PROGRAM {
  std::map<std::string, FUNC> Funcs;
  std::map<std::string, std::string> Config;  /* key-value pairs of entry 71, for ConfigInt */
};

class PARSER {
 public:
  // Tokenizing happens here already, so the constructor can throw SYNTAX_ERROR and must stand
  // inside the caller's try block, as Parse does.
  explicit PARSER(const std::string& sSrc) : m_v(_Tokenize(sSrc)) {}

  // Fills p in one pass over the tokens and checks user calls afterwards, so a function may call
  // one that is defined further down. After an exception p is only partly filled and must not be
  // run.
  void Parse(PROGRAM* p) {
    std::vector<std::pair<std::string, int>> aCalls;
    while (_Peek().Kind != T_END) {
      FUNC f;
      _Keyword("int");
      f.Line = _Peek().Line;
      f.sName = _Ident("a function name");
      if (_FindBuiltin(f.sName) != nullptr || _IsKeyword(f.sName)) {
        throw SYNTAX_ERROR{f.Line, "\"" + f.sName + "\" cannot be a function name"};
      }
      if (p->Funcs.count(f.sName) != 0) {
        throw SYNTAX_ERROR{f.Line, "function \"" + f.sName + "\" defined twice"};
      }
      // Each function has one flat set of names. Blocks open no scope of their own: a local
      // declared in an inner block stays visible to the end of the function, and a second
      // declaration of the name is refused.
      m_Vars.clear();
      _Expect("(");
      if (!_Accept(")")) {
        do {
          _Keyword("int");
          _Declare(_Ident("a parameter name"));
          if (m_Vars.size() > kMaxArgs) {
            throw SYNTAX_ERROR{_Peek().Line, "more than 8 parameters"};
          }
        } while (_Accept(","));
        _Expect(")");
      }
      // This must be read before _Block runs, because the locals of the body are added to the same
      // map; NumSlots is taken after it for that reason.
      f.NumParams = (uint32_t)m_Vars.size();
      f.pBody = _Block();
      f.NumSlots = (uint32_t)m_Vars.size();
      p->Funcs[f.sName] = std::move(f);
      for (auto& c : m_Calls) {
        aCalls.push_back(c);
      }
      m_Calls.clear();
    }
    // Names are resolved before the arity pass, because _CheckArity looks functions up with at(),
    // which would throw an exception nobody here catches if the name were missing.
    for (auto& c : aCalls) {
      if (p->Funcs.count(c.first) == 0) {
        throw SYNTAX_ERROR{c.second, "unknown function \"" + c.first + "\""};
      }
    }
    for (auto& kv : p->Funcs) {
      _CheckArity(kv.second.pBody.get(), *p);
    }
  }

 private:
  std::vector<TOKEN> m_v;
  size_t m_i = 0;
  std::map<std::string, int> m_Vars;
  std::vector<std::pair<std::string, int>> m_Calls;
  int m_Nesting = 0;

  /* Counts one level of nesting while it lives: deep sources are refused
   * before they could exhaust the parser's stack. */
  struct NEST {
    PARSER& P;
    explicit NEST(PARSER& p) : P(p) {
      // If this throws, the destructor does not run and the count stays one too high, which does
      // no harm because the parser is given up at the first error.
      if (++P.m_Nesting > kMaxNesting) {
        throw SYNTAX_ERROR{P._Peek().Line, "nested too deeply"};
      }
    }
    ~NEST() { P.m_Nesting--; }
  };

  static bool _IsKeyword(const std::string& s) {
    return s == "int" || s == "if" || s == "else" || s == "while" || s == "return";
  }
  const TOKEN& _Peek() const { return m_v[m_i]; }
  // Returns the current token and moves on, but stays on T_END, so m_i remains a valid index. The
  // reference stays valid too, as m_v is not changed after construction.
  const TOKEN& _Next() { return m_v[m_i < m_v.size() - 1 ? m_i++ : m_i]; }
  bool _Accept(const char* sOp) {
    // The Kind must be compared as well, since a string literal may have the same contents as an
    // operator.
    if (_Peek().Kind == T_OP && _Peek().s == sOp) {
      m_i++;
      return true;
    }
    return false;
  }
  [[noreturn]] void _Unexpected(const std::string& sWanted) {
    const TOKEN& t = _Peek();
    std::string sGot = t.Kind == T_END ? "the end of the file" : t.Kind == T_NUM ? "a number"
                       : t.Kind == T_STR ? "a string" : "\"" + t.s + "\"";
    throw SYNTAX_ERROR{t.Line, "expected " + sWanted + ", found " + sGot};
  }
  void _Expect(const char* sOp) {
    if (!_Accept(sOp)) {
      _Unexpected(std::string("\"") + sOp + "\"");
    }
  }
  void _Keyword(const char* s) {
    if (_Peek().Kind != T_IDENT || _Peek().s != s) {
      _Unexpected(std::string("\"") + s + "\"");
    }
    m_i++;
  }
  std::string _Ident(const char* sWhat) {
    if (_Peek().Kind != T_IDENT || _IsKeyword(_Peek().s)) {
      _Unexpected(sWhat);
    }
    return _Next().s;
  }
  int _Declare(const std::string& s) {
    if (m_Vars.count(s) != 0) {
      throw SYNTAX_ERROR{_Peek().Line, "\"" + s + "\" declared twice"};
    }
    // The slot is taken before the insertion below, which makes the map grow. As names are not
    // removed within a function, slots run from 0 without gaps.
    int Slot = (int)m_Vars.size();
    m_Vars[s] = Slot;
    return Slot;
  }
  // The line is that of the next unconsumed token. _Binary and _Unary call this before _Next to
  // get the operator's own line.
  PNODE _New(NODE_KIND k) {
    PNODE p(new NODE);
    p->Kind = k;
    p->Line = _Peek().Line;
    return p;
  }
  PNODE _Block() {
    PNODE p = _New(N_BLOCK);
    _Expect("{");
    while (!_Accept("}")) {
      // Without this test a missing brace would be reported by _Stmt as a missing expression.
      if (_Peek().Kind == T_END) {
        _Unexpected("\"}\"");
      }
      p->Kids.push_back(_Stmt());
    }
    return p;
  }
  // Chooses the statement by its first token; what fits no other form is parsed as an expression
  // followed by ";".
  PNODE _Stmt() {
    NEST Nest(*this);
    const TOKEN& t = _Peek();
    if (t.Kind == T_OP && t.s == "{") {
      return _Block();
    }
    if (t.Kind == T_OP && t.s == ";") {
      m_i++;
      return _New(N_EMPTY);
    }
    if (t.Kind == T_IDENT && t.s == "int") {
      m_i++;
      // "int a = 1, b;" becomes a block with one N_DECL per name, so that it is still a single
      // statement in the tree.
      PNODE p = _New(N_BLOCK);
      do {
        PNODE d = _New(N_DECL);
        // The name is declared before its initializer is parsed, so "int a = a + 1;" is accepted
        // and reads what the slot holds at that moment: 0 on the first pass, the previous value
        // when a loop comes round again.
        d->Slot = _Declare(_Ident("a variable name"));
        if (_Accept("=")) {
          d->Kids.push_back(_Expr());
        }
        p->Kids.push_back(std::move(d));
      } while (_Accept(","));
      _Expect(";");
      return p;
    }
    if (t.Kind == T_IDENT && t.s == "if") {
      m_i++;
      PNODE p = _New(N_IF);
      _Expect("(");
      p->Kids.push_back(_Expr());
      _Expect(")");
      p->Kids.push_back(_Stmt());
      // The innermost open "if" sees the "else" first and takes it: in "if (a) if (b) x = 1; else
      // x = 2;" the else belongs to b.
      if (_Peek().Kind == T_IDENT && _Peek().s == "else") {
        m_i++;
        p->Kids.push_back(_Stmt());
      }
      return p;
    }
    if (t.Kind == T_IDENT && t.s == "while") {
      m_i++;
      PNODE p = _New(N_WHILE);
      _Expect("(");
      p->Kids.push_back(_Expr());
      _Expect(")");
      p->Kids.push_back(_Stmt());
      return p;
    }
    if (t.Kind == T_IDENT && t.s == "return") {
      m_i++;
      PNODE p = _New(N_RETURN);
      if (!_Accept(";")) {
        p->Kids.push_back(_Expr());
        _Expect(";");
      }
      return p;
    }
    PNODE p = _New(N_EXPR);
    p->Kids.push_back(_Expr());
    _Expect(";");
    return p;
  }
  PNODE _Expr() {
    NEST Nest(*this);
    // Looks one token past the name to tell an assignment from a use; an identifier is not the
    // last token, so the index is in range. The recursion makes "a = b = 3" set b first. Inside a
    // larger expression an assignment needs parentheses, as in "x + (y = 2)".
    if (_Peek().Kind == T_IDENT && m_v[m_i + 1].Kind == T_OP && m_v[m_i + 1].s == "=") {
      PNODE p = _New(N_ASSIGN);
      p->Slot = _Var(_Next().s);
      m_i++;
      p->Kids.push_back(_Expr());
      return p;
    }
    return _Binary(0);
  }
  int _Var(const std::string& s) {
    auto it = m_Vars.find(s);
    if (it == m_Vars.end()) {
      throw SYNTAX_ERROR{_Peek().Line, "unknown variable \"" + s + "\""};
    }
    return it->second;
  }
  // A higher number binds tighter; -1 for other tokens, such as ")" or "=", ends the expression in
  // _Binary.
  static int _Prec(const std::string& s) {
    static const std::map<std::string, int> m = {
        {"||", 1}, {"&&", 2}, {"|", 3}, {"^", 4}, {"&", 5}, {"==", 6}, {"!=", 6}, {"<", 7}, {"<=", 7},
        {">", 7}, {">=", 7}, {"<<", 8}, {">>", 8}, {"+", 9}, {"-", 9}, {"*", 10}, {"/", 10}, {"%", 10}};
    auto it = m.find(s);
    return it == m.end() ? -1 : it->second;
  }
  // Precedence climbing: operators below MinPrec are left to the caller, and the right side is
  // parsed with Prec + 1, which makes equal operators group to the left. In "2+3*4" the right side
  // of "+" is read with 10 and takes "3*4". In "10-4-3" it stops at the second "-" (9 < 10),
  // giving (10-4)-3 = 3.
  PNODE _Binary(int MinPrec) {
    PNODE l = _Unary();
    for (int Chain = 0;; ++Chain) {
      // The loop does not recurse for a left-grouped chain, so NEST does not see it, yet
      // _CheckArity and _Eval recurse down the resulting tree.
      if (Chain >= kMaxChain) {  /* each operator deepens the tree by one */
        throw SYNTAX_ERROR{_Peek().Line, "expression too long"};
      }
      const TOKEN& t = _Peek();
      int Prec = t.Kind == T_OP ? _Prec(t.s) : -1;
      if (Prec < 0 || Prec <= MinPrec - 1 || Prec < MinPrec) {
        return l;
      }
      PNODE p = _New(N_BINARY);
      p->s = _Next().s;
      p->Kids.push_back(std::move(l));
      p->Kids.push_back(_Binary(Prec + 1));
      l = std::move(p);
    }
  }
  // Signs apply to the operand right after them, before any binary operator: "-2*3" is (-2)*3.
  // Each sign counts as a nesting level.
  PNODE _Unary() {
    NEST Nest(*this);
    const TOKEN& t = _Peek();
    if (t.Kind == T_OP && (t.s == "-" || t.s == "!" || t.s == "~" || t.s == "+")) {
      PNODE p = _New(N_UNARY);
      p->s = _Next().s;
      p->Kids.push_back(_Unary());
      return p;
    }
    return _Primary();
  }
  PNODE _Primary() {
    const TOKEN& t = _Peek();
    if (t.Kind == T_NUM) {
      PNODE p = _New(N_NUM);
      p->Value = _Next().Value;
      return p;
    }
    if (_Accept("(")) {
      PNODE p = _Expr();
      _Expect(")");
      return p;
    }
    if (t.Kind == T_STR) {
      throw SYNTAX_ERROR{t.Line, "a string is only allowed as the argument of Report, Error or ConfigInt"};
    }
    if (t.Kind != T_IDENT || _IsKeyword(t.s)) {
      _Unexpected("an expression");
    }
    std::string sName = _Next().s;
    // Only a following "(" makes a name a call. Variables and functions are looked up separately,
    // so a local may share its name with a function or a built-in.
    if (!_Accept("(")) {
      PNODE p = _New(N_VAR);
      p->Slot = _Var(sName);
      return p;
    }
    PNODE p = _New(N_CALL);
    p->s = sName;
    const BUILTIN* b = _FindBuiltin(sName);
    if (!_Accept(")")) {
      do {
        if (b != nullptr && b->TakesText) {
          if (_Peek().Kind != T_STR) {
            _Unexpected("a string");
          }
          PNODE q = _New(N_STR);
          q->s = _Next().s;
          p->Kids.push_back(std::move(q));
        } else {
          p->Kids.push_back(_Expr());
        }
      } while (_Accept(","));
      _Expect(")");
    }
    if (b != nullptr) {
      // _Builtin relies on this count when it reads a[1] or Kids[0] without a test. User functions
      // may not be known yet, so their calls are noted for Parse to check.
      if (p->Kids.size() != b->NumArgs) {
        throw SYNTAX_ERROR{p->Line, sName + "() takes " + std::to_string(b->NumArgs) + " argument" +
                                        (b->NumArgs == 1 ? "" : "s")};
      }
    } else {
      m_Calls.push_back({sName, p->Line});
    }
    return p;
  }
  // Walks the whole tree of one function. The entry function is the only one whose argument count
  // can still differ at run time, because it comes from the caller of SP_ScriptExec.
  void _CheckArity(const NODE* p, const PROGRAM& Prog) {
    if (p->Kind == N_CALL && _FindBuiltin(p->s) == nullptr) {
      const FUNC& f = Prog.Funcs.at(p->s);
      if (p->Kids.size() != f.NumParams) {
        throw SYNTAX_ERROR{p->Line, p->s + "() takes " + std::to_string(f.NumParams) + " argument" +
                                        (f.NumParams == 1 ? "" : "s")};
      }
    }
    for (const PNODE& k : p->Kids) {
      _CheckArity(k.get(), Prog);
    }
  }
};

/*********************************************************************
 * Running
 */
struct RUN_ERROR {
  // Becomes the return value of SP_ScriptExec, while sText goes to SP_ErrorOut.
  int         Status;
  std::string sText;
};

// The state of one SP_ScriptExec call, passed by reference through all evaluation so that the
// limits cover nested functions together. It is dropped after an error, so its counters need not
// be put right then.
struct RUN {
  const PROGRAM* pProg;
  uint64_t       Steps = 0;
  int            Depth = 0;
  int            EvalDepth = 0;
  const uint8_t* pData = nullptr;
  uint32_t       DataSize = 0;
  uint64_t       SleepInsts = 0;  /* run by Sleep so far */
};

// Carries a script's "return" as a C++ exception from any depth of blocks and loops up to the
// _Call that runs the function.
struct RETURN_VALUE {
  int32_t Value;
};

void _Step(RUN& r, int Line) {
  if (++r.Steps > kStepBudget) {
    throw RUN_ERROR{SP_SCRIPT_ERR_BUDGET, "line " + std::to_string(Line) + ": step budget exhausted"};
  }
}

int32_t _Call(RUN& r, const FUNC& f, const std::vector<int32_t>& aArg);

// Runs the built-in named by p->s. The arguments in a are already evaluated; text arguments are
// read from the node instead. A failed read or write of memory throws and ends the script, so the
// script does not see a made-up value.
int32_t _Builtin(RUN& r, const NODE* p, const std::vector<int32_t>& a) {
  const std::string& s = p->s;
  std::string sAt = "line " + std::to_string(p->Line) + ": ";
  auto MemFail = [&](uint32_t Addr) {
    char ac[16];
    std::snprintf(ac, sizeof(ac), "0x%08X", Addr);
    return RUN_ERROR{SP_SCRIPT_ERR_MEMORY, sAt + s + "(" + ac + ") failed"};
  };
  uint32_t A0 = a.empty() ? 0 : (uint32_t)a[0];
  uint8_t Status = 0;
  bool Access = s.compare(0, 4, "Read") == 0 || s.compare(0, 5, "Write") == 0 || s == "Halt" || s == "Go" ||
                s == "ResetTarget" || s == "Sleep";
  // Starts at 1 because _Eval has already charged one step for the call, which makes kAccessCost
  // in total.
  for (uint64_t k = 1; Access && k < kAccessCost; ++k) {
    _Step(r, p->Line);  /* a target access costs more than a statement */
  }
  // Each width is read into a variable of its own size and then zero-extended: a byte 0xFF gives
  // 255, whereas a word 0xFFFFFFFF gives -1, as script values are signed.
  if (s == "ReadU8" || s == "ReadU16" || s == "ReadU32") {
    uint32_t v = 0;
    int Rr;
    if (s == "ReadU8") {
      uint8_t b = 0;
      Rr = SPI_ReadMemU8(A0, 1, &b, &Status);
      v = b;
    } else if (s == "ReadU16") {
      uint16_t h = 0;
      Rr = SPI_ReadMemU16(A0, 1, &h, &Status);
      v = h;
    } else {
      Rr = SPI_ReadMemU32(A0, 1, &v, &Status);
    }
    if (Rr < 0 || Status != 0) {
      throw MemFail(A0);
    }
    return (int32_t)v;
  }
  if (s == "WriteU8" || s == "WriteU16" || s == "WriteU32") {
    uint32_t v = (uint32_t)a[1];
    // Narrow writes keep the low bits only: WriteU8(a, 0x1FF) writes 0xFF.
    int Rr = s == "WriteU8" ? SPI_WriteU8(A0, (uint8_t)v) : s == "WriteU16" ? SPI_WriteU16(A0, (uint16_t)v)
                                                                              : SPI_WriteU32(A0, v);
    if (Rr != 0) {
      throw MemFail(A0);
    }
    return 0;
  }
  if (s == "Sleep") {
    SP_TARGET* pT = SP_ConnectedTarget();
    // Without a target, or with a halted core, Sleep passes no time and returns at once.
    if (pT != nullptr && pT->pCore && !pT->pCore->IsHalted()) {
      // The argument counts milliseconds. At a CPUHz of 100000000 one of them is 100000
      // instructions, so the allowance lasts 1000 ms per script call: after three Sleep(300) a
      // fourth gets only the remaining 10000000 instructions. A negative argument turns into a
      // huge count and is cut the same way.
      uint64_t n = (uint64_t)A0 * (pT->pConf->CPUHz / 1000u);
      uint64_t Left = kMaxSleepInsts - r.SleepInsts;
      n = n < Left ? n : Left;  /* virtual time: the core runs on, within the call's allowance */
      r.SleepInsts += n;
      SP_PassTime(pT, SP_ClockCycles(pT) + n);
    }
    return 0;
  }
  if (s == "Report") {
    // The text is passed as an argument and not as the format, so a percent sign in a script is
    // printed as it stands.
    SP_LogOut("%s", p->Kids[0]->s.c_str());
    return 0;
  }
  if (s == "Error") {
    SP_ErrorOut("%s", p->Kids[0]->s.c_str());
    return 0;
  }
  if (s == "ConfigInt") {
    /* the registered value as a number; 0 when missing or not a number */
    auto it = r.pProg->Config.find(p->Kids[0]->s);
    if (it == r.pProg->Config.end()) {
      return 0;
    }
    const char* sValue = it->second.c_str();
    char* pEnd = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so an older error would
    // otherwise make a good value count as 0.
    errno = 0;
    // Base 0 accepts 0x and also octal: "010" gives 8 here, unlike a literal in the script source.
    long long v = strtoll(sValue, &pEnd, 0);
    // Accepts signed and unsigned 32-bit values, so "4294967295" comes back as -1. Trailing
    // characters make the whole value 0.
    if (pEnd == sValue || *pEnd != '\0' || errno != 0 || v < INT32_MIN || v > (long long)UINT32_MAX) {
      return 0;
    }
    return (int32_t)(uint32_t)v;
  }
  if (s == "DataSize") {
    return (int32_t)r.DataSize;
  }
  if (s == "DataU8" || s == "DataU32") {
    uint32_t n = s == "DataU8" ? 1 : 4;
    // The index counts elements, not bytes: DataU32(2) reads bytes 8 to 11 and needs a DataSize of
    // at least 12. In 32 bits an index of 0x40000000 times 4 would wrap to 0 and pass; the 64-bit
    // product does not. With no data DataSize is 0, so pData is not touched.
    if ((uint64_t)A0 * n + n > r.DataSize) {
      throw RUN_ERROR{SP_SCRIPT_ERR_MEMORY, sAt + s + "(" + std::to_string(A0) + ") is beyond the data"};
    }
    uint32_t v = 0;
    // Copying works at any alignment of the caller's buffer; v starts at 0 because DataU8 fills
    // just one byte.
    std::memcpy(&v, r.pData + (uint64_t)A0 * n, n);
    return (int32_t)v;
  }
  if (s == "Halt") {
    return SPI_Halt() == 0 ? 0 : -1;
  }
  if (s == "Go") {
    SPI_Go();
    return 0;
  }
  return SPI_Reset();  /* ResetTarget */
}

/* One level of evaluation while it lives (statements, expressions, calls). */
struct EVAL_LEVEL {
  RUN& R;
  explicit EVAL_LEVEL(RUN& r) : R(r) {
    // Statements and expressions share this count, and it carries on across user-function calls,
    // since it lives in RUN and not in the frame.
    if (++R.EvalDepth > kMaxEvalDepth) {
      throw RUN_ERROR{SP_SCRIPT_ERR_DEPTH, "calls nested too deeply"};
    }
  }
  ~EVAL_LEVEL() { R.EvalDepth--; }
};

// Computes one expression. V is the frame of the running function, and the slots stored by the
// parser index it directly.
int32_t _Eval(RUN& r, const NODE* p, std::vector<int32_t>& V) {
  EVAL_LEVEL Level(r);
  switch (p->Kind) {
    case N_NUM: return (int32_t)p->Value;
    case N_VAR: return V[p->Slot];
    case N_ASSIGN: return V[p->Slot] = _Eval(r, p->Kids[0].get(), V);
    case N_UNARY: {
      uint32_t x = (uint32_t)_Eval(r, p->Kids[0].get(), V);
      return p->s == "-" ? (int32_t)(0u - x) : p->s == "!" ? (x == 0) : p->s == "~" ? (int32_t)~x : (int32_t)x;
    }
    case N_BINARY: {
      const std::string& op = p->s;
      int32_t l = _Eval(r, p->Kids[0].get(), V);
      // The short-circuit operators must come before the right side is evaluated below, so that "p
      // != 0 && ReadU32(p)" does not read when p is 0. Both yield 0 or 1.
      if (op == "&&") {
        return l != 0 && _Eval(r, p->Kids[1].get(), V) != 0;
      }
      if (op == "||") {
        return l != 0 || _Eval(r, p->Kids[1].get(), V) != 0;
      }
      int32_t rr = _Eval(r, p->Kids[1].get(), V);
      // Sums, differences and products are computed unsigned, where wrapping is defined:
      // 2147483647 + 1 gives -2147483648.
      uint32_t a = (uint32_t)l, b = (uint32_t)rr;
      if (op == "+") return (int32_t)(a + b);
      if (op == "-") return (int32_t)(a - b);
      if (op == "*") return (int32_t)(a * b);
      if (op == "/" || op == "%") {
        if (rr == 0) {
          throw RUN_ERROR{SP_SCRIPT_ERR_DIV_ZERO, "line " + std::to_string(p->Line) + ": division by zero"};
        }
        // This quotient does not fit into 32 bits, and dividing would be undefined behavior in
        // C++.
        if (l == INT32_MIN && rr == -1) {
          return op == "/" ? INT32_MIN : 0;
        }
        return op == "/" ? l / rr : l % rr;
      }
      if (op == "&") return (int32_t)(a & b);
      if (op == "|") return (int32_t)(a | b);
      if (op == "^") return (int32_t)(a ^ b);
      // The shift count is taken modulo 32, as a larger one would be undefined in C++: 1 << 33
      // gives 2.
      if (op == "<<") return (int32_t)(a << (b & 31));
      // Shifts in zeros even for negative values: -8 >> 1 gives 2147483644.
      if (op == ">>") return (int32_t)(a >> (b & 31));
      if (op == "==") return l == rr;
      if (op == "!=") return l != rr;
      // Comparisons are signed, so an address such as 0x80000000 counts as less than 0.
      if (op == "<") return l < rr;
      if (op == "<=") return l <= rr;
      if (op == ">") return l > rr;
      return l >= rr;
    }
    case N_CALL: {
      _Step(r, p->Line);
      std::vector<int32_t> aArg;
      for (const PNODE& k : p->Kids) {
        // A string argument puts a 0 in its place, since _Eval has no case for N_STR.
        aArg.push_back(k->Kind == N_STR ? 0 : _Eval(r, k.get(), V));
      }
      // No user function can be hidden by this order, because Parse refuses the names of
      // built-ins.
      if (_FindBuiltin(p->s) != nullptr) {
        return _Builtin(r, p, aArg);
      }
      return _Call(r, r.pProg->Funcs.at(p->s), aArg);
    }
    default: return 0;
  }
}

// Runs one statement and charges one step for it. "int a;" costs two, one for its block and one
// for the declaration.
void _Exec(RUN& r, const NODE* p, std::vector<int32_t>& V) {
  EVAL_LEVEL Level(r);
  _Step(r, p->Line);
  switch (p->Kind) {
    case N_BLOCK:
      for (const PNODE& k : p->Kids) {
        _Exec(r, k.get(), V);
      }
      break;
    // A declaration without initializer sets the variable to 0 each time it is executed, also in a
    // loop.
    case N_DECL: V[p->Slot] = p->Kids.empty() ? 0 : _Eval(r, p->Kids[0].get(), V); break;
    case N_IF:
      if (_Eval(r, p->Kids[0].get(), V) != 0) {
        _Exec(r, p->Kids[1].get(), V);
      } else if (p->Kids.size() > 2) {
        _Exec(r, p->Kids[2].get(), V);
      }
      break;
    case N_WHILE:
      while (_Eval(r, p->Kids[0].get(), V) != 0) {
        _Exec(r, p->Kids[1].get(), V);
        // Charged per round on top of the body's own steps: "while (1) ;" uses two steps a round
        // and ends with the budget error after about 500000 rounds.
        _Step(r, p->Line);
      }
      break;
    case N_RETURN: throw RETURN_VALUE{p->Kids.empty() ? 0 : _Eval(r, p->Kids[0].get(), V)};
    case N_EXPR: _Eval(r, p->Kids[0].get(), V); break;
    default: break;
  }
}

// Runs a user function in a fresh frame and returns its value, or 0 when the body ends without
// "return". The entry function counts as depth 1, so the 65th nested call fails.
int32_t _Call(RUN& r, const FUNC& f, const std::vector<int32_t>& aArg) {
  if (++r.Depth > kMaxDepth) {
    throw RUN_ERROR{SP_SCRIPT_ERR_DEPTH, f.sName + "(): calls nested too deeply"};
  }
  std::vector<int32_t> V(f.NumSlots > 0 ? f.NumSlots : 1, 0);
  // Script calls match NumParams, but SP_ScriptExec may pass fewer arguments; the remaining
  // parameters keep the 0 from the frame.
  for (size_t i = 0; i < aArg.size() && i < f.NumParams; ++i) {
    V[i] = aArg[i];
  }
  int32_t Result = 0;
  try {
    _Exec(r, f.pBody.get(), V);
  } catch (const RETURN_VALUE& rv) {
    Result = rv.Value;
  }
  r.Depth--;
  return Result;
}

/*********************************************************************
 * Containers and handles
 */
const uint32_t kVersion = 1;

// Reads in the host's byte order, the same way SP_ScriptContainer writes, and at any alignment.
uint32_t _U32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

/* The source of an SPC1 container, or of the "PCODE" entry of a PCV2 one. */
bool _SourceOf(const uint8_t* p, uint32_t n, std::string* psSrc) {
  // Layout: 4 bytes of mark, 4 of version, 4 of source length, then the text. Testing n >= 12
  // first keeps n - 12 from wrapping. Bytes after the stated length are ignored.
  if (n >= 12 && std::memcmp(p, "SPC1", 4) == 0) {
    uint32_t Len = _U32(p + 8);
    if (_U32(p + 4) != kVersion || Len > n - 12) {
      return false;
    }
    psSrc->assign(reinterpret_cast<const char*>(p + 12), Len);
    return true;
  }
  const void* pEntry = nullptr;
  uint32_t EntrySize = 0;
  if (SP_PCV2FindEntry(p, n, "PCODE", &pEntry, &EntrySize)) {
    const uint8_t* q = static_cast<const uint8_t*>(pEntry);
    // Demanding the SPC1 mark before the recursion limits it to one level: a PCV2 container inside
    // the entry is not followed.
    return EntrySize >= 12 && std::memcmp(q, "SPC1", 4) == 0 && _SourceOf(q, EntrySize, psSrc);
  }
  return false;
}

std::map<int32_t, std::shared_ptr<PROGRAM>>& _Handles() {
  static auto* p = new std::map<int32_t, std::shared_ptr<PROGRAM>>;  /* lives as long as the library */
  return *p;
}
// Counts on after releases, so an old handle is not found instead of reaching a newer program.
int32_t _NextHandle = 1;

}  // namespace

// Parses into a program that is thrown away. pLine and psError must be valid and are written only
// on failure; pNumFuncs may be null and is written only on success.
int SP_ScriptCheck(const std::string& sSource, int* pLine, std::string* psError, uint32_t* pNumFuncs) {
  try {
    PROGRAM Prog;
    PARSER(sSource).Parse(&Prog);
    if (pNumFuncs != nullptr) {
      *pNumFuncs = (uint32_t)Prog.Funcs.size();
    }
    return 0;
  } catch (const SYNTAX_ERROR& e) {
    *pLine = e.Line;
    *psError = e.sText;
    return -1;
  }
}

std::vector<uint8_t> SP_ScriptContainer(const std::string& sSource) {
  std::vector<uint8_t> v(12 + sSource.size());
  // The first word is a placeholder that the mark overwrites. A source of 20 bytes gives a
  // container of 32 with 20 in the third word.
  uint32_t aHead[3] = {0, kVersion, (uint32_t)sSource.size()};
  std::memcpy(aHead, "SPC1", 4);
  std::memcpy(v.data(), aHead, 12);
  std::memcpy(v.data() + 12, sSource.data(), sSource.size());
  return v;
}

int SP_ScriptCompileFile(const std::string& sPath, std::vector<uint8_t>* pContainer, std::string* psError,
                         uint32_t* pNumFuncs) {
  std::vector<uint8_t> Src;
  std::string sWhy;
  if (!SP_ReadFile(sPath, &Src, &sWhy)) {
    *psError = sPath + ":0: cannot read the file" + (sWhy.empty() ? "" : " (" + sWhy + ")");
    return -1;
  }
  std::string sSource(Src.begin(), Src.end());
  int Line = 0;
  std::string sText;
  if (SP_ScriptCheck(sSource, &Line, &sText, pNumFuncs) != 0) {
    *psError = sPath + ":" + std::to_string(Line) + ": " + sText;
    return -1;
  }
  *pContainer = SP_ScriptContainer(sSource);
  return 0;
}

// The container holds source text, so it is parsed again here and a syntax error can still turn
// up. A handle is given out only after parsing succeeded; -1 stands for every failure.
int32_t SP_ScriptLoad(const void* pCode, uint32_t Size) {
  std::string sSrc;
  if (pCode == nullptr || !_SourceOf(static_cast<const uint8_t*>(pCode), Size, &sSrc)) {
    return -1;
  }
  auto pProg = std::make_shared<PROGRAM>();
  try {
    PARSER(sSrc).Parse(pProg.get());
  } catch (const SYNTAX_ERROR& e) {
    SP_ErrorOut("Script code: line %d: %s", e.Line, e.sText.c_str());
    return -1;
  }
  int32_t h = _NextHandle++;
  _Handles()[h] = pProg;
  return h;
}

// Removes only the table's reference; a call that is still running holds its own and finishes on
// the program it started with.
int SP_ScriptRelease(int32_t Handle) { return _Handles().erase(Handle) != 0 ? 0 : -1; }

void SP_ScriptReleaseAll(void) { _Handles().clear(); }

// Replaces an earlier value of the key. ConfigInt looks it up when it runs, so a change takes
// effect without loading again.
int SP_ScriptSetConfig(int32_t Handle, const char* sKey, const char* sValue) {
  auto it = _Handles().find(Handle);
  if (it == _Handles().end() || sKey == nullptr || sValue == nullptr) {
    return -1;
  }
  it->second->Config[sKey] = sValue;
  return 0;
}

// Returns 1 or 0 for a known handle and -1 for an unknown one or a null name, so the result cannot
// be used as a plain truth value.
int SP_ScriptHasFunc(int32_t Handle, const char* sFunc) {
  auto it = _Handles().find(Handle);
  if (it == _Handles().end() || sFunc == nullptr) {
    return -1;
  }
  return it->second->Funcs.count(sFunc) != 0 ? 1 : 0;
}

// Returns the status, with the script's own value going to *pResult, so a script may return a
// negative number without it looking like an error. On failure the value is reported as 0.
int SP_ScriptExec(int32_t Handle, const char* sFunc, int32_t* pResult, const uint32_t* paArgs, uint32_t NumArgs,
                  const void* pData, uint32_t DataSize) {
  std::string sLine = "{\"script\":";
  SP_JsonString(sLine, sFunc);
  sLine += ",\"args\":[";
  for (uint32_t i = 0; paArgs != nullptr && i < NumArgs; ++i) {
    sLine += (i ? "," : "") + std::to_string(paArgs[i]);
  }
  sLine += "]";
  int Status = 0;
  int32_t Result = 0;
  auto it = _Handles().find(Handle);
  // The order matters: the handle and the name are tested before they are used for the lookup.
  if (it == _Handles().end() || sFunc == nullptr || it->second->Funcs.count(sFunc) == 0 ||
      (NumArgs > 0 && paArgs == nullptr) || (DataSize > 0 && pData == nullptr)) {
    Status = SP_SCRIPT_ERR_GENERAL;
  } else {
    std::shared_ptr<PROGRAM> pProg = it->second;  /* kept while it runs */
    const FUNC& f = pProg->Funcs.at(sFunc);
    RUN r;
    r.pProg = pProg.get();
    r.pData = static_cast<const uint8_t*>(pData);
    r.DataSize = DataSize;
    std::vector<int32_t> aArg;
    // Surplus arguments are dropped here, although the trace line lists them all.
    for (uint32_t i = 0; i < NumArgs && i < f.NumParams; ++i) {
      aArg.push_back((int32_t)paArgs[i]);
    }
    try {
      Result = _Call(r, f, aArg);
    } catch (const RUN_ERROR& e) {
      Status = e.Status;
      SP_ErrorOut("Script %s(): %s", sFunc, e.sText.c_str());
    }
  }
  if (pResult != nullptr) {
    *pResult = Status < 0 ? 0 : Result;
  }
  sLine += ",\"result\":" + std::to_string(Status < 0 ? 0 : Result) + ",\"status\":" + std::to_string(Status) + "}";
  SP_TraceLine(sLine);
  return Status;
}
