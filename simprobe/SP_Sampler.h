/*
 * SP_Sampler: the probe clock and what runs on it. One clock per target,
 * in cycles of the target's cpu_hz (read in microseconds by the sampling
 * calls): while the executing core runs, it advances with the executed
 * instructions; while the core is halted, and always on the virtual core,
 * it advances by the duration of each API call's quantum. Sampling reads
 * (HSS_Read, QUORLTERMINAL_Read) move it by the target's
 * "advance_per_read_us" instead.
 *
 * Whatever acts at instants of that clock is a timed source: the target's
 * memory activities and Quorl producers ("activities") and high-speed
 * sampling. SP_PassTime runs the core to each next instant and lets the
 * sources due act there, in time order (at one instant: activities in
 * configuration order, then the sample), so a sample is a snapshot of its
 * instant. Memory activities follow the clock whatever the core does;
 * Quorl producers stand in for firmware and act only while the core runs,
 * starting again after each reset. Everything runs inside API calls, under
 * the API lock; the library has no thread of its own.
 *
 *   SP_PassTime(pT, SP_UsToCycles(pT, SP_ClockUs(pT) + 10000));   // 10 ms
 *   uint64_t t = SP_ClockUs(pT);
 *
 * Files: SP_Clock.cpp (clock, time passing, DWT cycle counter),
 * SP_Activities.cpp (memory activities and the value formulas),
 * SP_QuorlProducer.cpp (the producers), SP_QuorlRing.cpp (control-block
 * layout and ring access, shared by target and host side), SP_Quorl.cpp
 * (QUORLTERMINAL_*), SP_Hss.cpp (HSS_*), SP_SamplerConfig.cpp (the keys
 * "sampling", "hss", "activities").
 */
#ifndef SP_SAMPLER_H
#define SP_SAMPLER_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

struct SP_TARGET;
struct SP_DEVICE_CONF;

/*********************************************************************
 * Configuration records (target keys "sampling", "hss", "activities")
 */

/* A value as a function of time: the kind and its two parameters. */
enum SP_FORMULA_KIND { SP_FORMULA_COUNTER, SP_FORMULA_RAMP, SP_FORMULA_SINE, SP_FORMULA_SQUARE, SP_FORMULA_CONSTANT };
struct SP_FORMULA {
  SP_FORMULA_KIND Kind = SP_FORMULA_CONSTANT;
  double   A = 0;        /* counter start, ramp min, sine offset, square low, constant value */
  double   B = 0;        /* counter step, ramp max, sine amplitude, square high */
  uint64_t CycleUs = 1;  /* ramp, sine, square: length of one cycle */
};
/* The value at the j-th instant, dt µs after the formula's start:
 *   counter  A + B * j
 *   ramp     A + (B - A) * (double)(dt % CycleUs) / (double)CycleUs
 *   sine     A + B * sin(2.0 * M_PI * (double)dt / (double)CycleUs)
 *   square   (double)(dt % CycleUs) < (double)CycleUs / 2.0 ? B : A
 *   constant A
 * evaluated exactly so, in double (square: high in the first half). */
double SP_FormulaValue(const SP_FORMULA& F, uint64_t j, uint64_t dtUs);

/* The type of a written value: its size, and integer (signed or not),
 * float or 0/1 byte. */
struct SP_VALUE_TYPE {
  uint8_t Size = 4;      /* bytes: 1, 2, 4 or 8 */
  bool    Signed = false;
  bool    Float = false; /* Size 4 float, 8 double */
  bool    Bool = false;  /* one byte, 0 or 1 (value != 0, as C converts to bool) */
};
/* v in the type, Size bytes in the given byte order: floats as C converts
 * a double, integers rounded toward zero and clamped to the type's range
 * (to a field of Bits bits when Bits is 1..63), NaN as 0. */
void SP_EncodeValue(double v, const SP_VALUE_TYPE& Type, uint32_t Bits, bool BigEndian, uint8_t* pOut);
/* An n-byte integer (n 1..8) of target memory in the given byte order, and back. */
void SP_StoreBytes(uint64_t v, uint32_t n, bool BigEndian, uint8_t* p);
uint64_t SP_LoadBytes(const uint8_t* p, uint32_t n, bool BigEndian);

enum SP_ACTIVITY_KIND { SP_ACT_MEMORY, SP_ACT_COPY, SP_ACT_QUORL_PRODUCER, SP_ACT_VISTREL_PLUS, SP_ACT_QUORL_TERMINAL };
/* The kinds that lay out a Quorl control block in their "ram". */
inline bool SP_IsQuorlFirmware(SP_ACTIVITY_KIND k) {
  return k == SP_ACT_QUORL_PRODUCER || k == SP_ACT_VISTREL_PLUS || k == SP_ACT_QUORL_TERMINAL;
}

