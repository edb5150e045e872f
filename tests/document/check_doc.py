#!/usr/bin/python3
"""Consistency check of a Word 97-2003 file with olefile, independent of the
writer: the streams, the FIB fields and every structure they point at.
Prints OK or the first problem; exit status 0 only for OK."""
import struct
import sys

import olefile


def fail(msg):
    print("FAIL:", msg)
    sys.exit(1)


def main(path):
    if not olefile.isOleFile(path):
        fail("not a compound file")
    ole = olefile.OleFileIO(path)
    if ole.root.clsid.upper() != "00020906-0000-0000-C000-000000000046":
        fail("root CLSID %s" % ole.root.clsid)
    if not ole.exists("WordDocument"):
        fail("no WordDocument")
    wd = ole.openstream("WordDocument").read()
    if len(wd) < 4096:
        fail("WordDocument below 4096 bytes")
    u16 = lambda b, o: struct.unpack_from("<H", b, o)[0]
    u32 = lambda b, o: struct.unpack_from("<I", b, o)[0]
    if u16(wd, 0) != 0xA5EC or u16(wd, 2) != 0x00C1:
        fail("wIdent/nFib")
    flags = u16(wd, 0x0A)
    if flags & 0x0200 == 0 or flags & 0x1000 == 0 or flags & 0x0104:
        fail("FIB flags %04x" % flags)
    table = "1Table" if flags & 0x0200 else "0Table"
    if not ole.exists(table):
        fail("no " + table)
    tb = ole.openstream(table).read()
    data = ole.openstream("Data").read() if ole.exists("Data") else b""
    if u16(wd, 0x20) != 14 or u16(wd, 0x3E) != 22 or u16(wd, 0x98) != 0x5D or u16(wd, 0x382) != 0:
        fail("FIB counts")
    fc_min, fc_mac, cb_mac, ccp = u32(wd, 0x18), u32(wd, 0x1C), u32(wd, 0x40), u32(wd, 0x4C)
    if cb_mac > len(wd) or fc_mac > cb_mac or fc_min % 2 or fc_mac != fc_min + 2 * ccp:
        fail("text bounds fcMin %d fcMac %d cbMac %d ccp %d" % (fc_min, fc_mac, cb_mac, ccp))
    for off in (0x70, 0x74, 0x7C, 0x80):
        if u32(wd, off) != 0:
            fail("old page fields must be zero")
    pairs = {i: (u32(wd, 0x9A + 8 * i), u32(wd, 0x9E + 8 * i)) for i in range(93)}
    for i, (fc, lcb) in pairs.items():
        if lcb and fc + lcb > len(tb):
            fail("pair %d outside the table stream" % i)
    for i in (1, 6, 12, 13, 15, 31, 33):
        if pairs[i][1] == 0:
            fail("pair %d empty" % i)
    if pairs[31][1] != 500:
        fail("Dop97 size")
    # Piece table: one Unicode piece covering the text.
    fc, lcb = pairs[33]
    if tb[fc] != 2 or u32(tb, fc + 1) != 16 or u32(tb, fc + 5) != 0 or u32(tb, fc + 9) != ccp:
        fail("piece table")
    piece_fc = u32(tb, fc + 15)
    if piece_fc & 0x40000000 or piece_fc != fc_min:
        fail("piece fc")
    text = wd[fc_min:fc_mac].decode("utf-16-le", errors="surrogatepass")
    if not text.endswith("\r"):
        fail("text must end with a paragraph mark")
    # Bin tables and FKP pages tile the text exactly.
    for index, kind in ((12, "chpx"), (13, "papx")):
        fc, lcb = pairs[index]
        n = (lcb - 4) // 8
        afc = [u32(tb, fc + 4 * i) for i in range(n + 1)]
        pns = [u32(tb, fc + 4 * (n + 1) + 4 * i) & 0x3FFFFF for i in range(n)]
        if afc[0] != fc_min or afc[-1] != fc_mac or any(a >= b for a, b in zip(afc, afc[1:])):
            fail(kind + " bin table")
        if max(pns) > 65535:
            fail(kind + " page beyond 16 bits")
        expected = fc_min
        for k, pn in enumerate(pns):
            page = wd[pn * 512:(pn + 1) * 512]
            if pn * 512 >= fc_min:
                fail(kind + " page after the text start")
            count = page[511]
            limit = 0x65 if kind == "chpx" else 0x1D
            if not 1 <= count <= limit:
                fail(kind + " entry count")
            rgfc = [u32(page, 4 * i) for i in range(count + 1)]
            if rgfc[0] != afc[k] or rgfc[0] != expected or any(a >= b for a, b in zip(rgfc, rgfc[1:])):
                fail(kind + " page %d offsets" % k)
            expected = rgfc[-1]
            for i in range(count):
                if kind == "chpx":
                    b = page[4 * (count + 1) + i]
                    if b and (2 * b < 4 * (count + 1) + count or 2 * b + 1 + page[2 * b] > 511):
                        fail("chpx blob")
                else:
                    b = page[4 * (count + 1) + 13 * i]
                    cb = page[2 * b] if b else 0
                    if b and (cb == 0 or 2 * b + 2 * cb > 511):
                        fail("papx blob")
                    # sprmPHugePapx first: the list is in the Data stream.
                    if b and 2 * cb - 1 >= 8 and u16(page, 2 * b + 3) == 0x6646:
                        at = u32(page, 2 * b + 5)
                        if at + 2 > len(data) or at + 2 + u16(data, at) > len(data):
                            fail("sprmPHugePapx outside the Data stream")
        if expected != fc_mac:
            fail(kind + " pages end")
    # Section.
    fc, lcb = pairs[6]
    if lcb != 20 or u32(tb, fc) != 0 or u32(tb, fc + 4) != ccp:
        fail("section table")
    sepx = struct.unpack_from("<i", tb, fc + 10)[0]
    if sepx <= 0 or sepx + 2 + u16(wd, sepx) > fc_min:
        fail("SEPX place")
    print("OK", len(wd), ccp)


if __name__ == "__main__":
    main(sys.argv[1])
