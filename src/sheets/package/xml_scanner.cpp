#include "sheets/package/xml_scanner.h"

#include "sheets/package/xml_raw.h"
#include "sheets/text_codec.h"
#include "sheets/workbook_budgets.h"
#include "sheets/workbook_error.h"

#include <algorithm>
#include <cstring>

namespace tabulon::sheets {

namespace {

bool Space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

const char* Find(const char* begin, const char* end, char c) {
  return static_cast<const char*>(std::memchr(begin, c, static_cast<size_t>(end - begin)));
}

// Appends the text of [begin, end) with references decoded and line ends
// made "\n" (attribute values: white space made spaces), as XML requires.
void Decode(std::string& out, const char* begin, const char* end, bool attribute) {
  for (const char* p = begin; p < end; ++p) {
    char c = *p;
    if (c == '\r') {
      if (p + 1 < end && p[1] == '\n') ++p;
      out.push_back(attribute ? ' ' : '\n');
    } else if (attribute && (c == '\n' || c == '\t')) {
      out.push_back(' ');
    } else if (c != '&') {
      out.push_back(c);
    } else {
      const char* semi = Find(p, end, ';');
      if (!semi || semi - p > 12) Corrupt("xml reference");
      std::string_view name(p + 1, static_cast<size_t>(semi - p - 1));
      if (name == "lt") out.push_back('<');
      else if (name == "gt") out.push_back('>');
      else if (name == "amp") out.push_back('&');
      else if (name == "quot") out.push_back('"');
      else if (name == "apos") out.push_back('\'');
      else if (name.size() >= 2 && name[0] == '#') {
        uint32_t cp = 0;
        const bool hex = name[1] == 'x';
        if (name.size() < (hex ? 3u : 2u)) Corrupt("xml reference");
        for (size_t i = hex ? 2 : 1; i < name.size(); ++i) {
          char d = name[i];
          int v = d >= '0' && d <= '9' ? d - '0'
                  : hex && d >= 'a' && d <= 'f' ? d - 'a' + 10
                  : hex && d >= 'A' && d <= 'F' ? d - 'A' + 10
                                                : -1;
          if (v < 0) Corrupt("xml reference");
          cp = cp * (hex ? 16 : 10) + static_cast<uint32_t>(v);
          if (cp > 0x10FFFF) Corrupt("xml reference");
        }
        if (cp == 0 || (cp >= 0xD800 && cp < 0xE000)) Corrupt("xml reference");
        AppendCodePoint(out, cp);
      } else {
        Corrupt("xml entity");  // no entity can be declared (no DTD is read)
      }
      p = semi;
    }
  }
}

// The '>' that ends a tag (or, `kDoctype`, a document type declaration),
// the first outside quoted values: searched for from `q`, where `quote` is
// the quote open there (0: none). Null when the bytes end first, `quote`
// then the one still open. A '<' on the way is broken markup; in a document
// type a '[' begins an internal subset, which is refused.
template <bool kDoctype>
const char* CloseOutsideQuotes(const char* q, const char* end, char& quote) {
  while (true) {
    if (quote) {
      q = Find(q, end, quote);
      if (!q) return nullptr;
      quote = 0;
      ++q;
      continue;
    }
    if constexpr (kDoctype) {
      q = raw::FindAny<'"', '\'', '>', '[', '<'>(q, end);
    } else {
      q = raw::FindAny<'"', '\'', '>', '<'>(q, end);
    }
    if (q == end) return nullptr;
    if (*q == '>') return q;
    if constexpr (kDoctype) {
      if (*q == '[') Corrupt("xml: a document type that declares entities or attributes of its own");
      if (*q == '<') Corrupt("xml markup");
    } else {
      if (*q == '<') Corrupt("xml tag");
    }
    quote = *q++;
  }
}

bool NeedsDecoding(const char* begin, const char* end, bool attribute) {
  return attribute ? raw::FindAny<'&', '\r', '\n', '\t'>(begin, end) != end : raw::FindAny<'&', '\r'>(begin, end) != end;
}

}  // namespace

void XmlScanner::DeliverText(const char* begin, const char* end) {
  if (begin == end) return;
  if (!NeedsDecoding(begin, end, false)) {
    handler_.Text(begin, static_cast<int>(end - begin));
    return;
  }
  text_.clear();
  Decode(text_, begin, end, false);
  handler_.Text(text_.data(), static_cast<int>(text_.size()));
}

// Decodes [begin, end) in place (a reference is never shorter than its
// UTF-8 form) and returns the new end.
char* DecodeInPlace(char* begin, char* end, bool attribute) {
  std::string decoded;
  Decode(decoded, begin, end, attribute);
  std::memcpy(begin, decoded.data(), decoded.size());
  return begin + decoded.size();
}

bool XmlScanner::Tag(char* p, char* end) {
  // p points after '<', end at '>'. Attribute names and values are cut out of
  // the buffer in place, each ended by a NUL written over what follows it.
  const bool closing = *p == '/';
  if (closing) ++p;
  const char* name = p;
  while (p < end && !Space(*p) && *p != '/') ++p;
  if (p == name) Corrupt("xml tag");
  for (const char* c = name; c < p; ++c)
    if (*c == ':') name = c + 1;
  const std::string_view local(name, static_cast<size_t>(p - name));
  if (closing) {
    if (--depth_ < 0) Corrupt("xml end tag");
    handler_.End(local);
    return !handler_.stop;
  }
  attrs_.clear();
  bool empty = false;
  while (true) {
    while (p < end && Space(*p)) ++p;
    if (p == end) break;
    if (*p == '/') {
      empty = true;
      if (p + 1 != end) Corrupt("xml tag");
      break;
    }
    char* an = p;
    while (p < end && *p != '=' && !Space(*p)) ++p;
    char* anEnd = p;
    while (p < end && Space(*p)) ++p;
    if (p == end || *p != '=' || anEnd == an) Corrupt("xml attribute");
    ++p;
    while (p < end && Space(*p)) ++p;
    if (p == end || (*p != '"' && *p != '\'')) Corrupt("xml attribute");
    const char quote = *p++;
    char* v = p;
    char* vEnd = const_cast<char*>(Find(p, end, quote));
    if (!vEnd) Corrupt("xml attribute");
    p = vEnd + 1;
    *anEnd = '\0';
    for (char* c = an; c < anEnd; ++c)
      if (*c == ':') an = c + 1;
    if (NeedsDecoding(v, vEnd, true)) *DecodeInPlace(v, vEnd, true) = '\0';
    else *vEnd = '\0';
    attrs_.push_back(an);
    attrs_.push_back(v);
  }
  attrs_.push_back(nullptr);
  if (depth_ == 0 && rootSeen_) Corrupt("xml: a second root element");
  TakeXmlElement(depth_, elements_);
  rootSeen_ = true;
  started_ = true;
  handler_.Start(local, attrs_.data());
  if (handler_.stop) return false;
  if (empty) {
    handler_.End(local);
    return !handler_.stop;
  }
  ++depth_;
  return true;
}

XmlScanner::Status XmlScanner::Scan(char* base, size_t size, bool last, size_t& pos) {
  const char* end = base + size;
  const char* p = base + pos;
  // How far the token held over at `base` was searched for its end before.
  const Resume resume = pos == 0 ? resume_ : Resume{};
  resume_ = {};
  // The token at `at` goes on past the bytes there are; its end is not in
  // the first `searched` bytes (a tag's are in `quote` there).
  auto more = [&](const char* at, size_t searched = 0, char quote = 0) {
    pos = static_cast<size_t>(at - base);
    if (last) Corrupt("xml cut off");
    if (static_cast<size_t>(end - at) > kMaxToken) Corrupt("xml token too long");
    resume_ = {searched, quote};
    return Status::Going;
  };
  // Where to go on searching for the end of the token at `p`, `from` bytes in
  // at the least; and how much of it is known to hold no `tail`-byte end.
  auto from = [&](size_t least) { return p + std::max(least, p == base ? resume.searched : 0); };
  auto searched = [&](size_t least, size_t tail) {
    return std::max(least, static_cast<size_t>(end - p) >= tail ? static_cast<size_t>(end - p) - (tail - 1) : 0);
  };
  while (p < end) {
    if (*p != '<') {
      const char* lt = Find(p, end, '<');
      if (!lt) {
        if (depth_ == 0) {
          for (const char* q = p; q < end; ++q)
            if (!Space(*q)) Corrupt("xml text outside the root");
          pos = static_cast<size_t>(end - base);
          return Status::Going;
        }
        // Deliver what cannot end in a reference cut in two.
        const char* amp = nullptr;
        for (const char* q = end; q > p && end - q < 16;) {
          --q;
          if (*q == ';') break;
          if (*q == '&') {
            amp = q;
            break;
          }
        }
        const char* stop = amp ? amp : end;
        if (stop > p && stop[-1] == '\r') --stop;  // keep a CR with its LF
        DeliverText(p, stop);
        return more(stop);
      }
      if (depth_ > 0) DeliverText(p, lt);
      else
        for (const char* q = p; q < lt; ++q)
          if (!Space(*q)) Corrupt("xml text outside the root");
      p = lt;
      if (handler_.stop) return Status::Stopped;
      continue;
    }
    // p at '<'
    if (end - p < 2) return more(p);
    if (p[1] == '?') {
      // A processing instruction, or the declaration (whose encoding the
      // decoder has seen to).
      const char* close = raw::FindSeq<'?', '>'>(from(2), end);
      if (!close) return more(p, searched(2, 2));
      if (!(close - p >= 6 && std::memcmp(p + 2, "xml", 3) == 0 && Space(p[5]))) TakeXmlMarkup(elements_);
      p = close + 2;
      continue;
    }
    if (p[1] == '!') {
      // A comment is told by four bytes: the shortest, "<!---->", may end
      // the document, shorter than the nine that tell CDATA.
      const bool comment = end - p >= 4 && std::memcmp(p, "<!--", 4) == 0;
      if (!comment && end - p < 9) return more(p);
      if (comment) {
        const char* close = raw::FindSeq<'-', '-', '>'>(from(4), end);
        if (!close) return more(p, searched(4, 3));
        TakeXmlMarkup(elements_);
        p = close + 3;
        continue;
      }
      if (std::memcmp(p, "<![CDATA[", 9) == 0) {
        const char* close = raw::FindSeq<']', ']', '>'>(from(9), end);
        if (!close) return more(p, searched(9, 3));
        if (depth_ == 0) Corrupt("xml CDATA outside the root");
        const char* s = p + 9;
        if (Find(s, close, '\r')) {
          text_.clear();
          for (const char* q = s; q < close; ++q) {
            if (*q == '\r') {
              if (q + 1 < close && q[1] == '\n') ++q;
              text_.push_back('\n');
            } else {
              text_.push_back(*q);
            }
          }
          handler_.Text(text_.data(), static_cast<int>(text_.size()));
        } else if (close > s) {
          handler_.Text(s, static_cast<int>(close - s));
        }
        p = close + 3;
        continue;
      }
      if (!started_ && !doctypeSeen_ && std::memcmp(p, "<!DOCTYPE", 9) == 0) {
        // Its end: the first '>' outside quoted literals. An internal
        // subset, '[' … ']', is refused.
        const bool resumed = p == base && resume.searched > 0;
        char quote = resumed ? resume.quote : 0;
        const char* q = CloseOutsideQuotes<true>(resumed ? p + resume.searched : p + 9, end, quote);
        if (!q) return more(p, static_cast<size_t>(end - p), quote);
        doctypeSeen_ = true;
        p = q + 1;
        continue;
      }
      Corrupt("xml markup");
    }
    // A tag held over from the last chunk was offered whole to the handler
    // before, when it could not yet be whole.
    const bool resumed = p == base && resume.searched > 0;
    if (depth_ > 0 && !resumed) {
      if (const size_t taken = handler_.Raw(p, end)) {
        p += taken;
        if (handler_.stop) return Status::Stopped;
        continue;
      }
    }
    // A tag: find its '>' outside quoted values.
    char quote = resumed ? resume.quote : 0;
    const char* q = CloseOutsideQuotes<false>(resumed ? p + resume.searched : p + 1, end, quote);
    if (!q) return more(p, static_cast<size_t>(end - p), quote);
    // The tag's bytes are the scanner's own: Tag may write into them.
    char* tag = base + (p - base);
    if (!Tag(tag + 1, tag + (q - p))) return Status::Stopped;
    p = q + 1;
  }
  pos = static_cast<size_t>(p - base);
  return Status::Going;
}

void XmlScanner::CheckEnd() const {
  if (!rootSeen_ || depth_ != 0) Corrupt("xml cut off");
}

XmlScanner::Status XmlScanner::Feed(char* data, size_t size, bool last) {
  if (!bomChecked_ || !buffer_.empty()) {
    // What is held over is scanned together with the start of this chunk
    // (all of it before the byte-order mark is settled).
    const size_t held = buffer_.size();
    const size_t joined = bomChecked_ ? std::min(size, kJoin) : size;
    buffer_.append(data, joined);
    if (!bomChecked_) {
      if (buffer_.size() < 3 && !last) return Status::Going;
      bomChecked_ = true;
      if (buffer_.compare(0, 3, "\xEF\xBB\xBF") == 0) buffer_.erase(0, 3);
    }
    const bool whole = joined == size;
    size_t pos = 0;
    Status status = Scan(buffer_.data(), buffer_.size(), last && whole, pos);
    if (status != Status::Going) return status;
    if (whole || pos <= held) {
      if (!whole) {
        // The held token goes on past the joined bytes: take the whole chunk.
        buffer_.erase(0, pos);
        buffer_.append(data + joined, size - joined);
        pos = 0;
        status = Scan(buffer_.data(), buffer_.size(), last, pos);
        if (status != Status::Going) return status;
      }
      buffer_.erase(0, pos);
      if (last) CheckEnd();
      return Status::Going;
    }
    // The scan went on into this chunk's own bytes: go on there.
    const size_t into = pos - held;
    buffer_.clear();
    data += into;
    size -= into;
  }
  size_t pos = 0;
  const Status status = Scan(data, size, last, pos);
  if (status != Status::Going) return status;
  buffer_.assign(data + pos, size - pos);
  if (last) CheckEnd();
  return Status::Going;
}

}  // namespace tabulon::sheets
