// Texts in the XML of the zip-packaged document formats (.docx, .odt):
// UTF-16 in, UTF-8 out, with the markup characters escaped.
//
// XML 1.0 cannot carry every character a cell may hold. The C0 controls are
// mapped before they get here (VisitCellText: line breaks and tabs become
// the formats' own elements, the rest U+FFFD); what is left to this class is
// what XML forbids among the others: a lone surrogate and the non-characters
// U+FFFE and U+FFFF become U+FFFD, the replacement character, so that the
// reader sees that something was there. A control character that reaches it
// anyway (a name, not a cell text) becomes U+FFFD as well; tab, LF and CR are
// written as character references in attribute values, where a reader would
// otherwise turn them into spaces. C1 controls (U+0080–U+009F) are allowed
// in XML 1.0 and pass unchanged.
#pragma once

#include "common/utf8.h"

#include <QByteArray>
#include <QStringView>

namespace tabulon::document {

class XmlText {
 public:
  // `attribute`: the text goes between double quotes, so '"' is escaped too.
  explicit XmlText(QByteArray& out, bool attribute = false) : out_(out), attribute_(attribute) {}
  XmlText(const XmlText&) = delete;
  XmlText& operator=(const XmlText&) = delete;
  ~XmlText() { finish(); }

  void operator()(char16_t c) {
    if (pendingHigh_) {
      const char16_t high = pendingHigh_;
      pendingHigh_ = 0;
      if (c >= 0xDC00 && c <= 0xDFFF) {
        common::AppendUtf8(out_, 0x10000 + ((char32_t(high) - 0xD800) << 10) + (char32_t(c) - 0xDC00));
        return;
      }
      Replacement();
    }
    if (c < 0x80) {
      switch (c) {
        case u'&': out_.append("&amp;"); return;
        case u'<': out_.append("&lt;"); return;
        case u'>': out_.append("&gt;"); return;
        case u'"':
          if (attribute_) {
            out_.append("&quot;");
            return;
          }
          break;
        case u'\t':
        case u'\n':
        case u'\r':
          if (attribute_) {
            out_.append(c == u'\t' ? "&#9;" : c == u'\n' ? "&#10;" : "&#13;");
            return;
          }
          break;
        default: break;
      }
      if (c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') {
        Replacement();
        return;
      }
      out_.append(static_cast<char>(c));
    } else if (c >= 0xD800 && c <= 0xDBFF) {
      pendingHigh_ = c;
    } else if ((c >= 0xDC00 && c <= 0xDFFF) || c == 0xFFFE || c == 0xFFFF) {
      Replacement();
    } else {
      common::AppendUtf8(out_, c);
    }
  }

  // A high surrogate at the very end has no partner.
  void finish() {
    if (pendingHigh_) Replacement();
    pendingHigh_ = 0;
  }

 private:
  void Replacement() { out_.append("\xEF\xBF\xBD"); }

  QByteArray& out_;
  bool attribute_;
  char16_t pendingHigh_ = 0;
};

// The whole text, escaped.
inline void AppendXml(QByteArray& out, QStringView text, bool attribute = false) {
  XmlText put(out, attribute);
  for (const char16_t* p = text.utf16(), *e = p + text.size(); p < e; ++p) put(*p);
}

// True when every character is printable ASCII that needs no escaping
// (space counted separately: the formats treat it specially), which is what
// nearly every cell of a table of numbers holds. Sets `hasSpace`.
inline bool IsPlainXmlAscii(QStringView text, bool& hasSpace) {
  bool space = false;
  for (const char16_t* p = text.utf16(), *e = p + text.size(); p < e; ++p) {
    const char16_t c = *p;
    if (c < 0x20 || c > 0x7E || c == u'&' || c == u'<' || c == u'>') return false;
    space |= c == u' ';
  }
  hasSpace = space;
  return true;
}

}  // namespace tabulon::document
