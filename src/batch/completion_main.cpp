// tabulon-convert-completion: writes the bash completion of tabulon-convert,
// at build time, from the command's own tables: its options as --help lists
// them (an option followed by a word in capitals takes a value), the words
// of --format from the table of document formats, and the workbooks by the
// extensions of the workbook table.
//
//   tabulon-convert-completion OUTPUT
#include "batch/batch_front.h"
#include "document/document_formats.h"
#include "sheets/workbook_formats.h"

#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringList>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: tabulon-convert-completion OUTPUT\n");
    return 2;
  }
  // "  -v, --verbose    …" and "  --columns N      …": the options and
  // whether a value follows.
  QStringList options, valued;
  const QRegularExpression line(QStringLiteral("^  (?:(-\\w), )?(--[\\w-]+)(?: ([^\\s]+))?"));
  for (const QString& text : tabulon::batch::HelpText().split(u'\n')) {
    const QRegularExpressionMatch m = line.match(text);
    if (!m.hasMatch()) continue;
    const QString value = m.captured(3);
    const bool takesValue = !value.isEmpty() && value == value.toUpper() && value.front().isLetter();
    for (const QString& option : {m.captured(1), m.captured(2)}) {
      if (option.isEmpty() || options.contains(option)) continue;
      options << option;
      if (takesValue) valued << option;
    }
  }
  QStringList formats;
  for (const tabulon::document::DocumentFormatInfo& f : tabulon::document::DocumentFormats())
    formats << f.word.toString();
  // Each letter in both cases, as the open dialog matches them.
  QStringList extensions;
  for (const QString& extension : tabulon::sheets::WorkbookExtensions())
    extensions << tabulon::sheets::AnyCasePattern(QStringView(extension).mid(1));

  const QString script =
      QStringLiteral(
          "# bash completion for tabulon-convert, made from its --help and its tables at build time.\n"
          "\n"
          "_tabulon_convert() {\n"
          "  local cur prev words cword split\n"
          "  if declare -F _init_completion >/dev/null 2>&1; then\n"
          "    _init_completion -s || return\n"
          "  else\n"
          "    cur=${COMP_WORDS[COMP_CWORD]}\n"
          "    prev=${COMP_WORDS[COMP_CWORD-1]}\n"
          "    split=false\n"
          "    # --name=value, which bash splits at the \"=\".\n"
          "    if [[ $cur == = ]]; then cur=; split=true; fi\n"
          "    if [[ $prev == = ]]; then prev=${COMP_WORDS[COMP_CWORD-2]}; split=true; fi\n"
          "  fi\n"
          "  local i\n"
          "  for ((i = 1; i < ${cword:-$COMP_CWORD}; i++)); do\n"
          "    [[ ${COMP_WORDS[i]} == -- ]] && { _tabulon_convert_workbooks; return; }\n"
          "  done\n"
          "  case $prev in\n"
          "    --format) COMPREPLY=($(compgen -W '%1' -- \"$cur\")); return ;;\n"
          "    --output)\n"
          "      if declare -F _filedir >/dev/null 2>&1; then _filedir; else COMPREPLY=($(compgen -f -- \"$cur\")); fi\n"
          "      return ;;\n"
          "    %2) return ;;\n"
          "  esac\n"
          "  $split && return\n"
          "  if [[ $cur == -* ]]; then\n"
          "    COMPREPLY=($(compgen -W '%3' -- \"$cur\"))\n"
          "    return\n"
          "  fi\n"
          "  _tabulon_convert_workbooks\n"
          "}\n"
          "\n"
          "# Folders and the workbooks the command reads, in any letter case.\n"
          "_tabulon_convert_workbooks() {\n"
          "  local IFS=$'\\n' restore\n"
          "  restore=$(shopt -p extglob)\n"
          "  shopt -s extglob\n"
          "  COMPREPLY=($(compgen -d -- \"$cur\") $(compgen -f -X '!*.@(%4)' -- \"$cur\"))\n"
          "  eval \"$restore\"\n"
          "  compopt -o filenames 2>/dev/null\n"
          "}\n"
          "\n"
          "complete -F _tabulon_convert tabulon-convert\n")
          .arg(formats.join(u' '), valued.isEmpty() ? QStringLiteral("--") : valued.join(u'|'), options.join(u' '),
               extensions.join(u'|'));

  QSaveFile out(QString::fromLocal8Bit(argv[1]));
  if (!out.open(QIODevice::WriteOnly)) return 1;
  out.write(script.toUtf8());
  return out.commit() ? 0 : 1;
}
