// expat, the reference the scanner and the decoder are checked against.
#include "sheets/package/xml_expat.h"

#include "sheets/package/xml_scanner.h"
#include "sheets/package/zip_package.h"
#include "sheets/workbook_budgets.h"
#include "sheets/workbook_error.h"

#include <expat.h>

#include <algorithm>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

namespace tabulon::sheets {

namespace {

struct Context {
  XML_Parser parser = nullptr;
  XmlHandler* handler = nullptr;
  bool hostile = false;
  std::vector<const char*> attrs;
  // What a handler (or a budget) raised: carried past expat's C frames and
  // raised again once XML_Parse has returned.
  std::exception_ptr error;
  int depth = 0;
  uint64_t elements = 0;
  // Where the last event began: expat holds everything after it.
  XML_Index lastEvent = 0;
};

// Runs one call of the handler; a failure stops the parser.
template <class Call>
void Deliver(Context* c, Call call) {
  if (c->error) return;  // expat may call on after a stop
  c->lastEvent = XML_GetCurrentByteIndex(c->parser);
  try {
    call();
  } catch (...) {
    c->error = std::current_exception();
    XML_StopParser(c->parser, XML_FALSE);
    return;
  }
  if (c->handler->stop) XML_StopParser(c->parser, XML_FALSE);
}

void XMLCALL OnStart(void* data, const XML_Char* name, const XML_Char** attrs) {
  auto* c = static_cast<Context*>(data);
  Deliver(c, [&] {
    TakeXmlElement(c->depth++, c->elements);
    c->attrs.clear();
    for (; *attrs; attrs += 2) {
      c->attrs.push_back(LocalName(attrs[0]).data());
      c->attrs.push_back(attrs[1]);
    }
    c->attrs.push_back(nullptr);
    c->handler->Start(LocalName(name), c->attrs.data());
  });
}

void XMLCALL OnEnd(void* data, const XML_Char* name) {
  auto* c = static_cast<Context*>(data);
  Deliver(c, [&] {
    --c->depth;
    c->handler->End(LocalName(name));
  });
}

void XMLCALL OnText(void* data, const XML_Char* s, int len) {
  auto* c = static_cast<Context*>(data);
  Deliver(c, [&] { c->handler->Text(s, len); });
}

// Comments, processing instructions and the like: nothing to deliver, only
// the place they reached.
void XMLCALL OnOther(void* data, const XML_Char*, int) {
  auto* c = static_cast<Context*>(data);
  c->lastEvent = XML_GetCurrentByteIndex(c->parser);
}
void XMLCALL OnComment(void* data, const XML_Char*) {
  auto* c = static_cast<Context*>(data);
  Deliver(c, [&] { TakeXmlMarkup(c->elements); });
}
void XMLCALL OnInstruction(void* data, const XML_Char*, const XML_Char*) {
  auto* c = static_cast<Context*>(data);
  Deliver(c, [&] { TakeXmlMarkup(c->elements); });
}

// A workbook part has no business declaring entities.
void XMLCALL OnEntity(void* data, const XML_Char*, int, const XML_Char*, int, const XML_Char*, const XML_Char*,
                      const XML_Char*, const XML_Char*) {
  auto* c = static_cast<Context*>(data);
  c->hostile = true;
  XML_StopParser(c->parser, XML_FALSE);
}

// Runs expat over the chunks `stream` hands to its sink.
void ParseWithExpat(std::string_view name, XmlHandler& handler,
                    const std::function<void(const std::function<bool(char*, size_t)>&)>& stream) {
  std::unique_ptr<std::remove_pointer_t<XML_Parser>, void (*)(XML_Parser)> parser(XML_ParserCreate(nullptr),
                                                                                 XML_ParserFree);
  if (!parser) throw std::bad_alloc();
  Context context;
  context.parser = parser.get();
  context.handler = &handler;
  XML_SetUserData(parser.get(), &context);
  XML_SetElementHandler(parser.get(), OnStart, OnEnd);
  XML_SetCharacterDataHandler(parser.get(), OnText);
  XML_SetEntityDeclHandler(parser.get(), OnEntity);
  XML_SetParamEntityParsing(parser.get(), XML_PARAM_ENTITY_PARSING_NEVER);
  XML_SetCommentHandler(parser.get(), OnComment);
  XML_SetProcessingInstructionHandler(parser.get(), OnInstruction);
  XML_SetDefaultHandlerExpand(parser.get(), OnOther);
  bool stopped = false;
  uint64_t fed = 0;
  auto check = [&](XML_Status status) {
    if (context.error) std::rethrow_exception(context.error);
    if (status == XML_STATUS_OK) {
      // expat keeps an unfinished token whole: the same cap as the scanner's.
      if (fed - static_cast<uint64_t>(std::max<XML_Index>(context.lastEvent, 0)) > XmlScanner::kMaxToken + (size_t{1} << 20))
        Corrupt(std::string(name) + ": xml token too long");
      return true;
    }
    if (context.hostile) Corrupt(std::string(name) + ": entity declaration");
    if (XML_GetErrorCode(parser.get()) == XML_ERROR_ABORTED) {
      stopped = true;
      return false;
    }
    Corrupt(std::string(name) + ": " + XML_ErrorString(XML_GetErrorCode(parser.get())));
  };
  stream([&](char* data, size_t size) {
    fed += size;
    return check(XML_Parse(parser.get(), data, static_cast<int>(size), XML_FALSE));
  });
  if (!stopped) check(XML_Parse(parser.get(), nullptr, 0, XML_TRUE));
}

}  // namespace

void ParseXmlPartExpat(ZipPackage& zip, std::string_view part, XmlHandler& handler) {
  ParseWithExpat(part, handler, [&](const std::function<bool(char*, size_t)>& sink) { zip.Stream(part, sink); });
}

void ParseXmlExpat(std::string document, XmlHandler& handler) {
  // In chunks of the size a part is inflated in.
  ParseWithExpat("document", handler, [&](const std::function<bool(char*, size_t)>& sink) {
    constexpr size_t kChunk = size_t{256} << 10;
    for (size_t at = 0; at < document.size(); at += kChunk)
      if (!sink(document.data() + at, std::min(kChunk, document.size() - at))) return;
  });
}

}  // namespace tabulon::sheets