/* One channel of a "quorl_terminal": its ring and, for up channels, what
 * the firmware writes into it each period. */
struct SP_TERM_CHANNEL_CONF {
  std::string sName;
  uint32_t Size = 16;        /* bytes of the ring */
  uint32_t Flags = 0;
  std::vector<std::vector<uint8_t>> Chunks;  /* published one per period, each when it fits */
  uint32_t StreamBytes = 0;  /* bytes per period of the stream whose byte k is k & 0xFF */
  int32_t  EchoFrom = -1;    /* a down channel copied into this one each period */
};

/* The answer of a "vistrel_plus" target to a configuration. */
enum SP_PLUS_ANSWER { SP_PLUS_OK, SP_PLUS_NEVER, SP_PLUS_ERROR_ONCE };

struct SP_ACTIVITY_CONF {
  SP_ACTIVITY_KIND Kind = SP_ACT_MEMORY;
  std::string sWhere;         /* "target x, activity n": names it in messages */
  uint64_t PeriodUs = 1;      /* every kind: instants start_us + j * period_us */
  uint64_t StartUs = 0;
  /* memory and copy: where it writes */
  uint32_t Addr = 0;
  SP_VALUE_TYPE Type;         /* memory */
  uint32_t BitOffset = 0, BitSize = 0;  /* memory: a field of the type-sized word; BitSize 0 = the whole word */
  SP_FORMULA Formula;         /* memory */
  uint32_t Src = 0, Size = 0; /* copy: Size bytes from Src */
  /* producers */
  uint32_t RAMAddr = 0, RAMSize = 0;  /* "ram": control block, names and rings */
  std::string sChannel;       /* quorl_producer: "channel"; vistrel_plus: "data_channel" */
  uint32_t BufferSize = 1024; /* bytes of each ring */
  std::vector<SP_VALUE_TYPE> Format;  /* quorl_producer: the value items of the channel's format */
  std::vector<bool> IsStamp;          /* quorl_producer: per format item, a time stamp ("t") */
  std::vector<SP_FORMULA> Values;     /* quorl_producer: one per value item */
  uint32_t ChunkBytes = 0;    /* quorl_producer: 0 = whole records, n = n bytes of the stream per period */
  bool TimeStamps = false;    /* vistrel_plus: "Vistrel_Data_t" */
  SP_PLUS_ANSWER Answer = SP_PLUS_OK;
  bool ForgetOnReset = true;  /* vistrel_plus */
  std::vector<SP_TERM_CHANNEL_CONF> TermUp, TermDown;  /* quorl_terminal */
};

struct SP_SAMPLER_CONF {
  uint64_t AdvancePerReadUs = 10000;   /* "sampling": what a sampling read moves the clock by */
  bool     Realtime = false;           /* "time_mode" "realtime": the wall time since the last read, at most 100 ms */
  uint32_t HssMaxBlocks = 64;          /* "hss": HSS_GetCaps and the limits of HSS_Start */
  uint32_t HssMaxBytesPerSample = 1024;
  uint32_t HssMinPeriodUs = 1;
  uint64_t HssQueueBytes = 64ull << 20;  /* records the probe keeps before it drops the oldest */
  std::vector<SP_ACTIVITY_CONF> Activities;
};

/* Reads "sampling", "hss" and "activities" of a target object (absent
 * keys keep their defaults); throws std::runtime_error with a text that
 * names the key at fault. */
void SP_ParseSamplerConf(const nlohmann::json& Target, const std::string& sTarget, SP_SAMPLER_CONF* pConf);
/* The checks that need the target's device: producer "ram" inside its RAM. */
void SP_CheckSamplerConf(const SP_SAMPLER_CONF& Conf, const SP_DEVICE_CONF* pDevice, const std::string& sTarget);

/*********************************************************************
 * The clock (SP_Clock.cpp)
 */
uint64_t SP_ClockCycles(SP_TARGET* pT);   /* cycles since the target was built */
uint64_t SP_ClockUs(SP_TARGET* pT);       /* the same in µs (rounded down) */
uint64_t SP_UsToCycles(const SP_TARGET* pT, uint64_t Us);  /* the first cycle at or after Us */
/* Lets time pass up to cycle End: the core runs (or idles) to each next
 * instant of a timed source and the sources due act there; sources at
 * instants from Us(End) on are left for later. */
