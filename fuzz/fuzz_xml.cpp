/* libFuzzer target: the XML builder and writer. The input is a program of
 * building steps (add a child or a sibling, set an attribute or a text)
 * whose values and texts are arbitrary bytes of the input; names are drawn
 * from letters, as callers give them. Whatever the writer writes is checked
 * by a small reader of well-formed XML 1.0 (tags that nest, attributes,
 * references, characters XML allows, UTF-8, no "]]>" in text), and every
 * attribute value and every text of an element without children must read
 * back as it was given (with the references it kept read as their
 * characters). A write the writer refuses must say why (XML_ERR_BAD_TEXT). */
#include "XML.h"

#include "fuzz_steps.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

[[noreturn]] void _Fail() { std::abort(); }

bool _IsXmlChar(uint32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
         (c >= 0x10000 && c <= 0x10FFFF);
}

void _AppendUtf8(std::string* p, uint32_t c) {
  if (c < 0x80) {
    *p += (char)c;
  } else if (c < 0x800) {
    *p += (char)(0xC0 | (c >> 6));
    *p += (char)(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    *p += (char)(0xE0 | (c >> 12));
    *p += (char)(0x80 | ((c >> 6) & 0x3F));
    *p += (char)(0x80 | (c & 0x3F));
  } else {
    *p += (char)(0xF0 | (c >> 18));
    *p += (char)(0x80 | ((c >> 12) & 0x3F));
    *p += (char)(0x80 | ((c >> 6) & 0x3F));
    *p += (char)(0x80 | (c & 0x3F));
  }
}

/* The reference at s[i] ('&') as a reader without a DTD reads it: its
 * length and character, or 0 when it is none. */
size_t _Reference(const std::string& s, size_t i, uint32_t* pCode) {
  static const struct { const char* s; char c; } _aEntity[] = {
      {"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}, {"&quot;", '"'}, {"&apos;", '\''}};
  for (const auto& e : _aEntity) {
    if (s.compare(i, std::strlen(e.s), e.s) == 0) {
      *pCode = (unsigned char)e.c;
      return std::strlen(e.s);
    }
  }
  size_t j = i + 1;
  if (j >= s.size() || s[j] != '#') {
    return 0;
  }
  bool Hex = ++j < s.size() && s[j] == 'x';
  j += Hex;
  uint64_t v = 0;
  size_t Start = j;
  for (; j < s.size() && j - Start < 12; j++) {
    int d = (s[j] >= '0' && s[j] <= '9') ? s[j] - '0'
            : (Hex && s[j] >= 'a' && s[j] <= 'f') ? s[j] - 'a' + 10
            : (Hex && s[j] >= 'A' && s[j] <= 'F') ? s[j] - 'A' + 10 : -1;
    if (d < 0) {
      break;
    }
    v = v * (Hex ? 16 : 10) + (uint64_t)d;
  }
  if (j == Start || j >= s.size() || s[j] != ';' || v > 0x10FFFF || !_IsXmlChar((uint32_t)v)) {
    return 0;
  }
  *pCode = (uint32_t)v;
  return j + 1 - i;
}

/* What a reader gets of a value given to the builder: the references the
 * writer keeps read as their characters, everything else as it is. */
std::string _AsRead(const std::string& s) {
  std::string Out;
  for (size_t i = 0; i < s.size();) {
    uint32_t c;
    size_t n = s[i] == '&' ? _Reference(s, i, &c) : 0;
    if (n > 0) {
      _AppendUtf8(&Out, c);
      i += n;
    } else {
      Out += s[i++];
    }
  }
  return Out;
}

/* A reader of the writer's output: fails the run on anything that is not
 * well-formed and collects what it reads. */
class READER {
 public:
  explicit READER(const std::string& s) : m_s(s) {}
  std::map<std::string, std::string> Attrs;  /* "<path>@name" -> value read */
  std::map<std::string, std::string> Texts;  /* "<path>" of an element without children -> text read */

  void Document() {
    if (m_s.compare(0, 5, "<?xml") == 0) {
      size_t End = m_s.find("?>");
      if (End == std::string::npos) {
        _Fail();
      }
      m_i = End + 2;
    }
    _Blanks();
    Element("");
    _Blanks();
    if (m_i != m_s.size()) {
      _Fail();  // one root, nothing behind it
    }
  }

 private:
  const std::string& m_s;
  size_t m_i = 0;

  void _Blanks() {
    while (m_i < m_s.size() && (m_s[m_i] == ' ' || m_s[m_i] == '\t' || m_s[m_i] == '\r' || m_s[m_i] == '\n')) {
      m_i++;
    }
  }
  std::string _Name() {
    size_t Start = m_i;
    while (m_i < m_s.size() && ((m_s[m_i] >= 'a' && m_s[m_i] <= 'z') || (m_s[m_i] >= '0' && m_s[m_i] <= '9'))) {
      m_i++;
    }
    if (m_i == Start || !(m_s[Start] >= 'a' && m_s[Start] <= 'z')) {
      _Fail();
    }
    return m_s.substr(Start, m_i - Start);
  }
  /* Characters up to the stop character, references read, checked. */
  std::string _Chars(char Stop, bool InAttribute) {
    std::string Out;
    while (m_i < m_s.size() && m_s[m_i] != Stop) {
      unsigned char b = (unsigned char)m_s[m_i];
      if (b == '<' || (!InAttribute && m_s.compare(m_i, 3, "]]>") == 0)) {
        _Fail();
      }
      if (b == '&') {
        uint32_t c;
        size_t n = _Reference(m_s, m_i, &c);
        if (n == 0) {
          _Fail();  // an entity no reader knows, or a reference to a character XML does not allow
        }
        _AppendUtf8(&Out, c);
        m_i += n;
        continue;
      }
      size_t Len = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
      if (Len == 0 || m_i + Len > m_s.size()) {
        _Fail();
      }
      uint32_t c = Len == 1 ? b : (uint32_t)(b & (0x7F >> Len));
      for (size_t k = 1; k < Len; k++) {
        if (((unsigned char)m_s[m_i + k] & 0xC0) != 0x80) {
          _Fail();
        }
        c = (c << 6) | ((unsigned char)m_s[m_i + k] & 0x3F);
      }
      static const uint32_t _aMin[5] = {0, 0, 0x80, 0x800, 0x10000};
      if (c < _aMin[Len] || !_IsXmlChar(c)) {
        _Fail();
      }
      if (InAttribute && (c == '\t' || c == '\n' || c == '\r')) {
        c = ' ';  // attribute-value normalisation
      } else if (c == '\r') {
        c = '\n';  // line-end normalisation (CR LF is one LF)
        if (m_i + 1 < m_s.size() && m_s[m_i + 1] == '\n') {
          m_i++;
        }
      }
      if (c < 0x80) {
        Out += (char)c;
      } else {
        Out.append(m_s, m_i, Len);
      }
      m_i += Len;
    }
    return Out;
  }
  void Element(const std::string& Parent) {
    if (m_i >= m_s.size() || m_s[m_i] != '<') {
      _Fail();
    }
    m_i++;
    std::string Name = _Name();
    std::string Path = Parent + "/" + Name + "#" + std::to_string(m_i);
    std::map<std::string, bool> Seen;
    for (;;) {
      _Blanks();
      if (m_s.compare(m_i, 2, "/>") == 0) {
        m_i += 2;
        Texts[Path] = "";
        return;
      }
      if (m_i < m_s.size() && m_s[m_i] == '>') {
        m_i++;
        break;
      }
      std::string Attr = _Name();
      if (Seen[Attr] || m_s.compare(m_i, 2, "=\"") != 0) {
        _Fail();
      }
      Seen[Attr] = true;
      m_i += 2;
      Attrs[Path + "@" + Attr] = _Chars('"', true);
      if (m_i >= m_s.size()) {
        _Fail();
      }
      m_i++;
    }
    std::string Text = _Chars('<', false);
    bool HasChildren = false;
    while (m_s.compare(m_i, 2, "</") != 0) {
      HasChildren = true;
      Element(Path);
      _Chars('<', false);
      if (m_i >= m_s.size()) {
        _Fail();
      }
    }
    m_i += 2;
    if (_Name() != Name || m_i >= m_s.size() || m_s[m_i] != '>') {
      _Fail();
    }
    m_i++;
    if (!HasChildren) {
      Texts[Path] = Text;
    }
  }
};

/* A value or text: any bytes up to a NUL (the builder takes NUL-terminated texts). */
std::string _Value(FUZZ_STEPS* pIn) {
  std::string s = pIn->Text(23, '\0');
  return s.substr(0, s.find('\0'));
}

/* A name of one of few letters, so that attributes get replaced. */
std::string _Name(FUZZ_STEPS* pIn) {
  return std::string(1, (char)('a' + pIn->Byte() % 6));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t Size) {
  FUZZ_STEPS In{pData, Size, 0};
  XML_DOC* pDoc = XML_Create("root");
  if (pDoc == nullptr) {
    return 0;
  }
  std::vector<XML_ELEMENT*> aElem = {XML_GetRootElement(pDoc)};
  std::vector<std::string*> aText;  // element texts must live until the write
  // What each element was given, to compare with what is read back.
  struct GIVEN {
    std::map<std::string, std::string> Attrs;
    std::string Text;
    bool HasText = false;
  };
  std::map<XML_ELEMENT*, GIVEN> Given;
  for (int Step = 0; Step < 64 && In.More(); Step++) {
    XML_ELEMENT* pAt = aElem[In.Byte() % aElem.size()];
    switch (In.Byte() % 4) {
      case 0: {
        XML_ELEMENT* p = XML_AddChild(pDoc, pAt, _Name(&In).c_str());
        if (p != nullptr) {
          aElem.push_back(p);
        }
        break;
      }
      case 1:
        if (pAt != aElem[0]) {  // the root has no siblings in a document
          XML_ELEMENT* p = XML_AddSibling(pDoc, pAt, _Name(&In).c_str());
          if (p != nullptr) {
            aElem.push_back(p);
          }
        }
        break;
      case 2: {
        std::string Attr = _Name(&In), Value = _Value(&In);
        if (XML_SetAttribute(pDoc, pAt, Attr.c_str(), Value.c_str()) == 0) {
          Given[pAt].Attrs[Attr] = Value;
        }
        break;
      }
      default: {
        aText.push_back(new std::string(_Value(&In)));
        char acName[16];
        XML_GetTagName(pDoc, pAt, acName, sizeof(acName));
        XML_ELEMENT* p = XML_SetElementText(pDoc, pAt, acName, aText.back()->c_str());
        if (p != nullptr) {
          Given[p].Text = *aText.back();
          Given[p].HasText = true;
        }
        break;
      }
    }
  }
  std::vector<char> Buf(1 << 16);
  int r = XML_Write(pDoc, Buf.data(), (uint32_t)Buf.size(), In.Byte() & 1 ? XML_WRITE_NO_DECLARATION : 0);
  if (r >= 0) {
    std::string Out(Buf.data(), (size_t)r);
    READER Reader(Out);
    Reader.Document();
    // Every value read back is one that was given, read as a reader reads it.
    size_t NumAttrs = 0;
    for (const auto& g : Given) {
      NumAttrs += g.second.Attrs.size();
    }
    if (Reader.Attrs.size() != NumAttrs) {
      _Fail();
    }
    std::multiset<std::string> Want, Got;
    for (const auto& g : Given) {
      for (const auto& a : g.second.Attrs) {
        Want.insert(a.first + "=" + _AsRead(a.second));
      }
    }
    for (const auto& a : Reader.Attrs) {
      Got.insert(a.first.substr(a.first.rfind('@') + 1) + "=" + a.second);
    }
    if (Want != Got) {
      _Fail();
    }
    for (const auto& g : Given) {
      if (g.second.HasText && g.first->pFirstChild == nullptr) {
        std::string Wanted = _AsRead(g.second.Text);
        bool Found = false;
        for (const auto& t : Reader.Texts) {
          Found = Found || t.second == Wanted;
        }
        if (!Found) {
          _Fail();
        }
      }
    }
  } else if (r != XML_ERR_BAD_TEXT && r != XML_ERR_TOO_LONG && r != XML_ERR_NO_ROOM) {
    _Fail();
  }
  for (std::string* p : aText) {
    delete p;
  }
  XML_FreeDoc(pDoc);
  return 0;
}
