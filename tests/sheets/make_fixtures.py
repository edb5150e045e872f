# Small workbooks for the cases the real-file set lacks, made at test time:
#   make_fixtures.py <folder>
# xlsxwriter and openpyxl write real packages; the odd ones are put together
# with zipfile so that each quirk sits exactly where a reader meets it.
import datetime
import os
import struct
import sys
import zipfile
import zlib

import openpyxl
import xlsxwriter

out = sys.argv[1]
os.makedirs(out, exist_ok=True)


def path(name):
    return os.path.join(out, name)


# Values of every kind, then an empty cell that ends the count, then more rows.
book = xlsxwriter.Workbook(path("values.xlsx"))
sheet = book.add_worksheet()
values = [3.5, 1234567.125, -0.0, 1e15, 123456789012345, 1.5e-7, 0.0001, 0.1 + 0.2, 2.0707963267948966, -12.5, 0]
for row, v in enumerate(values):
    sheet.write_number(row, 0, v)
sheet.write_string(11, 0, " ")
sheet.write_string(12, 0, "line\nbreak")
sheet.write_boolean(13, 0, True)
sheet.write_boolean(14, 0, False)
sheet.write_string(16, 0, "after the gap")
book.close()

# Dates and times under built-in and custom formats, and numbers that only
# look like dates.
book = xlsxwriter.Workbook(path("dates.xlsx"))
sheet = book.add_worksheet()
date = book.add_format({"num_format": 14})
custom = book.add_format({"num_format": "dd/mm/yyyy"})
time = book.add_format({"num_format": "[h]:mm:ss"})
stamp = book.add_format({"num_format": "yyyy-mm-dd hh:mm"})
plain = book.add_format({"num_format": "0.00"})
quoted = book.add_format({"num_format": '"day"0'})
red = book.add_format({"num_format": "[Red]0.0"})
rows = [(1, date), (59, custom), (60, date), (61, date), (0.5, time), (45000.75, stamp), (2958465, date),
        (-1, date), (2958466, date), (39392.6861111111, stamp), (12.5, plain), (7, quoted), (8, red),
        (0.99999999, time)]
for row, (v, f) in enumerate(rows):
    sheet.write_number(row, 0, v, f)
book.close()

book = xlsxwriter.Workbook(path("dates1904.xlsx"), {"date_1904": True})
sheet = book.add_worksheet()
sheet.write_number(0, 0, 35064, book.add_format({"num_format": 14}))
sheet.write_number(1, 0, 1.5, book.add_format({"num_format": 22}))
book.close()

# Error values and a formula without its saved value.
book = xlsxwriter.Workbook(path("errors.xlsx"))
sheet = book.add_worksheet()
sheet.write_number(0, 0, 1)
sheet.write_formula(1, 0, "=1/0", None, "#DIV/0!")
sheet.write_formula(2, 0, "=NA()", None, "#N/A")
book.close()

wb = openpyxl.Workbook()
ws = wb.active
ws["A1"] = 5
ws["A2"] = "=A1*2"
wb.save(path("no_result.xlsx"))

# The active sheet is a chart sheet.
book = xlsxwriter.Workbook(path("chart_active.xlsx"))
data = book.add_worksheet()
data.write_column(0, 0, [1, 2, 3])
chartsheet = book.add_chartsheet()
chart = book.add_chart({"type": "column"})
chart.add_series({"values": "=Sheet1!$A$1:$A$3"})
chartsheet.set_chart(chart)
chartsheet.activate()
book.close()

# Three values, a gap, then rows 5..6000 holding their own row number.
book = xlsxwriter.Workbook(path("long_tail.xlsx"))
sheet = book.add_worksheet()
for row in range(3):
    sheet.write_number(row, 0, row + 1)
for row in range(4, 6000):
    sheet.write_number(row, 0, row + 1)
book.close()


# Rows written as they go (inline strings, as xlsxwriter's constant-memory
# mode and other streaming writers do), with characters XML cannot carry.
book = xlsxwriter.Workbook(path("inline_rows.xlsx"), {"constant_memory": True})
sheet = book.add_worksheet()
for row, v in enumerate(["plain", "tab\there", "cr\r\nlf", "amp & <lt>", " ", "x_x0041_y", 12.75, "\x01ctl"]):
    if isinstance(v, str):
        sheet.write_string(row, 0, v)
    else:
        sheet.write_number(row, 0, v)
book.close()


def package(name, parts):
    with zipfile.ZipFile(path(name), "w", zipfile.ZIP_DEFLATED) as z:
        for part, data in parts:
            z.writestr(part, data)


CT = ('<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/'
      'content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.'
      'relationships+xml"/><Default Extension="xml" ContentType="application/xml"/></Types>')
REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
ROOT_RELS = ('<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
             '<Relationship Id="rId1" Type="%s/officeDocument" Target="XL/Workbook.xml"/></Relationships>' % REL)
MAIN = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"


def workbook(active, sheets):
    s = "".join('<sheet name="S%d" sheetId="%d" r:id="rId%d"/>' % (i + 1, i + 1, i + 1) for i in range(sheets))
    return ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\r\n<x:workbook xmlns:x="%s" xmlns:r="%s">'
            '<x:bookViews><x:workbookView activeTab="%d"/></x:bookViews><x:sheets>%s</x:sheets></x:workbook>'
            % (MAIN, REL, active, s.replace("<sheet", "<x:sheet")))


def workbook_rels(sheets):
    r = "".join('<Relationship Id="rId%d" Type="%s/worksheet" Target="worksheets/sheet%d.xml"/>' % (i + 1, REL, i + 1)
                for i in range(sheets))
    r += '<Relationship Id="rId90" Type="%s/sharedStrings" Target="/xl/sharedStrings.xml"/>' % REL
    return '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">%s</Relationships>' % r


SST = ('<sst xmlns="%s"><si><t>plain</t></si><si><r><t>ri</t></r><r><rPr><b/></rPr><t xml:space="preserve">ch </t>'
       '</r><rPh sb="0" eb="1"><t>PHONETIC</t></rPh><phoneticPr fontId="1"/></si><si/></sst>' % MAIN)

# Part names in other letter case and with backslashes, an active tab past
# the end, rows and cells without r, inline and rich strings, escapes, ISO
# dates, references, CDATA and comments.
odd_sheet = ('<?xml version="1.0" encoding="UTF-8"?><worksheet xmlns="%s"><!-- made by hand --><sheetData>'
             '<row><c t="s"><v>1</v></c><c><v>99</v></c></row>'
             '<row><c t="inlineStr"><is><r><t>in</t></r><r><t>line</t></r><rPh><t>X</t></rPh></is></c></row>'
             '<row><c t="str"><f>A1</f><v>a_x000D__x000A_b_x005F_x0041_</v></c></row>'
             '<row r="4"><c r="a4" t="d"><v>2017-03-16T12:30:00</v></c></row>'
             '<row r="5"><c r="A5" t="str"><v>&lt;&amp;&gt; &#x41;&#66;</v></c></row>'
             '<row r="6"><c r="A6" t="inlineStr"><is><t><![CDATA[<raw> & text]]></t></is></c></row>'
             '<row r="7"><c r="A7" t="b"><v>1</v></c></row>'
             '<row r="8"><c r="A8" s="" t="n"><v> 42 </v></c></row>'
             '<row r="9"><c r="B9"><v>1</v></c></row>'
             '<row r="10"><c r="A10" t="s"><v>2</v></c></row>'
             '<row r="11"><c r="A11"><v>11</v></c></row>'
             '</sheetData></worksheet>' % MAIN)
other_sheet = '<worksheet xmlns="%s"><sheetData><row r="1"><c r="A1"><v>2</v></c></row></sheetData></worksheet>' % MAIN
package("odd_names.xlsx", [
    ("[Content_Types].xml", CT),
    ("_rels\\.rels", ROOT_RELS),
    ("xl\\workbook.xml", workbook(5, 2)),
    ("xl/_rels/WORKBOOK.xml.rels", workbook_rels(2)),
    ("xl/SharedStrings.xml", SST),
    ("xl\\worksheets\\sheet1.xml", odd_sheet),
    ("xl/worksheets/sheet2.xml", other_sheet),
])

# The same sheet in UTF-16, which the decoder turns into UTF-8 for the scanner.
package("utf16.xlsx", [
    ("[Content_Types].xml", CT),
    ("_rels/.rels", ROOT_RELS),
    ("xl/workbook.xml", workbook(0, 1)),
    ("xl/_rels/workbook.xml.rels", workbook_rels(1)),
    ("xl/sharedStrings.xml", SST),
    ("xl/worksheets/sheet1.xml",
     ('<?xml version="1.0" encoding="UTF-16"?>' + odd_sheet.split("?>", 1)[1]).encode("utf-16")),
])

# An entity declaration: refused.
package("entity.xlsx", [
    ("[Content_Types].xml", CT),
    ("_rels/.rels", ROOT_RELS),
    ("xl/workbook.xml", workbook(0, 1)),
    ("xl/_rels/workbook.xml.rels", workbook_rels(1)),
    ("xl/sharedStrings.xml", '<!DOCTYPE sst [<!ENTITY a "aaaaaaaaaa"><!ENTITY b "&a;&a;&a;&a;">]>'
                             '<sst xmlns="%s"><si><t>&b;</t></si></sst>' % MAIN),
    ("xl/worksheets/sheet1.xml", other_sheet),
])

