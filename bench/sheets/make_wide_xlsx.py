# Writes a workbook of three sheets whose third holds 1,048,576 rows (every
# row of a sheet) of data in columns A to Z: column C has the values
# make_big_xlsx.py writes in its one column (numbers with fractions, whole
# numbers, some text), the other columns whole numbers.
import sys
import xlsxwriter

path = sys.argv[1]
rows = int(sys.argv[2]) if len(sys.argv) > 2 else 1048576
book = xlsxwriter.Workbook(path, {"constant_memory": True})
book.add_worksheet("Первый").write_string(0, 0, "first")
book.add_worksheet("Второй").write_string(0, 0, "second")
sheet = book.add_worksheet("Данные")
for r in range(rows):
    for c in range(26):
        if c != 2:
            sheet.write_number(r, c, r + c)
        elif r % 10 == 9:
            sheet.write_string(r, c, "value %d" % (r % 1000))
        elif r % 2:
            sheet.write_number(r, c, r * 0.125 + 0.3)
        else:
            sheet.write_number(r, c, r)
book.close()
