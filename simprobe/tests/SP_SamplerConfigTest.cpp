/* The keys "sampling", "hss" and "activities": every faulty value is a
 * configuration error whose text names the key, and OpenEx answers it. */
#include "SP_SamplerLib.h"

namespace {

/* The text OpenEx answers for the configuration (one library, restarted
 * on each configuration as a freshly loaded one). */
std::string OpenError(const std::string& sTarget, const std::string& sLibrary = "{}") {
  // The static object is created on the first call and then serves all tests of this file, so
  // nothing a call leaves behind may matter to the next one. The Restart below, which follows the
  // new configuration, and the Close at the end take care of that.
  static SimLib Lib("");
  // Both arguments are spliced in as raw JSON values, so a caller passes complete objects. The
  // target is named t here, which is why an expected text can say "in target t".
  Lib.WriteFile("config.json", "{\"library\": " + sLibrary + ", \"targets\": {\"t\": " + sTarget + "}}");
  // The variable is set only around Restart, so the path has to be taken up there; OpenEx runs
  // after it is gone. Removing it also keeps it from reaching another library that a later test in
  // the same process creates.
  setenv("SIMPROBE_CONFIG", Lib.Path("config.json").c_str(), 1);
  Lib.Fn<SIMPROBE_PF_Restart>("SIMPROBE_Restart")();
  unsetenv("SIMPROBE_CONFIG");
  const char* s = SIM_FN(Lib, OpenEx)(nullptr, nullptr);
  // A null answer means that the configuration was accepted and becomes the empty string, so
  // callers can compare with "". The text is copied before Close, so the result does not depend on
  // how long the library keeps its own string.
  std::string sText = s != nullptr ? s : "";
  // Close also follows a refused OpenEx, so each call leaves the library closed whatever the
  // answer was.
  SIM_FN(Lib, Close)();
  return sText;
}

// The argument goes between the brackets of the list unchanged. One object gives activity 0;
// several objects joined by commas give activities 0, 1 and so on, the numbers that the error
// texts quote.
std::string Act(const std::string& sActivity) { return R"({"core": "virtual", "activities": [)" + sActivity + "]}"; }

// The address is 0x20000100, so the u32 covers 0x20000100 to 0x20000103. The copy row of the table
// writes 4 bytes from 536871170, which is 0x20000102, and so shares two bytes with it.
constexpr char kCounter[] = R"({"kind": "counter", "addr": 536871168, "type": "u32", "period_us": 10, "start": 0, "step": 1})";
// The block runs from 0x20004000 to 0x20004FFF. The one-byte constant at 0x20004010 in the table
// therefore collides with it, although that byte is named only through the range.
constexpr char kPlus[] = R"({"kind": "vistrel_plus", "ram": ["0x20004000", 4096], "buffer_size": 1024, "period_us": 100})";

// Most rows sit just past a limit. The sine peaks at 100 + 30 = 130, above the 127 of an i8; a
// 4-bit field ends at 15, so 16 fails; bit_offset 12 plus bit_size 5 makes 17 bits in a 16-bit
// word; 536870912 queue bytes are 512 MiB. For "period_us", a negative value, zero and a missing
// key each have their own message, so the three rows are not duplicates.
TEST(SamplerConfig, FaultyValuesNameTheirKey) {
  struct CASE {
    std::string sTarget;
    // A fragment that may stand anywhere in the answer. Rows with an "activity 0:" prefix also
    // check that the message names the faulty list entry, and those with "value 0:" do the same
    // for a formula inside a producer.
    const char* sText;
  } aCase[] = {
      {R"({"sampling": {"advance": 5}})", "unknown key \"advance\" in target t, \"sampling\""},
      {R"({"sampling": {"time_mode": "wall"}})", "\"time_mode\" must be \"virtual\" or \"realtime\""},
      {R"({"sampling": {"advance_per_read_us": -1}})", "\"advance_per_read_us\" must not be negative"},
      {R"({"hss": {"max_blocks": 0}})", "\"max_blocks\" must be at least 1"},
      {R"({"hss": {"queue_bytes": 536870912}})", "\"queue_bytes\" 536870912 is larger than the 256 MiB"},
      {R"({"activities": {}})", "\"activities\" must be a list"},
      {Act(R"({"kind": "spiral"})"), "activity 0: \"kind\" must be counter, ramp"},
      {Act(R"({"kind": "counter", "addr": 0, "type": "u32", "period_us": -10, "start": 0, "step": 1})"),
       "activity 0: \"period_us\" must not be negative"},
      {Act(R"({"kind": "counter", "addr": 0, "type": "u32", "period_us": 0, "start": 0, "step": 1})"),
       "activity 0: \"period_us\" must be at least 1"},
      {Act(R"({"kind": "counter", "addr": 0, "type": "u32", "start": 0, "step": 1})"), "activity 0: \"period_us\" is missing"},
      {Act(R"({"kind": "counter", "addr": 0, "type": "u24", "period_us": 1, "start": 0, "step": 1})"), "\"type\" must be one of"},
      {Act(R"({"kind": "counter", "addr": 0, "type": "u32", "period_us": 1, "start": 0})"), "\"step\" is missing"},
      {Act(R"({"kind": "counter", "addr": 0, "type": "u32", "period_us": 1, "start": 0, "step": 1, "cycle_us": 5})"),
       "unknown key \"cycle_us\""},
      {Act(R"({"kind": "constant", "addr": 0, "type": "u8", "period_us": 1, "value": 300})"),
       "\"value\" 300.0 does not fit the type"},
      {Act(R"({"kind": "sine", "addr": 0, "type": "i8", "period_us": 1, "offset": 100, "amplitude": 30, "cycle_us": 10})"),
       "\"amplitude\" 130.0 does not fit the type"},
      {Act(R"({"kind": "square", "addr": 0, "type": "u32", "bit_size": 4, "period_us": 1, "low": 0, "high": 16, "cycle_us": 10})"),
       "\"high\" 16.0 does not fit the type (a field of 4 bits)"},
      {Act(R"({"kind": "ramp", "addr": 0, "type": "f32", "bit_size": 4, "period_us": 1, "min": 0, "max": 1, "cycle_us": 10})"),
       "\"bit_offset\" and \"bit_size\" need an integer \"type\""},
      {Act(R"({"kind": "ramp", "addr": 0, "type": "u16", "bit_offset": 12, "bit_size": 5, "period_us": 1, "min": 0, "max": 1, "cycle_us": 10})"),
       "leaves the 16-bit word"},
      {Act(R"({"kind": "ramp", "addr": 0, "type": "u16", "period_us": 1, "min": 0, "max": 1, "cycle_us": 0})"),
       "\"cycle_us\" must be at least 1"},
      {Act(R"({"kind": "copy", "addr": 0, "src": 16, "size": 0, "period_us": 1})"), "\"size\" must be at least 1"},
      {Act(std::string(kCounter) + "," + kCounter), "activities 0 and 1 write the same memory"},
      {Act(std::string(kCounter) + R"(, {"kind": "copy", "addr": 536871170, "src": 0, "size": 4, "period_us": 1})"),
       "activities 0 and 1 write the same memory"},
      {Act(std::string(kPlus) + "," + R"({"kind": "constant", "addr": "0x20004010", "type": "u8", "period_us": 1, "value": 1})"),
       "activities 0 and 1 write the same memory"},
      {Act(R"({"kind": "vistrel_plus", "ram": ["0x20004000", 4096], "buffer_size": 256, "period_us": 100})"),
       "\"buffer_size\" must be at least 257"},
      {Act(R"({"kind": "vistrel_plus", "ram": ["0x20004000", 1024], "buffer_size": 1024, "period_us": 100})"),
       "\"ram\" holds 1024 bytes; its control block, names and rings need 2152"},
      {Act(R"({"kind": "vistrel_plus", "ram": ["0x2000F000", 8192], "buffer_size": 1024, "period_us": 100})"),
       "\"ram\" [0x2000F000, 0x2000] lies outside the RAM of device SIM-CM4F"},
      {Act(R"({"kind": "vistrel_plus", "ram": ["0x20004000", 4096], "buffer_size": 1024, "period_us": 100, "answer": "maybe"})"),
       "\"answer\" must be \"ok\", \"never\" or \"error_once\""},
      {Act(R"({"kind": "vistrel_plus", "ram": ["0x20004000", 4096], "buffer_size": 1024, "period_us": 100, "data_channel": "Data"})"),
       "\"data_channel\" must be \"Vistrel_Data_t\" or \"Vistrel_Data\""},
      {Act(R"({"kind": "quorl_producer", "ram": ["0x20004000", 4096], "channel": "Vistrel_f3", "buffer_size": 1024, "period_us": 100, "values": [{"kind": "constant", "value": 1}]})"),
       "the producer cannot make the format pair \"f3\""},
      {Act(R"({"kind": "quorl_producer", "ram": ["0x20004000", 4096], "channel": "Vistrel_t4u", "buffer_size": 1024, "period_us": 100, "values": []})"),
       "the producer cannot make the format pair \"u\""},
      {Act(R"({"kind": "quorl_producer", "ram": ["0x20004000", 4096], "channel": "Values", "buffer_size": 1024, "period_us": 100, "values": []})"),
       "has no format after its \"_\""},
      {Act(R"({"kind": "quorl_producer", "ram": ["0x20004000", 4096], "channel": "Vistrel_u4u4u4u4u4u4u4u4u4u4u4u4", "buffer_size": 1024, "period_us": 100, "values": []})"),
       "is longer than 31 characters"},
      {Act(R"({"kind": "quorl_producer", "ram": ["0x20004000", 4096], "channel": "Vistrel_t4u2", "buffer_size": 1024, "period_us": 100, "values": []})"),
       "\"values\" must list one formula per value of the format (1)"},
      {Act(R"({"kind": "quorl_producer", "ram": ["0x20004000", 4096], "channel": "Vistrel_u1", "buffer_size": 1024, "period_us": 100, "values": [{"kind": "constant", "value": 256}]})"),
       "value 0: \"value\" 256.0 does not fit the type"},
      {Act(R"({"kind": "quorl_producer", "ram": ["0x20004000", 4096], "channel": "Vistrel_u8", "buffer_size": 8, "period_us": 100, "values": [{"kind": "constant", "value": 2}]})"),
       "\"buffer_size\" 8 holds no record of 8 bytes"},
      {Act(R"({"kind": "quorl_producer", "ram": ["0x20004000", 4096], "channel": "Vistrel_u1", "buffer_size": 64, "chunk_bytes": 64, "period_us": 100, "values": [{"kind": "constant", "value": 2}]})"),
       "\"chunk_bytes\" must be smaller than \"buffer_size\""},
  };
  // EXPECT lets the remaining rows run after a mismatch, and the output shows the target beside
  // the answer actually given.
  for (const CASE& c : aCase) {
    std::string s = OpenError(c.sTarget);
    // No sText is empty, so a configuration that is wrongly accepted gives "" and fails here as
    // well.
    EXPECT_NE(s.find(c.sText), std::string::npos) << c.sTarget << "\n -> " << s;
  }
}

// The counterpart to the table above: neighbouring settings that must not be refused.
TEST(SamplerConfig, FieldsOfOneWordAndAWholeConfigurationPass) {
  // The two squares share the word at 0x20000000 but use bits 0 to 3 and 4 to 31, so the overlap
  // check has to compare bits and not whole words. The producer's format has four pairs but three
  // formulas, because t4 takes none. The value 1e300 fits f8 but would overflow a 4-byte float.
  // The producer's RAM ends at 0x200017FF, well below the block of kPlus.
  EXPECT_EQ(OpenError(Act(
                R"({"kind": "square", "addr": "0x20000000", "type": "u32", "bit_offset": 0, "bit_size": 4, "period_us": 1, "low": 0, "high": 15, "cycle_us": 10},
                   {"kind": "square", "addr": "0x20000000", "type": "u32", "bit_offset": 4, "bit_size": 28, "period_us": 1, "low": 0, "high": 15, "cycle_us": 10},
                   {"kind": "quorl_producer", "ram": ["0x20001000", 2048], "channel": "Vistrel_t4b1i8f8", "buffer_size": 512,
                    "period_us": 100, "start_us": 10, "chunk_bytes": 3,
                    "values": [{"kind": "square", "low": 0, "high": 1, "cycle_us": 10}, {"kind": "counter", "start": -5, "step": 2},
                               {"kind": "constant", "value": 1e300}]},
                   )" + std::string(kPlus))),
            "");
}

// Faults belong to the library object, so the target stays empty. The cut is 3 in all three calls;
// what changes is the function it is attached to and the key beside it.
TEST(SamplerConfig, ACutFaultBelongsToHssReadAlone) {
  EXPECT_NE(OpenError("{}", R"({"faults": [{"call": "HSS_Start", "cut": 3}]})").find("\"cut\" (at least 1) applies to HSS_Read alone"),
            std::string::npos);
  // The right function is not enough: a "cut" together with a "result" is refused too.
  EXPECT_NE(OpenError("{}", R"({"faults": [{"call": "ZELVO_HSS_Read", "cut": 3, "result": -1}]})").find("\"cut\""),
            std::string::npos);
  // An "after" count may accompany the cut, so this one opens without an error.
  EXPECT_EQ(OpenError("{}", R"({"faults": [{"call": "ZELVO_HSS_Read", "cut": 3, "after": 2}]})"), "");
}

}  // namespace
