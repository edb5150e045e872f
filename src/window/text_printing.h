// Printing a long plain text on the current printer, page by page
// (Printer_Functions), on the main window's hidden drawing surface. The
// surface and the printer are the platform's (Qt's in the program, app/);
// here is what is drawn where and when.
#pragma once

#include "common/fault.h"
#include "window/drawn_lines.h"

#include <QRect>
#include <QString>

#include <cstdint>

class QPainter;

namespace tabulon::window {

class CommonDialog;

// The hidden drawing surface (the main window's Picture_Print): a white image
// in pixels of 1/96 inch that keeps whatever is drawn on it.
class DrawingSurface {
 public:
  virtual ~DrawingSurface() = default;
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  // A new size; what had been drawn is drawn again at the new size.
  virtual void SetSize(int width, int height) = 0;
  // Clears the surface to its background and forgets what was drawn.
  virtual void Cls() = 0;
  // Draws `text` into `rect`, broken into lines at word boundaries to fit
  // its width (a word wider than the rectangle is broken where it must be),
  // with a new line at every line break (CR LF, CR or LF). Lines below the
  // rectangle's bottom are kept for printing.
  virtual void DrawText(const QString& text, const QRect& rect) = 0;
  // Where the lines drawn so far lie.
  virtual const DrawnLines& Lines() const = 0;
  // Draws rows [top, bottom) of what was drawn at the painter's origin, one
  // surface pixel being 1/96 inch on the painter's device (the printer's
  // painter: PageOutput hands it over).
  virtual void Render(QPainter& painter, double top, double bottom) const = 0;
};

// Drawing on the program's current printer, in pixels of 1/96 inch, from the
// top-left corner of the page's printable area. The document begins with the
// first drawing. Every operation may raise a Fault (a printer that cannot
// start its document).
class PageOutput {
 public:
  virtual ~PageOutput() = default;
  // The height of the printable area.
  virtual double PrintableHeight() = 0;
  // Draws rows [top, bottom) of the picture at the top-left corner of the
  // printable area, at the picture's own size.
  virtual void PaintPicture(const DrawingSurface& picture, double top, double bottom) = 0;
  // Ends the page and begins the next.
  virtual void NewPage() = 0;
  // Ends the document and hands it to the print queue; nothing when no
  // document has begun.
  virtual void EndDoc() = 0;
};

// Characters of text that make one printed page.
inline constexpr int32_t kPageChars = 5800;

// Lets the user choose the printer through dialog.ShowPrinter(), then prints
// `text` (line breaks as CR LF) in pages of kPageChars characters, each page
// word-wrapped into 750 × 3232 pixels of `surface` (the main window's
// Picture_Print) and drawn from the top-left corner of the printable area.
// A page whose lines do not all fit on one sheet goes on, at a line
// boundary, on the next sheet. Cancelling the dialog prints nothing.
// Failures are reported through `sink` with the label "Print_To_Paper".
void Print_To_Paper(CommonDialog& dialog, const QString& text, DrawingSurface& surface,
                    PageOutput& printer, common::MessageSink& sink);

// The 0-based character offset of the page being printed (of the last page
// after a print). The one program-wide copy lives in text_printing.cpp.
int32_t PrintOffset();

}  // namespace tabulon::window
