/* SP_QuorlRing: the Quorl control block in target memory (layout of
 * target/quorl.h) as both sides see it: its validation and the two ring
 * operations, which the host calls for QUORLTERMINAL_Read/Write and the
 * library's producers for the target's side of the same rings. Fields are
 * read in the target's byte order. A block is valid only as a whole:
 * every check is made before anything of it is used. */
#include <cstring>

#include "SP.h"
#include "target/quorl.h"

namespace {

bool _Order(SP_TARGET* pT) { return SP_TargetIsBigEndian(pT); }

/* The name at Addr: in RAM, its NUL within QUORL_NAME_MAX bytes. */
bool _ReadName(SP_TARGET* pT, uint32_t Addr, std::string* psName) {
  char ac[QUORL_NAME_MAX];
  SP_BUS_REGION* r = pT->Bus.Find(Addr);
  if (r == nullptr || r->Win.Kind != SP_WIN_RAM) {
    return false;
  }
  uint32_t n = (uint32_t)std::min<uint64_t>(QUORL_NAME_MAX, (uint64_t)r->Win.Base + r->Win.Size - Addr);
  n = pT->Bus.Read(Addr, n, ac);  /* RAM only: nothing behind it is touched */
  for (uint32_t i = 0; i < n; ++i) {
    if (ac[i] == '\0') {
      psName->assign(ac, i);
      return true;
    }
  }
  return false;
}

/* The two offsets of a channel, each inside its ring. */
bool _Offsets(SP_TARGET* pT, const SP_QUORL_CHANNEL& Ch, uint32_t* pWr, uint32_t* pRd) {
  return SP_InRAM(pT, Ch.Buffer, Ch.Size) && SP_ReadU32(pT, Ch.Rec + QUORL_OFF_WROFF, pWr) &&
         SP_ReadU32(pT, Ch.Rec + QUORL_OFF_RDOFF, pRd) && *pWr < Ch.Size && *pRd < Ch.Size;
}

}  // namespace

bool SP_InRAM(SP_TARGET* pT, uint64_t Addr, uint64_t n) {
  SP_BUS_REGION* r = pT->Bus.Find(Addr);
  return r != nullptr && r->Win.Kind == SP_WIN_RAM && Addr + n <= (uint64_t)r->Win.Base + r->Win.Size;
}

bool SP_ReadU32(SP_TARGET* pT, uint32_t Addr, uint32_t* pValue) {
  uint8_t ab[4];
  if (pT->Bus.Read(Addr, 4, ab) != 4) {
    return false;
  }
  *pValue = (uint32_t)SP_LoadBytes(ab, 4, _Order(pT));
  return true;
}

bool SP_WriteU32(SP_TARGET* pT, uint32_t Addr, uint32_t Value) {
  uint8_t ab[4];
  SP_StoreBytes(Value, 4, _Order(pT), ab);
  return pT->Bus.Write(Addr, 4, ab) == 4;
}

bool SP_QuorlReadBlock(SP_TARGET* pT, uint32_t Addr, SP_QUORL_BLOCK* pBlock) {
  static const char acId[QUORL_ID_SIZE] = QUORL_ID;
  uint8_t abHead[QUORL_OFF_CHANNELS];
  if ((Addr & 3u) != 0 || !SP_InRAM(pT, Addr, sizeof(abHead)) || pT->Bus.Read(Addr, sizeof(abHead), abHead) != sizeof(abHead) ||
      std::memcmp(abHead, acId, QUORL_ID_SIZE) != 0) {
    return false;
  }
  bool BE = _Order(pT);
  int32_t NumUp = (int32_t)(uint32_t)SP_LoadBytes(abHead + QUORL_OFF_NUM_UP, 4, BE);
  int32_t NumDown = (int32_t)(uint32_t)SP_LoadBytes(abHead + QUORL_OFF_NUM_DOWN, 4, BE);
  if (NumUp < 0 || NumUp > QUORL_MAX_CHANNELS || NumDown < 0 || NumDown > QUORL_MAX_CHANNELS) {
    return false;
  }
  uint32_t NumCh = (uint32_t)(NumUp + NumDown);
  uint32_t Table = Addr + QUORL_OFF_CHANNELS;
  if (!SP_InRAM(pT, Table, (uint64_t)NumCh * sizeof(QUORL_CHANNEL))) {
    return false;
  }
  SP_QUORL_BLOCK B;
  B.Addr = Addr;
  for (uint32_t i = 0; i < NumCh; ++i) {
    uint8_t ab[sizeof(QUORL_CHANNEL)];
    SP_QUORL_CHANNEL Ch;
    Ch.Rec = Table + i * (uint32_t)sizeof(QUORL_CHANNEL);
    if (pT->Bus.Read(Ch.Rec, sizeof(ab), ab) != sizeof(ab)) {
      return false;
    }
    Ch.Name = (uint32_t)SP_LoadBytes(ab + QUORL_OFF_NAME, 4, BE);
    Ch.Buffer = (uint32_t)SP_LoadBytes(ab + QUORL_OFF_BUFFER, 4, BE);
    Ch.Size = (uint32_t)SP_LoadBytes(ab + QUORL_OFF_SIZE, 4, BE);
    Ch.Flags = (uint32_t)SP_LoadBytes(ab + QUORL_OFF_FLAGS, 4, BE);
    if (!SP_InRAM(pT, Ch.Buffer, Ch.Size) || !_ReadName(pT, Ch.Name, &Ch.sName)) {
      return false;
    }
    (i < (uint32_t)NumUp ? B.Up : B.Down).push_back(Ch);
  }
  *pBlock = std::move(B);
  return true;
}

