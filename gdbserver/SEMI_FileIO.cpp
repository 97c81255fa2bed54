/* SEMI_FileIO: the File-I/O requests sent to GDB and the turning of GDB's
 * replies into the operation's result. A request goes to the connection
 * whose thread polls the halt (GDB_SendFileIORequest), waits there until
 * its final reply, and the read-character and file-length requests take
 * two and three replies. */
#include "GDB.h"
#include "SEMI_Internal.h"
#include "TGT.h"
#include "UTIL.h"

void SEMI_SendRequest(uint32_t Type, uint64_t Value, const char* sText) {
  SEMI_REQUEST& R = SEMI_GetState().Req;
  R.Type = Type;
  R.Step = 0;
  R.Value = Value;
  R.Value2 = 0;
  GDB_SendFileIORequest(sText);
}

int SEMI_ConvertReply(const SEMI_REPLY* pReply, int64_t RetCode, int IsError, int64_t* pResult) {
  SEMI_REQUEST& R = SEMI_GetState().Req;
  bool FromMarker = pReply != nullptr && pReply->FromMarker;
  if (FromMarker && (R.Type != SEMI_REQ_READC || R.Step != 0)) {
    return 0;  /* a marker write outside a console read changes nothing */
  }
  if (IsError) {
    if (R.Type == SEMI_REQ_WRITEC || R.Type == SEMI_REQ_WRITE0 || R.Type == SEMI_REQ_WRITE) {
      *pResult = (int64_t)R.Value;
    } else if (R.Type == SEMI_REQ_READC) {
      *pResult = 0xFF;
    } else {
      *pResult = -1;
    }
    return 1;
  }
  char ac[64];
  switch (R.Type) {
    case SEMI_REQ_OPEN:
    case SEMI_REQ_ISTTY: *pResult = RetCode; return 1;
    case SEMI_REQ_CLOSE:
    case SEMI_REQ_SEEK: *pResult = 0; return 1;
    case SEMI_REQ_WRITE:
    case SEMI_REQ_READ: {
      /* the count GDB moved, kept within the request: a reply outside it
       * never turns into a count the target did not ask for */
      uint64_t Done = RetCode < 0 ? 0 : (uint64_t)RetCode;
      if (Done > R.Value) {
        Done = R.Value;
      }
      *pResult = (int64_t)(R.Value - Done);
      return 1;
    }
    case SEMI_REQ_READC:
      if (R.Step == 0 && FromMarker) {
        R.Value = (uint64_t)RetCode & 0xFFu;
        R.Step = 1;
        return 0;
      }
      /* the "F" reply; without the byte before it (end of input) the read fails */
      *pResult = R.Step == 1 && RetCode == 1 ? (int64_t)R.Value : -1;
      return 1;
    case SEMI_REQ_FLEN:
      if (R.Step == 1) {
        R.Value2 = (uint64_t)RetCode;
        R.Step = 2;
        UTIL_Snprintf(ac, sizeof(ac), "Flseek,%llx,%llx,%u", (unsigned long long)R.Value, 0ull, 2u);
        GDB_SendFileIORequest(ac);
        return 0;
      }
      if (R.Step == 2) {
        uint64_t Pos = R.Value2;
        R.Value2 = (uint64_t)RetCode;
        R.Step = 3;
        UTIL_Snprintf(ac, sizeof(ac), "Flseek,%llx,%llx,%u", (unsigned long long)R.Value, (unsigned long long)Pos,
                      0u);
        GDB_SendFileIORequest(ac);
        return 0;
      }
      *pResult = (int64_t)R.Value2;
      return 1;
    default: *pResult = -1; return 1;
  }
}
