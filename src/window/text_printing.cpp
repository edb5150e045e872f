#include "window/text_printing.h"

#include "common/number_text.h"
#include "window/common_dialog.h"

#include <QRect>

#include <algorithm>

namespace tabulon::window {

using common::CheckedAdd;
using common::Fault;
using common::MessageSink;
using common::Steps;
using common::Trap;
using common::TrapCompleted;
namespace err = common::err;

namespace {

constexpr int kSurfaceWidth = 750;
constexpr int kSurfaceHeight = 3232;
constexpr QStringView kLabel = u"Print_To_Paper";

// The start of the page being printed; Print_To_Paper is its only user.
int32_t g_printOffset = 0;

// Puts what is drawn on the surface onto paper. The whole surface goes onto
// one sheet when its lines fit the printable area; otherwise the lines go on
// from sheet to sheet, each sheet ending at a line boundary, so that no line
// is lost below the printable area.
void PaintSurface(const DrawingSurface& surface, PageOutput& printer) {
  const double content = surface.Lines().ContentHeight();
  const double sheet = printer.PrintableHeight();
  if (content <= sheet) {
    printer.PaintPicture(surface, 0, std::max<double>(surface.Height(), content));
    return;
  }
  if (!(sheet >= 1)) throw Fault(err::PrinterError);
  double top = 0;
  for (;;) {
    const double bottom = surface.Lines().BreakBefore(top, top + sheet);
    printer.PaintPicture(surface, top, bottom);
    top = bottom;
    if (top >= content) break;
    printer.NewPage();
  }
}

}  // namespace

int32_t PrintOffset() { return g_printOffset; }

void Print_To_Paper(CommonDialog& dialog, const QString& text, DrawingSurface& surface,
                    PageOutput& printer, MessageSink& sink) {
  bool documentOpen = false;
  const bool completed = TrapCompleted(sink, kLabel, [&](Steps& at) {
    at(6);
    DrawingSurface& picture = surface;
    // Steps 8 and 9 set the drawing position to 0, 0; text is drawn into its
    // rectangle, which does not use it.
    at(8);
    at(9);
    at(10);
    picture.Cls();
    at(13);
    if (dialog.ShowPrinter()) return;
    // Step 14: positions on the printer are in pixels from here on (the
    // printer takes them at 96 per inch).
    at(14);
    documentOpen = true;
    at(58);
    picture.SetSize(kSurfaceWidth, picture.Height());
    at(59);
    picture.SetSize(kSurfaceWidth, kSurfaceHeight);
    at(60);
    const QRect rect(0, 0, kSurfaceWidth, kSurfaceHeight);
    at(64);
    const qsizetype length = text.size();
    g_printOffset = 0;
    for (;;) {
      at(65);
      picture.DrawText(text.mid(g_printOffset, kPageChars), rect);
      at(66);
      PaintSurface(picture, printer);
      at(67);
      picture.Cls();
      at(68);
      const bool more = qsizetype(g_printOffset) + kPageChars < length;
      if (more) printer.NewPage();
      at(69);
      if (!more) break;
      g_printOffset = CheckedAdd(g_printOffset, kPageChars);
    }
    at(71);
    documentOpen = false;
    printer.EndDoc();
  });
  // A print stopped by a failure still ends its document, so that what was
  // printed comes out and the next print starts a document of its own.
  if (!completed && documentOpen) {
    Trap(sink, kLabel, [&](Steps& at) {
      at(71);
      printer.EndDoc();
    });
  }
}

}  // namespace tabulon::window
