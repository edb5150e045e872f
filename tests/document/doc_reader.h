// A small reader of the Word 97–2003 files the builder writes, for tests:
// the compound file through libgsf's reader, then the FIB, the piece table,
// the text and the CHPX/PAPX pages, giving the tables and paragraphs as a
// reader of the format sees them. It knows only what the tests ask.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

namespace tabulon::support {

struct ReadCell {
  QString text;       // cell text without its cell mark
  bool bold = false;  // the first character's (or the mark's) bold flag
};

struct ReadRow {
  std::vector<ReadCell> cells;
  int columns = 0;             // NumberOfColumns of the row definition
  std::vector<int> edges;      // rgdxaCenter
  bool cantSplit = false;      // sprmTFCantSplit and sprmTFCantSplit90
  bool borders = false;        // single table and cell borders left, bottom, right, inside
  bool topBorder = false;      // single table and cell borders on top
  int paddingLeft = -1;        // TCellPaddingDefault left / right, twips
  int paddingRight = -1;
  std::vector<int> preferredWidths;  // TCellWidth per cell (-1: none)
  bool header = false;         // sprmTTableHeader: repeated at the top of every page
};

struct ReadTable {
  std::vector<ReadRow> rows;
};

struct ReadParagraph {  // a paragraph outside any table
  QString text;
  bool hidden = false;
  int halfPoints = 0;
  bool bold = false;
  int jc = -1;
  int left = -1, right = -1, firstLine = -1;  // sprmPDxaLeft80, Right80, Left180 (-1: none)
  int tablesBefore = 0;                       // the tables before it in the text
};

struct ReadDocument {
  bool ok = false;
  QString error;
  uint16_t nFib = 0;
  int halfPoints = 0;        // of the first character
  int jc = -1;               // of the first paragraph
  int pageWidth = 0, pageHeight = 0, marginLeft = 0, marginRight = 0;
  std::vector<ReadTable> tables;
  std::vector<ReadParagraph> between;  // outside paragraphs, in order
  QString fontName;
  uint32_t maxFkpPage = 0;
  int paragraphsInData = 0;  // paragraphs whose properties are in the Data stream (sprmPHugePapx)
};

ReadDocument ReadDoc(const QByteArray& file);

}  // namespace tabulon::support
