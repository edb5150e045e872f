# Writes a one-column OpenDocument spreadsheet of 1,048,576 rows (every row
# of a sheet), with content.xml in the form LibreOffice Calc writes: numbers
# with fractions, whole numbers and some text, each cell with its formatted
# paragraph, and the package parts LibreOffice puts around it.
import sys
import zipfile

path = sys.argv[1]
rows = int(sys.argv[2]) if len(sys.argv) > 2 else 1048576

OFFICE = ('xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
          'xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" '
          'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" '
          'xmlns:calcext="urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0" '
          'xmlns:config="urn:oasis:names:tc:opendocument:xmlns:config:1.0" '
          'xmlns:ooo="http://openoffice.org/2004/office"')


def general(v):
    # LibreOffice's "General" display of these values is their shortest form.
    text = repr(v)
    return text[:-2] if text.endswith(".0") else text


with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr(zipfile.ZipInfo("mimetype"), "application/vnd.oasis.opendocument.spreadsheet",
               compress_type=zipfile.ZIP_STORED)
    z.writestr("settings.xml",
               '<?xml version="1.0" encoding="UTF-8"?>\n<office:document-settings %s office:version="1.3">'
               '<office:settings><config:config-item-set config:name="ooo:view-settings">'
               '<config:config-item config:name="VisibleAreaTop" config:type="int">0</config:config-item>'
               '</config:config-item-set></office:settings></office:document-settings>' % OFFICE)
    with z.open("content.xml", "w") as out:
        out.write(('<?xml version="1.0" encoding="UTF-8"?>\n<office:document-content %s office:version="1.3">'
                   '<office:body><office:spreadsheet><table:table table:name="Sheet1" table:style-name="ta1">'
                   '<table:table-column table:style-name="co1" table:default-cell-style-name="Default"/>'
                   % OFFICE).encode())
        chunk = []
        for r in range(rows):
            if r % 10 == 9:
                t = "value %d" % (r % 1000)
                chunk.append('<table:table-row table:style-name="ro1"><table:table-cell office:value-type="string" '
                             'calcext:value-type="string"><text:p>%s</text:p></table:table-cell></table:table-row>' % t)
            else:
                v = general(r * 0.125 + 0.3) if r % 2 else str(r)
                chunk.append('<table:table-row table:style-name="ro1"><table:table-cell office:value-type="float" '
                             'office:value="%s" calcext:value-type="float"><text:p>%s</text:p></table:table-cell>'
                             '</table:table-row>' % (v, v))
            if len(chunk) == 4096:
                out.write("".join(chunk).encode())
                chunk = []
        out.write("".join(chunk).encode())
        out.write(b'</table:table><table:named-expressions/></office:spreadsheet></office:body>'
                  b'</office:document-content>')
    z.writestr("META-INF/manifest.xml",
               '<?xml version="1.0" encoding="UTF-8"?>\n<manifest:manifest '
               'xmlns:manifest="urn:oasis:names:tc:opendocument:xmlns:manifest:1.0" manifest:version="1.3">'
               '<manifest:file-entry manifest:full-path="/" manifest:version="1.3" '
               'manifest:media-type="application/vnd.oasis.opendocument.spreadsheet"/>'
               '<manifest:file-entry manifest:full-path="content.xml" manifest:media-type="text/xml"/>'
               '<manifest:file-entry manifest:full-path="settings.xml" manifest:media-type="text/xml"/>'
               '</manifest:manifest>')
