/* SP_Serialise: the serialisation check of library.assert_serialised.
 * Every export and every numbered entry, before it takes the API lock,
 * try-locks a second, plain mutex that it holds for the rest of the call.
 * When that fails while another thread is inside a call, two threads call
 * the library at the same moment: the library's own API lock would hide
 * it, so it is reported (trace line, error handler) and counted, and the
 * call then waits for the API lock as usual. A call made again by the
 * thread that is inside (from a callback) is no violation. */
#include <atomic>
#include <thread>

#include "SP.h"

namespace {
std::mutex _InCall;                          /* held by the thread inside a call */
std::atomic<const char*> _psInside{nullptr};  /* name of that call */
std::atomic<std::thread::id> _Owner{};
std::atomic<uint32_t> _NumViolations{0};
std::atomic<bool> _On{false};
}  // namespace

void SP_SetSerialiseCheck(bool On) { _On.store(On); }

uint32_t SP_GetViolationCount() { return _NumViolations.load(); }

SP_CALL_CHECK::SP_CALL_CHECK(const char* sFn) : m_sFn(sFn) {
  if (!_On.load()) {
    return;
  }
  if (_InCall.try_lock()) {
    m_Held = true;
    _Owner.store(std::this_thread::get_id());
    _psInside.store(sFn);
    return;
  }
  if (_Owner.load() == std::this_thread::get_id()) {
    return;  /* nested call of the thread that is inside */
  }
  const char* sOther = _psInside.load();
  m_sOther = sOther != nullptr ? sOther : "(unknown)";
}

void SP_CALL_CHECK::Report() {
  if (m_sOther == nullptr) {
    return;
  }
  std::string s = "{\"violation\":\"concurrent call\",\"fn\":";
  SP_JsonString(s, m_sFn);
  s += ",\"other\":";
  SP_JsonString(s, m_sOther);
  s += "}";
  SP_TraceLine(s);
  _NumViolations.fetch_add(1);
  SP_ErrorOut("Concurrent library calls from two threads: %s while %s", m_sFn, m_sOther);
}

SP_CALL_CHECK::~SP_CALL_CHECK() {
  if (m_Held) {
    _psInside.store(nullptr);
    _Owner.store(std::thread::id());
    _InCall.unlock();
  }
}
