// The XML scanner reads a document alike however its bytes are cut into
// chunks: tokens, references and line ends cut at a chunk's end, tokens
// longer than the bytes joined to a held-over piece, and whole elements a
// handler takes in one go; and it reads every well-formed document as expat
// does, short markup at its very end included.
#include "sheets/xml_recorder.h"

#include "sheets/ods_builder.h"
#include "sheets/package/xml_expat.h"
#include "sheets/package/xml_raw.h"
#include "sheets/package/xml_scanner.h"
#include "sheets/workbook_error.h"

#include <gtest/gtest.h>

#include <QFile>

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

// A document in UTF-16 (or one with a NUL in its first two bytes) is left to
// expat by its first two bytes, whatever chunks they come in; a NUL further
// on is the scanner's own business (found by fuzzing: with the first chunk a
// single byte, the document used to be scanned as UTF-8 and refused).
TEST(XmlScanner, TheFirstTwoBytesDecideAlikeHoweverTheyAreCut) {
  struct Case {
    const char* what;
    std::string doc;
    bool deferred;
  };
  const std::string utf16le("\xFF\xFE<\0r\0/\0>\0", 10), utf16be("\xFE\xFF\0<\0r\0/\0>", 10);
  const Case cases[] = {
      {"UTF-16LE with its mark", utf16le, true},
      {"UTF-16BE with its mark", utf16be, true},
      {"UTF-16LE without a mark", utf16le.substr(2), true},
      {"UTF-16BE without a mark", utf16be.substr(2), true},
      {"a NUL after the declaration", std::string("<?xml version=\"1.0\"?>\0\0<r/>", 27), false},
  };
  for (const Case& c : cases) {
    for (size_t size : {1, 2, 3, 64}) {
      SCOPED_TRACE(std::string(c.what) + ", chunks of " + std::to_string(size));
      support::XmlRecorder handler;
      sheets::XmlScanner scanner(handler);
      bool deferred = false;
      try {
        for (size_t at = 0; at < c.doc.size() && !deferred; at += size) {
          std::string chunk = c.doc.substr(at, size);
          deferred = scanner.Feed(chunk.data(), chunk.size(), false) == sheets::XmlScanner::Status::Defer;
        }
        if (!deferred) deferred = scanner.Feed(nullptr, 0, true) == sheets::XmlScanner::Status::Defer;
      } catch (const sheets::WorkbookError&) {
      }
      EXPECT_EQ(deferred, c.deferred);
      if (deferred) {
        EXPECT_EQ(handler.out, "");
      }
    }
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

}  // namespace
}  // namespace tabulon::sheets
