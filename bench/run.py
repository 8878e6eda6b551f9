#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Builds the benchmarks, makes the tips files and measures the program.

    bench/run.py [--runs N] [--platform offscreen|xvfb] [--build-dir DIR]

Builds the project as Release with -DSUGGERIMENTO_BENCH=ON into a build tree
of its own (build-bench beside the sources unless told otherwise), writes
tips files of 3, 1,000, 100,000 and 1,000,000 tips into a temporary folder,
then starts the program and the bare reference window many times over, each
until its window has first been painted (see bench/README.md for the exact
end point), and prints the ratios of the medians with their targets.

Only the standard library is used. Debian's `time` package is installed with
apt-get when /usr/bin/time is missing.
"""

import argparse
import json
import os
import random
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SIZES = (3, 1000, 100000, 1000000)

# Words and phrases of ordinary Italian, accents included, from which the
# tips are put together. A fixed seed makes every file the same on every run.
SUBJECTS = [
    "Il programma", "La finestra", "Ogni suggerimento", "La casella di controllo",
    "Il file verza.clv", "Chi usa la tastiera", "Un clic su «Successivo»",
    "L'editor di testo", "La città di Forlì", "Il caffè del lunedì",
    "Ogni modifica", "Già al primo avvio, l'utente",
]
VERBS = [
    "mostra", "sceglie", "legge", "conserva", "può aprire", "è pronto a trovare",
    "ricorda", "salverà", "cambierà", "farà comparire", "ha già letto", "offre",
]
OBJECTS = [
    "un altro suggerimento a caso", "la riga successiva del file",
    "le lettere accentate come à, è, é, ì, ò, ù", "perché qualità e velocità contano",
    "un testo che va a capo da sé", "la stessa cartella del programma",
    "il tasto Invio oppure Esc", "così com'è, con gli spazi iniziali",
    "più di un milione di righe", "un menù ricco di virtù",
    "l'attività di ogni giorno", "finché non si preme OK",
]
ENDINGS = [
    ".", "!", "...", "; però non sempre.", ", e così via.", " (proprio così).",
    ", anche in città.", ": è facile.", ", né più né meno.", ", giovedì e venerdì.",
]


def make_pool(rng, count=1009):
    pool = []
    for _ in range(count):
        parts = [rng.choice(SUBJECTS), rng.choice(VERBS), rng.choice(OBJECTS)]
        if rng.random() < 0.05:
            parts += ["e", rng.choice(VERBS), rng.choice(OBJECTS)]
        pool.append(" ".join(parts) + rng.choice(ENDINGS))
    return pool


def write_tips(path, tips, pool):
    """Writes TIPS lines, UTF-8 without a byte-order mark, each ended by CR LF."""
    with open(path, "wb") as out:
        chunk = []
        for i in range(tips):
            chunk.append(f"{i + 1}. {pool[(i * 7919) % len(pool)]}\r\n")
            if len(chunk) == 10000:
                out.write("".join(chunk).encode("utf-8"))
                chunk.clear()
        out.write("".join(chunk).encode("utf-8"))


LONG_TIP_BYTES = 10 * 1024 * 1024
# The tips of one line each that write_long_tips makes.
ODD_TIPS = ("long-words", "long-word", "marks", "joiners", "zero-width")


def write_long_tips(folder, pool, rng):
    """One tip of 10 MB each: Italian sentences one after another, and one
    word without a break opportunity (letters and digits, as a hash or base64
    would be). Returns their sizes in bytes."""
    sizes = {}
    words = []
    size = 0
    while size < LONG_TIP_BYTES:
        sentence = pool[rng.randrange(len(pool))] + " "
        words.append(sentence)
        size += len(sentence.encode("utf-8"))
    alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"
    word = "".join(rng.choices(alphabet, k=LONG_TIP_BYTES))
    # Tips that are odd rather than long: a letter under 100,000 combining
    # accents, 3.5 million zero-width joiners, 10 MB of zero-width spaces.
    marks = "a" + "\u0301" * 100000
    joiners = "\u200d" * 3500000
    spaces = "\u200b" * (LONG_TIP_BYTES // 3)
    for name, text in (("long-words", "".join(words)), ("long-word", word), ("marks", marks),
                       ("joiners", joiners), ("zero-width", spaces)):
        path = os.path.join(folder, f"{name}.clv")
        with open(path, "wb") as out:
            out.write(text.encode("utf-8"))
        sizes[name] = os.path.getsize(path)
    return sizes


def run(cmd, **kwargs):
    print("+", " ".join(cmd), flush=True)
    subprocess.run(cmd, check=True, **kwargs)


def ensure_time():
    if os.path.exists("/usr/bin/time"):
        return
    sudo = [] if os.geteuid() == 0 else ["sudo"]
    run(sudo + ["apt-get", "update", "-qq"])
    run(sudo + ["env", "DEBIAN_FRONTEND=noninteractive", "apt-get", "install", "-y", "-qq",
                "--no-install-recommends", "time"])


def build(build_dir):
    run(["cmake", "-S", SOURCE, "-B", build_dir, "-DCMAKE_BUILD_TYPE=Release",
         "-DSUGGERIMENTO_BENCH=ON", "-DSUGGERIMENTO_WERROR=ON", "-DBUILD_TESTING=OFF"],
        stdout=subprocess.DEVNULL)
    run(["cmake", "--build", build_dir, "--parallel", str(os.cpu_count() or 1),
         "--target", "suggerimento", "bench_startup", "bench_barewindow", "bench_tipstext",
         "bench_click", "bench_tipview"])


def start_xvfb():
    """A private X server; returns it and its display name."""
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0",
                             "1024x768x24", "-nolisten", "tcp"],
                            pass_fds=(write_end,), stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as f:
        number = f.readline().strip()
    if not number:
        xvfb.kill()
        sys.exit("Xvfb did not start")
    return xvfb, ":" + number


def start_session_bus(work, name, at_spi):
    """A private session bus, as dbus-run-session gives one and every desktop
    has one; with at_spi, the AT-SPI bus's launcher on it, as a desktop runs it
    with no screen reader. Returns the processes and the bus's address."""
    socket = os.path.join(work, f"{name}.sock")
    daemon = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--nopidfile",
                               f"--address=unix:path={socket}", "--print-address"],
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    address = daemon.stdout.readline().strip()
    if not address:
        sys.exit("dbus-daemon did not start")
    processes = [daemon]
    if at_spi:
        launcher = next((p for p in ("/usr/libexec/at-spi-bus-launcher",
                                     "/usr/lib/at-spi2-core/at-spi-bus-launcher")
                         if os.path.exists(p)), None)
        if not launcher:
            sys.exit("at-spi-bus-launcher is missing (Debian: at-spi2-core)")
        env = dict(os.environ, DBUS_SESSION_BUS_ADDRESS=address)
        processes.append(subprocess.Popen([launcher, "--launch-immediately"], env=env,
                                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        deadline = time.monotonic() + 20
        while True:
            owner = subprocess.run(["dbus-send", f"--bus={address}", "--print-reply",
                                    "--dest=org.freedesktop.DBus", "/",
                                    "org.freedesktop.DBus.NameHasOwner", "string:org.a11y.Bus"],
                                   stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
            if "boolean true" in owner.stdout:
                break
            if time.monotonic() > deadline:
                sys.exit("the AT-SPI bus did not start")
            time.sleep(0.05)
    return processes, address


def end_processes(processes):
    for process in reversed(processes):
        process.send_signal(signal.SIGTERM)
        process.wait()


def bus_rows(args, bench, work, env):
    """The start with a session bus, and with the AT-SPI bus as well and no
    screen reader, against the bare window in the same surroundings, under
    X11, where Qt's bridge to screen readers uses the buses. With --before,
    also against the start-up of an earlier build."""
    print("Writing the 3-tip file ...", flush=True)
    tips = os.path.join(work, "tips-3.clv")
    write_tips(tips, 3, make_pool(random.Random(20240601)))
    builds = {"now": os.path.join(bench, "bench_startup")}
    if args.before:
        builds["before"] = os.path.realpath(args.before)
    programs = {}
    for name, exe in list(builds.items()) + [("bare", os.path.join(bench, "bench_barewindow"))]:
        folder = os.path.join(work, f"start-{name}")
        os.makedirs(folder)
        shutil.copy2(exe, folder)
        if name != "bare":
            os.symlink(tips, os.path.join(folder, "verza.clv"))
        programs[name] = os.path.join(folder, os.path.basename(exe))
    processes = []
    try:
        surroundings = {}
        for bus, at_spi in (("session", False), ("at-spi", True)):
            started, address = start_session_bus(work, bus, at_spi)
            processes += started
            surroundings[bus] = dict(env, DBUS_SESSION_BUS_ADDRESS=address)
        variants = [(p, bus) for bus in surroundings for p in programs]
        print(f"Starting each program {args.runs} times (xvfb) ...", flush=True)
        times, peaks = interleaved_starts(variants, args.runs,
                                          lambda v: (programs[v[0]], surroundings[v[1]]))
    finally:
        end_processes(processes)
    t = {v: statistics.median(times[v]) for v in variants}
    m = {v: statistics.median(peaks[v]) for v in variants}
    if args.details:
        print()
        for v in variants:
            print(f"  {v[0]:>6} with {v[1]:>7} bus: start-up median {t[v] * 1e3:7.2f} ms "
                  f"(min {min(times[v]) * 1e3:7.2f}), peak {m[v] / 1048576:7.1f} MiB")
    rows = []
    for bus, words in (("session", "session bus"), ("at-spi", "AT-SPI bus, no reader")):
        for name in builds:
            suffix = "" if name == "now" else " (before)"
            rows += [
                (f"start-up, 3 tips / bare window, {words}{suffix}",
                 per_round(times, lambda x: x[(name, bus)] / x[("bare", bus)]), "<= 0.92"),
                (f"peak memory, 3 tips / bare window, {words}{suffix}",
                 m[(name, bus)] / m[("bare", bus)], "<= 1.02"),
            ]
        if "before" in builds:
            rows.append((f"start-up, 3 tips, now / before, {words}",
                         per_round(times, lambda x: x[("now", bus)] / x[("before", bus)]),
                         "(info)"))
    return rows


def interleaved_starts(variants, runs, program_of):
    """Starts each variant's program (program_of(variant) gives it and its
    environment) once a round, the variants in a shuffled order each round, so
    that a slow spell of the machine falls on every variant alike; the first
    round only warms the caches. Returns each variant's times in seconds and
    peaks in bytes, one a round."""
    times = {v: [] for v in variants}
    peaks = {v: [] for v in variants}
    order_rng = random.Random(1)
    for round_no in range(runs + 1):
        order = variants[:]
        order_rng.shuffle(order)
        for v in order:
            exe, env = program_of(v)
            seconds, _ = start_once(exe, env)
            peak = peak_by_time(exe, env)
            if round_no:
                times[v].append(seconds)
                peaks[v].append(peak * 1024)
    return times, peaks


def start_once(exe, env):
    """Starts EXE, waits for it to end; returns (seconds, peak RSS in KiB)."""
    begin = time.perf_counter()
    child = subprocess.Popen([exe], env=env, stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL, cwd=os.path.dirname(exe))
    _, status, usage = os.wait4(child.pid, 0)
    elapsed = time.perf_counter() - begin
    child.returncode = os.waitstatus_to_exitcode(status)
    if child.returncode != 0:
        sys.exit(f"{exe} ended with status {child.returncode} before its first paint")
    return elapsed, usage.ru_maxrss


def peak_by_time(exe, env):
    """Peak RSS in KiB as GNU time reports it."""
    result = subprocess.run(["/usr/bin/time", "-v", exe], env=env, cwd=os.path.dirname(exe),
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True,
                            check=True)
    for line in result.stderr.splitlines():
        if "Maximum resident set size" in line:
            return int(line.rsplit(":", 1)[1])
    sys.exit("no peak memory in the output of /usr/bin/time -v")


def callgrind_instructions(exe, env):
    if not shutil.which("valgrind"):
        return None
    out = os.path.join(os.path.dirname(exe), "callgrind.out")
    result = subprocess.run(["valgrind", "--tool=callgrind", f"--callgrind-out-file={out}", exe],
                            env=env, cwd=os.path.dirname(exe), stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE, text=True, check=True)
    for line in result.stderr.splitlines():
        if "Collected :" in line:
            return int(line.rsplit(":", 1)[1])
    return None


def per_round(times, ratio):
    """The median over the rounds of ratio(round), each of one round's starts:
    a slow spell of the machine then moves both sides of a ratio together."""
    return statistics.median(ratio({v: times[v][r] for v in times})
                             for r in range(len(next(iter(times.values())))))


def google_benchmark(exe, folder, env, name_filter=".*"):
    result = subprocess.run([exe, "--benchmark_format=json", "--benchmark_repetitions=5",
                             "--benchmark_report_aggregates_only=true",
                             f"--benchmark_filter={name_filter}", folder],
                            env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                            text=True, check=True)
    medians = {}
    for entry in json.loads(result.stdout)["benchmarks"]:
        if entry.get("aggregate_name") == "median":
            scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[entry["time_unit"]]
            medians[entry["run_name"]] = entry["real_time"] * scale
    return medians


def machine():
    model = "?"
    with open("/proc/cpuinfo") as f:
        for line in f:
            if line.startswith("model name"):
                model = line.split(":", 1)[1].strip()
                break
    with open("/proc/meminfo") as f:
        mem_kib = int(f.readline().split()[1])
    os_name = "?"
    with open("/etc/os-release") as f:
        for line in f:
            if line.startswith("PRETTY_NAME="):
                os_name = line.split("=", 1)[1].strip().strip('"')
    return (f"nproc {os.cpu_count()}, CPU {model}, memory {mem_kib / 1048576:.1f} GiB, "
            f"{os_name}, kernel {os.uname().release}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--runs", type=int, default=31, help="starts of each program (median)")
    parser.add_argument("--platform", choices=("offscreen", "xvfb"), default="offscreen")
    parser.add_argument("--build-dir", default=os.path.join(SOURCE, "build-bench"))
    parser.add_argument("--details", action="store_true",
                        help="also print the medians the ratios are made of")
    parser.add_argument("--long-only", action="store_true",
                        help="only the long and odd tips against the 3-tip start")
    parser.add_argument("--buses", action="store_true",
                        help="only the 3-tip start against the bare window under Xvfb, with a "
                             "session bus and with the AT-SPI bus")
    parser.add_argument("--before", metavar="BENCH_STARTUP",
                        help="with --buses: an earlier build's bench_startup to compare with")
    args = parser.parse_args()

    ensure_time()
    build(args.build_dir)
    bench = os.path.join(args.build_dir, "bench")

    work = tempfile.mkdtemp(prefix="suggerimento-bench-")
    xvfb = None
    processes = []
    try:
        env = dict(os.environ)
        env["HOME"] = os.path.join(work, "home")
        env["XDG_CONFIG_HOME"] = os.path.join(env["HOME"], ".config")
        env["XDG_RUNTIME_DIR"] = os.path.join(work, "runtime")
        os.makedirs(env["XDG_CONFIG_HOME"])
        os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700)
        if args.buses:
            xvfb, env["DISPLAY"] = start_xvfb()
            env.pop("QT_QPA_PLATFORM", None)
            env.pop("WAYLAND_DISPLAY", None)
            rows = bus_rows(args, bench, work, env)
            print()
            print(f"Machine: {machine()}")
            print(f"Platform: xvfb; medians of {args.runs} starts each")
            print_rows(rows)
            return
        # A session bus, as every desktop has: without one, libdbus would
        # start a bus of its own for each start that asks for one.
        processes, env["DBUS_SESSION_BUS_ADDRESS"] = start_session_bus(work, "session", False)
        if args.platform == "xvfb":
            xvfb, env["DISPLAY"] = start_xvfb()
            env.pop("QT_QPA_PLATFORM", None)
            env.pop("WAYLAND_DISPLAY", None)
        else:
            env["QT_QPA_PLATFORM"] = "offscreen"

        # The tips files, and for each a folder with the program's start-up
        # beside it under the name the program reads, as a user would have it.
        print("Writing the tips files ...", flush=True)
        pool = make_pool(random.Random(20240601))
        tips_dir = os.path.join(work, "tips")
        os.makedirs(tips_dir)
        file_size = {}
        programs = {}
        for tips in (3,) if args.long_only else SIZES:
            path = os.path.join(tips_dir, f"tips-{tips}.clv")
            write_tips(path, tips, pool)
            file_size[tips] = os.path.getsize(path)
            folder = os.path.join(work, f"start-{tips}")
            os.makedirs(folder)
            shutil.copy2(os.path.join(bench, "bench_startup"), folder)
            os.symlink(path, os.path.join(folder, "verza.clv"))
            programs[tips] = os.path.join(folder, "bench_startup")
        long_size = write_long_tips(tips_dir, pool, random.Random(7))
        for name in long_size:
            folder = os.path.join(work, f"start-{name}")
            os.makedirs(folder)
            shutil.copy2(os.path.join(bench, "bench_startup"), folder)
            os.symlink(os.path.join(tips_dir, f"{name}.clv"), os.path.join(folder, "verza.clv"))
            programs[name] = os.path.join(folder, "bench_startup")
        folder = os.path.join(work, "bare")
        os.makedirs(folder)
        shutil.copy2(os.path.join(bench, "bench_barewindow"), folder)
        programs["bare"] = os.path.join(folder, "bench_barewindow")
        variants = ["bare", 3, 100000, 1000000] + list(ODD_TIPS)
        if args.long_only:
            variants = ["bare", 3] + list(ODD_TIPS)

        print(f"Starting each program {args.runs} times ({args.platform}) ...", flush=True)
        times, peaks = interleaved_starts(variants, args.runs, lambda v: (programs[v], env))
        t = {v: statistics.median(times[v]) for v in variants}
        m = {v: statistics.median(peaks[v]) for v in variants}

        # The same start-up of the program and of the bare window, counted in
        # instructions: what the noise of a shared machine cannot move.
        instructions = {}
        click = {}
        reader = {}
        if not args.long_only:
            print("Counting instructions with callgrind ...", flush=True)
            instructions = {v: callgrind_instructions(programs[v], env) for v in ("bare", 3)}
            print("Timing a click on \"Successivo\" ...", flush=True)
            click = google_benchmark(os.path.join(bench, "bench_click"), tips_dir, env)
        print("Timing the long and odd tips ...", flush=True)
        long_tip = google_benchmark(os.path.join(bench, "bench_tipview"), tips_dir, env)
        if not args.long_only:
            print("Timing the tips reader ...", flush=True)
            reader = google_benchmark(os.path.join(bench, "bench_tipstext"), tips_dir, env)
    finally:
        end_processes(processes)
        if xvfb:
            xvfb.send_signal(signal.SIGTERM)
            xvfb.wait()
        shutil.rmtree(work, ignore_errors=True)

    rows = []
    if not args.long_only:
        size_1m = file_size[1000000]
        rows += [
        ("start-up, 3 tips / bare window", per_round(times, lambda x: x[3] / x["bare"]),
         "<= 1.10"),
        ("peak memory, 3 tips / bare window", m[3] / m["bare"], "<= 1.10"),
        ("start-up, 1M tips / 3 tips", per_round(times, lambda x: x[1000000] / x[3]), "<= 2.00"),
        ("(peak 1M tips - peak 3 tips) / file size", (m[1000000] - m[3]) / size_1m, "<= 1.30"),
        ("start-up above 3 tips, 100k / 1M",
         per_round(times, lambda x: (x[100000] - x[3]) / (x[1000000] - x[3])), "~ 0.10"),
        ("peak memory above 3 tips, 100k / 1M", (m[100000] - m[3]) / (m[1000000] - m[3]),
         "~ 0.10"),
        ("click \"Successivo\", 1M tips / 1 ms", click["BM_Click/1000000"] / 1e-3, "<< 1"),
        ("click and repaint, 1M tips / 1 ms", click["BM_ClickAndRepaint/1000000"] / 1e-3,
         "<< 1"),
        ]
    rows += [
        ("start-up, 10 MB tip with spaces / 3 tips",
         per_round(times, lambda x: x["long-words"] / x[3]), "<= 1.50"),
        ("start-up, 10 MB tip without a space / 3 tips",
         per_round(times, lambda x: x["long-word"] / x[3]), "<= 1.50"),
        ("start-up, a letter and 100k accents / 3 tips",
         per_round(times, lambda x: x["marks"] / x[3]), "<= 2.00"),
        ("start-up, 3.5M zero-width joiners / 3 tips",
         per_round(times, lambda x: x["joiners"] / x[3]), "<= 2.00"),
        ("start-up, 10 MB of zero-width spaces / 3 tips",
         per_round(times, lambda x: x["zero-width"] / x[3]), "<= 2.00"),
        ("(peak 10 MB tip - peak 3 tips) / tip size, spaces",
         (m["long-words"] - m[3]) / long_size["long-words"], "<= 6.00"),
        ("(peak 10 MB tip - peak 3 tips) / tip size, no space",
         (m["long-word"] - m[3]) / long_size["long-word"], "<= 6.00"),
        ("draw and repaint, 10 MB tip with spaces / 50 ms",
         long_tip["BM_Draw/long-words"] / 50e-3, "< 1"),
        ("draw and repaint, 10 MB tip without a space / 50 ms",
         long_tip["BM_Draw/long-word"] / 50e-3, "< 1"),
        ("scroll bar to the end, 10 MB tip with spaces / 1 s",
         long_tip["BM_ScrollToEnd/long-words"] / 1.0, "< 1"),
        ("scroll bar to the end, 10 MB tip without a space / 1 s",
         long_tip["BM_ScrollToEnd/long-word"] / 1.0, "< 1"),
        ("page down, 10 MB tip with spaces / 1 ms",
         long_tip["BM_PageDown/long-words"] / 1e-3, "(info)"),
        ("page down, a letter and 100k accents / 100 ms",
         long_tip["BM_PageDown/marks"] / 100e-3, "< 1"),
        ("page down, 3.5M zero-width joiners / 100 ms",
         long_tip["BM_PageDown/joiners"] / 100e-3, "< 1"),
        ("page down, 10 MB of zero-width spaces / 100 ms",
         long_tip["BM_PageDown/zero-width"] / 100e-3, "< 1"),
    ]
    if not args.long_only:
        rows += [
        ("click \"Successivo\", 1M tips / 3 tips",
         click["BM_Click/1000000"] / click["BM_Click/3"], "(info)"),
        ("instructions to start, 3 tips / bare window",
         instructions[3] / instructions["bare"] if instructions[3] and instructions["bare"]
         else float("nan"), "(info)"),
        ("read + index 1M tips / 3-tip start-up", reader["BM_ReadAndIndex/1000000"] / t[3],
         "(info)"),
        ("read + index 1M / 100k tips",
         reader["BM_ReadAndIndex/1000000"] / reader["BM_ReadAndIndex/100000"], "(info)"),
        ("item access, 1M tips / 1k tips", reader["BM_Item/1000000"] / reader["BM_Item/1000"],
         "(info)"),
        ]
    print()
    print(f"Machine: {machine()}")
    print(f"Platform: {args.platform}; medians of {args.runs} starts each; "
          + ("" if args.long_only else f"1M-tip file {file_size[1000000] / 1e6:.1f} MB, "
                                       f"100k-tip file {file_size[100000] / 1e6:.1f} MB"))
    if args.details:
        print()
        for v in variants:
            print(f"  {v!s:>8}: start-up median {t[v] * 1e3:7.2f} ms "
                  f"(min {min(times[v]) * 1e3:7.2f}), peak {m[v] / 1048576:7.1f} MiB")
    print_rows(rows)


def print_rows(rows):
    print()
    width = max(len(r[0]) for r in rows)
    print(f"| {'ratio':<{width}} |  value | target  |")
    print(f"|{'-' * (width + 2)}|--------|---------|")
    for name, value, target in rows:
        print(f"| {name:<{width}} | {value:6.3f} | {target:<7} |")


if __name__ == "__main__":
    main()
