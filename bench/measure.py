"""Measures the rows of bench/run.sh (see there) and prints the table."""
import os
import statistics
import subprocess
import sys
import time

ROUNDS = 7
ROUNDS_8GIB = 3
TARGET = 1.2
CPU_TARGET = 1.25
RSS_LIMIT = 64  # MiB, at any core count


def timed(command):
    """Runs a command; returns its wall seconds, CPU seconds, peak RSS in KiB
    and standard output."""
    start = time.monotonic()
    child = subprocess.Popen(command, stdout=subprocess.PIPE)
    out = child.stdout.read()
    _, status, usage = os.wait4(child.pid, 0)
    wall = time.monotonic() - start
    if status != 0:
        sys.exit(f"ERROR: {' '.join(command)} failed")
    return wall, usage.ru_utime + usage.ru_stime, usage.ru_maxrss, out.decode()


def remove(output):
    if os.path.exists(output):
        os.remove(output)


def start_afresh(output):
    """Removes the output and drops the page cache before a command that
    writes gigabytes. The kernel's work for such a write swings by half with
    what the command before left in memory; so each starts from the same
    state, and the row compares the programs."""
    remove(output)
    os.sync()
    try:
        with open("/proc/sys/vm/drop_caches", "w", encoding="ascii") as caches:
            caches.write("3\n")
    except OSError:
        pass  # not root: the row is noisier


def measure(bin_dir, archives, work, name, cores, baseline):
    archive = os.path.join(archives, name + ".zuv")
    output = os.path.join(work, name + ".exe")
    huge = name == "zeros_8gib"
    rounds = ROUNDS_8GIB if huge else ROUNDS
    restore = [bin_dir + "/zuv_restore_bench", archive, output]
    if not huge:
        timed(restore)  # warms the caches and the archive's pages
    rows = []
    # Every command creates its output: freeing a file replaced is work a
    # restorer can leave to the background (this one does for a large
    # file), so none is timed doing it.
    fresh = start_afresh if huge else remove
    for _ in range(rounds):
        fresh(output)
        r_wall, r_cpu, rss, _ = timed(restore)
        size = os.stat(output).st_size
        if baseline:
            # Another build's restorer, timed seconds apart from this one.
            fresh(output)
            b_wall, _, _, _ = timed([baseline, archive, output])
        fresh(output)
        f_wall, f_cpu, _, phases = timed(
            [bin_dir + "/zuv_file_work", archive, output, str(size)])
        read, write, flush = (float(seconds) for seconds in phases.split())
        _, _, _, printed = timed([bin_dir + "/zuv_bench_primitives", archive])
        prim, prim_cpu, out_size = printed.split()
        if int(out_size) != size:
            sys.exit(f"ERROR: {name} restored to {size} bytes, not {out_size}")
        prim, prim_cpu = float(prim), float(prim_cpu)
        bound = f_wall + prim / cores
        # A restore can read and write while other cores decode, but the
        # flush of what it wrote and the rename come after its last write:
        # its bound is the larger of that reading and writing and the
        # decoding, plus the file work's flush and rename and its process
        # start, which overlap nothing. This restore also flushes behind
        # the run, so all_bnd, which overlaps the flush too, is the bound it
        # could reach at best.
        start = f_wall - (read + write + flush)
        over_bound = start + max(read + write, prim / cores) + flush
        all_bound = start + max(read + write + flush, prim / cores)
        rows.append({
            "restore": r_wall, "file": f_wall, "prim": prim, "bound": bound,
            "ratio": r_wall / bound, "flush": flush, "over_bound": over_bound,
            "over_rat": r_wall / over_bound, "all_rat": r_wall / all_bound, "rest_cpu": r_cpu,
            "bnd_cpu": f_cpu + prim_cpu,
            "cpu_rat": r_cpu / (f_cpu + prim_cpu), "cores": r_cpu / r_wall, "rss": rss / 1024,
            "size": size,
        })
        if baseline:
            rows[-1]["base"] = b_wall
            rows[-1]["base_rat"] = b_wall / over_bound
    os.remove(output)
    return {key: statistics.median(row[key] for row in rows) for key in rows[0]}, \
        max(row["rss"] for row in rows)


