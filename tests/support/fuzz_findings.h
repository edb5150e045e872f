// The fuzzer's findings in ../shared/fuzz-findings/ (see its README): the
// workbooks that once took gigabytes or seconds, showed a wrong value or
// were refused though sound, and what each must now give. The sheets tests
// read them the way the run does, the batch tests convert them with the
// command; both bound the memory it takes.
#pragma once

#include <sys/resource.h>

#include <QString>

#include <cstdint>
#include <string>
#include <vector>

namespace tabulon::support {

struct Finding {
  const char* file;
  // Converted: the first value and how many values the column has; refused:
  // a part of the message (at opening, step 30).
  const char* first = nullptr;
  int32_t values = 0;
  const char* refusal = nullptr;
};

inline const std::vector<Finding>& Findings() {
  static const std::vector<Finding> findings = {
      {"known-poc-shared-strings.xlsx", nullptr, 0, "в ячейке A1 текст длиннее 32 767 знаков"},
      {"xls-codepage-flood.xls", "ÀÁÂ", 1},
      {"xlsb-bundlesh-flood.xlsb", nullptr, 0, "в ней больше 10 000 листов"},
      {"xlsb-sheet-string-bomb.xlsb", nullptr, 0, "в ячейке A1 текст длиннее 32 767 знаков"},
      {"xlsx-1gb-scan-time.xlsx", nullptr, 0, "вложены глубже 256 уровней"},
      {"xlsx-cellxfs-flood.xlsx", nullptr, 0, "в ней больше 65 536 форматов ячеек"},
      {"xlsx-inline-string-bomb.xlsx", nullptr, 0, "в ячейке A1 текст длиннее 32 767 знаков"},
      {"xlsx-out-of-range-number.xlsx", nullptr, 0, "повреждена: в ячейке A1 число, большее по модулю"},
      {"xlsx-rels-flood.xlsx", nullptr, 0, "в ней больше 65 536 связей между частями"},
      {"xlsx-rows-past-excel-limit.xlsx", "1", 1048576},
      {"xlsx-short-trailing-comment.xlsx", "hello", 1},
      {"xlsx-sst-one-huge-si.xlsx", nullptr, 0, "в ячейке A1 текст длиннее 32 767 знаков"},
      {"xlsx-workbook-sheet-flood.xlsx", nullptr, 0, "в ней больше 10 000 листов"},
  };
  return findings;
}

inline QString FindingPath(const Finding& f) {
  return QStringLiteral(TABULON_SHARED_DIR "/fuzz-findings/") + QString::fromUtf8(f.file);
}

// The most memory a reading or a conversion of a finding may take: 300 MB,
// or a gigabyte under the sanitizers (their shadow memory and quarantine).
#if defined(__SANITIZE_ADDRESS__)
inline constexpr long kFindingPeakKb = 1024 * 1024;
#else
inline constexpr long kFindingPeakKb = 300 * 1024;
#endif

// The peak resident memory of this process so far, in KB.
inline long PeakRssKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

}  // namespace tabulon::support
