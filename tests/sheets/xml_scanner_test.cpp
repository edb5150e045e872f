// The XML scanner reads a document alike however its bytes are cut into
// chunks: tokens, references and line ends cut at a chunk's end, tokens
// longer than the bytes joined to a held-over piece, and whole elements a
// handler takes in one go; and it reads every well-formed document as expat
// does, short markup at its very end and a plain document type included.
// The decoder in front of it reads every encoding into it as the UTF-8 twin
// of the document reads.
#include "sheets/xml_recorder.h"
#include "support/param_names.h"

#include "sheets/ods_builder.h"
#include "sheets/package/xml_decoder.h"
#include "sheets/package/xml_expat.h"
#include "sheets/package/xml_raw.h"
#include "sheets/package/xml_scanner.h"
#include "sheets/workbook_error.h"

#include <gtest/gtest.h>

#include <QFile>

#include <iconv.h>

#include <cstring>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace tabulon::sheets {
namespace {

// Takes "<e/>" whole when all of it has arrived, recording what the events
// would have recorded.
class WholeElements : public support::XmlRecorder {
 public:
  size_t Raw(const char* at, const char* end) override {
    if (end - at < 4 || std::memcmp(at, "<e/>", 4) != 0) return 0;
    Start("e", kNoAttributes);
    End("e");
    ++taken;
    return 4;
  }
  int taken = 0;

