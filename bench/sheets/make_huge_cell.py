# Writes a workbook whose cell B1 holds 16,000,000 empty elements of six
# attributes each (768 MB of XML in an .ods, 640 MB in an .xlsx) between
# column A's values 1 and 2: the shape that once took 1.4 s to pass over.
# The format follows the name's extension: .ods or .xlsx.
import sys
import zipfile

path = sys.argv[1]
count = int(sys.argv[2]) if len(sys.argv) > 2 else 16000000
REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
PKG = "http://schemas.openxmlformats.org/package/2006/relationships"
MAIN = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
ODF = ('xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
       'xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" '
       'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"')


def cell(value):
    return ('<table:table-cell office:value-type="float" office:value="%s"><text:p>%s</text:p>'
            '</table:table-cell>' % (value, value))


with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED, compresslevel=1) as z:
    if path.endswith(".ods"):
        z.writestr(zipfile.ZipInfo("mimetype"), "application/vnd.oasis.opendocument.spreadsheet",
                   compress_type=zipfile.ZIP_STORED)
        part = "content.xml"
        head = ('<?xml version="1.0" encoding="UTF-8"?>\n<office:document-content %s office:version="1.3">'
                '<office:body><office:spreadsheet><table:table table:name="S"><table:table-row>%s'
                '<table:table-cell office:value-type="string"><text:p>' % (ODF, cell(1)))
        element = '<text:span a="1" b="2" c="3" d="4" e="5" f="6"/>'
        tail = ('</text:p></table:table-cell></table:table-row><table:table-row>%s</table:table-row>'
                '</table:table></office:spreadsheet></office:body></office:document-content>' % cell(2))
    else:
        z.writestr("_rels/.rels", '<?xml version="1.0"?><Relationships xmlns="%s"><Relationship Id="rId1" '
                   'Type="%s/officeDocument" Target="xl/workbook.xml"/></Relationships>' % (PKG, REL))
        z.writestr("xl/workbook.xml", '<?xml version="1.0"?><workbook xmlns="%s" xmlns:r="%s"><sheets>'
                   '<sheet name="S" sheetId="1" r:id="rId1"/></sheets></workbook>' % (MAIN, REL))
        z.writestr("xl/_rels/workbook.xml.rels", '<?xml version="1.0"?><Relationships xmlns="%s"><Relationship '
                   'Id="rId1" Type="%s/worksheet" Target="worksheets/sheet1.xml"/></Relationships>' % (PKG, REL))
        part = "xl/worksheets/sheet1.xml"
        head = ('<?xml version="1.0"?><worksheet xmlns="%s"><sheetData><row r="1"><c r="A1"><v>1</v></c>'
                '<c r="B1" t="inlineStr"><is>' % MAIN)
        element = '<r a="1" b="2" c="3" d="4" e="5" f="6"/>'
        tail = '</is></c></row><row r="2"><c r="A2"><v>2</v></c></row></sheetData></worksheet>'
    with z.open(part, "w") as f:
        f.write(head.encode())
        block = (element * 100000).encode()
        for _ in range(count // 100000):
            f.write(block)
        f.write((element * (count % 100000)).encode())
        f.write(tail.encode())
