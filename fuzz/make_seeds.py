#!/usr/bin/env python3
"""Seed folders for the fuzz targets, made at run time from the shared
workbooks (../shared: corpus/, workbooks/, fuzz-findings/) and from a few
inputs written here (OpenDocument spreadsheets, rows, settings files and
number texts, of which the shared folders hold none). Nothing is copied into
the project: the folders go to the build tree.

    make_seeds.py SHARED_DIR OUT_DIR [--small]

--small keeps every finding but only a sample of the rest (the seeds of a
short run in CI, which must all be read before fuzzing starts).
"""
import hashlib
import io
import os
import struct
import sys
import zipfile

MAX_FILE = 1_100_000      # the targets' -max_len for whole workbooks (the largest finding is 1.04 MB)
MAX_PART = 64 * 1024      # an XML part taken as a seed of the scanner and the rows targets
SMALL_COUNT = 40          # files of each kind kept with --small, besides the findings
SMALL_SIZE = 64 * 1024


def files_under(folder, suffixes):
    out = []
    for root, _, names in os.walk(folder):
        for name in names:
            if name.lower().endswith(suffixes):
                out.append(os.path.join(root, name))
    return sorted(out)


class Seeds:
    def __init__(self, out_dir, target):
        self.dir = os.path.join(out_dir, target)
        os.makedirs(self.dir, exist_ok=True)
        for name in os.listdir(self.dir):  # made anew each time
            os.remove(os.path.join(self.dir, name))
        self.count = 0

    def add(self, data, suffix=""):
        name = hashlib.sha1(data).hexdigest() + suffix
        path = os.path.join(self.dir, name)
        if not os.path.exists(path):
            with open(path, "wb") as f:
                f.write(data)
            self.count += 1


def read(path):
    with open(path, "rb") as f:
        return f.read()