int SP_QuorlRingFree(SP_TARGET* pT, const SP_QUORL_CHANNEL& Ch) {
  uint32_t Wr, Rd;
  if (!_Offsets(pT, Ch, &Wr, &Rd)) {
    return -1;
  }
  return (int)(Rd > Wr ? Rd - Wr - 1 : Ch.Size - 1 - (Wr - Rd));
}

namespace {

/* Moves k bytes at offset Off of the ring (wrapping at its end) through
 * Move(address, count, host offset), then advances the offset field of the
 * channel record by them; k, or -1 when the field could not be written. */
template <typename MOVE>
int _Transfer(SP_TARGET* pT, const SP_QUORL_CHANNEL& Ch, uint32_t OffField, uint32_t Off, uint32_t k, MOVE&& Move) {
  uint32_t First = std::min(k, Ch.Size - Off);
  Move(Ch.Buffer + Off, First, 0u);
  Move(Ch.Buffer, k - First, First);
  if (k > 0 && !SP_WriteU32(pT, Ch.Rec + OffField, (uint32_t)(((uint64_t)Off + k) % Ch.Size))) {
    return -1;
  }
  return (int)k;
}

}  // namespace

int SP_QuorlRingRead(SP_TARGET* pT, const SP_QUORL_CHANNEL& Ch, uint8_t* p, uint32_t n) {
  uint32_t Wr, Rd;
  if (!_Offsets(pT, Ch, &Wr, &Rd)) {
    return -1;
  }
  uint32_t Used = Wr >= Rd ? Wr - Rd : Ch.Size - Rd + Wr;
  return _Transfer(pT, Ch, QUORL_OFF_RDOFF, Rd, std::min(n, Used),
                   [&](uint32_t Addr, uint32_t Count, uint32_t At) { pT->Bus.Read(Addr, Count, p + At); });
}

int SP_QuorlRingWrite(SP_TARGET* pT, const SP_QUORL_CHANNEL& Ch, const uint8_t* p, uint32_t n) {
  int Free = SP_QuorlRingFree(pT, Ch);
  uint32_t Wr;
  if (Free < 0 || !SP_ReadU32(pT, Ch.Rec + QUORL_OFF_WROFF, &Wr)) {
    return -1;
  }
  return _Transfer(pT, Ch, QUORL_OFF_WROFF, Wr, std::min(n, (uint32_t)Free),
                   [&](uint32_t Addr, uint32_t Count, uint32_t At) { pT->Bus.Write(Addr, Count, p + At); });
}

void SP_QuorlWriteBlock(SP_TARGET* pT, uint32_t Addr, const std::vector<SP_QUORL_CHANNEL>& Up,
                        const std::vector<SP_QUORL_CHANNEL>& Down) {
  bool BE = _Order(pT);
  std::vector<uint8_t> Block(sizeof(QUORL_HEADER) + (Up.size() + Down.size()) * sizeof(QUORL_CHANNEL), 0);
  SP_StoreBytes(Up.size(), 4, BE, &Block[QUORL_OFF_NUM_UP]);
  SP_StoreBytes(Down.size(), 4, BE, &Block[QUORL_OFF_NUM_DOWN]);
  size_t i = 0;
  for (const std::vector<SP_QUORL_CHANNEL>* pList : {&Up, &Down}) {
    for (const SP_QUORL_CHANNEL& Ch : *pList) {
      uint8_t* p = &Block[QUORL_OFF_CHANNELS + i++ * sizeof(QUORL_CHANNEL)];
      SP_StoreBytes(Ch.Name, 4, BE, p + QUORL_OFF_NAME);
      SP_StoreBytes(Ch.Buffer, 4, BE, p + QUORL_OFF_BUFFER);
      SP_StoreBytes(Ch.Size, 4, BE, p + QUORL_OFF_SIZE);
      SP_StoreBytes(Ch.Flags, 4, BE, p + QUORL_OFF_FLAGS);
      pT->Bus.Write(Ch.Name, (uint32_t)Ch.sName.size() + 1, Ch.sName.c_str());
    }
  }
  pT->Bus.Write(Addr + QUORL_ID_SIZE, (uint32_t)Block.size() - QUORL_ID_SIZE, Block.data() + QUORL_ID_SIZE);
  static const char acId[QUORL_ID_SIZE] = QUORL_ID;
  pT->Bus.Write(Addr, QUORL_ID_SIZE, acId);
}
