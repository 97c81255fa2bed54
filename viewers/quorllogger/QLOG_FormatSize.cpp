/* QLOG_FormatSize: transfer sizes in bytes, KB and MB, counted in 64 bits
 * so that hours of fast data neither wrap nor overflow the fractions. */
#include "PRINTF.h"
#include "QLOG.h"

void QLOG_FormatSize(uint64_t NumBytes, char* sBuf, uint32_t BufSize) {
  if (NumBytes < 1024u) {
    UTIL_Snprintf(sBuf, (int32_t)BufSize, "%llu Bytes", (unsigned long long)NumBytes);
  } else if (NumBytes < 1024000u) {
    UTIL_Snprintf(sBuf, (int32_t)BufSize, "%llu.%.2llu %s", (unsigned long long)(NumBytes / 1024u),
                  (unsigned long long)(((NumBytes % 1024u) * 100u) / 1024u), "KB");
  } else {
    const uint64_t Mi = 1024u * 1024u;
    UTIL_Snprintf(sBuf, (int32_t)BufSize, "%llu.%.3llu %s", (unsigned long long)(NumBytes / Mi),
                  (unsigned long long)(((NumBytes % Mi) * 1000u) / Mi), "MB");
  }
}