def sample(paths, small):
    """Every path, or with --small a spread of small ones."""
    if not small:
        return [p for p in paths if os.path.getsize(p) <= MAX_FILE]
    paths = [p for p in paths if os.path.getsize(p) <= SMALL_SIZE]
    step = max(1, len(paths) // SMALL_COUNT)
    return paths[::step][:SMALL_COUNT]


def zip_parts(path, wanted):
    """(name, bytes) of the parts of a zip that `wanted(name)` picks."""
    try:
        with zipfile.ZipFile(path) as z:
            for info in z.infolist():
                if wanted(info.filename.lower()) and info.file_size <= MAX_PART:
                    try:
                        yield info.filename, z.read(info)
                    except Exception:  # a damaged part: no seed
                        pass
    except Exception:
        return


# --- OpenDocument spreadsheets -------------------------------------------

ODF_NS = (
    'xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
    'xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" '
    'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" '
    'xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" '
    'xmlns:number="urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0" '
    'xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" '
    'xmlns:config="urn:oasis:names:tc:opendocument:xmlns:config:1.0" '
    'xmlns:of="urn:oasis:names:tc:opendocument:xmlns:of:1.2" '
    'xmlns:calcext="urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0"'
)

ODS_ROWS = [
    # numbers, text, dates, times, percentages, booleans, currency, formulas
    '<table:table-row><table:table-cell office:value-type="float" office:value="1.5"><text:p>1,5</text:p>'
    '</table:table-cell><table:table-cell/></table:table-row>'
    '<table:table-row><table:table-cell office:value-type="string"><text:p>строка <text:s text:c="3"/>с '
    '<text:span>пробелами</text:span><text:tab/>и<text:line-break/>концом</text:p><text:p>второй абзац</text:p>'
    '</table:table-cell></table:table-row>'
    '<table:table-row table:number-rows-repeated="3"><table:table-cell office:value-type="date" '
    'office:date-value="2024-02-29T13:45:00"/></table:table-row>'
    '<table:table-row><table:table-cell office:value-type="time" office:time-value="PT12H30M15S"/></table:table-row>'
    '<table:table-row><table:table-cell office:value-type="percentage" office:value="0.25"/></table:table-row>'
    '<table:table-row><table:table-cell office:value-type="boolean" office:boolean-value="true"/></table:table-row>'
    '<table:table-row><table:table-cell office:value-type="currency" office:currency="RUB" office:value="-12.5"/>'
    '</table:table-row>'
    '<table:table-row><table:table-cell table:formula="of:=1/0" office:value-type="string" '
    'office:string-value="#DIV/0!"><text:p>#DIV/0!</text:p></table:table-cell></table:table-row>'
    '<table:table-row><table:covered-table-cell/><table:table-cell table:number-columns-repeated="2"/>'
    '</table:table-row>'
    '<table:table-row><table:table-cell office:value-type="float" office:value="1e308"/></table:table-row>',
    # an empty first sheet before the active one, a header row group
    '<table:table-header-rows><table:table-row><table:table-cell office:value-type="string">'
    '<text:p>Заголовок</text:p></table:table-cell></table:table-row></table:table-header-rows>'
    '<table:table-row-group><table:table-row><table:table-cell office:value-type="float" office:value="42"/>'
    '</table:table-row></table:table-row-group>',
]


def ods_content(rows, two_sheets=False):
    tables = ""
    if two_sheets:
        tables += '<table:table table:name="Пустой"><table:table-row><table:table-cell/></table:table-row></table:table>'
    tables += '<table:table table:name="Лист1"><table:table-column/>' + rows + "</table:table>"
    return ('<?xml version="1.0" encoding="UTF-8"?>\n<office:document-content ' + ODF_NS +
            ' office:version="1.3"><office:body><office:spreadsheet>' + tables +
            "</office:spreadsheet></office:body></office:document-content>")


SETTINGS_XML = ('<?xml version="1.0" encoding="UTF-8"?>\n<office:document-settings ' + ODF_NS +
                '><office:settings><config:config-item-set config:name="ooo:view-settings">'
                '<config:config-item-map-indexed config:name="Views"><config:config-item-map-entry>'
                '<config:config-item config:name="ActiveTable" config:type="string">Лист1</config:config-item>'
                '</config:config-item-map-entry></config:config-item-map-indexed></config:config-item-set>'
                '</office:settings></office:document-settings>')


def ods_package(content, mime="application/vnd.oasis.opendocument.spreadsheet", settings=True):
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, "w") as z:
        z.writestr(zipfile.ZipInfo("mimetype"), mime, compress_type=zipfile.ZIP_STORED)
        z.writestr("content.xml", content, compress_type=zipfile.ZIP_DEFLATED)
        if settings:
            z.writestr("settings.xml", SETTINGS_XML, compress_type=zipfile.ZIP_DEFLATED)
        z.writestr("META-INF/manifest.xml",
                   '<?xml version="1.0" encoding="UTF-8"?><manifest:manifest '
                   'xmlns:manifest="urn:oasis:names:tc:opendocument:xmlns:manifest:1.0"><manifest:file-entry '
                   'manifest:full-path="/" manifest:media-type="' + mime + '"/></manifest:manifest>',
                   compress_type=zipfile.ZIP_DEFLATED)
    return buf.getvalue()


def flat_ods(rows):
    return ('<?xml version="1.0" encoding="UTF-8"?>\n<office:document ' + ODF_NS +
            ' office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">'
            '<office:body><office:spreadsheet><table:table table:name="Лист1">' + rows +
            "</table:table></office:spreadsheet></office:body></office:document>")


# --- rows of a worksheet ---------------------------------------------------

ROWS = [
    '<row r="1"><c r="A1"><v>1.5</v></c><c r="B1" t="s"><v>0</v></c></row>',
    '<row r="1" spans="1:2"><c r="A1" t="s"><v>1</v></c></row><row r="3"><c r="A3" s="1"><v>45000.5</v></c></row>',
    '<row r="2"><c r="A2" t="inlineStr"><is><t xml:space="preserve"> a_x000D_b </t></is></c></row>',
    '<row><c t="str"><f>A1&amp;"x"</f><v>text</v></c></row><row><c t="b"><v>1</v></c></row>',
    '<row r="5"><c r="A5" t="e"><v>#N/A</v></c></row><row r="6"><c r="A6" s="2"><v>1e309</v></c></row>',
    '<row r="7"><c r="A7" t="d"><v>2024-02-29T10:00:00</v></c></row><row r="8"><c r="A8"><f>1+1</f></c></row>',
    '<row r="9">\n  <c r="A9" s="3">\n    <v>0.125</v>\n  </c>\n</row>',
    '<row r="10"><c r="A10" t="inlineStr"><is><r><t>rich</t></r><r><rPr><b/></rPr><t>run</t></r></is></c></row>',
]

# --- settings files ----------------------------------------------------------

