#!/usr/bin/env python3
# Reads the running program as a screen reader does, through AT-SPI: the
# table cells, the tables' names and the chart's description; waits up to
# the seconds given for every expected text to show. Exits 0 when each
# --cell is a cell's text, each --table a table's name and each
# --chart-description begins a chart's description; else prints what it
# found and exits 1.
import argparse
import sys
import time

import pyatspi


def walk(node, depth=0):
    if node is None or depth > 40:
        return
    yield node
    try:
        count = node.childCount
        if node.getRole() == pyatspi.ROLE_TABLE:
            count = min(count, 30 * 16)  # the first rows are enough
    except Exception:
        return
    for i in range(count):
        try:
            child = node.getChildAtIndex(i)
        except Exception:
            continue
        yield from walk(child, depth + 1)


def read():
    cells, tables, charts = set(), set(), []
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is None or "vesk" not in (app.name or ""):
            continue
        for node in walk(app):
            role = node.getRole()
            if role == pyatspi.ROLE_TABLE_CELL:
                cells.add(node.name)
            elif role == pyatspi.ROLE_TABLE:
                tables.add(node.name)
            elif role == pyatspi.ROLE_CHART:
                charts.append(node.description)
    return cells, tables, charts


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("seconds", type=float)
    parser.add_argument("--cell", action="append", default=[])
    parser.add_argument("--table", action="append", default=[])
    parser.add_argument("--chart-description", action="append", default=[])
    args = parser.parse_args()
    deadline = time.time() + args.seconds
    while True:
        cells, tables, charts = read()
        missing = [c for c in args.cell if c not in cells]
        missing += [t for t in args.table if t not in tables]
        missing += [d for d in args.chart_description if not any(c.startswith(d) for c in charts)]
        if not missing:
            return 0
        if time.time() > deadline:
            print("missing:", missing, file=sys.stderr)
            print("cells:", sorted(cells)[:60], file=sys.stderr)
            print("tables:", sorted(tables), "charts:", charts, file=sys.stderr)
            return 1
        time.sleep(0.5)


sys.exit(main())
