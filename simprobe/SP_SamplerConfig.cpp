/* SP_SamplerConfig: the target keys "sampling", "hss" and "activities".
 * Every error names the target, the activity (by its position) and the
 * key at fault; nothing of a faulty configuration is used. Values are
 * checked against the type they are written as: a formula whose range
 * leaves the type (or bit field) is refused, so only a counter that runs
 * on for long ever clamps. */
#include <cctype>
#include <cfloat>
#include <cmath>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "SP.h"
#include "SP_ConfigRead.h"
#include "target/quorl.h"

using nlohmann::json;

namespace {

// Returns the exception and leaves the throw to the caller, so that the compiler sees the path end
// there. sWhere comes first in the text, which is how a message names target, activity and
// channel.
std::runtime_error _Error(const std::string& sWhere, const std::string& sWhy) {
  return std::runtime_error(sWhere + ": " + sWhy);
}

// The presence check has to come first, since reading a missing key from a const json object is
// undefined. A number that is not finite is refused too, so the range checks on formulas never
// meet a NaN or an infinity.
double _Double(const json& j, const char* sKey, const std::string& sWhere) {
  if (!j.contains(sKey)) {
    throw _Error(sWhere, std::string("\"") + sKey + "\" is missing");
  }
  if (!j[sKey].is_number() || !std::isfinite(j[sKey].get<double>())) {
    throw _Error(sWhere, std::string("\"") + sKey + "\" must be a number: " + j[sKey].dump());
  }
  return j[sKey].get<double>();
}

/* A 32-bit key (default Def when absent); At least: its smallest value. */
uint32_t _U32(const json& j, const char* sKey, uint32_t Def, uint32_t AtLeast, const std::string& sWhere) {
  // The default is returned as it is, without the AtLeast check, so a caller must pass one that is
  // valid by itself.
  if (!j.contains(sKey)) {
    return Def;
  }
  uint32_t v;
  try {
    // SP_ConfNum32 knows only the key; catching and throwing again puts the place in front of its
    // text.
    v = SP_ConfNum32(j[sKey], sKey);
  } catch (const std::runtime_error& e) {
    throw _Error(sWhere, e.what());
  }
  if (v < AtLeast) {
    throw _Error(sWhere, std::string("\"") + sKey + "\" must be at least " + std::to_string(AtLeast) + ": " + j[sKey].dump());
  }
  return v;
}

// The default of 0 handed to _U32 is never used, because the key is known to be present by then.
uint32_t _Required(const json& j, const char* sKey, uint32_t AtLeast, const std::string& sWhere) {
  if (!j.contains(sKey)) {
    throw _Error(sWhere, std::string("\"") + sKey + "\" is missing");
  }
  return _U32(j, sKey, 0, AtLeast, sWhere);
}

// A missing key and a value of another type give the same message; callers with an optional text
// test for the key first.
std::string _Text(const json& j, const char* sKey, const std::string& sWhere) {
  if (!j.contains(sKey) || !j[sKey].is_string()) {
    throw _Error(sWhere, std::string("\"") + sKey + "\" must be a text");
  }
  return j[sKey].get<std::string>();
}

/* "u8" .. "u64", "i8" .. "i64", "f32", "f64" */
SP_VALUE_TYPE _Type(const std::string& s, const std::string& sWhere) {
  // The members are size, signed, float and bool, in this order. The bool type has no name here;
  // it comes only from the pair b1 of a producer's channel format.
  static const struct { const char* sName; SP_VALUE_TYPE T; } aType[] = {
      {"u8", {1, false, false, false}},  {"u16", {2, false, false, false}}, {"u32", {4, false, false, false}},
      {"u64", {8, false, false, false}}, {"i8", {1, true, false, false}},   {"i16", {2, true, false, false}},
      {"i32", {4, true, false, false}},  {"i64", {8, true, false, false}},  {"f32", {4, true, true, false}},
      {"f64", {8, true, true, false}},
  };
  for (const auto& t : aType) {
    if (s == t.sName) {
      return t.T;
    }
  }
  throw _Error(sWhere, "\"type\" must be one of u8, u16, u32, u64, i8, i16, i32, i64, f32, f64: \"" + s + "\"");
}

/* The values the type (or its field of Bits bits) holds. */
void _Range(const SP_VALUE_TYPE& T, uint32_t Bits, double* pLo, double* pHi) {
  if (T.Float) {
    *pHi = T.Size == 4 ? FLT_MAX : DBL_MAX;
    *pLo = -*pHi;
  } else if (T.Bool) {
    *pLo = -DBL_MAX;  /* anything: 0 is 0, the rest 1 */
    *pHi = DBL_MAX;
  } else {
    // A bit field counts with its own width and otherwise the whole type does. For i16 that is
    // -32768 to 32767, for a signed field of 4 bits -8 to 7, and for an unsigned field of 3 bits 0
    // to 7.
    int n = (int)(Bits > 0 ? Bits : T.Size * 8u);
    *pLo = T.Signed ? -std::ldexp(1.0, n - 1) : 0;
    *pHi = T.Signed ? std::ldexp(1.0, n - 1) - 1 : std::ldexp(1.0, n) - 1;
  }
}

// Both bounds are allowed values: 255 fits u8 and 256 is refused. sKey is the key shown to the
// user, so pass the one that caused the value.
void _Fits(double v, const SP_VALUE_TYPE& T, uint32_t Bits, const char* sKey, const std::string& sWhere) {
  double Lo, Hi;
  _Range(T, Bits, &Lo, &Hi);
  if (v < Lo || v > Hi) {
    throw _Error(sWhere, std::string("\"") + sKey + "\" " + json(v).dump() + " does not fit the type" +
                             (Bits > 0 ? " (a field of " + std::to_string(Bits) + " bits)" : std::string()));
  }
}

/* The formula kinds: their two parameters (the second may be none), and
 * whether they have a cycle. */
struct FORMULA_ROW {
  const char* sKind;
  SP_FORMULA_KIND Kind;
  // The keys that fill A and B of the formula. sB is null for a kind with one parameter, and every
  // reader of the table has to test for that.
  const char* sA;
  const char* sB;
  bool Cycle;
};
// One table serves parsing, the check for unknown keys and the test whether an activity kind is a
// formula at all. A new row makes its kind and keys known in all three places, while its range
// check in _Formula and the error texts that list the kinds need their own change.
const FORMULA_ROW _aFormula[] = {
    {"counter", SP_FORMULA_COUNTER, "start", "step", false},
    {"ramp", SP_FORMULA_RAMP, "min", "max", true},
    {"sine", SP_FORMULA_SINE, "offset", "amplitude", true},
    {"square", SP_FORMULA_SQUARE, "low", "high", true},
    {"constant", SP_FORMULA_CONSTANT, "value", nullptr, false},
};

// The comparison is exact, including case. Null is an ordinary answer that means the kind is no
// formula, and _ParseActivity uses it in that way.
const FORMULA_ROW* _FormulaRow(const std::string& sKind) {
  for (const FORMULA_ROW& r : _aFormula) {
    if (sKind == r.sKind) {
      return &r;
    }
  }
  return nullptr;
}

/* A formula: its kind and parameters; the values it takes must fit T (a
 * counter its start, a sine offset +- amplitude, the others both values). */
SP_FORMULA _Formula(const json& j, const std::string& sKind, const SP_VALUE_TYPE& T, uint32_t Bits,
                    const std::string& sWhere) {
  const FORMULA_ROW* r = _FormulaRow(sKind);
  if (r == nullptr) {
    throw _Error(sWhere, "\"kind\" must be counter, ramp, sine, square or constant: \"" + sKind + "\"");
  }
  SP_FORMULA F;
  F.Kind = r->Kind;
  F.A = _Double(j, r->sA, sWhere);
  F.B = r->sB != nullptr ? _Double(j, r->sB, sWhere) : 0;
  if (r->Cycle) {
    // At least 1, because the ramp, sine and square formulas divide by the cycle length. The other
    // kinds keep the default of 1.
    F.CycleUs = _Required(j, "cycle_us", 1, sWhere);
  }
  // Both extremes are tested, and fabs makes a negative amplitude work as well. For u8, offset 100
  // with amplitude 30 spans 70 to 130 and fits; amplitude 120 reaches -20 and is refused under the
  // key of the amplitude.
  if (F.Kind == SP_FORMULA_SINE) {
    _Fits(F.A - std::fabs(F.B), T, Bits, r->sB, sWhere);
    _Fits(F.A + std::fabs(F.B), T, Bits, r->sB, sWhere);
  } else {
    _Fits(F.A, T, Bits, r->sA, sWhere);
    // A counter's step is left out, since it is a difference and not a written value: a step of -1
    // is fine for a u8 counter that starts at 200.
    if (F.Kind != SP_FORMULA_COUNTER && r->sB != nullptr) {
      _Fits(F.B, T, Bits, r->sB, sWhere);
    }
  }
  return F;
}

/* The parameter keys of a formula kind (none for an unknown kind). */
std::vector<const char*> _FormulaKeys(const std::string& sKind) {
  const FORMULA_ROW* r = _FormulaRow(sKind);
  std::vector<const char*> v;
  if (r != nullptr) {
    // Null entries stand for a parameter or cycle the kind does not have, and they are skipped. A
    // ramp gives min, max and cycle_us; a constant gives only value.
    for (const char* k : {r->sA, r->sB, r->Cycle ? "cycle_us" : nullptr}) {
      if (k != nullptr) {
        v.push_back(k);
      }
    }
  }
  return v;
}

/* The keys allowed: the common ones and the formula's. */
void _CheckKeys(const json& j, std::initializer_list<const char*> Common, const std::string& sKind,
                const std::string& sWhere) {
  // A copy of the common keys, so that the formula's own keys can be added. They must outlive only
  // this call, as the pointers refer to literals.
  std::vector<const char*> Known(Common);
  for (const char* k : _FormulaKeys(sKind)) {
    Known.push_back(k);
  }
  // The callers make sure that j is an object, because it.key() throws for a list. The first key
  // that is not in the list ends the parsing, so a misspelt optional key is reported and does not
  // silently fall back to its default.
  for (auto it = j.begin(); it != j.end(); ++it) {
    bool Ok = false;
    for (const char* k : Known) {
      Ok = Ok || it.key() == k;
    }
    if (!Ok) {
      throw _Error(sWhere, "unknown key \"" + it.key() + "\"");
    }
  }
}

/* "ram": [addr, size] */
void _Ram(const json& j, const std::string& sWhere, SP_ACTIVITY_CONF* a) {
  // The shape is checked before the two elements are read. Whether the area is large enough is
  // tested at the end of _ParseActivity, when names and ring sizes are known.
  if (!j.contains("ram") || !j["ram"].is_array() || j["ram"].size() != 2) {
    throw _Error(sWhere, "\"ram\" must be [address, size]");
  }
  try {
    a->RAMAddr = SP_ConfNum32(j["ram"][0], "ram");
    a->RAMSize = SP_ConfSize(j["ram"][1], "ram");
  } catch (const std::runtime_error& e) {
    throw _Error(sWhere, e.what());
  }
}

/* The channel name's format after its first "_": pairs of a letter and a
 * size (t: any size, a time stamp; f4 f8; u1 u2 u4 u8; i1 i2 i4 i8; b1). */
void _Format(const std::string& sName, const std::string& sWhere, SP_ACTIVITY_CONF* a) {
  // The first underscore counts, so the text in front of it cannot contain one. In "Ch_t4u2f4" the
  // format is t4u2f4: a stamp, a u16 and an f32, which makes a record of 4 + 2 + 4 = 10 bytes.
  size_t Under = sName.find('_');
  if (sName.size() >= QUORL_NAME_MAX) {
    throw _Error(sWhere, "\"channel\" \"" + sName + "\" is longer than 31 characters");
  }
  if (Under == std::string::npos || Under + 1 >= sName.size()) {
    throw _Error(sWhere, "\"channel\" \"" + sName + "\" has no format after its \"_\"");
  }
  std::string s = sName.substr(Under + 1);
  for (size_t i = 0; i < s.size(); i += 2) {
    std::string sPair = s.substr(i, 2);
    // Only the letter is folded to lower case, so U2 and u2 mean the same.
    char c = (char)std::tolower((unsigned char)s[i]);
    // With an odd number of characters the last pair has no size. The NUL put in its place matches
    // none of the cases below, so the pair is refused.
    char d = i + 1 < s.size() ? s[i + 1] : '\0';
    SP_VALUE_TYPE T;
    bool Stamp = c == 't' && d != '\0';
    bool Ok = Stamp;
    if (c == 'f' && (d == '4' || d == '8')) {
      // The digit is the size in bytes, and the condition above has limited it to sizes the type
      // can have.
      T = {(uint8_t)(d - '0'), true, true, false};
      Ok = true;
    } else if ((c == 'u' || c == 'i') && (d == '1' || d == '2' || d == '4' || d == '8')) {
      T = {(uint8_t)(d - '0'), c == 'i', false, false};
      Ok = true;
    } else if (c == 'b' && d == '1') {
      T = {1, false, false, true};
      Ok = true;
    }
    if (!Ok) {
      throw _Error(sWhere, "\"channel\" \"" + sName + "\": the producer cannot make the format pair \"" + sPair + "\"");
    }
    // IsStamp and Format grow together and share their index. A stamp takes 4 unsigned bytes
    // whatever size its pair names, so t8 adds 4 to the record as well.
    a->IsStamp.push_back(Stamp);
    a->Format.push_back(Stamp ? SP_VALUE_TYPE{4, false, false, false} : T);
  }
}

void _ParseMemory(const json& j, const std::string& sKind, const std::string& sWhere, SP_ACTIVITY_CONF* a) {
  _CheckKeys(j, {"kind", "addr", "type", "bit_offset", "bit_size", "period_us", "start_us"}, sKind, sWhere);
  a->Kind = SP_ACT_MEMORY;
  a->Addr = _Required(j, "addr", 0, sWhere);
  a->Type = _Type(_Text(j, "type", sWhere), sWhere);
  // One of the two keys is enough to make this a bit field. The offset then defaults to 0, but the
  // size must be given.
  if (j.contains("bit_offset") || j.contains("bit_size")) {
    uint32_t Bits = a->Type.Size * 8u;
    if (a->Type.Float) {
      throw _Error(sWhere, "\"bit_offset\" and \"bit_size\" need an integer \"type\"");
    }
    a->BitOffset = _U32(j, "bit_offset", 0, 0, sWhere);
    a->BitSize = _Required(j, "bit_size", 1, sWhere);
    // The first test keeps the subtraction in the second from wrapping, and no sum is formed that
    // could overflow. In a u16, offset 12 leaves 4 bits, so a size of 8 is refused.
    if (a->BitOffset >= Bits || a->BitSize > Bits - a->BitOffset) {
      throw _Error(sWhere, "the field of \"bit_offset\" " + std::to_string(a->BitOffset) + " and \"bit_size\" " +
                               std::to_string(a->BitSize) + " leaves the " + std::to_string(Bits) + "-bit word");
    }
    // A field as wide as the word is stored as no field, so that the range check and the overlap
    // test treat it like a plain write.
    if (a->BitSize == Bits) {
      a->BitSize = 0;  /* the whole word */
      a->BitOffset = 0;
    }
  }
  // Comes last because the range check needs the final type and field width.
  a->Formula = _Formula(j, sKind, a->Type, a->BitSize, sWhere);
}

/* A channel name of a quorl_terminal: a text whose NUL fits into 32 bytes. */
std::string _ChannelName(const std::string& sName, const std::string& sWhere) {
  if (sName.size() >= QUORL_NAME_MAX || sName.find('\0') != std::string::npos) {
    throw _Error(sWhere, "\"name\" \"" + sName + "\" is longer than 31 characters");
  }
  return sName;
}

/* The channels of one direction of a quorl_terminal: the listed ones, then
 * "<dir>_count" plain ones named by "name_format" ("%d": the channel's
 * index in its direction). */
std::vector<SP_TERM_CHANNEL_CONF> _TermChannels(const json& j, bool Up, const std::string& sWhere) {
  const char* sList = Up ? "up" : "down";
  std::vector<SP_TERM_CHANNEL_CONF> v;
  if (j.contains(sList)) {
    if (!j[sList].is_array()) {
      throw _Error(sWhere, std::string("\"") + sList + "\" must be a list of channels");
    }
    for (const json& c : j[sList]) {
      // The position is taken from the list built so far, so it is the index the channel will have
      // in its direction.
      std::string sW = sWhere + ", " + sList + " channel " + std::to_string(v.size());
      if (!c.is_object()) {
        throw _Error(sW, "must be a JSON object");
      }
      // Chunks, stream and echo are things the firmware writes, so a down channel that names one
      // of them is refused as having an unknown key.
      if (Up) {
        _CheckKeys(c, {"name", "size", "flags", "chunks", "stream", "echo_from"}, "", sW);
      } else {
        _CheckKeys(c, {"name", "size", "flags"}, "", sW);
      }
      SP_TERM_CHANNEL_CONF Ch;
      Ch.sName = _ChannelName(_Text(c, "name", sW), sW);
      // The smallest ring has 2 bytes, because one byte always stays free and a ring of 1 could
      // hold nothing.
      Ch.Size = _U32(c, "size", Ch.Size, 2, sW);
      Ch.Flags = _U32(c, "flags", 0, 0, sW);
      if (c.contains("chunks")) {
        if (!c["chunks"].is_array()) {
          throw _Error(sW, "\"chunks\" must be a list of hex byte texts");
        }
        for (const json& h : c["chunks"]) {
          Ch.Chunks.push_back(SP_ConfHexBytes(h, sW + ", \"chunks\""));
          // Equal sizes are refused too, since one byte of the ring stays free: a ring of 16 takes
          // a chunk of 15 at most. Period publishes a chunk only as a whole, so a larger one would
          // wait for ever and hold up those after it.
          if (Ch.Chunks.back().size() >= Ch.Size) {
            throw _Error(sW, "a chunk of " + std::to_string(Ch.Chunks.back().size()) + " bytes never fits its ring of " +
                                 std::to_string(Ch.Size));
          }
        }
      }
      if (c.contains("stream")) {
        SP_ConfCheckKeys(c["stream"], {"bytes_per_period"}, sW + ", \"stream\"");
        Ch.StreamBytes = _Required(c["stream"], "bytes_per_period", 1, sW + ", \"stream\"");
      }
      if (c.contains("echo_from")) {
        Ch.EchoFrom = (int32_t)_U32(c, "echo_from", 0, 0, sW);
      }
      v.push_back(Ch);
    }
  }
  // Counted channels come on top of the listed ones and keep the default size and flags. The limit
  // bounds how many one number in the configuration can create.
  uint32_t Count = _U32(j, Up ? "up_count" : "down_count", 0, 0, sWhere);
  if (Count > 4096) {
    throw _Error(sWhere, std::string("\"") + sList + "_count\" must be at most 4096");
  }
  std::string sFormat = j.contains("name_format") ? _Text(j, "name_format", sWhere) : std::string("Ch%d");
  size_t At = sFormat.find("%d");
  for (uint32_t i = 0; i < Count; ++i) {
    SP_TERM_CHANNEL_CONF Ch;
    // v.size() continues the numbering of the listed channels: after two listed ones, a count of 3
    // gives Ch2, Ch3 and Ch4. Only the first %d is replaced, by plain text insertion and not by
    // printf, so other percent signs stay as they are. Without a %d all of them share one name.
    std::string sName = At == std::string::npos ? sFormat : sFormat.substr(0, At) + std::to_string(v.size()) + sFormat.substr(At + 2);
    // Checked for each name and not once for the format, because the number makes later names
    // longer.
    Ch.sName = _ChannelName(sName, sWhere + ", \"name_format\"");
    v.push_back(Ch);
  }
  return v;
}

void _ParseTerminal(const json& j, const std::string& sWhere, SP_ACTIVITY_CONF* a) {
  _CheckKeys(j, {"kind", "ram", "period_us", "start_us", "up", "down", "up_count", "down_count", "name_format"}, "",
             sWhere);
  a->Kind = SP_ACT_QUORL_TERMINAL;
  _Ram(j, sWhere, a);
  a->TermUp = _TermChannels(j, true, sWhere);
  a->TermDown = _TermChannels(j, false, sWhere);
  // This has to wait until both directions are parsed, as counted down channels are valid sources
  // too: two listed and one counted allow 0 to 2. The size is cast to a signed type so that -1,
  // which means no echo, passes the comparison.
  for (size_t i = 0; i < a->TermUp.size(); ++i) {
    if (a->TermUp[i].EchoFrom >= (int32_t)a->TermDown.size()) {
      throw _Error(sWhere + ", up channel " + std::to_string(i),
                   "\"echo_from\" " + std::to_string(a->TermUp[i].EchoFrom) + " names no down channel");
    }
  }
}

void _ParseActivity(const json& j, const std::string& sWhere, SP_ACTIVITY_CONF* a) {
  if (!j.is_object()) {
    throw _Error(sWhere, "must be a JSON object");
  }
  // Stored for SP_CheckSamplerConf, which runs without the JSON and still has to name the
  // activity.
  a->sWhere = sWhere;
  std::string sKind = _Text(j, "kind", sWhere);
  if (sKind == "copy") {
    _CheckKeys(j, {"kind", "addr", "src", "size", "period_us", "start_us"}, "", sWhere);
    a->Kind = SP_ACT_COPY;
    a->Addr = _Required(j, "addr", 0, sWhere);
    a->Src = _Required(j, "src", 0, sWhere);
    try {
      // A missing size becomes 0 here, so that one test below refuses both a missing and a zero
      // size.
      a->Size = j.contains("size") ? SP_ConfSize(j["size"], "size") : 0;
    } catch (const std::runtime_error& e) {
      throw _Error(sWhere, e.what());
    }
    if (a->Size == 0) {
      throw _Error(sWhere, "\"size\" must be at least 1");
    }
  } else if (sKind == "quorl_producer") {
    _CheckKeys(j, {"kind", "ram", "channel", "buffer_size", "period_us", "start_us", "values", "chunk_bytes"}, "",
               sWhere);
    a->Kind = SP_ACT_QUORL_PRODUCER;
    _Ram(j, sWhere, a);
    a->sChannel = _Text(j, "channel", sWhere);
    _Format(a->sChannel, sWhere, a);
    a->BufferSize = _Required(j, "buffer_size", 2, sWhere);
    a->ChunkBytes = _U32(j, "chunk_bytes", 0, 0, sWhere);
    // Stamps count for the record's size but not for the values, since the configuration gives no
    // formula for them.
    size_t NumValues = 0, RecSize = 0;
    for (size_t i = 0; i < a->Format.size(); ++i) {
      NumValues += a->IsStamp[i] ? 0 : 1;
      RecSize += a->Format[i].Size;
    }
    const json* pValues = j.contains("values") ? &j["values"] : nullptr;
    if (pValues == nullptr || !pValues->is_array() || pValues->size() != NumValues) {
      throw _Error(sWhere, "\"values\" must list one formula per value of the format (" + std::to_string(NumValues) + ")");
    }
    // v counts formulas and i counts format items. For t4u2f4 the items 1 and 2 take the formulas
    // 0 and 1, because item 0 is a stamp.
    size_t v = 0;
    for (size_t i = 0; i < a->Format.size(); ++i) {
      if (a->IsStamp[i]) {
        continue;
      }
      std::string sValue = sWhere + ", value " + std::to_string(v);
      const json& f = (*pValues)[v++];
      if (!f.is_object()) {
        throw _Error(sValue, "must be a JSON object");
      }
      std::string sFKind = _Text(f, "kind", sValue);
      // This runs before _Formula looks at the kind. An unknown kind with parameters is therefore
      // reported by its first unknown key, and only one without parameters gets the message that
      // lists the kinds.
      _CheckKeys(f, {"kind"}, sFKind, sValue);
      a->Values.push_back(_Formula(f, sFKind, a->Format[i], 0, sValue));
    }
    // A record must be smaller than the ring, again because of the byte that stays free: a record
    // of 10 bytes needs a buffer_size of 11. With chunk_bytes set a record may be longer, as it
    // goes out in pieces.
    if (a->ChunkBytes == 0 && RecSize >= a->BufferSize) {
      throw _Error(sWhere, "\"buffer_size\" " + std::to_string(a->BufferSize) + " holds no record of " +
                               std::to_string(RecSize) + " bytes");
    }
    // A chunk_bytes of 0 always passes, since buffer_size is at least 2.
    if (a->ChunkBytes >= a->BufferSize) {
      throw _Error(sWhere, "\"chunk_bytes\" must be smaller than \"buffer_size\"");
    }
  } else if (sKind == "vistrel_plus") {
    _CheckKeys(j, {"kind", "ram", "data_channel", "buffer_size", "period_us", "start_us", "answer", "forget_on_reset"},
               "", sWhere);
    a->Kind = SP_ACT_VISTREL_PLUS;
    _Ram(j, sWhere, a);
    a->sChannel = j.contains("data_channel") ? _Text(j, "data_channel", sWhere) : std::string("Vistrel_Data_t");
    if (a->sChannel != "Vistrel_Data_t" && a->sChannel != "Vistrel_Data") {
      throw _Error(sWhere, "\"data_channel\" must be \"Vistrel_Data_t\" or \"Vistrel_Data\"");
    }
    // The stamps follow from the channel name alone; there is no key of their own for them.
    a->TimeStamps = a->sChannel == "Vistrel_Data_t";
    a->BufferSize = _Required(j, "buffer_size", 257, sWhere);  /* the status block fits */
    std::string sAnswer = j.contains("answer") ? _Text(j, "answer", sWhere) : std::string("ok");
    if (sAnswer != "ok" && sAnswer != "never" && sAnswer != "error_once") {
      throw _Error(sWhere, "\"answer\" must be \"ok\", \"never\" or \"error_once\"");
    }
    a->Answer = sAnswer == "ok" ? SP_PLUS_OK : sAnswer == "never" ? SP_PLUS_NEVER : SP_PLUS_ERROR_ONCE;
    if (j.contains("forget_on_reset")) {
      if (!j["forget_on_reset"].is_boolean()) {
        throw _Error(sWhere, "\"forget_on_reset\" must be true or false");
      }
      a->ForgetOnReset = j["forget_on_reset"].get<bool>();
    }
  } else if (sKind == "quorl_terminal") {
    _ParseTerminal(j, sWhere, a);
  } else if (_FormulaRow(sKind) == nullptr) {
    throw _Error(sWhere, "\"kind\" must be counter, ramp, sine, square, constant, copy, quorl_producer, "
                         "vistrel_plus or quorl_terminal: \"" + sKind + "\"");
  } else {
    _ParseMemory(j, sKind, sWhere, a);
  }
  // Common to all kinds and read once here, so each branch above has to list both keys as known. A
  // period of 0 is refused because the next instant would never move on.
  a->PeriodUs = _Required(j, "period_us", 1, sWhere);
  a->StartUs = _U32(j, "start_us", 0, 0, sWhere);
  if (SP_IsQuorlFirmware(a->Kind)) {
    // The size needed depends on names and ring sizes, so the kind's own keys must have been
    // parsed by now.
    uint32_t Need = a->Kind == SP_ACT_QUORL_TERMINAL ? SP_QuorlTerminalBytes(*a) : SP_ProducerBytes(*a);
    // The sum is made in 64 bits. An area may end exactly at 0x100000000, the end of the address
    // space, but not beyond it.
    if ((uint64_t)a->RAMAddr + a->RAMSize > 0x100000000ull || Need > a->RAMSize) {
      throw _Error(sWhere, "\"ram\" holds " + std::to_string(a->RAMSize) + " bytes; its control block, names and "
                               "rings need " + std::to_string(Need));
    }
  }
}

/* The bytes an activity writes, as [start, end) with a mask of the bits
 * of each byte (a bit field leaves the others alone). */
struct FOOTPRINT {
  // Hi is the first byte after the range, in 64 bits so that a range up to the last address does
  // not wrap to 0.
  uint64_t Lo, Hi;
  uint8_t abMask[8];  /* memory activities with a bit field; else all bits */
  // Says whether abMask counts. For a whole write the mask stays zero and must not be read.
  bool Partial;
};

FOOTPRINT _Footprint(const SP_ACTIVITY_CONF& a) {
  FOOTPRINT f{};
  // Firmware claims its whole ram area and not just the bytes its block and rings take, so nothing
  // else may write into the unused rest.
  if (SP_IsQuorlFirmware(a.Kind)) {
    f.Lo = a.RAMAddr;
    f.Hi = (uint64_t)a.RAMAddr + a.RAMSize;
  } else {
    // For a copy only the destination counts; reading a source that another activity writes is
    // allowed.
    f.Lo = a.Addr;
    f.Hi = (uint64_t)a.Addr + (a.Kind == SP_ACT_COPY ? a.Size : a.Type.Size);
  }
  f.Partial = a.Kind == SP_ACT_MEMORY && a.BitSize != 0;
  // Sets one mask bit for each bit of the field. Offset 6 with size 4 covers the bits 6 to 9,
  // which gives 0xC0 in byte 0 and 0x03 in byte 1. The field lies inside its word of at most 8
  // bytes, so the index stays within the mask.
  for (uint32_t b = 0; f.Partial && b < a.BitSize; ++b) {
    uint32_t Bit = a.BitOffset + b;
    f.abMask[Bit / 8] |= (uint8_t)(1u << (Bit % 8));  /* little-endian byte of the bit; both sides alike */
  }
  return f;
}

bool _Overlap(const FOOTPRINT& x, const FOOTPRINT& y) {
  uint64_t Lo = std::max(x.Lo, y.Lo), Hi = std::min(x.Hi, y.Hi);
  // Ranges that only touch do not overlap: one that ends at 0x104 and one that starts there give
  // Lo equal to Hi.
  if (Lo >= Hi) {
    return false;
  }
  // One whole write is enough for a conflict, as it changes every bit of the shared bytes.
  if (!x.Partial || !y.Partial) {
    return true;
  }
  // Each mask is indexed from its own start address. Two fields of 4 bits in the same byte have
  // the masks 0x0F and 0xF0, share no bit and may both be there.
  for (uint64_t a = Lo; a < Hi; ++a) {
    if ((x.abMask[a - x.Lo] & y.abMask[a - y.Lo]) != 0) {
      return true;
    }
  }
  return false;
}

}  // namespace