# A sheet cut off in the middle of a row.
package("cut_xml.xlsx", [
    ("[Content_Types].xml", CT),
    ("_rels/.rels", ROOT_RELS),
    ("xl/workbook.xml", workbook(0, 1)),
    ("xl/_rels/workbook.xml.rels", workbook_rels(1)),
    ("xl/sharedStrings.xml", SST),
    ("xl/worksheets/sheet1.xml", odd_sheet[:300]),
])

# A sheet part that declares 4 GiB when inflated: refused before inflating.
package("huge_part.xlsx", [
    ("[Content_Types].xml", CT),
    ("_rels/.rels", ROOT_RELS),
    ("xl/workbook.xml", workbook(0, 1)),
    ("xl/_rels/workbook.xml.rels", workbook_rels(1)),
    ("xl/sharedStrings.xml", SST),
    ("xl/worksheets/sheet1.xml", other_sheet),
])
with open(path("huge_part.xlsx"), "r+b") as f:
    data = bytearray(f.read())
    name = b"xl/worksheets/sheet1.xml"
    at = data.find(b"PK\x01\x02")  # the central directory entries
    while at >= 0:
        if data[at + 46:at + 46 + len(name)] == name:
            data[at + 24:at + 28] = struct.pack("<I", 0xFFFFFFF0)
        at = data.find(b"PK\x01\x02", at + 4)
    f.seek(0)
    f.write(data)

# A zip that holds no workbook.
package("not_a_workbook.xlsx", [("word/document.xml", "<w/>")])


# Zips written byte by byte, so that a part's compressed data, stated size and
# CRC can each be wrong on purpose. Each part: (name, method, data, crc, size).
def raw_zip(name, parts):
    local, central = b"", b""
    for part, method, data, crc, size in parts:
        fixed = struct.pack("<HHHHHIII", 20, 0, method, 0, 0x21, crc, len(data), size)
        central += (b"PK\x01\x02" + struct.pack("<H", 20) + fixed +
                    struct.pack("<HHHHHII", len(part), 0, 0, 0, 0, 0, len(local)) + part.encode())
        local += b"PK\x03\x04" + fixed + struct.pack("<HH", len(part), 0) + part.encode() + data
    end = b"PK\x05\x06" + struct.pack("<HHHHIIH", 0, 0, len(parts), len(parts), len(central), len(local), 0)
    with open(path(name), "wb") as f:
        f.write(local + central + end)


def deflate(data):
    z = zlib.compressobj(6, zlib.DEFLATED, -15)
    return z.compress(data) + z.flush()


# 20,000 rows, well over one inflated buffer.
many_rows = ('<worksheet xmlns="%s"><sheetData>%s</sheetData></worksheet>' % (MAIN, "".join(
    '<row r="%d"><c r="A%d"><v>%d</v></c></row>' % (r, r, r) for r in range(1, 20001)))).encode()
many_crc = zlib.crc32(many_rows)
many_deflated = deflate(many_rows)
frame = [(part, 8, deflate(text.encode()), zlib.crc32(text.encode()), len(text.encode())) for part, text in [
    ("[Content_Types].xml", CT), ("_rels/.rels", ROOT_RELS), ("xl/workbook.xml", workbook(0, 1)),
    ("xl/_rels/workbook.xml.rels", workbook_rels(1)), ("xl/sharedStrings.xml", SST)]]
