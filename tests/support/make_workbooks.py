#!/usr/bin/python3
"""Writes small workbooks for the conversion run's tests.

Reads a JSON object from standard input: {"path": [cell, ...], ...}. Each
cell goes into column A of the first (active) sheet, from row 1 down: a
number, a string, null for an empty cell, or {"error": "#N/A"} for an error
value. The file is an .xlsx whatever its name says.
"""
import json
import sys

import openpyxl


def main():
    books = json.load(sys.stdin)
    for path, cells in books.items():
        book = openpyxl.Workbook()
        sheet = book.active
        for row, value in enumerate(cells, start=1):
            if value is None:
                continue
            cell = sheet.cell(row=row, column=1)
            if isinstance(value, dict):
                cell.value = value["error"]
                cell.data_type = "e"
            else:
                cell.value = value
        book.save(path)


if __name__ == "__main__":
    main()
