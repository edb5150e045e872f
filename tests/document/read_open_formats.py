#!/usr/bin/python3
"""Reads a .docx with python-docx or an .odt with odfpy and prints what the
tests compare, as JSON: the page (twips), the default font and size, the
paragraph before the first table (its text, alignment and indents) when
there is one, and per table the column widths (twips), its header rows
(repeated on every page), and per row whether it may split and per cell its
text and whether it is bold. Exits 77 when the library is missing."""
import json
import sys


def docx_facts(path):
    try:
        import docx
        from docx.oxml.ns import qn
    except ImportError:
        sys.exit(77)
    d = docx.Document(path)
    s = d.sections[0]
    twips = lambda emu: round(emu / 635)  # 635 EMU a twip
    defaults = d.styles.element.find(qn('w:docDefaults'))
    rpr = defaults.find(qn('w:rPrDefault')).find(qn('w:rPr'))
    ppr = defaults.find(qn('w:pPrDefault')).find(qn('w:pPr'))
    out = {
        'page': [twips(s.page_width), twips(s.page_height)],
        'margins': [twips(s.left_margin), twips(s.right_margin), twips(s.top_margin), twips(s.bottom_margin)],
        'font': rpr.find(qn('w:rFonts')).get(qn('w:ascii')),
        'halfPoints': int(rpr.find(qn('w:sz')).get(qn('w:val'))),
        'align': ppr.find(qn('w:jc')).get(qn('w:val')),
        'tables': [],
    }
    first = d.element.body[0]
    if first.tag == qn('w:p'):
        p = d.paragraphs[0]
        f = p.paragraph_format
        out['caption'] = {
            'text': p.text,
            'align': str(p.alignment),
            'indents': [twips(f.left_indent or 0), twips(f.right_indent or 0), twips(f.first_line_indent or 0)],
            'bold': any(r.bold for r in p.runs),
        }
    for t in d.tables:
        grid = [int(c.get(qn('w:w'))) for c in t._tbl.tblGrid.findall(qn('w:gridCol'))]
        rows = []
        for row in t.rows:
            trpr = row._tr.trPr
            cells = []
            for cell in row.cells:
                runs = [r for p in cell.paragraphs for r in p.runs]
                cells.append({'text': cell.text, 'bold': any(r.bold for r in runs), 'width': twips(cell.width)})
            rows.append({'cantSplit': trpr is not None and trpr.find(qn('w:cantSplit')) is not None, 'cells': cells})
        header = 0
        for row in t.rows:
            trpr = row._tr.trPr
            if trpr is None or trpr.find(qn('w:tblHeader')) is None:
                break
            header += 1
        out['tables'].append({'columns': grid, 'fixed': t.autofit is False, 'headerRows': header, 'rows': rows})
    return out


def odt_facts(path):
    try:
        from odf.opendocument import load
        from odf import style, table, teletype, text
    except ImportError:
        sys.exit(77)
    d = load(path)
    styles = {}
    for s in list(d.automaticstyles.childNodes) + list(d.styles.childNodes):
        if s.qname[1] in ('style', 'page-layout'):
            styles[s.getAttribute('name')] = s

    def props(name, kind):
        s = styles.get(name)
        if s is None:
            return {}
        for p in s.childNodes:
            if p.qname[1] == kind:
                return {k[1]: v for k, v in p.attributes.items()}
        return {}

    def twips(length):
        for unit, factor in (('pt', 20), ('cm', 1440 / 2.54), ('in', 1440)):
            if length.endswith(unit):
                return round(float(length[:-len(unit)]) * factor)
        raise ValueError(length)

    master = [m for m in d.masterstyles.childNodes if m.getAttribute('name') == 'Standard'][0]
    page = props(master.getAttribute('pagelayoutname'), 'page-layout-properties')
    default = [s for s in d.styles.childNodes if s.qname[1] == 'default-style' and s.getAttribute('family') == 'paragraph'][0]
    dtext = {k[1]: v for p in default.childNodes if p.qname[1] == 'text-properties' for k, v in p.attributes.items()}
    dpara = {k[1]: v for p in default.childNodes if p.qname[1] == 'paragraph-properties' for k, v in p.attributes.items()}
    out = {
        'page': [twips(page['page-width']), twips(page['page-height'])],
        'margins': [twips(page['margin-left']), twips(page['margin-right']), twips(page['margin-top']), twips(page['margin-bottom'])],
        'font': dtext['font-name'],
        'halfPoints': round(float(dtext['font-size'][:-2]) * 2),
        'align': dpara['text-align'],
        'tables': [],
    }
    body = d.text.childNodes
    if body and body[0].qname[1] == 'p':
        p = body[0]
        para = props(p.getAttribute('stylename'), 'paragraph-properties')
        out['caption'] = {
            'text': teletype.extractText(p),
            'align': para.get('text-align'),
            'indents': [twips(para.get(k, '0pt')) for k in ('margin-left', 'margin-right', 'text-indent')],
            'bold': props(p.getAttribute('stylename'), 'text-properties').get('font-weight') == 'bold',
        }
    for t in d.getElementsByType(table.Table):
        columns = []
        for c in t.getElementsByType(table.TableColumn):
            width = twips(props(c.getAttribute('stylename'), 'table-column-properties')['column-width'])
            columns += [width] * int(c.getAttribute('numbercolumnsrepeated') or 1)
        rows = []
        for row in t.getElementsByType(table.TableRow):
            keep = props(row.getAttribute('stylename'), 'table-row-properties').get('keep-together')
            cells = []
            for cell in row.getElementsByType(table.TableCell):
                paragraphs = cell.getElementsByType(text.P)
                bold = any(props(p.getAttribute('stylename'), 'text-properties').get('font-weight') == 'bold' for p in paragraphs)
                cells.append({'text': teletype.extractText(cell), 'bold': bold})
            rows.append({'cantSplit': keep == 'always', 'cells': cells})
        header = sum(len(h.getElementsByType(table.TableRow)) for h in t.getElementsByType(table.TableHeaderRows))
        fixed = props(t.getAttribute('stylename'), 'table-properties')
        out['tables'].append({'columns': columns, 'width': twips(fixed['width']), 'headerRows': header, 'rows': rows})
    return out


path = sys.argv[1]
facts = docx_facts(path) if path.endswith('.docx') else odt_facts(path)
json.dump(facts, sys.stdout, ensure_ascii=False)
