#!/usr/bin/env bash
# Whole runs of tarvex-iss on generated chains, as one table: both families
# (tandem, random), 1e5, 1e6 and 4e6 states, SOR and Jacobi.
#
#   scripts/bench.sh [MAX_ITERATIONS]     (default 100)
#   scripts/bench.sh --scale [MAX_ITERATIONS]
#
# --scale makes the other table: the tandem chain at 1e6, 5e7 and 1e8 states
# (TARVEX_BENCH_SIZES overrides the sizes), SOR, phases from the JSON
# export, peak and bytes per state, the load beside its from_chars floor and
# the sweep beside its plain-loop floor (scripts/bench-scale.py says how).
# Its chains take 14 GB of disk at 1e8 states; TARVEX_BENCH_CHAINS puts them
# elsewhere than build-bench/chains/.
#
# Builds Release into build-bench/, writes the chains once into
# build-bench/chains/ (kept for later runs; rewritten when the generator's
# source changes) and runs each case once. Every run is capped at
# MAX_ITERATIONS sweeps (-m) so that the whole table takes minutes; the
# per-sweep figures do not depend on the cap.
#
# How each column is measured. The program prints no phase times of its own
# (apart from the iteration's CPU time), so they are taken from the outside,
# at the moments its results file receives text, and as CPU time, because
# the build machine is often shared and wall time then mostly measures the
# other jobs:
#   - the results file (-o) is a named pipe read by this script; the program
#     opens it right after loading the state space (.arm, .var, .pvtype);
#   - with -v1 the program flushes one progress line per sweep;
#   - at each of these moments the script reads the CPU time of the
#     program's main thread (/proc/PID/schedstat, in nanoseconds);
#   - "load s": main-thread CPU time up to the open of the results file;
#   - "switch s": from the open to the first progress line, less one sweep:
#     the switch to columns (re-reading the .arm file), the diagonal and the
#     first vector;
#   - "s/sweep": from the first to the last progress line, over the sweeps
#     between them (sweeps run on the main thread);
#   - "eval s" (wall): from the flushed "Computing the performance variables"
#     line to the closing "Finished" line: the ten type-3 variables, their
#     sorting, plot files and CSV blocks; "eval cpu s": CPU time of all
#     threads from that line to the end of the process (/proc/PID/stat at the
#     line, /usr/bin/time at the end; 10 ms ticks; the end includes freeing
#     the state space);
#   - "total s": wall time of the whole process; "peak MiB": its maximum
#     resident set as /usr/bin/time reports it;
#   - "floor ns/entry": sweep_floor's plain compressed-column loop doing the
#     same arithmetic on the same entries on one thread (bench/SweepFloor.cpp,
#     best of three batches), measured right before the runs of that chain;
#     "ratio" = the program's ns/entry over the floor's;
#   - "entries": the off-diagonal entries of the .arm file; "B/entry": peak
#     resident bytes over entries.
# The load average of the machine is printed under the table.
# Evaluation threads follow TARVEX_THREADS as the program does.
set -euo pipefail
cd "$(dirname "$0")/.."
scale=false
if [[ ${1:-} == --scale ]]; then
  scale=true
  shift
fi
max_iterations=${1:-100}
# A shorter table while trying things out: TARVEX_BENCH_SIZES="100000".
if $scale; then
  sizes=${TARVEX_BENCH_SIZES:-1000000 50000000 100000000}
  families=tandem
else
  sizes=${TARVEX_BENCH_SIZES:-100000 1000000 4000000}
  families="tandem random"
fi
command -v /usr/bin/time >/dev/null || { echo "bench.sh needs /usr/bin/time (apt-get install -y time)" >&2; exit 1; }
command -v python3 >/dev/null || { echo "bench.sh needs python3" >&2; exit 1; }

build=build-bench
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DTARVEX_BENCH=ON >/dev/null
cmake --build "$build" -j 2 --target tarvex-iss tarvex-genchain sweep_floor load_floor >/dev/null

chains=${TARVEX_BENCH_CHAINS:-$build/chains}
mkdir -p "$chains"
stamp=$(cat bench/ChainFamilies.cpp bench/ChainFamilies.h | md5sum | cut -c1-12)
for family in $families; do
  for states in $sizes; do
    name=$family$states
    if [[ ! -f $chains/$name.summary || $(head -1 "$chains/$name.summary") != "$stamp" ]]; then
      start=$SECONDS
      line=$("$build/tarvex-genchain" "$family" "$states" "$chains" "$name")
      printf '%s\n%s\n' "$stamp" "$line" >"$chains/$name.summary"
      echo "generated $name in about $((SECONDS - start)) s" >&2
    fi
  done
