"""The scale table of scripts/bench.sh --scale: whole SOR runs of tarvex-iss
on the generated tandem chain (ten evaluated variables) at growing sizes.

    bench-scale.py BUILD CHAINS MAX_ITERATIONS SIZE...

For every size, one after the other on a machine that should be quiet:
  - "load floor s": load_floor, a bare single-thread std::from_chars pass
    over the .arm and then the .var file, CPU seconds (bench/LoadFloor.cpp);
  - "sweep floor ns/entry": sweep_floor, one SOR sweep's arithmetic on plain
    compressed columns on one thread, CPU time (bench/SweepFloor.cpp);
  - the run itself, `-m MAX_ITERATIONS -x`, under /usr/bin/time: "total s"
    (wall) and "peak MB" (maximum resident set, 10^6 bytes) from there; the
    phases from the export's `times` (wall seconds): load (reading .arm and
    .var, and .pvtype), switch (re-reading .arm into columns), check (the
    closed-class check and first vector), iterate, eval (the evaluation and
    its files);
  - "load ratio" = load s / load floor s; "ns/entry" = iterate s over
    sweeps and entries; "sweep ratio" = ns/entry over the floor's;
  - "eval % of 20 sweeps": the evaluation's share of the same run cut to 20
    sweeps, i.e. eval / (total - (sweeps - 20) x s/sweep);
  - "B/state": peak resident bytes over states.
The page cache is not dropped: at 1e8 states the files (14 GB) and the run
(10 GB) do not both fit in 24 GB, so part of the load reads the disk.
"""
import json
import os
import re
import subprocess
import sys
import tempfile

build, chains, cap = sys.argv[1], sys.argv[2], sys.argv[3]
sizes = [int(s) for s in sys.argv[4:]]


def tool(name, *args):
    out = subprocess.run([os.path.join(build, "bench", name), *args], check=True,
                         capture_output=True, text=True).stdout.split()
    return dict(zip(out[::2], (float(v) for v in out[1::2])))


def run(name):
    work = tempfile.mkdtemp(prefix="tarvex-scale-")
    export = os.path.join(work, "export.json")
    rss = os.path.join(work, "rss")
    args = ["/usr/bin/time", "-f", "%e %M", "-o", rss, os.path.join(build, "tarvex-iss"),
            "-P", "bench", "-S", "bench", "-E", name, "-G", chains + "/", "-s", work + "/",
            "-o", os.path.join(work, "results.txt"), "-x", export, "-m", cap]
    proc = subprocess.run(args, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    if proc.returncode != 0:
        sys.exit("run of %s failed (status %d): %s" % (name, proc.returncode, proc.stderr))
    with open(export) as f:
        document = json.load(f)
    with open(rss) as f:
        wall, peak_kib = f.read().split()[-2:]
    subprocess.run(["rm", "-rf", work])
    return document, float(wall), int(peak_kib) * 1024


# Freshly generated chains are still being written back to the disk.
subprocess.run(["sync"], check=True)

header = ("| states | entries | load s | load floor s | load ratio | switch s | check s | sweeps "
          "| s/sweep | ns/entry | sweep floor ns/entry | sweep ratio | eval s | eval % of 20 sweeps "
          "| total s | peak MB | B/state |")
print(header)
print("|" + "---|" * (header.count("|") - 1))
for states in sizes:
    name = "tandem%d" % states
    base = os.path.join(chains, name)
    with open(base + ".summary") as f:
        entries = int(re.search(r"(\d+) entries", f.read()).group(1))
    # Best of three passes where that is cheap; the first also warms the cache.
    load_floor = tool("load_floor", base, "3" if states <= 10_000_000 else "1")["both_s"]
    sweep_floor = tool("sweep_floor", base)["sor_ns_per_entry"]
    document, total, peak = run(name)
    times, sweeps = document["times"], document["iterations"]
    per_sweep = times["iterating"] / sweeps
    ns = per_sweep / entries * 1e9
    twenty = total - max(sweeps - 20, 0) * per_sweep
    print("| %d | %d | %.2f | %.2f | %.2f | %.2f | %.2f | %d | %.4f | %.2f | %.2f | %.2f | %.2f | %.0f "
          "| %.1f | %.0f | %.0f |"
          % (states, entries, times["loading"], load_floor, times["loading"] / load_floor,
             times["switching"], times["checking"], sweeps, per_sweep, ns, sweep_floor,
             ns / sweep_floor, times["evaluating"], 100 * times["evaluating"] / twenty, total,
             peak / 1e6, peak / states), flush=True)
print()
print("load average (1, 5, 15 min) at the end: %.2f %.2f %.2f on %d cores"
      % (os.getloadavg() + (os.cpu_count(),)))
