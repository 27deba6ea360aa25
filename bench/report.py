#!/usr/bin/env python3
"""Prints the tables of a quendel_bench run (Google Benchmark JSON, in rounds) and judges them.

Each pair is "<operation>/quendel/<size>" beside "<operation>/bare/<size>", at one or more thread
counts, run in rounds ("/round:<k>"), the two sides of a round back to back. The table shows the
median time per item of each side over the rounds, the median of the rounds' ratios, their
spread and the target carried by the quendel side; a second table shows how the per-item cost of
the quendel side grows with the size; with --instructions, a third gives the instructions per item
of each pair (bench/instructions --json) against its budget in bench/instruction_budgets.

What decides: an operation with an instruction budget is judged on one thread by its instruction
count, which no load moves (its time ratios are shown beside, for reference: they move with the
load of the machine, and a pair whose median sits at its target misses in one run and holds in
the next); every operation without a budget by its time ratios; a threaded pair by how far its
ratio rises above the same pair's on one thread (a third table; THREAD_SLACK); and the growth with
the size by time. A time ratio misses only when the rounds put it above the target beyond their
noise: when even their lower quartile is above it ("NO"); a median above the target with the lower
quartile at or below it is within the noise ("noise") and holds. Exits 1 when a ratio that decides
misses.

  report.py RESULTS.json [--instructions INSTRUCTIONS.json]
"""
import argparse
import json
import math
import os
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
# How far the ratio on several threads may rise above the same pair's ratio on one thread. The
# threads share the machine's memory bandwidth and caches with each other and with whatever else
# runs, which moves a threaded ratio by more than its target's margin from run to run; a real
# contention fault (a lock held longer, shared state written per call) multiplies it instead.
THREAD_SLACK = 1.25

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


BUDGETS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "instruction_budgets")


def lower_quartile(values):
    """The first quartile (inclusive method); the value itself for a single one."""
    if len(values) < 2:
        return values[0]
    return statistics.quantiles(values, n=4, method="inclusive")[0]


def judge(ratios, target):
    """"yes" when the median ratio meets the target (or there is none), "NO" when even the lower
    quartile of the rounds misses it, "noise" when the median misses and the quartile does not."""
    if not target or statistics.median(ratios) <= target:
        return "yes"
    return "NO" if lower_quartile(ratios) > target else "noise"


def read_budgets(path=BUDGETS):
    """{(operation, size): largest instruction ratio} from the budgets file."""
    budgets = {}
    with open(path) as f:
        for line in f:
            fields = line.split("#", 1)[0].split()
            if fields:
                operation, size, budget = fields
                budgets[(operation, size)] = float(budget)
    return budgets


def print_table(header, rows):
    """Prints a Markdown table with its columns padded to their widest cell."""
    widths = [max(len(str(x)) for x in col) for col in zip(header, *rows)]
    line = lambda cells: "| " + " | ".join(str(c).ljust(w) for c, w in zip(cells, widths)) + " |"
    print(line(header))
    print("|" + "|".join("-" * (w + 2) for w in widths) + "|")
    for row in rows:
        print(line(row))