SETTINGS = [
    b"[Main_Form]\nMain_Form_Check_save=1\nMain_Form_Text_font=3\nMain_Form_Text_cells=20\n"
    b"[Program_Settings]\nForm_Left=3840\nForm_Top=2640\n",
    b"\xef\xbb\xbf; written by hand\r\n[Program_Settings]\r\nForm_Left=1234,5\r\nForm_Top=-60\r\n\r\n"
    b"[Other_Program]\r\nkey = value\r\n[main_form]\r\n MAIN_FORM_TEXT_CELLS = 0010 \r\nMain_Form_Check_save=2\r\n",
    b"[Main_Form]\nMain_Form_Text_font=99999\nMain_Form_Text_font=7\n# comment\n[Main_Form]\nMain_Form_Check_save=0",
]

# --- number texts --------------------------------------------------------------

NUMBER_TEXTS = [
    "0", "-0", "1,5", "-1.5", " 12 ", "1E+15", "1,5E-07", "&HFFFF", "&h7fffffff", "&O777", "&H", "1e309",
    "-1e309", "1e-400", "4,94065645841247E-324", "1,79769313486232E+308", "123456789012345678901234567890",
    "0,1", "+.5", "5.", "3,4028235E+38", "32767,5", "-32768,5", "2147483647,5", "\t7\t", "1 000", "1e",
]


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    shared, out = sys.argv[1], sys.argv[2]
    small = "--small" in sys.argv[3:]
    findings = os.path.join(shared, "fuzz-findings")
    pools = [os.path.join(shared, d) for d in ("corpus", "workbooks")]

    def workbooks(suffixes):
        rest = []
        for pool in pools:
            rest += files_under(pool, suffixes)
        return files_under(findings, suffixes) + sample(rest, small)

    made = {}
    for target, suffixes in (("source_xls", (".xls", ".xlw")),
                             ("source_xlsx", (".xlsx", ".xlsm", ".xltx", ".xltm")),
                             ("source_xlsb", (".xlsb",))):
        seeds = Seeds(out, target)
        for path in workbooks(suffixes):
            if os.path.getsize(path) <= MAX_FILE:
                seeds.add(read(path))
        made[target] = seeds

    seeds = Seeds(out, "source_ods")
    for i, rows in enumerate(ODS_ROWS):
        seeds.add(ods_package(ods_content(rows, two_sheets=i == 1)))
        seeds.add(ods_package(ods_content(rows), mime="application/vnd.oasis.opendocument.spreadsheet-template",
                              settings=False))
        seeds.add(flat_ods(rows).encode())
    for path in files_under(findings, (".ods", ".ots", ".fods")) + sample(
            [p for pool in pools for p in files_under(pool, (".ods", ".ots", ".fods"))], small):
        seeds.add(read(path))
    made["source_ods"] = seeds

    # XML parts for the scanner, sheet parts for the row shortcut.
    xml_seeds, row_seeds = Seeds(out, "xml_scanner"), Seeds(out, "xlsx_rows")
    for path in workbooks((".xlsx", ".xlsm", ".xltx", ".xltm", ".xlsb")):
        for name, data in zip_parts(path, lambda n: n.endswith((".xml", ".rels"))):
            xml_seeds.add(data)
            if "worksheets/" in name.lower():
                row_seeds.add(data)
    for path in files_under(findings, (".bin",)):
        data = read(path)
        xml_seeds.add(data)
        if b"<sheetData" in data:
            row_seeds.add(data)
    for rows in ROWS:
        row_seeds.add(rows.encode())
    for i, rows in enumerate(ODS_ROWS):
        xml_seeds.add(ods_content(rows).encode())
    made["xml_scanner"], made["xlsx_rows"] = xml_seeds, row_seeds

    seeds = Seeds(out, "settings")
    for data in SETTINGS:
        seeds.add(data)
    made["settings"] = seeds

    seeds = Seeds(out, "number_text")
    for text in NUMBER_TEXTS:
        seeds.add(text.encode())
    for value in (0.1, -2.5, 1e15, 123456789012345.0, 5e-324, 1.7976931348623157e308, 0.5, 2.5, -0.0):
        seeds.add(struct.pack("<d", value))
    made["number_text"] = seeds

    for target, seeds in made.items():
        print(f"{target}: {seeds.count} seeds")


if __name__ == "__main__":
    main()
