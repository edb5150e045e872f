// The clipboard's forms of a table: made only when a client asks, once,
// dropped with the run; the flavours and their order; LibreOffice's object
// descriptor; the package Writer pastes, as a variant of the .odt.
#include "document/clipboard/forms.h"
#include "document/clipboard/writer.h"
#include "document/odt/writer.h"
#include "document_fixtures.h"
#include "support/zip_parts.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <cstring>
#include <set>
#include <string>

namespace tabulon::document {
namespace {

using support::BuildLikeRun;
using support::RecordingClipboard;
using support::TablePlan;

struct FormCase {
  const char* name;
  ClipboardForm form;
};

class FormMadeWhenAsked : public ::testing::TestWithParam<FormCase> {};

// A copy makes nothing; the first request makes the form asked for and no
// other; a second request gets the same bytes without making them again.
TEST_P(FormMadeWhenAsked, OnlyThatFormAndOnlyOnce) {
  DocumentBuilder b;
  TablePlan plan;
  BuildLikeRun(b, plan);
  RecordingClipboard clipboard;
  b.CopyDocument(clipboard);
  TableForms& forms = *clipboard.tables.at(0);
  for (const ClipboardFlavour& f : ClipboardFlavours()) EXPECT_FALSE(forms.Made(f.form)) << f.mime;

  const ClipboardForm asked = GetParam().form;
  const QByteArray first = forms.Form(asked);
  EXPECT_EQ(first, MakeClipboardForm(*b.model(), asked));
  EXPECT_FALSE(first.isEmpty());
  for (const ClipboardFlavour& f : ClipboardFlavours()) EXPECT_EQ(forms.Made(f.form), f.form == asked) << f.mime;
  const QByteArray second = forms.Form(asked);
  EXPECT_EQ(second.constData(), first.constData()) << "made a second time";
}

INSTANTIATE_TEST_SUITE_P(Forms, FormMadeWhenAsked,
                         ::testing::Values(FormCase{"Text", ClipboardForm::Text},
                                           FormCase{"OfficePackage", ClipboardForm::OfficePackage},
                                           FormCase{"ObjectDescriptor", ClipboardForm::ObjectDescriptor},
                                           FormCase{"Rtf", ClipboardForm::Rtf}, FormCase{"Html", ClipboardForm::Html}),
                         [](const auto& info) { return std::string(info.param.name); });

// What drops the forms of a copy: the builder's shut-down with quit (the
// next Start's clean-up, the window's close), a new document, the builder's
// end. Afterwards every request is answered empty, and the watchers (the
// system clipboard giving the table up) run once.
enum class DroppedBy { ShutDown, NewDocument, BuilderEnd };
struct DropCase {
  const char* name;
  DroppedBy by;
};

class FormsDropped : public ::testing::TestWithParam<DropCase> {};

TEST_P(FormsDropped, WithTheRun) {
  auto b = std::make_unique<DocumentBuilder>();
  BuildLikeRun(*b, TablePlan{});
  RecordingClipboard clipboard;
  b->CopyDocument(clipboard);
  std::shared_ptr<TableForms> forms = clipboard.tables.at(0);
  int watched = 0;
  forms->WhenDropped([&] { ++watched; });
  EXPECT_FALSE(forms->Form(ClipboardForm::Rtf).isEmpty());
  b->ShutDown(false);  // the end of a completed run keeps the table
  EXPECT_FALSE(forms->Dropped());
  EXPECT_EQ(watched, 0);

  switch (GetParam().by) {
    case DroppedBy::ShutDown: b->ShutDown(true); break;
    case DroppedBy::NewDocument: b->StartDocument(); break;
    case DroppedBy::BuilderEnd: b.reset(); break;
  }
  EXPECT_TRUE(forms->Dropped());
  EXPECT_EQ(watched, 1);
  for (const ClipboardFlavour& f : ClipboardFlavours()) {
    EXPECT_TRUE(forms->Form(f.form).isEmpty()) << f.mime;
    EXPECT_FALSE(forms->Made(f.form)) << f.mime;
  }
  if (b) {
    EXPECT_EQ(b->Forms(), nullptr);
    b->ShutDown(true);
  }
  EXPECT_EQ(watched, 1);
  // A watcher added afterwards runs at once.
  forms->WhenDropped([&] { ++watched; });
  EXPECT_EQ(watched, 2);
}

INSTANTIATE_TEST_SUITE_P(Drops, FormsDropped,
                         ::testing::Values(DropCase{"ShutDownThatQuits", DroppedBy::ShutDown},
                                           DropCase{"NewDocument", DroppedBy::NewDocument},
                                           DropCase{"BuilderEnds", DroppedBy::BuilderEnd}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ClipboardCopy, ARefusalFailsAsCopyAndKeepsNoForms) {
  DocumentBuilder b;
  BuildLikeRun(b, TablePlan{});
  RecordingClipboard clipboard;
  clipboard.refuse = true;
  try {
    b.CopyDocument(clipboard);
    FAIL() << "the refusal was not raised";
  } catch (const BuilderFault& fault) {
    EXPECT_EQ(fault.operation(), BuilderOperation::Copy);
    EXPECT_EQ(fault.number(), common::err::ClipboardRefused);
    EXPECT_EQ(fault.description(), QString::fromUtf16(RecordingClipboard::kRefusal));
  }
  EXPECT_TRUE(clipboard.tables.empty());
  EXPECT_EQ(b.Forms(), nullptr);
  ASSERT_NE(b.model(), nullptr);  // the document stays, to be saved
}

// Text first (what clipboard keepers take), then LibreOffice's pair, the
// RTF under both names and the HTML; every form answers some flavour.
TEST(ClipboardFlavours, OfferedInTheirOrder) {
  std::vector<std::string> names;
  std::set<ClipboardForm> forms;
  for (const ClipboardFlavour& f : ClipboardFlavours()) {
    names.emplace_back(f.mime);
    forms.insert(f.form);
  }
  EXPECT_EQ(names, (std::vector<std::string>{
                       "text/plain", "text/plain;charset=utf-8",
                       "application/x-openoffice-embed-source-xml;windows_formatname=\"Star Embed Source (XML)\"",
                       "application/x-openoffice-objectdescriptor-xml;windows_formatname=\"Star Object Descriptor "
                       "(XML)\";classname=\"8BC6B165-B1B2-4EDD-aa47-dae2ee689dd6\"",
                       "text/rtf", "text/richtext", "text/html"}));
  EXPECT_EQ(forms.size(), kClipboardFormCount);
}

// LibreOffice's layout, little-endian, with Writer's class id.
TEST(ClipboardFlavours, ObjectDescriptorIsLaidOutAsLibreOfficeReadsIt) {
  const QByteArray d = ObjectDescriptorBytes();
  ASSERT_EQ(d.size(), 52);
  auto u32 = [&](int at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(d[at + i]);
    return v;
  };
  EXPECT_EQ(u32(0), 52u);
  EXPECT_EQ(d.mid(4, 16).toHex(), QByteArray("65b1c68bb2b1dd4eaa47dae2ee689dd6"));
  EXPECT_EQ(u32(20), 1u);  // the content
  for (int at = 24; at < 40; at += 4) EXPECT_EQ(u32(at), 0u);
  EXPECT_EQ(d.mid(40, 4), QByteArray(4, '\0'));  // two empty names
  EXPECT_EQ(u32(44), 0x01234567u);
  EXPECT_EQ(u32(48), 0x89ABCDEFu);
}

// The package for the clipboard is the .odt with what a paste needs: the
// font declared and every paragraph's format in content.xml, every
// paragraph named, two paragraphs after the table. The rest is the file's.
TEST(ClipboardPackage, IsTheOdtWithItsFormatOnEveryParagraph) {
  DocumentBuilder b;
  TablePlan plan;
  plan.dataRows = 2;
  plan.value = [](int row, int column) { return row == 3 && column == 3 ? QString() : QStringLiteral("1.5"); };
  BuildLikeRun(b, plan);
  const DocumentModel& model = *b.model();
  const support::ZipParts file = support::ReadZip(EncodeOdt(model));
  const support::ZipParts paste = support::ReadZip(MakeClipboardForm(model, ClipboardForm::OfficePackage));
  ASSERT_TRUE(file.ok);
  ASSERT_TRUE(paste.ok);
  ASSERT_EQ(paste.entries.size(), file.entries.size());
  for (size_t i = 0; i < file.entries.size(); ++i) {
    EXPECT_EQ(paste.entries[i].name, file.entries[i].name);
    if (paste.entries[i].name != u"content.xml") {
      EXPECT_EQ(paste.entries[i].bytes, file.entries[i].bytes) << i;
    }
  }
  EXPECT_TRUE(paste.part("META-INF/manifest.xml")
                  .contains("manifest:full-path=\"/\" manifest:version=\"1.3\" "
                            "manifest:media-type=\"application/vnd.oasis.opendocument.text\""));

  const QString content = QString::fromUtf8(paste.part("content.xml"));
  const QString fileContent = QString::fromUtf8(file.part("content.xml"));
  const QString face = QStringLiteral(
      "<office:font-face-decls><style:font-face style:name=\"Times New Roman\" "
      "svg:font-family=\"&apos;Times New Roman&apos;\"/></office:font-face-decls>");
  EXPECT_TRUE(content.contains(face));
  EXPECT_FALSE(fileContent.contains(face));
  const QString format = QStringLiteral(
      "<style:paragraph-properties fo:margin-top=\"0pt\" fo:margin-bottom=\"0pt\" fo:text-align=\"justify\"/>"
      "<style:text-properties style:font-name=\"Times New Roman\" fo:font-size=\"10.5pt\" "
      "style:font-name-asian=\"Times New Roman\" style:font-size-asian=\"10.5pt\" "
      "style:font-name-complex=\"Times New Roman\" style:font-size-complex=\"10.5pt\"");
  EXPECT_TRUE(content.contains(QStringLiteral(
                  "<style:style style:name=\"P\" style:family=\"paragraph\" style:parent-style-name=\"Standard\">") +
              format + QStringLiteral("/></style:style>")));
  EXPECT_TRUE(content.contains(
      QStringLiteral("<style:style style:name=\"PB\" style:family=\"paragraph\" style:parent-style-name=\"Standard\">") +
      format +
      QStringLiteral(" fo:font-weight=\"bold\" style:font-weight-asian=\"bold\" "
                     "style:font-weight-complex=\"bold\"/></style:style>")));

  // 3 rows × 4 cells: the header and labels bold, the corner and the empty
  // value plain, each paragraph named.
  EXPECT_EQ(content.count(QStringLiteral("<text:p text:style-name=\"PB\">")), 3 + 2);
  EXPECT_EQ(content.count(QStringLiteral("<text:p text:style-name=\"P\">1.5</text:p>")), 5);
  EXPECT_EQ(content.count(QStringLiteral("<text:p text:style-name=\"P\"/>")), 2 + 2);
  EXPECT_FALSE(content.contains(QRegularExpression(QStringLiteral("<text:p[/>]"))));
  EXPECT_TRUE(content.endsWith(QStringLiteral(
      "</table:table><text:p text:style-name=\"P\"/><text:p text:style-name=\"P\"/>"
      "</office:text></office:body></office:document-content>")));
  // The table itself (widths, borders, padding, rows kept whole) is the file's.
  auto table = [](const QString& xml) {
    const qsizetype from = xml.indexOf(QStringLiteral("<style:style style:name=\"T\""));
    return xml.mid(from, xml.indexOf(QStringLiteral("<style:style style:name=\"P")) - from);
  };
  EXPECT_FALSE(table(content).isEmpty());
  EXPECT_EQ(table(content), table(fileContent));
}

}  // namespace
}  // namespace tabulon::document