done

if $scale; then
  exec python3 scripts/bench-scale.py "$build" "$chains" "$max_iterations" $sizes
fi

python3 - "$build" "$chains" "$max_iterations" $sizes <<'PY'
import os, re, subprocess, sys, tempfile, time

build, chains, cap = sys.argv[1], sys.argv[2], sys.argv[3]
sizes = [int(s) for s in sys.argv[4:]]

TICK = os.sysconf("SC_CLK_TCK")

def main_thread_cpu(pid):
    with open("/proc/%d/schedstat" % pid) as f:
        return int(f.read().split()[0]) / 1e9

def process_cpu(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICK  # utime + stime

def timed_run(name, jacobi):
    work = tempfile.mkdtemp(prefix="tarvex-bench-")
    results = os.path.join(work, "results.txt")
    os.mkfifo(results)
    args = ["/usr/bin/time", "-f", "%M %U %S", "-o", os.path.join(work, "rss"),
            os.path.join(build, "tarvex-iss"), "-P", "bench", "-S", "bench", "-E", name,
            "-G", chains + "/", "-s", work + "/", "-o", results, "-v1", "-m", cap]
    if jacobi:
        args.append("-j")
    t0 = time.monotonic()
    proc = subprocess.Popen(args, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    fd = os.open(results, os.O_RDONLY)  # returns when the program opens it
    with open("/proc/%d/task/%d/children" % (proc.pid, proc.pid)) as f:
        pid = int(f.read().split()[0])  # the program, child of /usr/bin/time
    c_open = main_thread_cpu(pid)
    sweeps, eval_at, finished_at, pending, text = [], None, None, b"", []
    while True:
        chunk = os.read(fd, 1 << 16)
        if not chunk:
            break
        now = time.monotonic()
        pending += chunk
        *lines, pending = pending.split(b"\n")
        for line in lines:
            line = line.decode()
            text.append(line)
            if line.startswith("Iteration number "):
                sweeps.append(main_thread_cpu(pid))
            elif line.startswith("Computing the performance variables"):
                eval_at = (now, process_cpu(pid))
            elif line.startswith("Finished: "):
                finished_at = now
    os.close(fd)
    err = proc.stderr.read().decode()
    status = proc.wait()
    t_end = time.monotonic()
    if status != 0 or len(sweeps) < 2 or eval_at is None or finished_at is None:
        sys.exit("run of %s failed (status %d): %s" % (name, status, err))
    body = "\n".join(text)
    iterations = int(re.search(r"(?:converged?|divergent) in (\d+) iterations", body).group(1))
    with open(os.path.join(work, "rss")) as f:
        rss_kib, user, system = f.read().split()[-3:]
    subprocess.run(["rm", "-rf", work])
    per_sweep = (sweeps[-1] - sweeps[0]) / (len(sweeps) - 1)
    return dict(load=c_open, switch=sweeps[0] - c_open - per_sweep, iterations=iterations,
                sweep=per_sweep, eval=finished_at - eval_at[0],
                eval_cpu=float(user) + float(system) - eval_at[1], total=t_end - t0,
                rss=int(rss_kib) * 1024)

header = ("| family | states | entries | method | load s | switch s | iterations | s/sweep "
          "| ns/entry | floor ns/entry | ratio | eval s | eval cpu s | total s | peak MiB | B/entry |")
print(header)
print("|" + "---|" * (header.count("|") - 1))
for family in ("tandem", "random"):
    for states in sizes:
        name = "%s%d" % (family, states)
        with open(os.path.join(chains, name + ".summary")) as f:
            entries = int(re.search(r"(\d+) entries", f.read()).group(1))
        floor = subprocess.run([os.path.join(build, "bench", "sweep_floor"),
                                os.path.join(chains, name)], check=True, capture_output=True,
                               text=True).stdout.split()
        floors = {"sor": float(floor[3]), "jacobi": float(floor[5])}
        for method in ("sor", "jacobi"):
            r = timed_run(name, method == "jacobi")
            ns = r["sweep"] / entries * 1e9
            print("| %s | %d | %d | %s | %.2f | %.2f | %d | %.5f | %.2f | %.2f | %.2f | %.3f | %.2f | %.2f | %.0f | %.1f |"
                  % (family, states, entries, method, r["load"], r["switch"], r["iterations"],
                     r["sweep"], ns, floors[method], ns / floors[method], r["eval"],
                     r["eval_cpu"], r["total"], r["rss"] / 2**20, r["rss"] / entries), flush=True)
print()
print("load average (1, 5, 15 min) at the end: %.2f %.2f %.2f on %d cores"
      % (os.getloadavg() + (os.cpu_count(),)))
PY
