# Writes a one-column workbook of 1,048,576 rows (every row of a sheet):
# numbers with fractions, whole numbers and some shared strings.
import sys
import xlsxwriter

path = sys.argv[1]
rows = int(sys.argv[2]) if len(sys.argv) > 2 else 1048576
book = xlsxwriter.Workbook(path, {"constant_memory": True})
sheet = book.add_worksheet()
for r in range(rows):
    if r % 10 == 9:
        sheet.write_string(r, 0, "value %d" % (r % 1000))
    elif r % 2:
        sheet.write_number(r, 0, r * 0.125 + 0.3)
    else:
        sheet.write_number(r, 0, r)
book.close()
