"""Times stock tools on the content of the benchmark archives, in the same
rounds as the project's restore, and prints each one's time over the
restore's (see bench/peers.sh)."""
import os
import statistics
import subprocess
import sys

from measure import remove, timed

ROUNDS = 5


def peers_of(name, content, made, output, cores):
    """The stock commands for a row: (label, command). Each writes `output`
    and flushes it to the disk, as the restorer does."""
    def flushed(command):
        return ["sh", "-c", command + ' > "$2" && sync "$2"', "sh", made, output]

    if name.startswith("zlib"):
        return [("gzip -d", flushed('gzip -dc "$1"')),
                (f"pigz -d -p{cores}", flushed(f'pigz -dc -p {cores} "$1"'))]
    if name.startswith("lzma"):
        return [(f"xz -d -T{cores}", flushed(f'xz -dc -T {cores} "$1"'))]
    # Stored: a copy and the digest of what was copied.
    return [("cp+sha256sum", ["sh", "-c", 'cp "$1" "$2" && sha256sum "$2" >/dev/null && sync "$2"',
                              "sh", content, output])]


def make_peer_input(name, content, peers_dir):
    """The row's content as the stock tool reads it, made once."""
    if name.startswith("zlib"):
        made = os.path.join(peers_dir, name + ".gz")
        command = f'gzip -6 -c "{content}" > "{made}.partial"'
    elif name.startswith("lzma"):
        # Blocks of 1 MiB, which a threaded xz decodes side by side, as the
        # archive's 1 MiB chunks are.
        made = os.path.join(peers_dir, name + ".xz")
        command = f'xz -6 -T0 --block-size=1MiB -c "{content}" > "{made}.partial"'
    else:
        return content
    if not os.path.exists(made):
        subprocess.run(command, shell=True, check=True)
        os.rename(made + ".partial", made)
    return made


def main():
    bin_dir, archives, work, *names = sys.argv[1:]
    cores = len(os.sched_getaffinity(0))
    peers_dir = os.path.join(archives, "peers")
    os.makedirs(peers_dir, exist_ok=True)
    print(f"load average at the start: {' '.join(open('/proc/loadavg').read().split()[:3])} "
          f"on {cores} cores")
    print(f"{'archive':<16} {'restore_s':>9}  peer: time_s, time over restore_s", flush=True)
    for name in names:
        archive = os.path.join(archives, name + ".zuv")
        output = os.path.join(work, name + ".out")
        content = os.path.join(peers_dir, name + ".content")
        restore = [bin_dir + "/zuv_restore_bench", archive, output]
        if not os.path.exists(content):
            remove(output)
            timed(restore)
            os.rename(output, content)
        made = make_peer_input(name, content, peers_dir)
        peers = peers_of(name, content, made, output, cores)
        timed(restore)  # warms the caches
        times = {label: [] for label in ["restore"] + [label for label, _ in peers]}
        for _ in range(ROUNDS):
            for label, command in [("restore", restore)] + peers:
                remove(output)
                times[label].append(timed(command)[0])
        remove(output)
        mine = statistics.median(times["restore"])
        shown = "  ".join(f"{label}: {statistics.median(times[label]):.3f} s, "
                          f"{statistics.median(times[label]) / mine:.2f}x"
                          for label, _ in peers)
        print(f"{name:<16} {mine:9.3f}  {shown}", flush=True)
    print(f"load average at the end: {' '.join(open('/proc/loadavg').read().split()[:3])}")
    print(f"Medians of {ROUNDS} rounds, each running the restore and every peer back to back,\n"
          f"each command starting with its output removed and ending with it flushed to the\n"
          f"disk. A ratio above 1: the peer takes longer than the restore.")


if __name__ == "__main__":
    main()
