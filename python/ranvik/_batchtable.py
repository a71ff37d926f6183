"""The results table of ranvik-batch: a JSON lines file, appended to one whole
row at a time and flushed, which --resume reads back, and a CSV of the latest
row of each graph, rewritten from it."""

import csv
import json
import os

JSON_NAME = "results.jsonl"
CSV_NAME = "results.csv"

# The CSV's columns, in order; a JSON row holds these and the solve's options,
# the graph's absolute path, its runs and the task's wall seconds.
COLUMNS = ["graph", "vertices", "edges", "height", "lower_bound", "proven", "seconds", "seed", "solution", "status",
           "message", "tries"]

# Rows that --resume solves again: a solve stopped by Ctrl-C did not have the
# time its options gave it.
REDO = {"interrupted"}


def read_rows(path):
    """The rows of a JSON lines table, oldest first. A line that does not parse
    (the end of a row whose writer was killed while writing it) is left out."""
    rows = []
    try:
        with open(path, encoding="utf-8") as f:
            for line in f:
                try:
                    row = json.loads(line)
                except ValueError:
                    continue
                if isinstance(row, dict) and "path" in row:
                    rows.append(row)
    except FileNotFoundError:
        pass
    return rows


def latest(rows):
    """The latest row of each graph (by absolute path), in the order the graphs
    first appear."""
    out = {}
    for row in rows:
        out.pop(row["path"], None)
        out[row["path"]] = row
    return out


class Table:
    """The table in an output folder: append() writes a row at once."""

    def __init__(self, folder):
        self.folder = folder
        self.json_path = os.path.join(folder, JSON_NAME)
        self.csv_path = os.path.join(folder, CSV_NAME)
        self._file = None

    def done(self, options):
        """Absolute path -> row for the graphs already solved with these options."""
        return {p: r for p, r in latest(read_rows(self.json_path)).items()
                if r.get("options") == options and r.get("status") not in REDO}

    def append(self, row):
        if self._file is None:
            self._file = open(self.json_path, "a+b")
            # A row cut short by a killed writer gets its line ended, so that the next row parses.
            self._file.seek(0, os.SEEK_END)
            if self._file.tell() > 0:
                self._file.seek(-1, os.SEEK_END)
                if self._file.read(1) != b"\n":
                    self._file.write(b"\n")
        self._file.write((json.dumps(row, sort_keys=True) + "\n").encode("utf-8"))
        self._file.flush()
        os.fsync(self._file.fileno())

    def close(self):
        if self._file is not None:
            self._file.close()
            self._file = None

    def write_csv(self):
        """Rewrites the CSV from the JSON lines: the latest row of each graph, by graph name."""
        rows = sorted(latest(read_rows(self.json_path)).values(), key=lambda r: (str(r.get("graph")), r["path"]))
        part = self.csv_path + ".part"
        with open(part, "w", newline="", encoding="utf-8") as f:
            w = csv.DictWriter(f, fieldnames=COLUMNS, extrasaction="ignore", lineterminator="\n")
            w.writeheader()
            for row in rows:
                w.writerow({k: "" if row.get(k) is None else row[k] for k in COLUMNS})
        os.replace(part, self.csv_path)
