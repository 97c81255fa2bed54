/*
 * Random bytes for the crypto library: 32-bit draws from the kernel's
 * cryptographic source (getrandom), or from the source a test installed.
 */
#include "SYS.h"

#include <errno.h>
#include <sys/random.h>
#include <atomic>

// Fills buffers with random bytes from a replaceable 32-bit source. Each request loads the source
// pointer once, so a swap made meanwhile affects later requests only. The default source retries
// interrupted or short reads and fails on other errors, after which the buffer may be partly
// filled.
static int _SystemDraw(uint32_t* pValue) {
  for (;;) {
    ssize_t n = getrandom(pValue, sizeof(*pValue), 0);
    if (n == (ssize_t)sizeof(*pValue)) {
      return 0;
    }
    if (n < 0 && errno != EINTR) {
      return -1;
    }
  }
}

static std::atomic<SYS_RANDOM_FUNC*> _pfSource{_SystemDraw};

void SYS_TEST_SetRandomSource(SYS_RANDOM_FUNC* pfSource) {
  _pfSource = pfSource ? pfSource : _SystemDraw;
}

int SYS_GetRandomBytes(void* pBuffer, uint32_t NumBytes) {
  if (NumBytes == 0) {
    return 0;
  }
  if (pBuffer == nullptr) {
    SYS_SetLastError(SYS_ERROR_INVALID_PARAMETER);
    return -1;
  }
  SYS_RANDOM_FUNC* pfDraw = _pfSource.load();
  unsigned char* p = static_cast<unsigned char*>(pBuffer);
  while (NumBytes) {
    uint32_t v;
    if (pfDraw(&v) != 0) {
      SYS_SetLastError(SYS_ERROR_GEN_FAILURE);
      return -1;
    }
    uint32_t n = NumBytes < 4 ? NumBytes : 4;
    // Bytes are taken lowest first on any host: a draw of 0x44332211 gives 11 22 33 44. A 6-byte
    // request makes two draws and drops the upper half of the second.
    for (uint32_t i = 0; i < n; i++) {
      *p++ = (unsigned char)(v >> (8 * i));
    }
    NumBytes -= n;
  }
  return 0;
}
