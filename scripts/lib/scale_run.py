"""The main job's scale run: the network diagram steps of the host (schema,
build, edit, save, reopen) on the seeded grid network at 10^5 and 10^6
elements, each step's time at 10^6 over its time at 10^5 beside its bound,
and the memory per element of the largest process.

    python3 scale_run.py <folder of the programs> <the library> <work folder>

The 10^6 run needs much memory: it is skipped, saying so, when MemAvailable is
below 16 GiB. Like the benchmark ratios, a ratio over its bound is reported,
not failed.
"""
import os
import re
import shutil
import subprocess
import sys
from pathlib import Path

SIZES = (100_000, 1_000_000)
# Ten times the elements in at most 1.3 times the time per element.
BOUND = 13.0
STEPS = ("schema", "build", "edit", "save", "reopen")
NEEDED_KIB = 16 * 1024 * 1024
STEP_TIME = re.compile(r"^([a-z ]+): done in ([0-9.]+) s$", re.M)


def available_kib():
    for line in Path("/proc/meminfo").read_text().splitlines():
        if line.startswith("MemAvailable:"):
            return int(line.split()[1])
    return 0


def run_size(programs, library, work, elements):
    """The step times of one run and its largest process's resident set (KiB)."""
    shutil.rmtree(work, ignore_errors=True)
    work.mkdir(parents=True)
    subprocess.run([str(programs / "write_grid_network"), str(work / "network.db"),
                    str(elements)], check=True, stdout=subprocess.DEVNULL)
    with open(work / "job.out", "wb") as out, open(work / "job.err", "wb") as err:
        process = subprocess.Popen([str(programs / "schematic_host"), "--module", str(library),
                                    "--work", str(work), "--diagram-only"],
                                   stdout=out, stderr=err)
        _, status, usage = os.wait4(process.pid, 0)
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"the job on {elements} elements failed: see {work}/job.out")
    times = {step: float(seconds)
             for step, seconds in STEP_TIME.findall((work / "job.err").read_text())}
    return times, usage.ru_maxrss


def main(programs, library, work):
    programs, work = Path(programs), Path(work)
    results = {}
    for elements in SIZES:
        if elements == SIZES[-1] and available_kib() < NEEDED_KIB:
            print(f"scale run at {elements} elements skipped: MemAvailable is "
                  f"{available_kib() / 1024 / 1024:.1f} GiB, under 16 GiB")
            continue
        times, peak_kib = run_size(programs, library, work / str(elements), elements)
        results[elements] = times
        print(f"scale run at {elements} elements: "
              + ", ".join(f"{step} {times.get(step, float('nan')):.3f} s" for step in STEPS)
              + f"; {peak_kib * 1024 / elements:.0f} bytes per element at the peak")
    small, large = SIZES
    if small not in results or large not in results:
        return
    for step in STEPS:
        before, after = results[small].get(step), results[large].get(step)
        if before is None or after is None:
            print(f"  {step}: not timed")
            continue
        ratio = after / before if before > 0 else float("inf")
        mark = "" if ratio <= BOUND else "  OVER"
        print(f"  {step}: {ratio:.2f} (bound {BOUND:g}){mark}")


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    main(*sys.argv[1:])