void SP_PassTime(SP_TARGET* pT, uint64_t EndCycles);
/* One API call's share of time: the target's quantum. */
void SP_PassQuantum(SP_TARGET* pT);
/* A sampling read's share: "advance_per_read_us", or in "realtime" the wall
 * time since the previous sampling read (at most 100 ms). */
void SP_PassReadTime(SP_TARGET* pT);
/* The start of sampling (HSS_Start, QUORLTERMINAL_Control(0)): "realtime"
 * counts the first read's wall time from here. */
void SP_MarkSamplingStart();
/* The DWT cycle counter and DEMCR of a Cortex-M target (both cores), each
 * where the configuration maps nothing else. */
void SP_AddCycleCounter(SP_TARGET* pT);

/* A timed source: acts at its instant NextUs (UINT64_MAX = none) and moves
 * NextUs on. NextCycles caches SP_UsToCycles(NextUs) for SP_PassTime. */
class SP_TIMED {
 public:
  virtual ~SP_TIMED() = default;
  virtual void Fire(SP_TARGET* pT) = 0;
  virtual void BeginSpan(SP_TARGET* pT) { (void)pT; }  /* before time passes */
  virtual void Reset(SP_TARGET* pT) { (void)pT; }      /* the target was reset */
  uint64_t NextUs = UINT64_MAX;
  uint64_t NextCycles = UINT64_MAX;
};

/* A timed source that stands in for firmware with a Quorl control block:
 * after power-up and after each reset it waits for the core to run, takes
 * that instant as its firmware's start, writes its block StartUs later
 * (WriteBlock) and then runs Period at every PeriodUs from there on,
 * skipping the instants at which the core is halted. A reset wipes the
 * block's id and calls Restart, unless KeepOnReset says otherwise. */
class SP_FIRMWARE : public SP_TIMED {
 public:
  SP_FIRMWARE(uint64_t StartUs, uint64_t PeriodUs, uint32_t BlockAddr)
      : m_StartUs(StartUs), m_PeriodUs(PeriodUs), m_BlockAddr(BlockAddr) {}
  void BeginSpan(SP_TARGET* pT) override;
  void Reset(SP_TARGET* pT) override;
  void Fire(SP_TARGET* pT) override;

 protected:
  virtual void WriteBlock(SP_TARGET* pT) = 0;
  virtual void Period(SP_TARGET* pT) = 0;
  virtual void Restart() {}
  virtual bool KeepOnReset() const { return false; }
  uint64_t m_J = 0;  /* index of the next instant */

 private:
  enum STATE { WAIT_RUN, PENDING, LIVE };
  uint64_t m_StartUs, m_PeriodUs;
  uint32_t m_BlockAddr;
  STATE m_State = WAIT_RUN;
  uint64_t m_BlockUs = 0;  /* when the block appears: instant j = 0 */
};

/* What a target keeps of its clock and its sources (member of SP_TARGET). */
struct SP_TIMELINE {
  uint64_t IdleCycles = 0;      /* cycles that passed without executed instructions */
  bool     Built = false;       /* Activities made from the configuration */
  std::vector<std::unique_ptr<SP_TIMED>> Activities;
};

/*********************************************************************
 * Activities (SP_Activities.cpp, SP_QuorlProducer.cpp)
 */
/* The target's activities as timed sources, in configuration order
 * (built on first use). */
std::vector<std::unique_ptr<SP_TIMED>>& SP_Activities(SP_TARGET* pT);
/* A reset of the target: producers drop their control block (and, unless
 * told to keep it, their configuration) and wait for the next run. */
void SP_ActivitiesReset(SP_TARGET* pT);
std::unique_ptr<SP_TIMED> SP_CreateMemoryActivity(const SP_ACTIVITY_CONF& Conf);
std::unique_ptr<SP_TIMED> SP_CreateProducer(const SP_ACTIVITY_CONF& Conf);
std::unique_ptr<SP_TIMED> SP_CreateQuorlTerminal(const SP_ACTIVITY_CONF& Conf);
/* Bytes of "ram" a quorl_terminal's block, names and rings take. */
uint32_t SP_QuorlTerminalBytes(const SP_ACTIVITY_CONF& Conf);
/* Bytes of "ram" a producer's control block, names and rings take. */
uint32_t SP_ProducerBytes(const SP_ACTIVITY_CONF& Conf);

/*********************************************************************
 * High-speed sampling (SP_Hss.cpp)
 */