sheet_part = "xl/worksheets/sheet1.xml"
for name, method, data, crc, size in [
        ("many_rows.xlsx", 8, many_deflated, many_crc, len(many_rows)),
        ("stored_rows.xlsx", 0, many_rows, many_crc, len(many_rows)),
        ("cut_deflate.xlsx", 8, many_deflated[:len(many_deflated) // 2], many_crc, len(many_rows)),
        ("garbage_deflate.xlsx", 8, bytes((i * 167 + 13) % 251 for i in range(4000)), many_crc, len(many_rows)),
        ("size_too_small.xlsx", 8, many_deflated, many_crc, len(many_rows) - 100)]:
    raw_zip(name, frame + [(sheet_part, method, data, crc, size)])
# A wrong CRC or a stated size past the end shows only when a part is read to
# its end, as the workbook part is (a sheet's reading stops at </sheetData>).
for name, crc_change, size_change in [("bad_crc.xlsx", 1, 0), ("size_too_large.xlsx", 0, 100)]:
    damaged = [(p, m, d, c ^ crc_change, n + size_change) if p == "xl/workbook.xml" else (p, m, d, c, n)
               for p, m, d, c, n in frame]
    raw_zip(name, damaged + [(sheet_part, 8, many_deflated, many_crc, len(many_rows))])


# .xlsb: BIFF12 records with the short cell forms no Excel-written file has.
def rec(rtype, data=b""):
    def varint(v, limit):
        out = b""
        for _ in range(limit):
            b = v & 0x7F
            v >>= 7
            out += bytes([b | (0x80 if v else 0)])
            if not v:
                break
        return out
    return varint(rtype, 2) + varint(len(data), 4) + data


def wide(s):
    return struct.pack("<I", len(s)) + s.encode("utf-16-le")


def cell(col, style):
    return struct.pack("<II", col, style)


wb_bin = (rec(131) + rec(153, struct.pack("<I", 0) + b"\0" * 8) +
          rec(135) + rec(158, struct.pack("<iiiiiiII", 0, 0, 100, 100, 600, 0, 1, 0) + b"\0") + rec(136) +
          rec(143) + rec(156, struct.pack("<II", 0, 1) + wide("rId1") + wide("First")) +
          rec(156, struct.pack("<II", 0, 2) + wide("rId2") + wide("Second")) + rec(144) + rec(132))
sheet_bin = (rec(129) + rec(145) +
             rec(0, struct.pack("<I", 0) + b"\0" * 13) + rec(18, struct.pack("<I", 0) + struct.pack("<I", 1)) +
             rec(0, struct.pack("<I", 1) + b"\0" * 13) + rec(5, cell(0, 0) + struct.pack("<d", 2.5)) +
             rec(0, struct.pack("<I", 2) + b"\0" * 13) + rec(13, struct.pack("<I", 0) + struct.pack("<I", (7 << 2) | 2)) +
             rec(0, struct.pack("<I", 3) + b"\0" * 13) + rec(15, struct.pack("<I", 0) + b"\x01") +
             rec(0, struct.pack("<I", 4) + b"\0" * 13) + rec(17, struct.pack("<I", 0) + wide("inline")) +
             rec(0, struct.pack("<I", 5) + b"\0" * 13) + rec(16, struct.pack("<I", 1) + struct.pack("<d", 39164)) +
             rec(12, struct.pack("<I", 0)) + rec(7, cell(2, 0) + struct.pack("<I", 0)) +
             rec(0, struct.pack("<I", 6) + b"\0" * 13) + rec(2, cell(1, 0) + struct.pack("<I", 4)) +
             rec(0, struct.pack("<I", 7) + b"\0" * 13) + rec(14, struct.pack("<I", 0) + b"\x2a") +
             rec(146) + rec(130))
first_bin = rec(129) + rec(145) + rec(0, struct.pack("<I", 0) + b"\0" * 13) + rec(5, cell(0, 0) + struct.pack("<d", 1)) + rec(146) + rec(130)
sst_bin = rec(159, struct.pack("<II", 2, 2)) + rec(19, b"\0" + wide("zero")) + rec(19, b"\x01" + wide("one") + b"\0" * 6) + rec(160)
styles_bin = (rec(615) + rec(44, struct.pack("<H", 164) + wide("yyyy-mm-dd")) + rec(616) +
              rec(617) + rec(47, struct.pack("<HH", 0xFFFF, 0) + b"\0" * 12) +
              rec(47, struct.pack("<HH", 0, 164) + b"\0" * 12) + rec(618))
bin_rels = ('<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
            '<Relationship Id="rId1" Type="%s/worksheet" Target="worksheets/sheet1.bin"/>'
            '<Relationship Id="rId2" Type="%s/worksheet" Target="worksheets/sheet2.bin"/>'
            '<Relationship Id="rId3" Type="%s/sharedStrings" Target="sharedStrings.bin"/>'
            '<Relationship Id="rId4" Type="%s/styles" Target="styles.bin"/></Relationships>' % (REL, REL, REL, REL))
package("short_cells.xlsb", [
    ("[Content_Types].xml", CT),
    ("_rels/.rels", ROOT_RELS.replace("XL/Workbook.xml", "xl/workbook.bin")),
    ("xl/workbook.bin", wb_bin),
    ("xl/_rels/workbook.bin.rels", bin_rels),
    ("xl/worksheets/sheet1.bin", first_bin),
    ("xl/worksheets/sheet2.bin", sheet_bin),
    ("xl/sharedStrings.bin", sst_bin),
    ("xl/styles.bin", styles_bin),
])

# Files that are no workbook of a supported kind.
with open(path("biff4.xls"), "wb") as f:
    f.write(struct.pack("<HHHHH", 0x0409, 6, 0, 0x10, 0) + struct.pack("<HH", 0x000A, 0))
with open(path("page.xls"), "w") as f:
    f.write("<html><body><table><tr><td>1</td></tr></table></body></html>")
with open(path("xml2003.xls"), "w") as f:
    f.write('<?xml version="1.0"?><Workbook xmlns="urn:schemas-microsoft-com:office:spreadsheet"></Workbook>')
with open(path("empty.xls"), "wb") as f:
    pass