def main(path, instructions_path=None):
    with open(path) as f:
        data = json.load(f)
    # Operations whose single-thread cost the instruction counts judge.
    counted = set()
    if instructions_path:
        counted = {operation for operation, _ in read_budgets()}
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
        ratios = [r["quendel"] / r["bare"] for r in complete]
        rows[key] = {
            "quendel": statistics.median(r["quendel"] for r in complete),
            "bare": statistics.median(r["bare"] for r in complete),
            "ratio": statistics.median(ratios),
            "ratios": ratios,
            "by_round": {k: r for k, r in by_round.items() if "quendel" in r and "bare" in r},
            "rounds": len(complete),
            "target": targets.get(key),
        }

    ctx = data.get("context", {})
    print(f"host {ctx.get('host_name', '?')}, {ctx.get('num_cpus', '?')} CPUs at "
          f"{ctx.get('mhz_per_cpu', '?')} MHz, load {ctx.get('load_avg', '?')}, "
          f"{ctx.get('date', '')}")
    rounds_run = max((r["rounds"] for r in rows.values()), default=0)
    print(f"times: median of {rounds_run} rounds, per item and per thread (item = element, call "
          "or append; one call for the guard and signing); ratio: median of the rounds' ratios, "
          "and their lower and upper quartiles; noise: the median misses, the lower quartile not")
    print()
    print("judged by: Ir where the operation's instruction count decides on one thread, threads "
          "where the rise over one thread decides (the time verdict is then for reference), time "
          "elsewhere")
    header = ("operation", "size", "threads", "quendel", "bare", "ratio", "quartiles", "target",
              "holds?", "judged by")
    table = []
    misses = 0
    rank = lambda op: (ORDER.index(op), "") if op in ORDER else (len(ORDER), op)
    order.sort(key=lambda k: (rank(k[0]), k[2], size_value(k[1])))
    for key in order:
        operation, size, threads = key
        if key not in rows:
            continue
        r = rows[key]
        target = r.get("target")
        verdict = judge(r["ratios"], target)
        by = "threads" if threads > 1 else "Ir" if operation in counted else "time"
        misses += verdict == "NO" and by == "time"
        ratios = r["ratios"]
        spread = (f"{lower_quartile(ratios):.2f}-"
                  f"{statistics.quantiles(ratios, n=4, method='inclusive')[2]:.2f}"
                  if len(ratios) > 1 else "-")
        table.append((operation, size, str(threads), format_ns(r["quendel"]), format_ns(r["bare"]),
                      f"{r['ratio']:.2f}", spread, f"<= {target:g}" if target else "-", verdict,
                      by))
    print_table(header, table)

    # Growth of the per-item cost with the size, single thread.
    series = {}
    for (operation, size, threads), r in rows.items():
        if threads != 1:
            continue
        n = size_value(size)
        if operation in PER_BYTE and n < PER_BYTE_FROM:
            continue
        series.setdefault(operation, []).append((n, size, r))
    growth = []
    for operation, points in sorted(series.items(), key=lambda item: rank(item[0])):
        if len(points) < 2:
            continue
        points.sort(key=lambda point: point[0])
        (n0, s0, r0), (n1, s1, r1) = points[0], points[-1]
        allowed = FLAT_SLACK
        if operation in LOG_GROWTH:
            allowed *= math.log(n1) / math.log(n0)
        # Per item the bare side grows too (caches); what counts is the library's own growth,
        # taken round by round (the two sizes of a round ran minutes apart at most), and judged
        # as the ratios are.
        rounds_of_both = sorted(set(r0["by_round"]) & set(r1["by_round"]))
        own = [(r1["by_round"][k]["quendel"] / r0["by_round"][k]["quendel"]) /
               (r1["by_round"][k]["bare"] / r0["by_round"][k]["bare"]) for k in rounds_of_both]
        if not own:
            continue
        verdict = judge(own, allowed)
        per = (n0 / n1) if operation in PER_BYTE else 1.0  # signing: per byte
        growth.append((operation, f"{s0} .. {s1}", f"{per * r1['quendel'] / r0['quendel']:.2f}",
                       f"{per * r1['bare'] / r0['bare']:.2f}", f"{statistics.median(own):.2f}",
                       f"<= {allowed:.2f}", verdict))
    if growth:
        print()
        print("growth of the per-item cost from the smallest to the largest size "
              "(quendel, bare, and quendel relative to bare; signing per byte from 64KiB)")
        print_table(("operation", "sizes", "quendel", "bare", "relative", "allowed", "holds?"),
                    growth)
        misses += sum(1 for row in growth if row[-1] == "NO")

    # Threaded pairs against the same pair on one thread, round by round.
    scaling = []
    for key in order:
        operation, size, threads = key
        single = rows.get((operation, size, 1))
        if threads == 1 or key not in rows or single is None:
            continue
        r = rows[key]
        common = sorted(set(r["by_round"]) & set(single["by_round"]))
        rises = [(r["by_round"][k]["quendel"] / r["by_round"][k]["bare"]) /
                 (single["by_round"][k]["quendel"] / single["by_round"][k]["bare"])
                 for k in common]
        if not rises:
            continue
        verdict = judge(rises, THREAD_SLACK)
        scaling.append((operation, size, str(threads), f"{single['ratio']:.2f}", f"{r['ratio']:.2f}",
                        f"{statistics.median(rises):.2f}", f"<= {THREAD_SLACK:.2f}", verdict))
    if scaling:
        print()
        print("the ratio on several threads against the same pair's on one thread (rise: median of "
              "the rounds' quotients)")
        print_table(("operation", "size", "threads", "ratio, 1 thread", "ratio", "rise", "allowed",
                     "holds?"), scaling)
        misses += sum(1 for row in scaling if row[-1] == "NO")

    if instructions_path:
        misses += report_instructions(instructions_path)

    print()
    print(f"{misses} target(s) missed" if misses else "every target holds")
    return 1 if misses else 0


def report_instructions(path):
    """Prints the instructions per item of each pair beside its budget; returns the misses."""
    with open(path) as f:
        measured = json.load(f)["pairs"]
    budgets = read_budgets()
    table = []
    misses = 0
    found = {(row["operation"], row["size"]) for row in measured}
    for row in measured:
        ratio = row["quendel"] / row["bare"]
        budget = budgets.get((row["operation"], row["size"]))
        holds = budget is None or ratio <= budget
        misses += not holds
        table.append((row["operation"], row["size"], f"{row['quendel']:.0f}", f"{row['bare']:.0f}",
                      f"{ratio:.2f}", f"<= {budget:g}" if budget else "-",
                      "yes" if holds else "NO"))
    print()
    print("instructions per item (callgrind, timed iterations only) against the budgets of "
          "bench/instruction_budgets")
    print_table(("operation", "size", "quendel Ir", "bare Ir", "ratio", "budget", "holds?"), table)
    # A budgeted pair the run selected but did not count would pass unjudged.
    operations = {row["operation"] for row in measured}
    for operation, size in sorted(set(budgets) - found):
        if operation in operations:
            print(f"{operation}/{size}: budgeted but not counted")
            misses += 1
    return misses


if __name__ == "__main__":
    arguments = argparse.ArgumentParser(description="Prints and judges a quendel_bench run.")
    arguments.add_argument("results", help="Google Benchmark JSON of a run in rounds")
    arguments.add_argument("--instructions", help="bench/instructions --json output")
    parsed = arguments.parse_args()
    sys.exit(main(parsed.results, parsed.instructions))
