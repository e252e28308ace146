"""Times the rows of bench/windows.sh (see there) and prints the table."""
import hashlib
import os
import statistics
import subprocess
import sys
import time

# zuv_restore_bench's status for a wrong command line: its quickest way out.
USAGE_STATUS = 2


def seconds(command, status=0):
    """Runs a command; returns its wall seconds. What it says on standard
    error is shown only when its status is not the one expected."""
    start = time.monotonic()
    done = subprocess.run(command, stdin=subprocess.DEVNULL, stderr=subprocess.PIPE, check=False)
    wall = time.monotonic() - start
    if done.returncode != status:
        sys.stderr.buffer.write(done.stderr)
        sys.exit(f"ERROR: {' '.join(command)} ended with {done.returncode}, not {status}")
    return wall


def sha256(path):
    digest = hashlib.sha256()
    with open(path, "rb") as file:
        for block in iter(lambda: file.read(1 << 20), b""):
            digest.update(block)
    return digest.hexdigest()


def restore_seconds(command, output):
    """Times a restore into an output that does not exist yet, so that both
    programs create their file rather than one of them replacing it."""
    if os.path.exists(output):
        os.remove(output)
    return seconds(command)


def measure(linux_bin, wine_bin, archives, work, name, rounds):
    archive = os.path.join(archives, name + ".zuv")
    linux_out = os.path.join(work, name + "-linux.exe")
    wine_out = os.path.join(work, name + "-wine.exe")
    linux = [linux_bin, archive, linux_out]
    wine = ["wine", wine_bin, archive, wine_out]
    start = ["wine", wine_bin]
    # Warms the page cache, the archive's pages and wine's own DLLs.
    restore_seconds(linux, linux_out)
    restore_seconds(wine, wine_out)
    seconds(start, USAGE_STATUS)
    rows = []
    for _ in range(rounds):
        linux_s = restore_seconds(linux, linux_out)
        wine_s = restore_seconds(wine, wine_out)
        start_s = seconds(start, USAGE_STATUS)
        if sha256(linux_out) != sha256(wine_out):
            sys.exit(f"ERROR: {name} restored differently under wine than on Linux")
        rows.append({
            "linux": linux_s, "wine": wine_s, "start": start_s, "less_start": wine_s - start_s,
            "ratio": (wine_s - start_s) / linux_s, "size": os.stat(linux_out).st_size,
        })
    os.remove(linux_out)
    os.remove(wine_out)
    return {key: statistics.median(row[key] for row in rows) for key in rows[0]}


def load_average():
    with open("/proc/loadavg", encoding="ascii") as loadavg:
        return " ".join(loadavg.read().split()[:3])


def main():
    linux_bin, wine_bin, archives, work, rounds, *names = sys.argv[1:]
    rounds = int(rounds)
    print(f"load average at the start: {load_average()} on {os.cpu_count()} cores")
    print(f"{'archive':<16} {'out_MiB':>7} {'linux_s':>8} {'wine_s':>8} {'wine_start_s':>12} "
          f"{'wine_less_start_s':>17} {'ratio':>6}", flush=True)
    for name in names:
        if not os.path.exists(os.path.join(archives, name + ".zuv")):
            print(f"{name:<16} skipped: no {name}.zuv in {archives}", flush=True)
            continue
        m = measure(linux_bin, wine_bin, archives, work, name, rounds)
        print(f"{name:<16} {m['size'] / 2**20:7.1f} {m['linux']:8.3f} {m['wine']:8.3f} "
              f"{m['start']:12.3f} {m['less_start']:17.3f} {m['ratio']:6.2f}", flush=True)
    print(f"load average at the end: {load_average()}")
    print(f"Each column is the median over {rounds} rounds; a round runs, back to back, the\n"
          f"whole process zuv_restore_bench on Linux (linux_s), its Windows build under wine\n"
          f"(wine_s), and that build under wine with no arguments, which exits at once\n"
          f"(wine_start_s: what starting a program costs under wine). wine_less_start_s is\n"
          f"wine_s - wine_start_s, and ratio the median of the rounds' wine_less_start_s /\n"
          f"linux_s. Both outputs are compared by SHA-256 in every round. Wine is not\n"
          f"Windows: its file layer and the SHA-256 of its CNG are wine's own code.")


if __name__ == "__main__":
    main()
