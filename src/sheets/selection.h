// Which column of which sheet the spreadsheet source reads: column A of the
// workbook's active sheet unless the batch command asks for another
// (--column, --sheet). And what every reader shares about it: the column
// letters, a cell's name ("B7"), how a sheet is found by its name or its
// position, and the list of sheets a message shows when none is found.
#pragma once

#include <QString>
#include <QStringView>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tabulon::sheets {

// The columns of a sheet: A … XFD (Excel 2007 on, LibreOffice 7.4 on).
inline constexpr int32_t kSheetColumns = 16384;

struct Selection {
  // The sheet: empty for the workbook's active sheet, as the window reads
  // it. A whole number is the sheet at that position from 1, counting every
  // sheet of the workbook in its order (hidden ones and chart sheets too);
  // when the workbook has fewer sheets, the sheet named so (a sheet called
  // "2022" is found by its name). Any other text is the first sheet of that
  // name, letter case aside: Excel and LibreOffice Calc compare sheet names
  // so and refuse two that differ only in case.
  QString sheet;
  // The column, 1 (A) … kSheetColumns (XFD).
  int32_t column = 1;

  bool operator==(const Selection&) const = default;
};

// "A", "Z", "AA", "XFD" for columns 1, 26, 27, 16384.
QString ColumnName(int32_t column);
// "B7": the column's letters and the row.
QString CellName(int32_t column, int64_t row);
// A column as a user writes it: its letters A … XFD in any case, or its
// number 1 … kSheetColumns in ASCII digits; nothing for anything else.
std::optional<int32_t> ColumnNamed(QStringView text);

// The sheets of a workbook as a message lists them: the first kListed names
// in the workbook's order, each kept to kNameBytes at most (cut where a
// character begins), and how many sheets there are in all.
class SheetList {
 public:
  static constexpr size_t kListed = 20;
  static constexpr size_t kNameBytes = 128;
  void Add(std::string_view name);
  const std::vector<std::string>& names() const { return names_; }
  size_t count() const { return count_; }

 private:
  std::vector<std::string> names_;
  size_t count_ = 0;
};

// The selection names a sheet the workbook does not have.
class MissingSheet : public std::exception {
 public:
  explicit MissingSheet(SheetList sheets) : sheets_(std::move(sheets)) {}
  const SheetList& sheets() const noexcept { return sheets_; }
  const char* what() const noexcept override { return "no such sheet"; }

 private:
  SheetList sheets_;
};

// The sheet a selection asks for, told among a workbook's sheets.
class SheetFinder {
 public:
  explicit SheetFinder(const Selection& selection);
  // No sheet asked for: the active one is read.
  bool active() const { return active_; }
  // The position asked for, from 1; 0 when the text is no position.
  size_t position() const { return position_; }
  // Whether a sheet of this name (UTF-8) is the one asked for by name.
  bool Names(std::string_view name) const;
  // Of the workbook's sheets, `names` in their order, the one asked for;
  // `active` when none was. A sheet that is not there throws MissingSheet.
  size_t Find(const std::vector<std::string>& names, size_t active) const;

 private:
  bool active_;
  size_t position_ = 0;
  std::string name_;  // UTF-8
  QString text_;
};

}  // namespace tabulon::sheets
