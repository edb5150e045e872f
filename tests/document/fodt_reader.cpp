/*
 * Turns a flat OpenDocument file into plain structs in one forward pass over its XML. Style
 * elements fill a map keyed by family and name, and body elements then look their effective
 * formats up in it, so a style has to stand in the file before the content that uses it. Pointers
 * to the open table, row, cell and paragraph carry the position from one XML token to the next,
 * and text goes to whichever of paragraph or cell is open. The page size is resolved after the
 * pass, when the master page and its layout are both known.
 */
#include "fodt_reader.h"

#include <QFile>
#include <QXmlStreamReader>

namespace tabulon::support {

namespace {

// A style as written, without what it inherits; its text, paragraph and cell properties share one
// map, keyed by qualified attribute name.
struct Style {
  QString parent;
  QMap<QString, QString> props;  // "fo:font-size" etc.
};

class Styles {
 public:
  QMap<QString, Style> byName;  // "family/name"
  // Follows parent links until a style sets the property, then tries the family's default style.
  // An unknown name goes straight to that default, and an empty result means nobody sets the
  // property.
  QString Get(const QString& family, QString name, const QString& prop) const {
    // The bound ends a chain of parents that loops back on itself.
    for (int depth = 0; depth < 16; ++depth) {
      const QString key = family + u'/' + (name.isEmpty() ? QStringLiteral("__default") : name);
      auto it = byName.find(key);
      if (it == byName.end()) break;
      if (it->props.contains(prop)) return it->props.value(prop);
      if (name.isEmpty()) break;
      name = it->parent;
    }
    // Reached with a name left when a style is missing or the bound is hit. The repeated call has
    // an empty name, so it looks at the default once and cannot recurse again.
    if (!name.isEmpty()) return Get(family, QString(), prop);
    return {};
  }
};

}  // namespace

// "2.5cm" gives 2.5 * 1440 / 2.54, about 1417.3, and "10.5pt" gives 210. An empty string or
// another unit, such as "50%", gives -1, which keeps a missing length apart from a real zero.
double LengthToTwips(const QString& length) {
  static const struct {
    const char* unit;
    double twips;
  } units[] = {{"in", 1440.0}, {"cm", 1440.0 / 2.54}, {"mm", 144.0 / 2.54}, {"pt", 20.0}};
  for (const auto& u : units) {
    // The units are two characters long, so chopping two leaves the number; a new unit of another
    // length would need its own count.
    if (length.endsWith(QLatin1String(u.unit))) return length.chopped(2).toDouble() * u.twips;
  }
  return -1;
}

Odt ReadFodt(const QString& path) {
  Odt odt;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return odt;
  QXmlStreamReader xml(&file);
  Styles styles;
  QString pageLayout;
  QMap<QString, QMap<QString, QString>> pageLayouts;
  QString masterLayout;
  Style* current = nullptr;
  QString currentKey;
  // Body state.
  OdtTable* table = nullptr;
  OdtRow* row = nullptr;
  OdtCell* cell = nullptr;
  int tableDepth = 0;
  QStringList spanStack;  // text style names
  QString paraStyle;
  bool firstParagraph = true;
  bool inParagraph = false;
  bool inBody = false;
  int headerRowsDepth = 0;
  OdtParagraph* para = nullptr;  // a body paragraph outside the tables
  bool paraFormatted = false;
  // Appends text to the open body paragraph, or else to the open cell, and records the format in
  // force there. Blank text is kept but records no format, so a cell's format lists have one entry
  // per non-blank chunk.
  auto addChunk = [&](const QString& text) {
    if (para) {
      para->text += text;
      if (paraFormatted || text.trimmed().isEmpty()) return;
      paraFormatted = true;
      auto get = [&](const QString& prop) {
        // The innermost span that yields a value wins; the paragraph style answers when none does.
        for (int i = int(spanStack.size()) - 1; i >= 0; --i) {
          const QString v = styles.Get(QStringLiteral("text"), spanStack[i], prop);
          if (!v.isEmpty()) return v;
        }
        return styles.Get(QStringLiteral("paragraph"), paraStyle, prop);
      };
      para->font = get(QStringLiteral("style:font-name"));
      para->size = get(QStringLiteral("fo:font-size"));
      para->weight = get(QStringLiteral("fo:font-weight"));
      return;
    }
    if (!cell) return;
    cell->text += text;
    if (text.trimmed().isEmpty()) return;
    auto get = [&](const QString& prop) {
      for (int i = int(spanStack.size()) - 1; i >= 0; --i) {
        const QString v = styles.Get(QStringLiteral("text"), spanStack[i], prop);
        if (!v.isEmpty()) return v;
      }
      return styles.Get(QStringLiteral("paragraph"), paraStyle, prop);
    };
    cell->fonts << get(QStringLiteral("style:font-name"));
    cell->sizes << get(QStringLiteral("fo:font-size"));
    cell->weights << get(QStringLiteral("fo:font-weight"));
    // Alignment belongs to the paragraph, so spans are not asked.
    cell->aligns << styles.Get(QStringLiteral("paragraph"), paraStyle, QStringLiteral("fo:text-align"));
  };
  while (!xml.atEnd()) {
    xml.readNext();
    const QString name = xml.qualifiedName().toString();
    if (xml.isStartElement()) {
      const QXmlStreamAttributes a = xml.attributes();
      if (name == u"style:style" || name == u"style:default-style") {
        const QString family = a.value(QLatin1String("style:family")).toString();
        currentKey = family + u'/' +
                     (name == u"style:default-style" ? QStringLiteral("__default") : a.value(QLatin1String("style:name")).toString());
        // The pointer stays valid while other styles are added, because QMap does not move its
        // values on insertion.
        current = &styles.byName[currentKey];
        current->parent = a.value(QLatin1String("style:parent-style-name")).toString();
      } else if (name == u"style:page-layout") {
        pageLayout = a.value(QLatin1String("style:name")).toString();
      } else if (name == u"style:page-layout-properties") {
        // This branch must come before the general "-properties" one, whose pattern matches this
        // element name too.
        for (const auto& at : a) pageLayouts[pageLayout][at.qualifiedName().toString()] = at.value().toString();
      } else if (name == u"style:master-page" && masterLayout.isEmpty()) {
        if (a.value(QLatin1String("style:name")) == u"Standard" || a.value(QLatin1String("style:name")) == u"HTML")
          masterLayout = a.value(QLatin1String("style:page-layout-name")).toString();
      } else if (current && name.startsWith(u"style:") && name.endsWith(u"-properties")) {
        for (const auto& at : a) current->props[at.qualifiedName().toString()] = at.value().toString();
      } else if (name == u"office:body") {
        inBody = true;
      } else if (name == u"table:table-header-rows") {
        ++headerRowsDepth;
      } else if (name == u"table:table") {
        // Just the outermost table opens a new entry; the depth also tells body paragraphs from
        // those inside tables.
        if (tableDepth++ == 0) {
          odt.tables.emplace_back();
          table = &odt.tables.back();
        }
      } else if (name == u"table:table-column" && table) {
        const QString style = QStringLiteral("table-column/") + a.value(QLatin1String("table:style-name")).toString();
        const double w = LengthToTwips(styles.byName.value(style).props.value(QStringLiteral("style:column-width")));
        // A missing attribute reads as 0 and is raised to 1; a value of 3 pushes the same width
        // three times, keeping one entry per real column.
        const int repeat = std::max(1, a.value(QLatin1String("table:number-columns-repeated")).toInt());
        for (int i = 0; i < repeat; ++i) table->columnTwips.push_back(w);
      } else if (name == u"table:table-row" && table) {
        table->rows.emplace_back();
        row = &table->rows.back();
        if (headerRowsDepth > 0) ++table->headerRows;
        row->keepTogether =
            styles.Get(QStringLiteral("table-row"), a.value(QLatin1String("table:style-name")).toString(), QStringLiteral("fo:keep-together"));
      } else if (name == u"table:table-cell" && row) {
        row->cells.emplace_back();
        cell = &row->cells.back();
        const QString style = a.value(QLatin1String("table:style-name")).toString();
        auto get = [&](const char* p) { return styles.Get(QStringLiteral("table-cell"), style, QString::fromLatin1(p)); };
        const QString pad = get("fo:padding");
        // A side's own padding takes precedence over the shorthand.
        cell->padLeft = get("fo:padding-left").isEmpty() ? pad : get("fo:padding-left");
        cell->padRight = get("fo:padding-right").isEmpty() ? pad : get("fo:padding-right");
        cell->border = get("fo:border");
        cell->borderTop = get("fo:border-top").isEmpty() ? cell->border : get("fo:border-top");
        cell->borderOthers = cell->border;
        // Left, right and bottom replace the shorthand when they agree; otherwise borderOthers
        // keeps it, possibly empty.
        if (!get("fo:border-left").isEmpty() && get("fo:border-left") == get("fo:border-right") &&
            get("fo:border-left") == get("fo:border-bottom"))
          cell->borderOthers = get("fo:border-left");
        // With no shorthand, four equal sides stand in for it; if they are all unset, border stays
        // empty.
        if (cell->border.isEmpty() && get("fo:border-left") == get("fo:border-right") &&
            get("fo:border-top") == get("fo:border-bottom") && get("fo:border-left") == get("fo:border-top"))
          cell->border = get("fo:border-left");
        firstParagraph = true;
      } else if (name == u"text:p" || name == u"text:h") {
        paraStyle = a.value(QLatin1String("text:style-name")).toString();
        inParagraph = true;
        // Paragraphs met before the body, such as those of page headers in the master styles, are
        // not collected.
        if (inBody && tableDepth == 0) {
          odt.paragraphs.emplace_back();
          para = &odt.paragraphs.back();
          paraFormatted = false;
          para->tablesBefore = int(odt.tables.size());
          auto get = [&](const char* p) { return styles.Get(QStringLiteral("paragraph"), paraStyle, QString::fromLatin1(p)); };
          para->align = get("fo:text-align");
          para->marginLeft = get("fo:margin-left");
          para->marginRight = get("fo:margin-right");
          para->textIndent = get("fo:text-indent");
        }
        // The break goes before later paragraphs, so "a", an empty one and "b" give "a\n\nb" with
        // no trailing break.
        if (cell && !firstParagraph) cell->text += u'\n';
        firstParagraph = false;
      } else if (name == u"text:span") {
        spanStack << a.value(QLatin1String("text:style-name")).toString();
      } else if (name == u"text:s") {
        // A text:s without a count stands for one blank.
        addChunk(QString(std::max(1, a.value(QLatin1String("text:c")).toInt()), u' '));
      } else if (name == u"text:line-break") {
        addChunk(QStringLiteral("\n"));
      } else if (name == u"text:tab") {
        addChunk(QStringLiteral("\t"));
      }
    } else if (xml.isEndElement()) {
      if (name == u"style:style" || name == u"style:default-style") {
        current = nullptr;
      } else if (name == u"table:table-header-rows") {
        --headerRowsDepth;
      } else if (name == u"table:table") {
        if (--tableDepth == 0) table = nullptr;
      } else if (name == u"table:table-row") {
        row = nullptr;
      } else if (name == u"table:table-cell") {
        cell = nullptr;
      } else if (name == u"text:span") {
        if (!spanStack.isEmpty()) spanStack.removeLast();
      } else if (name == u"text:p" || name == u"text:h") {
        inParagraph = false;
        para = nullptr;
      }
    } else if (xml.isCharacters() && (cell || para) && inParagraph) {
      // Requiring an open paragraph keeps the indentation between XML elements out of the text.
      addChunk(xml.text().toString());
    }
  }
  // Malformed XML returns what was gathered so far with ok still false, as callers must check.
  if (xml.hasError()) return odt;
  // If no suitable master page was found the map is empty and the four lengths become -1, while ok
  // is still set.
  const QMap<QString, QString> page = pageLayouts.value(masterLayout);
  odt.pageWidth = LengthToTwips(page.value(QStringLiteral("fo:page-width")));
  odt.pageHeight = LengthToTwips(page.value(QStringLiteral("fo:page-height")));
  odt.marginLeft = LengthToTwips(page.value(QStringLiteral("fo:margin-left")));
  odt.marginRight = LengthToTwips(page.value(QStringLiteral("fo:margin-right")));
  odt.ok = true;
  return odt;
}

}  // namespace tabulon::support
