#!/usr/bin/env python3
"""Reads an .xlsx workbook with openpyxl, a reader independent of the writer,
and prints it as JSON on standard output:

  {"title", "creator", "created",
   "sheets": [{"title", "freeze", "filter", "bold_header", "widths",
               "rows": [[[TYPE, VALUE], ...], ...]}, ...],
   "csv": [[FIELD, ...], ...]}

TYPE is "n" (a number cell), "s" (a string cell), "e" (an empty cell) or
openpyxl's type letter for anything else ("f" for a formula). Strings are
unescaped as a spreadsheet does (_xHHHH_ is the character HHHH). With a second
argument, "csv" is that CSV file read with Python's csv module (UTF-8 with a
byte-order mark, the delimiter given as a third argument).
"""

import csv
import json
import re
import sys

import openpyxl
import openpyxl.reader.excel
from openpyxl.cell.text import Text
from openpyxl.xml.constants import SHEET_MAIN_NS
from openpyxl.xml.functions import iterparse

ESCAPED = re.compile("_x([0-9A-Fa-f]{4})_")


def read_string_table(xml_source):
    """The shared strings as a spreadsheet reads them: each _xHHHH_, in one
    pass, is the character HHHH. (openpyxl 3.0 drops "x005F_" and keeps the
    other escapes, which is neither that reading nor reversible.)"""
    strings = []
    for _, node in iterparse(xml_source):
        if node.tag == "{%s}si" % SHEET_MAIN_NS:
            text = Text.from_tree(node).content
            strings.append(ESCAPED.sub(lambda m: chr(int(m.group(1), 16)), text))
            node.clear()
    return strings


openpyxl.reader.excel.read_string_table = read_string_table


def cell(c):
    if c.value is None:
        return ["e", ""]
    if c.data_type == "s":
        return ["s", c.value]
    if c.data_type == "n":
        return ["n", c.value]
    return [c.data_type, str(c.value)]


def main():
    book = openpyxl.load_workbook(sys.argv[1])
    out = {
        "title": book.properties.title,
        "creator": book.properties.creator,
        "created": book.properties.created.isoformat() if book.properties.created else "",
        "sheets": [],
    }
    for sheet in book.worksheets:
        rows = [[cell(c) for c in row] for row in sheet.iter_rows()]
        header = next(sheet.iter_rows(max_row=1), ())
        out["sheets"].append({
            "title": sheet.title,
            "freeze": sheet.freeze_panes or "",
            "filter": sheet.auto_filter.ref or "",
            "bold_header": bool(header) and all(bool(c.font.b) for c in header),
            "widths": [sheet.column_dimensions[openpyxl.utils.get_column_letter(i + 1)].width
                       for i in range(sheet.max_column)],
            "rows": rows,
        })
    if len(sys.argv) > 2:
        with open(sys.argv[2], newline="", encoding="utf-8-sig") as f:
            out["csv"] = list(csv.reader(f, delimiter=sys.argv[3] if len(sys.argv) > 3 else ","))
    json.dump(out, sys.stdout, ensure_ascii=False)


main()
