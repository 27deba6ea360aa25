#!/usr/bin/env python3
"""Prints the table of a quendel_bench run (Google Benchmark JSON, in rounds).

Each pair is "<operation>/quendel/<size>" beside "<operation>/bare/<size>", at one or more thread
counts, run in rounds ("/round:<k>"), the two sides of a round back to back. The table shows the
median time per item of each side over the rounds, the median of the rounds' ratios and the target
carried by the quendel side; a second table shows how the per-item cost of the quendel side grows with the
size. Exits 1 when a ratio misses its target.
"""
import json
import math
import statistics
import sys

UNIT_NS = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}

# How far the per-item cost may grow from the smallest to the largest size: linear work stays flat
# up to the memory hierarchy (documents of a million elements do not fit any cache, for the bare
# side neither), the generator's tree may grow as log n.
LOG_GROWTH = {"id_fresh", "id_repeated"}
# Signing is one call per item whatever the size: its growth is measured per byte, from the size
# where the fixed cost of a call no longer counts.
PER_BYTE = {"sign", "verify"}
PER_BYTE_FROM = 64 * 1024
FLAT_SLACK = 1.5

# The order of the table; operations not named here follow in alphabetical order.
ORDER = ["text_reader", "boolean_reader", "whole_read", "attribute_reader", "text_writer",
         "boolean_writer", "nested_guard", "id_fresh", "id_repeated", "sign", "verify"]


def parse_name(run_name):
    """Operation, side, size and round (0 without rounds) of a benchmark name."""
    parts = run_name.split("/")
    operation, side, size = parts[0], parts[1], parts[2]
    round_ = 0
    for part in parts[3:]:
        if part.startswith("round:"):
            round_ = int(part[len("round:"):])
    return operation, side, size, round_


def size_value(size):
    digits = "".join(ch for ch in size if ch.isdigit())
    scale = 1
    if size.endswith("KiB"):
        scale = 1024
    elif size.endswith("MiB"):
        scale = 1024 * 1024
    return int(digits) * scale if digits else 0


def format_ns(ns):
    if ns >= 1e6:
        return f"{ns / 1e6:.2f} ms"
    if ns >= 1e3:
        return f"{ns / 1e3:.2f} us"
    return f"{ns:.1f} ns"


def print_table(header, rows):
    """Prints a Markdown table with its columns padded to their widest cell."""
    widths = [max(len(str(x)) for x in col) for col in zip(header, *rows)]
    line = lambda cells: "| " + " | ".join(str(c).ljust(w) for c, w in zip(cells, widths)) + " |"
    print(line(header))
    print("|" + "|".join("-" * (w + 2) for w in widths) + "|")
    for row in rows:
        print(line(row))


def main(path):
    with open(path) as f:
        data = json.load(f)
    rounds = {}
    targets = {}
    order = []
    for b in data["benchmarks"]:
        if b.get("run_type", "iteration") != "iteration" or b.get("error_occurred"):
            continue
        operation, side, size, round_ = parse_name(b["run_name"])
        threads = int(b.get("threads", 1))
        # Google Benchmark reports wall time per iteration over all threads together; per thread
        # one iteration takes `threads` times as long.
        ns = b["real_time"] * UNIT_NS[b["time_unit"]] * threads
        items = b.get("items", 1.0) or 1.0
        key = (operation, size, threads)
        if key not in rounds:
            rounds[key] = {}
            order.append(key)
        rounds[key].setdefault(round_, {})[side] = ns / items
        if side == "quendel":
            targets[key] = b.get("target")

    # Per pair: the median time of each side, and the median of the rounds' ratios.
    rows = {}
    for key, by_round in rounds.items():
        complete = [r for r in by_round.values() if "quendel" in r and "bare" in r]
        if not complete:
            continue
        rows[key] = {
            "quendel": statistics.median(r["quendel"] for r in complete),
            "bare": statistics.median(r["bare"] for r in complete),
            "ratio": statistics.median(r["quendel"] / r["bare"] for r in complete),
            "rounds": len(complete),
            "target": targets.get(key),
        }

    ctx = data.get("context", {})
    print(f"host {ctx.get('host_name', '?')}, {ctx.get('num_cpus', '?')} CPUs at "
          f"{ctx.get('mhz_per_cpu', '?')} MHz, load {ctx.get('load_avg', '?')}, "
          f"{ctx.get('date', '')}")
    rounds_run = max((r["rounds"] for r in rows.values()), default=0)
    print(f"times: median of {rounds_run} rounds, per item and per thread (item = element, call "
          "or append; one call for the guard and signing); ratio: median of the rounds' ratios")
    print()
    header = ("operation", "size", "threads", "quendel", "bare", "ratio", "target", "holds?")
    table = []
    misses = 0
    rank = lambda op: (ORDER.index(op), "") if op in ORDER else (len(ORDER), op)
    order.sort(key=lambda k: (rank(k[0]), k[2], size_value(k[1])))
    for key in order:
        operation, size, threads = key
        if key not in rows:
            continue
        r = rows[key]
        ratio = r["ratio"]
        target = r.get("target")
        holds = not target or ratio <= target
        misses += 0 if holds else 1
        table.append((operation, size, str(threads), format_ns(r["quendel"]), format_ns(r["bare"]),
                      f"{ratio:.2f}", f"<= {target:g}" if target else "-",
                      "yes" if holds else "NO"))
    print_table(header, table)

    # Growth of the per-item cost with the size, single thread.
    series = {}
    for (operation, size, threads), r in rows.items():
        if threads != 1:
            continue
        n = size_value(size)
        q, b = r["quendel"], r["bare"]
        if operation in PER_BYTE:
            if n < PER_BYTE_FROM:
                continue
            q, b = q / n, b / n
        series.setdefault(operation, []).append((n, size, q, b))
    growth = []
    for operation, points in sorted(series.items(), key=lambda item: rank(item[0])):
        if len(points) < 2:
            continue
        points.sort()
        (n0, s0, q0, b0), (n1, s1, q1, b1) = points[0], points[-1]
        allowed = FLAT_SLACK
        if operation in LOG_GROWTH:
            allowed *= math.log(n1) / math.log(n0)
        # Per item the bare side grows too (caches); what counts is the library's own growth.
        own = (q1 / q0) / (b1 / b0)
        growth.append((operation, f"{s0} .. {s1}", f"{q1 / q0:.2f}", f"{b1 / b0:.2f}",
                       f"{own:.2f}", f"<= {allowed:.2f}", "yes" if own <= allowed else "NO"))
    if growth:
        print()
        print("growth of the per-item cost from the smallest to the largest size "
              "(quendel, bare, and quendel relative to bare; signing per byte from 64KiB)")
        print_table(("operation", "sizes", "quendel", "bare", "relative", "allowed", "holds?"),
                    growth)
        misses += sum(1 for row in growth if row[-1] != "yes")

    print()
    print(f"{misses} target(s) missed" if misses else "every target holds")
    return 1 if misses else 0


if __name__ == "__main__":
    if len(sys.argv) != 2:
        print("usage: report.py RESULTS.json", file=sys.stderr)
        sys.exit(2)
    sys.exit(main(sys.argv[1]))
