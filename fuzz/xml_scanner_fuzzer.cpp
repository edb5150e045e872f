// The XML scanner, with the decoder in front of it, against expat. The input
// is one document, put in a zip as a workbook part; it is parsed by expat (in
// the encoding the document declares), by the decoder and scanner as the
// readers call them, and by the decoder fed in chunks of a size the input
// picks. On every document expat accepts, the scanner accepts it too and
// delivers the same events, except that it refuses a document type with an
// internal subset and the entities an external subset would declare, both
// of which expat takes; cut into chunks, the document is read as in one
// piece, the same events or a refusal.
#include "fuzz_support.h"

#include "sheets/xml_recorder.h"  // tests/sheets: the recorder the scanner's tests compare with

#include "sheets/package/xml_decoder.h"
#include "sheets/package/xml_events.h"
#include "sheets/package/xml_expat.h"
#include "sheets/package/zip_package.h"
#include "sheets/workbook_error.h"

#include <cstdint>
#include <string>

namespace {

using tabulon::fuzz::Broken;
using tabulon::fuzz::Printable;
using tabulon::sheets::WorkbookError;
using tabulon::sheets::XmlDecoder;
using tabulon::sheets::XmlScanner;
using tabulon::support::XmlRecorder;

constexpr char kPart[] = "xl/part.xml";

struct Outcome {
  bool ok = true;
  std::string events;
  std::string error;
};

size_t ChunkSize(const uint8_t* data, size_t size) {
  static constexpr size_t kSizes[] = {1, 2, 3, 5, 7, 13, 64, 1000, 4095, 4096, 4097, 9001, 65536};
  uint32_t hash = 2166136261u;
  for (size_t i = 0; i < size && i < 64; ++i) hash = (hash ^ data[i]) * 16777619u;
  hash ^= static_cast<uint32_t>(size);
  return kSizes[hash % (sizeof kSizes / sizeof kSizes[0])];
}

// The events `parse` delivers to a recorder, and how it ended.
template <class Parse>
Outcome Record(Parse parse) {
  Outcome out;
  XmlRecorder recorder;
  try {
    parse(recorder);
  } catch (const WorkbookError& e) {
    out.ok = false;
    out.error = e.detail();
  }
  recorder.Flush();
  out.events = recorder.out;
  return out;
}

Outcome Chunked(const std::string& doc, size_t chunk) {
  return Record([&](XmlRecorder& recorder) {
    XmlDecoder decoder(recorder);
    std::string piece;
    for (size_t at = 0;; at += chunk) {
      const bool last = at + chunk >= doc.size();
      piece.assign(doc, at < doc.size() ? at : doc.size(), chunk);  // a fresh copy: the scanner writes into it
      if (decoder.Feed(piece.data(), piece.size(), last) != XmlScanner::Status::Going || last) return;
    }
  });
}

std::string Report(const std::string& doc, const Outcome& a, const char* aName, const Outcome& b, const char* bName) {
  auto line = [](const char* name, const Outcome& o) {
    return std::string(name) + (o.ok ? " ok" : " failed: " + o.error) + "\n  " + Printable(o.events) + "\n";
  };
  return "document: " + Printable(doc) + "\n" + line(aName, a) + line(bName, b);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const tabulon::fuzz::InputFile file("part.zip");
  const std::string doc(reinterpret_cast<const char*>(data), size);
  tabulon::fuzz::WriteZip(file.path(), {{kPart, doc, false}});
  tabulon::sheets::ZipPackage zip(file.path());

  const Outcome expat = Record([&](XmlRecorder& recorder) { tabulon::sheets::ParseXmlPartExpat(zip, kPart, recorder); });
  const Outcome scanner = Record([&](XmlRecorder& recorder) { tabulon::sheets::ParseXmlPart(zip, kPart, recorder); });
  // A document type's own declarations, and entities an external subset
  // might declare (expat takes those only beside a document type), are
  // refused on purpose.
  const bool onPurpose = !scanner.ok && (scanner.error.find("document type") != std::string::npos ||
                                         scanner.error == "xml entity");
  if (expat.ok && (!scanner.ok || scanner.events != expat.events) && !onPurpose)
    Broken("the scanner reads a well-formed document otherwise than expat",
           Report(doc, expat, "expat", scanner, "scanner"));

  // Cut into chunks, the document is read alike, or refused both ways
  // (where it is refused may differ).
  const size_t chunk = ChunkSize(data, size);
  const Outcome cut = Chunked(doc, chunk);
  if (cut.ok != scanner.ok || (cut.ok && cut.events != scanner.events))
    Broken("the scanner reads a document cut into chunks of " + std::to_string(chunk) + " otherwise",
           Report(doc, scanner, "whole", cut, "chunked"));
  return 0;
}
