// Reads what the tests need from a flat OpenDocument text (.fodt) written by
// LibreOffice: the page, the tables with their column widths, rows, cells,
// and each cell's text with its effective font, size, weight and alignment.
#pragma once

#include <QMap>
#include <QString>

#include <vector>

namespace tabulon::support {

struct OdtCell {
  QString text;              // paragraphs joined by '\n'; line breaks as '\n'
  QString padLeft, padRight; // fo:padding-left/right (or fo:padding)
  QString border;            // fo:border, or the four sides when equal
  QString borderTop;         // the top side
  QString borderOthers;      // left, bottom and right when equal
  // Effective format of every text chunk (empty for an empty cell).
  QStringList fonts, sizes, weights, aligns;
};

struct OdtRow {
  std::vector<OdtCell> cells;
  QString keepTogether;  // fo:keep-together of the row style
};

struct OdtTable {
  std::vector<double> columnTwips;
  std::vector<OdtRow> rows;
  // The first rows, in table:table-header-rows: LibreOffice's heading rows
  // repeated on every page (a table's RepeatHeadline with that many rows).
  int headerRows = 0;
};

// A paragraph of the body outside the tables, with its effective format
// (of its first text, for the font, size and weight).
struct OdtParagraph {
  QString text;
  int tablesBefore = 0;  // the tables that come before it in the body
  QString font, size, weight, align;
  QString marginLeft, marginRight, textIndent;
};

struct Odt {
  bool ok = false;
  double pageWidth = 0, pageHeight = 0, marginLeft = 0, marginRight = 0;  // twips
  std::vector<OdtTable> tables;
  std::vector<OdtParagraph> paragraphs;
};

// A length such as "0.9839in", "2.5cm", "10.5pt" in twips.
double LengthToTwips(const QString& length);

Odt ReadFodt(const QString& path);

}  // namespace tabulon::support