void SP_ParseSamplerConf(const json& j, const std::string& sTarget, SP_SAMPLER_CONF* c) {
  std::string sT = "target " + sTarget;
  if (j.contains("sampling")) {
    std::string sW = sT + ", \"sampling\"";
    const json& s = j["sampling"];
    SP_ConfCheckKeys(s, {"advance_per_read_us", "time_mode"}, sW);
    // The current value serves as the default, so an absent key leaves what the caller's record
    // holds. The hss keys below work in the same way.
    c->AdvancePerReadUs = _U32(s, "advance_per_read_us", (uint32_t)c->AdvancePerReadUs, 0, sW);
    if (s.contains("time_mode")) {
      std::string sMode = _Text(s, "time_mode", sW);
      if (sMode != "virtual" && sMode != "realtime") {
        throw _Error(sW, "\"time_mode\" must be \"virtual\" or \"realtime\"");
      }
      c->Realtime = sMode == "realtime";
    }
  }
  if (j.contains("hss")) {
    std::string sW = sT + ", \"hss\"";
    const json& h = j["hss"];
    SP_ConfCheckKeys(h, {"max_blocks", "max_bytes_per_sample", "min_period_us", "queue_bytes"}, sW);
    c->HssMaxBlocks = _U32(h, "max_blocks", c->HssMaxBlocks, 1, sW);
    c->HssMaxBytesPerSample = _U32(h, "max_bytes_per_sample", c->HssMaxBytesPerSample, 1, sW);
    c->HssMinPeriodUs = _U32(h, "min_period_us", c->HssMinPeriodUs, 1, sW);
    // 2147483647 is the largest value of a signed 32-bit integer.
    if (c->HssMinPeriodUs > 0x7FFFFFFFu) {
      throw _Error(sW, "\"min_period_us\" must be at most 2147483647");
    }
    if (h.contains("queue_bytes")) {
      try {
        c->HssQueueBytes = SP_ConfSize(h["queue_bytes"], "queue_bytes");
      } catch (const std::runtime_error& e) {
        throw _Error(sW, e.what());
      }
    }
  }
  if (j.contains("activities")) {
    const json& a = j["activities"];
    if (!a.is_array()) {
      throw _Error(sT, "\"activities\" must be a list of objects");
    }
    for (size_t i = 0; i < a.size(); ++i) {
      SP_ACTIVITY_CONF A;
      // A fresh record for each entry, so nothing carries over from the one before. The index in
      // the text counts from 0 in the order of the list.
      _ParseActivity(a[i], sT + ", activity " + std::to_string(i), &A);
      c->Activities.push_back(std::move(A));
    }
    // Compares each pair once, after all activities are known. Two writers of the same bits would
    // make the result depend on their order at a common instant, so the configuration is refused
    // with both positions.
    for (size_t i = 0; i < c->Activities.size(); ++i) {
      for (size_t k = i + 1; k < c->Activities.size(); ++k) {
        if (_Overlap(_Footprint(c->Activities[i]), _Footprint(c->Activities[k]))) {
          throw _Error(sT, "activities " + std::to_string(i) + " and " + std::to_string(k) + " write the same memory");
        }
      }
    }
  }
}

void SP_CheckSamplerConf(const SP_SAMPLER_CONF& c, const SP_DEVICE_CONF* pDevice, const std::string& sTarget) {
  for (const SP_ACTIVITY_CONF& a : c.Activities) {
    // Memory and copy activities are not bound to the device's RAM; only kinds with a control
    // block are checked.
    if (!SP_IsQuorlFirmware(a.Kind)) {
      continue;
    }
    // Without a device every firmware activity is refused. Both ends are computed in 64 bits, so
    // an area at the top of the address space compares correctly.
    bool Inside = pDevice != nullptr && a.RAMAddr >= pDevice->RAMAddr &&
                  (uint64_t)a.RAMAddr + a.RAMSize <= (uint64_t)pDevice->RAMAddr + pDevice->RAMSize;
    if (!Inside) {
      char ac[64];
      std::snprintf(ac, sizeof(ac), "[0x%08X, 0x%X]", a.RAMAddr, a.RAMSize);
      throw _Error(a.sWhere, std::string("\"ram\" ") + ac + " lies outside the RAM of " +
                                 (pDevice != nullptr ? "device " + pDevice->sName : "target " + sTarget + " (no device)"));
    }
  }
}
