/*
 * QTUTIL: plain program text to label HTML. Line breaks ("\r\n", "\r",
 * "\n") become "<br>", the characters < > & " ' become entities, and web
 * links (plain "http://..." / "https://..." or bracketed "[url text]")
 * become <a> elements.
 *
 * The output is written in whole pieces only: a character, an entity, a
 * "<br>" or a complete link element is written when it fits before the
 * last byte, otherwise the conversion stops there. So the output is always
 * terminated within its size and never ends inside an entity or a tag.
 */
#include <string.h>

#include <initializer_list>
#include <utility>

#include "QTUTIL.h"

typedef struct {
  const char* pStart;   /* first character of the link in the source */
  const char* pEnd;     /* first character after it */
  const char* pUrl;     /* URL start */
  const char* pText;    /* link-text start */
  size_t      UrlLen;
  size_t      TextLen;
} LINK;

static const char* _Earlier(const char* a, const char* b) {
  if (a == nullptr) {
    return b;
  }
  return (b != nullptr && b < a) ? b : a;
}

/* The first link at or after s: true with *pLink filled, false when none. */
static bool _FindLink(const char* s, LINK* pLink) {
  const char* pUrl = _Earlier(strstr(s, "http://"), strstr(s, "https://"));
  if (pUrl == nullptr) {
    return false;
  }
  const char* pOpen = strchr(s, '[');
  const char* pClose = pOpen ? strchr(pOpen, ']') : nullptr;
  while (pOpen != nullptr && pClose != nullptr && pOpen < pUrl) {
    if (pOpen + 1 == pUrl) {
      const char* pSpace = strchr(pUrl, ' ');
      pLink->pStart = pOpen;
      pLink->pEnd = pClose + 1;
      pLink->pUrl = pUrl;
      if (pSpace != nullptr && pSpace <= pClose) {
        pLink->UrlLen = (size_t)(pSpace - pUrl);
        pLink->pText = pSpace + 1;
        pLink->TextLen = (size_t)(pClose - (pSpace + 1));
      } else {
        pLink->UrlLen = pLink->TextLen = (size_t)(pClose - pUrl);
        pLink->pText = pUrl;
      }
      return true;
    }
    pOpen = strchr(pOpen + 1, '[');
    if (pOpen != nullptr && pOpen > pClose) {
      pClose = strchr(pClose + 1, ']');
    }
  }
  const char* pEnd = pUrl;
  while (*pEnd != 0 && strchr(" \r\n\t\"(),", *pEnd) == nullptr) {
    pEnd++;
  }
  pLink->pStart = pLink->pUrl = pLink->pText = pUrl;
  pLink->pEnd = pEnd;
  pLink->UrlLen = pLink->TextLen = (size_t)(pEnd - pUrl);
  return true;
}

namespace {
/* Output that takes whole pieces only; Room counts the bytes before the NUL. */
struct HtmlOut {
  char*  pOut;
  size_t Pos;
  size_t Room;
  bool   Full;

  bool Fits(size_t n) const { return !Full && n <= Room - Pos; }
  void Put(const char* p, size_t n) {
    memcpy(pOut + Pos, p, n);
    Pos += n;
  }
  /* Writes the pieces when all of them fit together, else stops the output. */
  bool Write(std::initializer_list<std::pair<const char*, size_t>> Pieces) {
    size_t n = 0;
    for (const auto& Piece : Pieces) {
      n += Piece.second;
    }
    if (!Fits(n)) {
      Full = true;
      return false;
    }
    for (const auto& Piece : Pieces) {
      Put(Piece.first, Piece.second);
    }
    return true;
  }
  bool Write(const char* s) { return Write({{s, strlen(s)}}); }
};
}  // namespace

static const char* _Entity(char c) {
  switch (c) {
  case '>':  return "&gt;";
  case '<':  return "&lt;";
  case '&':  return "&amp;";
  case '"':  return "&quot;";
  case '\'': return "&apos;";
  default:   return nullptr;
  }
}

int QTUTIL_TextToHtml(const char* sSource, char* sOut, unsigned OutSize) {
  LINK Link;
  bool HasLink = sSource != nullptr && _FindLink(sSource, &Link);
  int Result = HasLink ? 1 : 0;
  if (sOut == nullptr || OutSize == 0) {
    return Result;
  }
  sOut[0] = 0;
  if (sSource == nullptr) {
    return 0;
  }
  HtmlOut Out = {sOut, 0, (size_t)OutSize - 1, false};
  bool BreakPending = false;
  const char* s = sSource;
  while (*s != 0 && !Out.Full) {
    if (BreakPending && *s != '\n') {
      if (!Out.Write("<br>")) {
        break;
      }
      BreakPending = false;
    }
    if (HasLink && s == Link.pStart) {
      if (!Out.Write({{"<a href=\"", 9}, {Link.pUrl, Link.UrlLen}, {"\">", 2}, {Link.pText, Link.TextLen}, {"</a>", 4}})) {
        break;
      }
      s = Link.pEnd;
      HasLink = *s != 0 && _FindLink(s, &Link);
      continue;
    }
    if (*s == '\r') {
      BreakPending = true;
    } else if (*s == '\n') {
      BreakPending = false;
      Out.Write("<br>");
    } else if (const char* sEntity = _Entity(*s)) {
      Out.Write(sEntity);
    } else {
      Out.Write({{s, 1}});
    }
    s++;
  }
  if (BreakPending && !Out.Full) {
    Out.Write("<br>");
  }
  sOut[Out.Pos] = 0;
  return Result;
}
