#!/usr/bin/python3
"""Writes a workbook whose first column holds COUNT measured values
(three decimals, as a series of results usually has them).

usage: make_values.py PATH [COUNT]   (COUNT defaults to 1,048,576, every row)
"""
import sys

import xlsxwriter


def main():
    path = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 1048576
    book = xlsxwriter.Workbook(path, {"constant_memory": True})
    sheet = book.add_worksheet()
    for row in range(count):
        sheet.write_number(row, 0, ((row * 7919) % 100000) / 1000.0 + 1)
    book.close()


if __name__ == "__main__":
    main()