class SP_HSS;
/* The sampling source of the open probe, or null while sampling is off. */
SP_TIMED* SP_HssSource();
void SP_HssStop();                 /* HSS_Stop, Close */
uint64_t SP_HssDropped();          /* records dropped since the last HSS_Start */

/*********************************************************************
 * Quorl channels, host side (SP_Quorl.cpp)
 */
/* The terminal's state in the session: started, and where the control block is. */
struct SP_QUORL_HOST {
  bool     Started = false;
  bool     AddrGiven = false;  /* Control(0) named the address */
  uint32_t Addr = 0;
  bool     Found = false;      /* a valid block at Block */
  uint32_t Block = 0;
};

/* The session's sampling state (member of SP_SESSION_STATE). */
struct SP_SAMPLING_STATE {
  std::shared_ptr<SP_HSS> pHss;    /* high-speed sampling, null while stopped */
  uint64_t HssDropped = 0;         /* records the last sampling dropped, after its stop */
  SP_QUORL_HOST Quorl;
  int64_t LastReadNs = -1;         /* "realtime": wall time of the last sampling read or start */
};

void SP_QuorlStop();               /* Control(1), Close */
void SP_QuorlForget();             /* Reset: the block is searched again */
/* "SetQuorlSearchRanges": pairs "<start> <size>" separated by "," or by
 * blanks alone (start hex, size decimal unless "0x"), at most 10; false
 * for any other text. */
bool SP_ParseQuorlRanges(const std::string& sValue, std::vector<std::pair<uint64_t, uint64_t>>* pRanges);

/* The library's own relay (the telnet server) on the host side: up to n
 * bytes out of up ring Index, or into down ring Index; the block is
 * searched again when it is not found. No time passes. -1 while stopped,
 * without a block or for a bad index. */
int SP_QuorlRelay(bool Up, uint32_t Index, uint8_t* p, uint32_t n);
/* Where the terminal looks for the block from now on: at Addr (0: in all
 * RAM), or in the ranges of a "SetQuorlSearchRanges" text (false, and
 * nothing changes, for a text that is none). */
void SP_QuorlLookAt(uint32_t Addr);
bool SP_QuorlSearchIn(const std::string& sRanges);

/*********************************************************************
 * Quorl control block and rings (SP_QuorlRing.cpp); the layout is
 * target/quorl.h's, which target code includes too
 */
struct SP_QUORL_CHANNEL {
  uint32_t Rec = 0;          /* address of its record */
  uint32_t Name = 0, Buffer = 0, Size = 0, Flags = 0;
  std::string sName;
};
struct SP_QUORL_BLOCK {
  uint32_t Addr = 0;
  std::vector<SP_QUORL_CHANNEL> Up, Down;
};
/* The block at Addr when it is whole and valid: the id, at most 256
 * channels per direction, every pointer and buffer inside RAM, every name
 * ended within 32 bytes. */
bool SP_QuorlReadBlock(SP_TARGET* pT, uint32_t Addr, SP_QUORL_BLOCK* pBlock);
/* Up to n bytes out of the channel's ring into p, read offset advanced in
 * target memory; the count, or -1 when an offset lies outside the ring. */
int SP_QuorlRingRead(SP_TARGET* pT, const SP_QUORL_CHANNEL& Ch, uint8_t* p, uint32_t n);
/* As much of n bytes as fits into the ring (one byte stays free), write
 * offset advanced; the count (0 when full), or -1 for bad offsets. */
int SP_QuorlRingWrite(SP_TARGET* pT, const SP_QUORL_CHANNEL& Ch, const uint8_t* p, uint32_t n);
/* Sets a block up as firmware does: names, counts and channel records
 * (offsets 0), the id last. Rec of each channel is not used: the records
 * follow the header in list order, up channels first. */
void SP_QuorlWriteBlock(SP_TARGET* pT, uint32_t Addr, const std::vector<SP_QUORL_CHANNEL>& Up,
                        const std::vector<SP_QUORL_CHANNEL>& Down);
/* Free bytes of the ring, or -1 for bad offsets. */
int SP_QuorlRingFree(SP_TARGET* pT, const SP_QUORL_CHANNEL& Ch);
/* A u32 of target memory in target byte order. */
bool SP_ReadU32(SP_TARGET* pT, uint32_t Addr, uint32_t* pValue);
bool SP_WriteU32(SP_TARGET* pT, uint32_t Addr, uint32_t Value);
/* [Addr, Addr + n) lies in one RAM window. */
bool SP_InRAM(SP_TARGET* pT, uint64_t Addr, uint64_t n);

#endif