 private:
  static inline const char* kNoAttributes[] = {nullptr};
};

std::string Document() {
  std::string d = "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<!-- made by hand -->";
  d += "<x:root xmlns:x=\"urn:x\" a=\"1\" b='x&amp;y\r\nz'>";
  for (int i = 0; i < 400; ++i) {
    d += "<row r=\"" + std::to_string(i) + "\"><c><v>" + std::to_string(i * 0.5) + "</v></c><e/>";
    d += "text &lt;&#x41;&#66; &quot;\r\nline <![CDATA[<raw> &amp;\r\n]]></row>";
  }
  d += "<long v=\"" + std::string(10000, 'v') + "\"/><!--" + std::string(9000, '-') + " -->";
  d += "<t>" + std::string(7000, 't') + "</t><e/></x:root>\r\n<!-- after -->\n";
  return d;
}

// Feeds `doc` in chunks of `size` bytes, each a fresh copy (the scanner may
// write into what it is given).
template <class Handler>
void FeedInChunks(const std::string& doc, size_t size, Handler& handler) {
  sheets::XmlScanner scanner(handler);
  for (size_t at = 0; at < doc.size(); at += size) {
    std::string chunk = doc.substr(at, size);
    ASSERT_EQ(scanner.Feed(chunk.data(), chunk.size(), false), sheets::XmlScanner::Status::Going) << at;
  }
  ASSERT_EQ(scanner.Feed(nullptr, 0, true), sheets::XmlScanner::Status::Going);
  handler.Flush();
}

TEST(XmlScanner, ReadsAlikeHoweverTheBytesAreCut) {
  const std::string doc = Document();
  WholeElements whole;
  FeedInChunks(doc, doc.size(), whole);
  ASSERT_EQ(whole.taken, 401);
  // Attribute white space made spaces (CR LF as one), prefixes dropped.
  EXPECT_EQ(whole.out.substr(0, 32), "<root x=\"urn:x\" a=\"1\" b=\"x&y z\">");
  EXPECT_NE(whole.out.find("[text <AB \"\nline <raw> &amp;\n]"), std::string::npos);
  EXPECT_NE(whole.out.find("<long v=\"" + std::string(10000, 'v') + "\"></long>"), std::string::npos);
  for (size_t size : {1, 2, 3, 5, 7, 13, 64, 1000, 4095, 4096, 4097, 5000, 9001, 16384}) {
    SCOPED_TRACE(size);
    WholeElements cut;
    FeedInChunks(doc, size, cut);
    EXPECT_EQ(cut.out, whole.out);
    if (size >= 4096) {
      EXPECT_GT(cut.taken, 300);  // most elements still arrive whole
    }
  }
}

// What SkipElements takes from a '<' on: whole elements, text, comments,
// CDATA and processing instructions, up to the end tag of what they stand in.
struct Skipped {
  const char* name;
  std::string bytes;
  size_t taken;
};

void PrintTo(const Skipped& c, std::ostream* os) { *os << c.name; }

class SkipElementsTest : public ::testing::TestWithParam<Skipped> {};

TEST_P(SkipElementsTest, TakesWholeElementsUpToTheEndOfWhatTheyStandIn) {
  const Skipped& c = GetParam();
  EXPECT_EQ(raw::SkipElements(c.bytes.data(), c.bytes.data() + c.bytes.size()), c.taken) << c.bytes;
}

std::string ManyAttributes() {
  std::string tag = "<a";
  for (int i = 0; i < 40; ++i) tag += " k" + std::to_string(i) + (i % 2 ? "='v>/'" : "=\"v/>\"");
  return tag + "/>";
}

INSTANTIATE_TEST_SUITE_P(
    Table, SkipElementsTest,
    ::testing::Values(
        Skipped{"EmptyElement", "<a/>", 4}, Skipped{"UpToTheEndTag", "<a>x</a><b/>tail</p>", 16},
        Skipped{"NestedElements", "<a><b><c/></b>t</a></x>", 19},
        Skipped{"QuotedMarksInAttributes", "<a x=\"1>2\" y='/>'>t</a></c>", 23},
        Skipped{"AttributesAcrossBlocks", ManyAttributes() + "</c>", ManyAttributes().size()},
        Skipped{"Comment", "<a/><!-- </c> <b> --><a/></c>", 25},
        Skipped{"Cdata", "<a><![CDATA[</a><b>]]></a></c>", 26},
        Skipped{"ProcessingInstruction", "<?pi </c> ?><a/></c>", 16},
        Skipped{"TextToTheEndOfTheBytes", "<a/>text", 8},
        Skipped{"EndTagFirst", "</c><a/>", 0},
        Skipped{"CutOffElement", "<a><b/>text", 0}, Skipped{"CutOffAfterAWholeOne", "<a/><b>cut", 4},
        Skipped{"CutOffTag", "<a/><b x=\"1", 4}, Skipped{"CutOffComment", "<a/><!-- no end", 4},
        Skipped{"BrokenTag", "<a/><b <c/></x>", 4}, Skipped{"Doctype", "<a/><!DOCTYPE x></x>", 4},
        Skipped{"ManyAcrossBlocks", support::Repeat("<s a=\"1\" b='2'/>", 100) + "</p>", 1600}),
    [](const auto& info) { return std::string(info.param.name); });

// The same, one byte after another: the reference SkipElements must agree
// with, whatever the bytes.
size_t PlainSkip(const char* p, const char* end) {
  const char* whole = p;
  const char* at = p;
  size_t depth = 0;
  auto find = [&](const char* from, std::string_view what) -> const char* {
    const std::string_view rest(from, static_cast<size_t>(end - from));
    const size_t found = rest.find(what);
    return found == std::string_view::npos ? nullptr : from + found;
  };
  while (true) {
    const char* lt = find(at, "<");
    if (!lt) return static_cast<size_t>((depth == 0 ? end : whole) - p);
    if (depth == 0) whole = lt;
    if (end - lt < 2) break;
    const bool endTag = lt[1] == '/';
    if (endTag && depth == 0) break;
    if (lt[1] == '!' || lt[1] == '?') {
      const std::string_view rest(lt, static_cast<size_t>(end - lt));
      const char* close = nullptr;
      if (lt[1] == '?') {
        if (const char* c = find(lt + 2, "?>")) close = c + 2;
      } else if (rest.substr(0, 4) == "<!--") {
        if (const char* c = find(lt + 4, "-->")) close = c + 3;
      } else if (rest.substr(0, 9) == "<![CDATA[") {
        if (const char* c = find(lt + 9, "]]>")) close = c + 3;
      }
      if (!close) break;
      at = close;
      if (depth == 0) whole = at;
      continue;
    }
    const char* t = lt + 1;
    char quote = 0;
    for (; t < end; ++t) {
      if (quote) {
        if (*t == quote) quote = 0;
      } else if (*t == '"' || *t == '\'') {
        quote = *t;
      } else if (*t == '<') {
        return static_cast<size_t>(whole - p);
      } else if (*t == '>') {
        break;
      }
    }
    if (t == end) break;
    at = t + 1;
    // A tag ends at its '>' outside quoted values, an end tag too (as the
    // scanner finds the ends of tags).
    if (endTag) --depth;
    else if (t[-1] != '/') ++depth;
    if (depth == 0) whole = at;
  }
  return static_cast<size_t>(whole - p);
}

TEST(SkipElements, AgreesWithAPlainScanOnAnyBytes) {
  // Pieces of markup, strung together at random: tags with both quotes,
  // marks inside values and text, comments, CDATA, cut-off ends.
  const std::vector<std::string> pieces = {"<a>", "</a>", "<b/>", "<c x=\"1\">", "<c x=\"/>\"/>", "<d y='>'>",
                                           "<e q=\"'\" r='\"'/>", "text", ">", "\"", "'", "/", "<!--", "-->",
                                           "<![CDATA[", "]]>", "<?p", "?>", "<", " ", support::Repeat("z", 70)};
  uint32_t state = 12345;
  auto next = [&] { return state = state * 1103515245u + 12345u; };
  for (int n = 0; n < 20000; ++n) {
    std::string bytes = "<s>";
    const int count = static_cast<int>(next() % 40);
    for (int i = 0; i < count; ++i) bytes += pieces[(next() >> 8) % pieces.size()];
    SCOPED_TRACE(bytes);
    ASSERT_EQ(raw::SkipElements(bytes.data(), bytes.data() + bytes.size()),
              PlainSkip(bytes.data(), bytes.data() + bytes.size()));
  }
}

// A handler that skips a subtree as the readers do (an element whose events
// it ignores, Raw taking what is whole of it) sees the rest of the document
// as one that reads every element, however the bytes are cut.
TEST(XmlScanner, ASkippedSubtreeLeavesTheOtherEventsAlikeHoweverTheBytesAreCut) {
  class Skipping : public support::XmlRecorder {
   public:
    void Start(std::string_view local, const char** attrs) override {
      if (skip_ || local == "skip") {
        ++skip_;
        return;
      }
      XmlRecorder::Start(local, attrs);
    }
    void End(std::string_view local) override {
      if (skip_) {
        --skip_;
        return;
      }
      XmlRecorder::End(local);
    }
    void Text(const char* data, int length) override {
      if (!skip_) XmlRecorder::Text(data, length);
    }
    size_t Raw(const char* at, const char* end) override { return skip_ ? raw::SkipElements(at, end) : 0; }

   private:
    int skip_ = 0;
  };
  std::string inner;
  for (int i = 0; i < 3000; ++i) inner += "<s a=\"" + std::to_string(i) + "\" b='>'>t&amp;</s><!-- </skip> --><e/>";
  std::string doc = "<root>";
  std::string expected = "<root>";
  for (int i = 0; i < 5; ++i) {
    doc += "<keep n=\"" + std::to_string(i) + "\">k</keep><skip x=\"1\"><![CDATA[</skip>]]>" + inner + "</skip>";
    expected += "<keep n=\"" + std::to_string(i) + "\">[k]</keep>";
  }
  doc += "</root>";
  expected += "</root>";
  for (size_t size : {1, 3, 7, 64, 1000, 4096, 5000, 65536, 1 << 20}) {
    SCOPED_TRACE(size);
    Skipping handler;
    FeedInChunks(doc, size, handler);
    EXPECT_EQ(handler.out, expected);
  }
}

TEST(XmlScanner, ADocumentCutShortFailsAtItsEnd) {
  const std::string doc = Document();
  for (size_t size : {7, 4096, 100000}) {
    SCOPED_TRACE(size);
    support::XmlRecorder handler;
    sheets::XmlScanner scanner(handler);
    std::string head = doc.substr(0, doc.size() / 2);
    for (size_t at = 0; at < head.size(); at += size) {
      std::string chunk = head.substr(at, size);
      ASSERT_EQ(scanner.Feed(chunk.data(), chunk.size(), false), sheets::XmlScanner::Status::Going);
    }
    EXPECT_THROW(scanner.Feed(nullptr, 0, true), sheets::WorkbookError);
  }
}

// The scanner's events for `doc` fed in chunks of `size` bytes, or "refused".
std::string Scanned(const std::string& doc, size_t size) {
  support::XmlRecorder handler;
  sheets::XmlScanner scanner(handler);
  try {
    for (size_t at = 0; at < doc.size(); at += size) {
      std::string chunk = doc.substr(at, size);
      if (scanner.Feed(chunk.data(), chunk.size(), false) != sheets::XmlScanner::Status::Going) return "stopped";
    }
    if (scanner.Feed(nullptr, 0, true) != sheets::XmlScanner::Status::Going) return "stopped";
  } catch (const sheets::WorkbookError&) {
    return "refused";
  }
  handler.Flush();
  return handler.out;
}

std::string ByExpat(const std::string& doc) {
  support::XmlRecorder handler;
  try {
    sheets::ParseXmlExpat(doc, handler);
  } catch (const sheets::WorkbookError&) {
    return "refused";
  }
  handler.Flush();
  return handler.out;
}

// Well-formed documents whose markup is short or sits at an edge: each read
// as expat reads it, whole and in chunks of every size.
TEST(XmlScanner, ReadsEveryWellFormedDocumentAsExpatDoes) {
  std::vector<std::string> documents = {
      "<a>x</a><!---->",
      "<a>x</a><!--x-->",
      "<a/><!---->\n",
      "<a/>\r\n<!--x-->\r\n<!---->",
      "<!----><a/>",
      "<?xml version=\"1.0\"?><!----><a><!----></a><!--a-->",
      "<a><![CDATA[]]></a><!---->",
      "<a/><?p?>",
      "<a/><?p?><!---->",
      "<a><b/>t<!---->u</a>",
      "<a/> <!-- - -->",
      "<!DOCTYPE a><a/>",
      "<?xml version=\"1.0\"?>\n<!DOCTYPE a SYSTEM \"x>[y].dtd\">\n<a>t</a>",
      "<!DOCTYPE a PUBLIC '-//x//EN' \"y\" ><!----><a/>",
  };
  // The scanner's finding: the document after the four bytes the fuzzer
  // kept for itself.
  QFile finding(QStringLiteral(TABULON_SHARED_DIR "/fuzz-findings/xmlscan-short-trailing-comment.bin"));
  if (finding.open(QIODevice::ReadOnly)) documents.push_back(finding.readAll().mid(4).toStdString());
  for (const std::string& doc : documents) {
    SCOPED_TRACE(doc);
    const std::string expected = ByExpat(doc);
    ASSERT_NE(expected, "refused");
    for (size_t size = 1; size <= doc.size(); ++size) EXPECT_EQ(Scanned(doc, size), expected) << size;
  }
}

// A document type that declares entities or attributes of its own (where
// expat would take the declarations of elements) is refused: it is where
// entity bombs and default attributes live, and no workbook part has one;
// so is a second one, or one after the root.
TEST(XmlScanner, RefusesADocumentTypeWithDeclarationsOfItsOwn) {
  for (const std::string doc : {"<!DOCTYPE a [<!ELEMENT a ANY>]><a/>", "<!DOCTYPE a [<!ENTITY e \"x\">]><a>&e;</a>",
                                "<!DOCTYPE a SYSTEM 'b' [ ]><a/>", "<!DOCTYPE a><!DOCTYPE a><a/>",
                                "<a><!DOCTYPE a></a>"}) {
    SCOPED_TRACE(doc);
    for (size_t size = 1; size <= doc.size(); ++size) EXPECT_EQ(Scanned(doc, size), "refused") << size;
  }
}

// Markup that is cut off or broken at the very end is refused as expat
// refuses it.
TEST(XmlScanner, RefusesWhatIsCutOffAtTheEnd) {
  for (const std::string doc : {"<a/><!--", "<a/><!-", "<a/><!--x--", "<a/><!", "<a/><", "<a/><![CDATA[x]]>",
                                "<a/><?p", "<a>"}) {
    SCOPED_TRACE(doc);
    ASSERT_EQ(ByExpat(doc), "refused");
    for (size_t size = 1; size <= doc.size(); ++size) EXPECT_EQ(Scanned(doc, size), "refused") << size;
  }
}

// ---- the decoder: every encoding into the one scanner ----

// `utf8` in the encoding `name`, by iconv (empty when iconv cannot).
std::string Encoded(const std::string& utf8, const char* name) {
  iconv_t cd = iconv_open(name, "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) return {};
  std::string in = utf8, out(utf8.size() * 4 + 16, '\0');
  char* ip = in.data();
  char* op = out.data();
  size_t inLeft = in.size(), outLeft = out.size();
  const bool ok = iconv(cd, &ip, &inLeft, &op, &outLeft) != static_cast<size_t>(-1) &&
                  iconv(cd, nullptr, nullptr, &op, &outLeft) != static_cast<size_t>(-1);
  iconv_close(cd);
  if (!ok) return {};
  out.resize(out.size() - outLeft);
  return out;
}

// The decoder's events for `doc` fed in chunks of `size` bytes, or
// "refused: " and what was wrong.
std::string Decoded(const std::string& doc, size_t size, std::string* encoding = nullptr) {
  support::XmlRecorder handler;
  sheets::XmlDecoder decoder(handler);
  try {
    for (size_t at = 0; at < doc.size(); at += size) {
      std::string chunk = doc.substr(at, size);
      if (decoder.Feed(chunk.data(), chunk.size(), false) != sheets::XmlScanner::Status::Going) return "stopped";
    }
    if (decoder.Feed(nullptr, 0, true) != sheets::XmlScanner::Status::Going) return "stopped";
  } catch (const sheets::WorkbookError& e) {
    return "refused: " + e.detail();
  }
  if (encoding) *encoding = decoder.encoding();
  handler.Flush();
  return handler.out;
}

// Where two readings part, with a little of each from there; empty when
// they are the same.
std::string Difference(const std::string& got, const std::string& want) {
  if (got == want) return {};
  size_t at = 0;
  while (at < got.size() && at < want.size() && got[at] == want[at]) ++at;
  return "at byte " + std::to_string(at) + ": got \"" + got.substr(at, 60) + "\", want \"" + want.substr(at, 60) + "\"";
}

struct EncodedCase {
  const char* name;      // the case's name
  const char* declared;  // the declaration's encoding; null: no declaration
  const char* iconv;     // what the test encodes with
  const char* text;      // characters of the encoding, in UTF-8
  const char* settled;   // the encoding the decoder settles on
  bool mark;             // a byte-order mark first
  bool expat;            // expat knows the encoding
};

void PrintTo(const EncodedCase& c, std::ostream* os) { *os << c.name; }

// A document in each kind of encoding reads as its UTF-8 twin does, however
// its bytes are cut: the 8-bit tables, UTF-16 and UTF-32 with and without a
// mark and a declaration, and the encodings of several bytes a character
// that iconv decodes; where expat knows the encoding, as expat reads it.
class XmlDecoderTest : public ::testing::TestWithParam<EncodedCase> {};

TEST_P(XmlDecoderTest, ReadsAsItsUtf8TwinHoweverTheBytesAreCut) {
  const EncodedCase& c = GetParam();
  auto document = [&](const char* encoding) {
    std::string body = "<root a=\"" + std::string(c.text) + "\" b='x&amp;y'><c>" + std::string(c.text) +
                       " &#x41;&lt;</c><!-- a note --><?pi data?><long>";
    for (int i = 0; i < 150; ++i) body += std::string(c.text) + " " + std::to_string(i) + " ";
    body += "</long><![CDATA[" + std::string(c.text) + "]]></root>\n";
    return (encoding ? "<?xml version=\"1.0\" encoding=\"" + std::string(encoding) + "\"?>\n" : std::string()) + body;
  };
  const std::string twin = Scanned(document(c.declared ? "UTF-8" : nullptr), 1 << 20);
  ASSERT_NE(twin, "refused");
  std::string bytes = Encoded(document(c.declared), c.iconv);
  ASSERT_FALSE(bytes.empty()) << "iconv cannot write " << c.iconv;
  if (c.mark) bytes = Encoded("\xEF\xBB\xBF", c.iconv) + bytes;
  for (size_t size : {1, 2, 3, 5, 7, 64, 4095, 1 << 20}) {
    SCOPED_TRACE(size);
    std::string settled;
    EXPECT_EQ(Difference(Decoded(bytes, size, &settled), twin), "");
    EXPECT_EQ(settled, c.settled);
  }
  if (c.expat) {
    EXPECT_EQ(Difference(ByExpat(bytes), twin), "");
  }
}

const EncodedCase kEncodedCases[] = {
    {"ISO-8859-1", "ISO-8859-1", "ISO-8859-1", "Zürich façade ÿ", "ISO-8859-1", false, true},
    {"windows-1251", "windows-1251", "WINDOWS-1251", "Привет, мир №1", "windows-1251", false, false},
    {"KOI8-R", "KOI8-R", "KOI8-R", "Привет, мир", "KOI8-R", false, false},
    {"US-ASCII", "US-ASCII", "ASCII", "plain", "US-ASCII", false, true},
    {"UTF-16 marked", "UTF-16", "UTF-16LE", "Привет 😀 日本", "UTF-16LE", true, true},
    {"UTF-16BE marked", "UTF-16", "UTF-16BE", "Привет 😀 日本", "UTF-16BE", true, true},
    {"UTF-16LE bare", nullptr, "UTF-16LE", "Привет 😀 日本", "UTF-16LE", false, true},
    {"UTF-16BE bare", nullptr, "UTF-16BE", "Привет 😀 日本", "UTF-16BE", false, true},
    {"UTF-32 marked", "UTF-32", "UTF-32LE", "Привет 😀", "UTF-32LE", true, false},
    {"UTF-32BE bare", nullptr, "UTF-32BE", "Привет 😀", "UTF-32BE", false, false},
    {"Shift_JIS", "Shift_JIS", "SHIFT_JIS", "日本語のテキスト ¥100‾ ｶﾅ", "Shift_JIS", false, false},
    {"GB18030", "GB18030", "GB18030", "中文文本 €", "GB18030", false, false},
    {"ISO-2022-JP", "ISO-2022-JP", "ISO-2022-JP", "日本語のテキスト", "ISO-2022-JP", false, false},
    {"EUC-JP", "EUC-JP", "EUC-JP", "日本語のテキスト", "EUC-JP", false, false},
    {"UTF-8 marked", "utf-8", "UTF-8", "Привет 😀", "UTF-8", true, true},
    {"UTF-8 undeclared", nullptr, "UTF-8", "Привет 😀", "UTF-8", false, true},
};

INSTANTIATE_TEST_SUITE_P(Encodings, XmlDecoderTest, ::testing::ValuesIn(kEncodedCases),
                         [](const auto& info) { return support::ParamName(info.param.name); });

// What no encoding makes a character, an encoding iconv does not know, and
// a declaration the bytes contradict are refused, whatever the chunks.
TEST(XmlDecoder, RefusesWhatIsNoCharacterOfItsEncoding) {
  const std::string utf16Lone = Encoded("<r>", "UTF-16LE") + std::string("\x00\xDC", 2) + Encoded("</r>", "UTF-16LE");
  const std::string utf16Cut = Encoded("<r>x</r>", "UTF-16LE") + std::string("\x3D", 1);
  const std::string utf16HighAlone = Encoded("<r>", "UTF-16LE") + std::string("\x3D\xD8", 2) + Encoded("a</r>", "UTF-16LE");
  struct Case {
    const char* what;
    std::string doc;
    const char* detail;
  };
  const Case cases[] = {
      {"a byte past ASCII in US-ASCII", "<?xml version=\"1.0\" encoding=\"US-ASCII\"?><r>\xE9</r>", "no character of"},
      {"an undefined byte of windows-1252", "<?xml version='1.0' encoding='windows-1252'?><r>\x81</r>", "no character of"},
      {"broken Shift_JIS", "<?xml version='1.0' encoding='Shift_JIS'?><r>\x81\x20</r>", "no character of"},
      {"an unknown encoding", "<?xml version='1.0' encoding='x-no-such-thing'?><r/>", "does not know"},
      {"UTF-16 declared in 8-bit bytes", "<?xml version='1.0' encoding='UTF-16'?><r/>", "does not match"},
      {"EBCDIC declared in ASCII", "<?xml version='1.0' encoding='EBCDIC-US'?><r/>", "does not match"},
      {"a low surrogate alone", utf16Lone, "no character of"},
      {"a high surrogate before a letter", utf16HighAlone, "no character of"},
      {"UTF-16 cut in a character", utf16Cut, "cut off"},
  };
  for (const Case& c : cases) {
    for (size_t size : {1, 3, 4096}) {
      SCOPED_TRACE(std::string(c.what) + ", chunks of " + std::to_string(size));
      const std::string got = Decoded(c.doc, size);
      EXPECT_TRUE(got.starts_with("refused: ") && got.find(c.detail) != std::string::npos) << got;
    }
  }
}

}  // namespace
}  // namespace tabulon::sheets