def main():
    bin_dir, archives, work, *names = sys.argv[1:]
    baseline = os.environ.get("ZUV_BENCH_BASELINE")
    # The cores this process may run on (taskset), as the restorer counts them.
    cores = len(os.sched_getaffinity(0))
    rss_limit = RSS_LIMIT
    print(f"load average at the start: {' '.join(open('/proc/loadavg').read().split()[:3])} "
          f"on {cores} cores")
    print(f"{'archive':<16} {'out_MiB':>7} {'restore_s':>9} {'file_s':>7} {'prim_s':>7} "
          f"{'bound_s':>7} {'ratio':>6} {'flush_s':>7} {'ovl_bnd':>7} {'ovl_rat':>7} "
          f"{'all_rat':>7} "
          f"{'rest_cpu':>8} {'bnd_cpu':>7} {'cpu_rat':>7} {'cores':>5} {'rss_MiB':>7} verdict"
          f"{'  base_s base_rat' if baseline else ''}", flush=True)
    for name in names:
        m, rss = measure(bin_dir, archives, work, name, cores, baseline)
        met = m["over_rat"] <= TARGET and m["cpu_rat"] <= CPU_TARGET and rss <= rss_limit
        verdict = "ok" if met else "MISSED"
        base = f" {m['base']:7.3f} {m['base_rat']:8.2f}" if baseline else ""
        print(f"{name:<16} {m['size'] / 2**20:7.1f} {m['restore']:9.3f} {m['file']:7.3f} "
              f"{m['prim']:7.3f} {m['bound']:7.3f} {m['ratio']:6.2f} {m['flush']:7.3f} "
              f"{m['over_bound']:7.3f} {m['over_rat']:7.2f} {m['all_rat']:7.2f} "
              f"{m['rest_cpu']:8.3f} "
              f"{m['bnd_cpu']:7.3f} {m['cpu_rat']:7.2f} {m['cores']:5.2f} {rss:7.1f} {verdict:<7}"
              f"{base}", flush=True)
    print(f"load average at the end: {' '.join(open('/proc/loadavg').read().split()[:3])}")
    print(f"Each column is the median over rounds of restore, file work and primitives run back\n"
          f"to back ({ROUNDS} rounds, {ROUNDS_8GIB} for the 8 GiB row); ratio is the median of the\n"
          f"rounds' restore_s / (file_s + prim_s / {cores} cores), as if nothing overlapped.\n"
          f"flush_s: the file work's fsync and rename; ovl_bnd = start +\n"
          f"max(read + write, prim_s / {cores}) + flush_s, where read and write are the file work's\n"
          f"and start is what is left of file_s: the bound of a restore that reads and writes\n"
          f"while other cores decode, then flushes and renames; ovl_rat = restore_s / ovl_bnd, by\n"
          f"which rows are judged. all_rat: restore_s over start + max(file_s - start, prim_s /\n"
          f"{cores}), the bound of a restore that flushes while it decodes too.\n"
          f"base_s, base_rat: with ZUV_BENCH_BASELINE set to another build's zuv_restore_bench,\n"
          f"its restore, run right after this one's in each round, and its ovl_rat.\n"
          f"rest_cpu, bnd_cpu: user + system seconds of the restore and of the bound's work; cpu_rat\n"
          f"is their ratio, the work the restore adds, which a busy machine disturbs less than wall\n"
          f"time; cores: the cores the restore kept busy on average (rest_cpu over its wall time).\n"
          f"Every command starts with the output removed; in the 8 GiB row, with the page cache\n"
          f"dropped too.\n"
          f"Target: ovl_rat <= {TARGET} and cpu_rat <= {CPU_TARGET} on every row; peak RSS (the\n"
          f"largest of the rounds) <= {rss_limit} MiB.")


if __name__ == "__main__":
    main()
