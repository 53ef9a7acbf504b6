"""Runs the benchmark programs once and prints each measured ratio beside its bound.

bench/ratios.tsv lists one ratio per line, tab-separated:
    program   candidate benchmark   baseline benchmark   bound   what is measured
A ratio is the candidate's real time over the baseline's, both measured in the
same run of the same program. Lines starting with '#' are comments. Counters a
benchmark reports of its own (the heap it held, at its peak) are printed under
its ratio.
"""
import json
import subprocess
import sys
from pathlib import Path


def read_table(path):
    rows = []
    for line in Path(path).read_text().splitlines():
        if not line.strip() or line.startswith("#"):
            continue
        program, candidate, baseline, bound, what = line.split("\t")
        rows.append((program, candidate, baseline, float(bound), what))
    return rows


# The fields every benchmark has; anything else is a counter of its own.
STANDARD_FIELDS = {"name", "family_index", "per_family_instance_index", "run_name", "run_type",
                   "repetitions", "repetition_index", "threads", "iterations", "real_time",
                   "cpu_time", "time_unit", "aggregate_name", "aggregate_unit", "label",
                   "error_occurred", "error_message"}


def run_program(binary):
    out = subprocess.run([str(binary), "--benchmark_format=json"], check=True,
                         capture_output=True, text=True).stdout
    return {b["name"]: b for b in json.loads(out)["benchmarks"]}


def counters(benchmark):
    own = {k: v for k, v in benchmark.items() if k not in STANDARD_FIELDS}
    return "  ".join(f"{k} {v:.2f}" for k, v in sorted(own.items()))


def main(bin_dir, table_path):
    rows = read_table(table_path)
    times = {}
    over = 0
    print(f"{'ratio':>8}  {'bound':>6}  measured")
    for program, candidate, baseline, bound, what in rows:
        if program not in times:
            times[program] = run_program(Path(bin_dir) / program)
        t = times[program]
        if candidate not in t or baseline not in t:
            print(f"{'missing':>8}  {bound:6.2f}  {what} ({program}: {candidate} / {baseline})")
            over += 1
            continue
        ratio = t[candidate]["real_time"] / t[baseline]["real_time"]
        flag = "" if ratio <= bound else "  OVER BOUND"
        over += ratio > bound
        print(f"{ratio:8.2f}  {bound:6.2f}  {what}{flag}")
        for side, name in (("candidate", candidate), ("baseline", baseline)):
            if counters(t[name]):
                print(f"{'':18}{side}: {counters(t[name])}")
    if over:
        print(f"{over} ratio(s) over their bound (reported, not failed)")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
