#!/usr/bin/python3
"""Draws recall against CPU time from the rows bench/recall.sh writes (set,
queries, run, recall, tied, cpu_s): one panel per set and number of
queries, one point per run, CPU seconds on a log scale. The SVG keeps its
text as text and carries no date, so the same rows draw the same file.
    bench/plot_recall.py OUT.svg ROWS.tsv...
Needs matplotlib (Debian's python3-matplotlib)."""
import csv
import sys

import matplotlib

matplotlib.use("svg")
import matplotlib.pyplot as plt  # noqa: E402

SET_NAMES = {"benchmark": "benchmark set", "AxB": "A x B"}
# The runs' look: pairhunt blue, DIAMOND orange, the gold standard grey;
# each mode its own marker, the same in every panel.
TOOL_COLOURS = (("pairhunt", "#1f77b4"), ("DIAMOND", "#ff7f0e"), ("ssearch36", "#7f7f7f"))
MARKERS = "osD^v<>pXh*"


def read_rows(paths):
    rows = []
    for path in paths:
        with open(path, newline="") as f:
            for row in csv.DictReader(f, delimiter="\t"):
                try:
                    rows.append({"set": row["set"], "queries": int(row["queries"]), "run": row["run"],
                                 "recall": float(row["recall"]), "cpu_s": float(row["cpu_s"])})
                except (KeyError, TypeError, ValueError) as e:
                    sys.exit(f"plot_recall: {path}: a row without set, queries, run, recall and cpu_s: {row} ({e})")
    if not rows:
        sys.exit("plot_recall: no rows to draw")
    return rows


def colour_of(run):
    for tool, colour in TOOL_COLOURS:
        if run.startswith(tool):
            return colour
    return "#2ca02c"


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    rows = read_rows(sys.argv[2:])
    panels = list(dict.fromkeys((r["set"], r["queries"]) for r in rows))
    runs = list(dict.fromkeys(r["run"] for r in rows))
    marker = {run: MARKERS[i % len(MARKERS)] for i, run in enumerate(runs)}
    plt.rcParams.update({"svg.fonttype": "none", "svg.hashsalt": "pairhunt", "font.size": 9})
    columns = min(len(panels), 2)
    lines = (len(panels) + columns - 1) // columns
    fig, axes = plt.subplots(lines, columns, figsize=(5 * columns, 3.6 * lines + 1.2), squeeze=False)
    for ax, (name, queries) in zip(axes.flat, panels):
        for r in rows:
            if (r["set"], r["queries"]) == (name, queries):
                ax.scatter(max(r["cpu_s"], 0.05), r["recall"], marker=marker[r["run"]], color=colour_of(r["run"]),
                           s=36, label=r["run"], zorder=3)
        ax.set_xscale("log")
        ax.set_title(f"{SET_NAMES.get(name, name)}, {queries:,} queries")
        ax.set_xlabel("CPU seconds")
        ax.set_ylabel("top-1 recall")
        ax.grid(True, which="major", color="#dddddd", zorder=0)
    for ax in list(axes.flat)[len(panels):]:
        ax.axis("off")
    handles = {}
    for ax in axes.flat:
        for h, label in zip(*ax.get_legend_handles_labels()):
            handles.setdefault(label, h)
    fig.legend([handles[r] for r in runs], runs, loc="lower center", ncol=3, frameon=False)
    fig.tight_layout(rect=(0, 0.06 + 0.12 / lines, 1, 1))
    fig.savefig(sys.argv[1], metadata={"Date": None})


if __name__ == "__main__":
    main()
