// Printing a long plain text on the current printer, page by page
// (Printer_Functions).
#pragma once

#include "common/fault.h"

#include <QString>

#include <cstdint>

namespace tabulon {

class CommonDialog;
class PictureBox;
class PrinterBackend;

// Characters of text that make one printed page.
inline constexpr int32_t kPageChars = 5800;

// Lets the user choose the printer through dialog.ShowPrinter(), then prints
// `text` (line breaks as CR LF) in pages of kPageChars characters, each page
// word-wrapped into 750 × 3232 pixels of `surface` (the main window's
// Picture_Print) and drawn from the top-left corner of the printable area.
// A page whose lines do not all fit on one sheet goes on, at a line
// boundary, on the next sheet. Cancelling the dialog prints nothing.
// Failures are reported through `sink` with the label "Print_To_Paper".
void Print_To_Paper(CommonDialog& dialog, const QString& text, PictureBox& surface,
                    PrinterBackend& printer, MessageSink& sink);

// The 0-based character offset of the page being printed (of the last page
// after a print). The one program-wide copy lives in text_printing.cpp.
int32_t PrintOffset();

}  // namespace tabulon
