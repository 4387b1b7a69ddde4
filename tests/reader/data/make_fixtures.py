#!/usr/bin/python3
"""Writes the reader's fixtures as pandas, numpy and R write them, and beside each one the rows
and values an independent reader (pandas' read_csv, Python's csv module, numpy's loadtxt) finds
in it: NAME.expected, tab-separated, a line "names" with the column names, then one line per
row with its number in the input (from 0) and its values.

Run with Debian's Python (/usr/bin/python3) from this folder; R's Rscript must be installed.
The fixtures are committed: run it again only to change them."""
import csv
import math
import subprocess

import numpy as np
import pandas as pd

rng = np.random.default_rng(22)


def frame(n=12, cols=("a", "b", "c")):
    return pd.DataFrame(rng.normal(size=(n, len(cols))) * 10, columns=list(cols))


def expect(name, values, row_numbers, names):
    with open(name + ".expected", "w", newline="") as out:
        out.write("\t".join(["names"] + [str(n) for n in names]) + "\n")
        for r, row in zip(row_numbers, values):
            out.write("\t".join([str(r)] + [repr(float(v)) for v in row]) + "\n")


def expect_frame(name, df, skip_missing=False, header=True):
    """The numeric columns of a frame read back by pandas."""
    num = df.select_dtypes(include="number")
    rows = list(range(len(num)))
    vals = num.to_numpy()
    if skip_missing:
        keep = ~np.isnan(vals).any(axis=1)
        rows = [r for r, k in zip(rows, keep) if k]
        vals = vals[keep]
    expect(name, vals, rows, list(num.columns) if header else [])


# pandas, with its index, without it, from an array (column numbers as names), without a
# header (the index then counts the rows), with gaps, German style, tab-separated, quoted text.
df = frame()
df.to_csv("pandas_index.csv")
expect_frame("pandas_index", pd.read_csv("pandas_index.csv", float_precision="round_trip", index_col=0))
df.to_csv("pandas_noindex.csv", index=False)
expect_frame("pandas_noindex", pd.read_csv("pandas_noindex.csv", float_precision="round_trip"))
arr = pd.DataFrame(rng.random((10, 3)))
arr.to_csv("pandas_array.csv")
expect_frame("pandas_array", pd.read_csv("pandas_array.csv", float_precision="round_trip", index_col=0))
arr.to_csv("pandas_array_noindex.csv", index=False)
expect_frame("pandas_array_noindex", pd.read_csv("pandas_array_noindex.csv", float_precision="round_trip"))
df.to_csv("pandas_noheader.csv", header=False)
expect_frame("pandas_noheader", pd.read_csv("pandas_noheader.csv", float_precision="round_trip", header=None, index_col=0),
             header=False)
gaps = frame(10)
gaps.iloc[2, 1] = np.nan
gaps.iloc[7, 0] = np.nan
gaps.to_csv("pandas_missing.csv", index=False)
expect_frame("pandas_missing", pd.read_csv("pandas_missing.csv", float_precision="round_trip"), skip_missing=True)
df.to_csv("pandas_semicolon.csv", sep=";", decimal=",", index=False)
expect_frame("pandas_semicolon", pd.read_csv("pandas_semicolon.csv", float_precision="round_trip", sep=";", decimal=","))
df.to_csv("pandas_tab.tsv", sep="\t", index=False)
expect_frame("pandas_tab", pd.read_csv("pandas_tab.tsv", float_precision="round_trip", sep="\t"))
text = frame(6, ("x", "y"))
text.insert(1, "note", ["plain", "a, b", 'say "hi"', "two\nlines", "semi;colon", ""])
text.to_csv("pandas_quoted.csv", index=False)
expect_frame("pandas_quoted", pd.read_csv("pandas_quoted.csv", float_precision="round_trip"))

# numpy: blanks with full precision, and commas under a header line of its own.
a = rng.normal(size=(9, 3))
np.savetxt("numpy_blanks.txt", a)
expect("numpy_blanks", np.loadtxt("numpy_blanks.txt"), range(9), [])
np.savetxt("numpy_comment.txt", a, header="x y z")
expect("numpy_comment", np.loadtxt("numpy_comment.txt"), range(9), ["x", "y", "z"])
np.savetxt("numpy_header.csv", a, delimiter=",", header="x,y,z", comments="")
expect("numpy_header", np.loadtxt("numpy_header.csv", delimiter=",", skiprows=1), range(9),
       ["x", "y", "z"])

# R: write.csv with its quoted row names, without them, with NA, write.csv2, write.table
# (blanks, a header one field short), padded numbers from format(), years as names, text row
# names.
r_script = r"""
set.seed(22)
d <- data.frame(a = rnorm(8) * 10, b = rnorm(8), c = runif(8))
write.csv(d, "r_rownames.csv")
write.csv(d, "r_norownames.csv", row.names = FALSE)
g <- d; g$b[3] <- NA; g$a[6] <- NA
write.csv(g, "r_missing.csv")
write.csv2(d, "r_csv2.csv")
write.table(d, "r_table.txt")
p <- data.frame(n = c(41, 7, 1234, 3), m = c(2.5, 10, 0.125, 100))
write.csv(format(p), "r_padded.csv", row.names = FALSE)
y <- data.frame(rnorm(6), rnorm(6), rnorm(6))
names(y) <- c("2019", "2020", "2021")
write.csv(y, "r_years.csv", row.names = FALSE)
write.csv(head(mtcars[, c("mpg", "cyl", "disp")]), "r_mtcars.csv")
"""
subprocess.run(["Rscript", "-e", r_script], check=True)


def expect_csv_module(name, delimiter=",", decimal=".", index=True, skip_missing=False,
                      blanks=False):
    """Python's csv module, with the layout named by hand."""
    with open(name + (".txt" if blanks else ".csv"), newline="") as f:
        if blanks:
            rows = [line.split() for line in f.read().splitlines() if line.strip()]
            rows = [[c.strip('"') for c in r] for r in rows]
        else:
            rows = list(csv.reader(f, delimiter=delimiter))
    header, data = rows[0], rows[1:]
    if index and len(header) == len(data[0]):
        header = header[1:]
    if index:
        data = [r[1:] for r in data]

    def num(t):
        t = t.strip()
        if t in ("", "NA"):
            return math.nan
        return float(t.replace(decimal, "."))

    vals, nums = [], []
    for i, r in enumerate(data):
        v = [num(t) for t in r]
        if skip_missing and any(math.isnan(x) for x in v):
            continue
        vals.append(v)
        nums.append(i)
    expect(name, vals, nums, header)


expect_csv_module("r_rownames")
expect_csv_module("r_norownames", index=False)
expect_csv_module("r_missing", skip_missing=True)
expect_csv_module("r_csv2", delimiter=";", decimal=",")
expect_csv_module("r_table", blanks=True)
expect_csv_module("r_padded", index=False)
expect_csv_module("r_years", index=False)
expect_csv_module("r_mtcars")
