// Printing a long plain text on the current printer, page by page
// (Printer_Functions).
#pragma once

#include "common/fault.h"

#include <QString>

#include <cstdint>

namespace tabulon::window {
class CommonDialog;
}

namespace tabulon::printing {

class PictureBox;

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
  virtual void PaintPicture(const PictureBox& picture, double top, double bottom) = 0;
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
void Print_To_Paper(window::CommonDialog& dialog, const QString& text, PictureBox& surface,
                    PageOutput& printer, common::MessageSink& sink);

// The 0-based character offset of the page being printed (of the last page
// after a print). The one program-wide copy lives in text_printing.cpp.
int32_t PrintOffset();

}  // namespace tabulon::printing
