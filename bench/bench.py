# SPDX-License-Identifier: MIT

"""DAWNCALL's performance next to a bare Qt program: run by bench/run.sh.

Every figure is taken in one run, side by side where the baseline (a bare Qt
Widgets window of the same size, menu, list, buttons and font) has one:

  start-up   exec to the main window mapped and painted, under an Xvfb of
             our own with openbox (bench_painted watches the window's pixels)
  memory     peak (VmHWM) and steady (VmRSS) resident size after some idle
             seconds, from /proc/<pid>/status
  CPU        utime + stime from /proc/<pid>/stat over a stretch of watching
             with the window minimized, as a share of one core; the CPU time
             of all the threads from /proc/<pid>/task/*/schedstat and the
             main thread's wake-ups besides
  tick       instructions of a watch tick that finds nothing to do, counted
             by callgrind around the ticks alone (bench_tick_driver)
  launch     the tick that starts a due minute to the started program
             running (bench_launch_driver with bench_stamp)
  save       one SaveProfile with its flush to the disk, on the build
             folder's file system and on a tmpfs (bench_save_driver)

The medians are over repeated runs; see README.md beside this file.
"""
import argparse
import os
import platform
import re
import select
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time

# The main window's client area, below its menu bar.
CLIENT_HEIGHT = 208
# Pixels of the client area that only the finished picture shows: inside the
# list (white), the client's background left of the list, and the face of
# the watch button beside its text.
PROBES = ("200,170", "4,200", "330,175")

# The goals.
STARTUP_RATIO_GOAL = 1.00
STARTUP_INSTRUCTIONS_RATIO_GOAL = 0.95
MEMORY_RATIO_GOAL = 1.10
PRIVATE_RATIO_GOAL = {1: 1.00, 2: 1.10}
TICK_INSTRUCTIONS_GOAL = 20000
LAUNCH_MS_GOAL = 3.0
CPU_PERCENT_GOAL = 0.05
PING_MS_GOAL = 50.0
HANDOVER_MS_GOAL = 25.0
# Seconds after the first paint at which the threads are counted.
THREADS_AFTER = 3

CLOCK_TICKS = os.sysconf("SC_CLK_TCK")


def log(text):
    print(text, file=sys.stderr, flush=True)


# ---------------------------------------------------------------------------
# Processes and the display
# ---------------------------------------------------------------------------


class Processes:
    """What the benchmark started, each in a session of its own, ended by pid."""

    def __init__(self, folder):
        self.folder = folder
        self.started = []

    def start(self, argv, env, name, cwd=None, pass_fds=(), stdout=None):
        log_file = open(os.path.join(self.folder, name + ".log"), "ab")
        try:
            process = subprocess.Popen(argv, env=env, cwd=cwd, stdin=subprocess.DEVNULL,
                                       stdout=stdout if stdout is not None else log_file, stderr=log_file,
                                       start_new_session=True, pass_fds=pass_fds)
        finally:
            log_file.close()
        self.started.append(process)
        return process

    @staticmethod
    def end(process, grace=5.0):
        if process.poll() is not None:
            return
        process.send_signal(signal.SIGTERM)
        try:
            process.wait(grace)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()

    def end_all(self):
        while self.started:
            self.end(self.started.pop())


def start_display(processes, home):
    """An Xvfb of our own (it picks a free display number) with openbox."""
    reader, writer = os.pipe()
    try:
        processes.start(["Xvfb", "-displayfd", str(writer), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
                         "-noreset"], dict(os.environ), "xvfb", pass_fds=(writer,))
    finally:
        os.close(writer)
    number = b""
    deadline = time.monotonic() + 20
    while not number.endswith(b"\n"):
        if time.monotonic() > deadline or not select.select([reader], [], [], 1)[0]:
            if time.monotonic() > deadline:
                raise SystemExit("Xvfb did not start")
            continue
        chunk = os.read(reader, 16)
        if not chunk:
            raise SystemExit("Xvfb ended at start-up")
        number += chunk
    os.close(reader)

    runtime = os.path.join(home, "runtime")
    os.makedirs(runtime, mode=0o700)
    # Fontconfig's caches of its own: the system's configuration, but caches
    # that nothing else on the machine rewrites.  Processes that see other
    # file times (a faked clock, another configuration) can leave the
    # system's caches stale, and then a start now and then rescans every
    # font, which takes half a second and has nothing to do with either
    # program.  They are filled here, before any start.
    fonts_conf = os.path.join(home, "fonts.conf")
    with open(fonts_conf, "w") as f:
        f.write('<?xml version="1.0"?>\n<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">\n'
                "<fontconfig>\n  <cachedir>%s</cachedir>\n  <include>/etc/fonts/fonts.conf</include>\n"
                "</fontconfig>\n" % os.path.join(home, "fontconfig-cache"))
    os.makedirs(os.path.join(home, "fontconfig-cache"))
    for attempt in range(3):
        done = subprocess.run(["fc-cache", "-f"], env=dict(os.environ, FONTCONFIG_FILE=fonts_conf),
                              capture_output=True, text=True)
        if done.returncode == 0:
            break
        time.sleep(1)
    else:
        # Then the first start (the settling one) fills them.
        log("  fc-cache failed; the first start fills the font caches:\n" + done.stderr[-500:])
    env = {key: value for key, value in os.environ.items()
           if not key.startswith(("LC_", "QT_", "XDG_", "WAYLAND", "SESSION_MANAGER", "FONTCONFIG", "FC_"))
           and key not in ("LANG", "LANGUAGE", "LD_PRELOAD", "XAUTHORITY", "TZ")}
    # No TZ: the program reads the system's zone as on a desktop.
    env.update({"DISPLAY": ":%d" % int(number), "HOME": home, "XDG_RUNTIME_DIR": runtime,
                "XDG_CONFIG_HOME": os.path.join(home, ".config"), "XDG_CACHE_HOME": os.path.join(home, ".cache"),
                "LANG": "C.UTF-8", "QT_QPA_PLATFORM": "xcb", "FONTCONFIG_FILE": fonts_conf})
    deadline = time.monotonic() + 20
    while subprocess.run(["xdpyinfo"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode:
        if time.monotonic() > deadline:
            raise SystemExit("the X server does not answer")
        time.sleep(0.05)
    processes.start(["openbox", "--sm-disable"], env, "openbox")
    deadline = time.monotonic() + 20
    while "window id #" not in subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=env,
                                               capture_output=True, text=True).stdout:
        if time.monotonic() > deadline:
            raise SystemExit("openbox does not manage the display")
        time.sleep(0.05)
    return env


# ---------------------------------------------------------------------------
# The two programs under the X server
# ---------------------------------------------------------------------------


class Subject:
    """One of the two programs: how to start it, and what it shows when done."""

    def __init__(self, name, argv, cwd, is_program=True):
        self.name = name
        self.argv = argv
        self.cwd = cwd
        self.is_program = is_program  # the scheduler (of this build or of the one compared), not the baseline
        self.env = {}
        self.colours = None  # the probes' colours in the finished picture


class Running:
    def __init__(self, watcher, pid):
        self.watcher = watcher
        self.pid = pid


def start_watched(tools, processes, env, subject, settle=None, prefix=(), timeout=30):
    """Starts the subject through bench_painted (behind prefix, a command
    such as valgrind's); returns the running one and the watcher's verdict
    line ("painted MS", "settled ..." or "timeout")."""
    argv = [tools["painted"], "--client-height", str(CLIENT_HEIGHT), "--timeout", str(timeout)]
    for probe in PROBES:
        argv += ["--probe", probe if settle is not None else "%s=%s" % (probe, subject.colours[probe])]
    if settle is not None:
        argv += ["--settle", str(settle)]
    argv += ["--"] + list(prefix) + subject.argv
    watcher = processes.start(argv, dict(env, **subject.env), subject.name, cwd=subject.cwd, stdout=subprocess.PIPE)
    pid_line = watcher.stdout.readline().decode().split()
    if len(pid_line) != 2 or pid_line[0] != "pid":
        raise SystemExit("%s did not start" % subject.name)
    verdict = watcher.stdout.readline().decode().strip()
    return Running(watcher, int(pid_line[1])), verdict


def stop(processes, running):
    try:
        os.kill(running.pid, signal.SIGTERM)
    except ProcessLookupError:
        pass
    try:
        running.watcher.wait(10)
    except subprocess.TimeoutExpired:
        try:
            os.kill(running.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        running.watcher.wait()
    running.watcher.stdout.close()
    processes.started.remove(running.watcher)


def settle(tools, processes, env, subject):
    """One start to learn the probes' colours in the finished picture."""
    running, verdict = start_watched(tools, processes, env, subject, settle=2)
    stop(processes, running)
    if not verdict.startswith("settled"):
        raise SystemExit("%s showed no window: %s" % (subject.name, verdict))
    subject.colours = dict(item.split("=") for item in verdict.split()[1:])
    log("  %s, finished picture: %s" % (subject.name, verdict[len("settled "):]))


def memory_kb(pid):
    """VmHWM and VmRSS, and the private memory: Pss_Anon, the anonymous
    pages the process has to itself (its heap, its images), which the
    shared libraries' pages do not blur."""
    values = {}
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            key, _, rest = line.partition(":")
            if key in ("VmHWM", "VmRSS"):
                values[key] = int(rest.split()[0])
    with open("/proc/%d/smaps_rollup" % pid) as f:
        for line in f:
            key, _, rest = line.partition(":")
            if key == "Pss_Anon":
                values[key] = int(rest.split()[0])
    return values


def threads_of(pid):
    """The names of the process's threads but the main one."""
    names = []
    for task in sorted(os.listdir("/proc/%d/task" % pid), key=int):
        if int(task) == pid:
            continue
        try:
            with open("/proc/%d/task/%s/comm" % (pid, task)) as f:
                names.append(f.read().strip())
        except FileNotFoundError:
            pass
    return names


def startup_and_memory(tools, processes, env, subjects, runs, idle):
    """Start-up times and memory, the two programs taking turns."""
    figures = {s.name: {"startup": [], "viewable": [], "VmHWM": [], "VmRSS": [], "Pss_Anon": [], "threads": [],
                        "thread names": set()} for s in subjects}
    for run in range(runs):
        for subject in subjects:
            running, verdict = start_watched(tools, processes, env, subject)
            if not verdict.startswith("painted"):
                stop(processes, running)
                raise SystemExit("%s: no finished picture within 30 s (%s)" % (subject.name, verdict))
            time.sleep(THREADS_AFTER)
            threads = threads_of(running.pid)
            time.sleep(max(0, idle - THREADS_AFTER))
            memory = memory_kb(running.pid)
            stop(processes, running)
            f = figures[subject.name]
            words = verdict.split()
            f["startup"].append(float(words[1]))
            f["viewable"].append(float(words[3]))
            f["VmHWM"].append(memory["VmHWM"])
            f["VmRSS"].append(memory["VmRSS"])
            f["Pss_Anon"].append(memory["Pss_Anon"])
            f["threads"].append(len(threads))
            f["thread names"].update(threads)
        log("  run %d/%d: %s" % (run + 1, runs, ", ".join(
            "%s %.1f ms (mapped at %.1f) %d kB" % (s.name, figures[s.name]["startup"][-1],
                                                    figures[s.name]["viewable"][-1], figures[s.name]["VmRSS"][-1])
            for s in subjects)))
    return figures


def cpu_counters(pid):
    """utime + stime of the whole process (clock ticks), each thread's CPU
    time in nanoseconds (by thread id), and the main thread's wake-ups."""
    with open("/proc/%d/stat" % pid) as f:
        # The fields after the command, which is in parentheses.
        fields = f.read().rsplit(")", 1)[1].split()
    ticks = int(fields[11]) + int(fields[12])  # utime, stime
    threads = {}
    for task in os.listdir("/proc/%d/task" % pid):
        try:
            with open("/proc/%d/task/%s/schedstat" % (pid, task)) as f:
                threads[task] = int(f.read().split()[0])
        except (FileNotFoundError, ProcessLookupError):
            pass
    wakeups = 0
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                wakeups += int(line.split()[1])
    return ticks, threads, wakeups


def thread_time_ns(before, after):
    """CPU time of the threads between two readings: a thread that ended in
    between counts as far as its last reading (the rest of it is lost)."""
    total = 0
    for task, ns in after.items():
        total += ns - before.get(task, 0)
    return total


def window_of(env, pid):
    out = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)], env=env, capture_output=True,
                         text=True).stdout.split()
    return out[0] if out else None


def iconic(env, window):
    state = subprocess.run(["xprop", "-id", window, "WM_STATE"], env=env, capture_output=True, text=True).stdout
    return "Iconic" in state


def watching_cpu(tools, processes, env, subjects, seconds):
    """CPU over the stretch, both programs minimized side by side."""
    runs = []
    for subject in subjects:
        running, verdict = start_watched(tools, processes, env, subject)
        if not verdict.startswith("painted"):
            raise SystemExit("%s showed no window" % subject.name)
        window = window_of(env, running.pid)
        subprocess.run(["xdotool", "windowminimize", "--sync", window], env=env, check=True)
        # xdotool returns once the window is unmapped; the manager marks it
        # iconic after that, in its own time.
        deadline = time.monotonic() + 10
        while not iconic(env, window):
            if time.monotonic() > deadline:
                raise SystemExit("%s did not minimize" % subject.name)
            time.sleep(0.05)
        runs.append((subject, running))
    # The first watch pass and whatever minimizing set going settle first.
    time.sleep(5)
    before = {s.name: cpu_counters(r.pid) for s, r in runs}
    began = time.monotonic()
    log("  watching for %d s" % seconds)
    time.sleep(seconds)
    elapsed = time.monotonic() - began
    figures = {}
    for subject, running in runs:
        ticks, threads, wakeups = cpu_counters(running.pid)
        b = before[subject.name]
        figures[subject.name] = {
            "percent": 100.0 * (ticks - b[0]) / CLOCK_TICKS / elapsed,
            "schedstat_percent": 100.0 * thread_time_ns(b[1], threads) / 1e9 / elapsed,
            "wakeups_per_s": (wakeups - b[2]) / elapsed,
            "seconds": elapsed,
        }
        stop(processes, running)
    return figures


def private_memory_at_scale(processes, env, subjects, scale, runs, idle):
    """Pss_Anon after idle seconds with the screen at this scale, the
    programs taking turns; started directly, their windows waited for."""
    figures = {s.name: [] for s in subjects}
    scaled = dict(env, QT_SCREEN_SCALE_FACTORS=str(scale))
    for run in range(runs):
        for subject in subjects:
            process = processes.start(subject.argv, dict(scaled, **subject.env), subject.name + "-scale",
                                      cwd=subject.cwd)
            done = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--pid", str(process.pid)],
                                  env=env, capture_output=True, text=True, timeout=60)
            if done.returncode != 0:
                raise SystemExit("%s showed no window at scale %s" % (subject.name, scale))
            time.sleep(idle)
            figures[subject.name].append(memory_kb(process.pid)["Pss_Anon"])
            processes.end(process)
            processes.started.remove(process)
    return figures


def startup_instructions(tools, processes, env, subjects, runs, idle):
    """Instructions from exec to idle seconds after the finished picture,
    counted by callgrind (median of runs)."""
    figures = {s.name: [] for s in subjects}
    for run in range(runs):
        for subject in subjects:
            out = os.path.join(processes.folder, "callgrind.startup.%s.%d" % (subject.name, run))
            prefix = ["valgrind", "--tool=callgrind", "--callgrind-out-file=" + out]
            running, verdict = start_watched(tools, processes, env, subject, prefix=prefix, timeout=180)
            if not verdict.startswith("painted"):
                stop(processes, running)
                raise SystemExit("%s under callgrind: no finished picture (%s)" % (subject.name, verdict))
            time.sleep(idle)
            stop(processes, running)
            with open(os.path.join(processes.folder, subject.name + ".log")) as f:
                counts = re.findall(r"Collected\s*:\s*(\d+)", f.read())
            if not counts:
                raise SystemExit("callgrind counted nothing for %s" % subject.name)
            figures[subject.name].append(int(counts[-1]))
        log("  run %d/%d: %s" % (run + 1, runs, ", ".join(
            "%s %.1f M" % (s.name, figures[s.name][-1] / 1e6) for s in subjects)))
    return figures


def xdotool(env, *argv):
    return subprocess.run(["xdotool", *argv], env=env, capture_output=True, text=True, timeout=60).stdout


def ping_during_save(tools, processes, env, subject, delay_ms, seconds):
    """The main window's answers to the window manager's pings while it
    deletes an entry and saves, every flush delayed by delay_ms: the
    longest and the median wait for an answer."""
    slow = dict(subject.env, LD_PRELOAD=tools["slow_fsync"], SLOW_FSYNC_MS=str(delay_ms))
    delayed = Subject(subject.name + "-slow", subject.argv, subject.cwd)
    delayed.env, delayed.colours = slow, subject.colours
    running, verdict = start_watched(tools, processes, env, delayed)
    if not verdict.startswith("painted"):
        raise SystemExit("%s showed no window" % subject.name)
    window = window_of(env, running.pid)
    profile = os.path.join(subject.cwd, "dawncall.PFB")
    saved_before = os.stat(profile).st_mtime_ns
    xdotool(env, "windowactivate", "--sync", window)
    # The first line of the list, then Delete and the question's Yes.
    xdotool(env, "mousemove", "--window", window, "56", "61", "click", "1")
    xdotool(env, "key", "alt+d")
    deadline = time.monotonic() + 20
    while True:
        others = [w for w in xdotool(env, "search", "--onlyvisible", "--pid", str(running.pid)).split()
                  if w != window]
        if others:
            break
        if time.monotonic() > deadline:
            raise SystemExit("%s asked nothing on Delete" % subject.name)
        time.sleep(0.05)
    xdotool(env, "windowactivate", "--sync", others[0])
    pinger = subprocess.Popen([tools["ping"], window, "--for", str(seconds)], env=env, stdout=subprocess.PIPE,
                              text=True)
    if pinger.stdout.readline().strip() != "ready":
        raise SystemExit("%s does not answer pings" % subject.name)
    xdotool(env, "key", "alt+y")
    answer = pinger.stdout.read().split()
    pinger.wait()
    stop(processes, running)
    if pinger.returncode != 0 or len(answer) != 6:
        raise SystemExit("%s left a ping unanswered during the save" % subject.name)
    if os.stat(profile).st_mtime_ns == saved_before:
        raise SystemExit("%s did not save within %g s" % (subject.name, seconds))
    return float(answer[3]), float(answer[5])


def handover(tools, processes, env, subject, runs):
    """With the program running, the milliseconds from a second start's
    exec to its end, once it has handed over to the first."""
    running, verdict = start_watched(tools, processes, env, subject)
    if not verdict.startswith("painted"):
        raise SystemExit("%s showed no window" % subject.name)
    times = []
    for _ in range(runs):
        began = time.monotonic()
        second = subprocess.Popen(subject.argv, env=dict(env, **subject.env), cwd=subject.cwd,
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        # A wait with a time limit polls with growing sleeps (1, 2, 4, 8, 16
        # ms...), which would put the end as much as the last sleep late: the
        # wait blocks, and a timer ends a start that hangs.
        guard = threading.Timer(60, second.kill)
        guard.start()
        returncode = second.wait()
        times.append(1000 * (time.monotonic() - began))
        guard.cancel()
        if returncode != 0:
            raise SystemExit("the second start of %s ended with %d" % (subject.name, returncode))
    stop(processes, running)
    return times


# ---------------------------------------------------------------------------
# The in-process drivers
# ---------------------------------------------------------------------------


# The drivers draw off screen; like the program they read the system's zone.
DRIVER_ENV = {key: value for key, value in os.environ.items() if not key.startswith("QT_") and key != "TZ"}
DRIVER_ENV["QT_QPA_PLATFORM"] = "offscreen"


def driver_env():
    return DRIVER_ENV


def callgrind(tools, folder, mode, ticks):
    out = os.path.join(folder, "callgrind.%s.out" % mode)
    done = subprocess.run(["valgrind", "--tool=callgrind", "--collect-atstart=no", "--callgrind-out-file=" + out,
                           tools["tick_driver"], mode, str(ticks)], env=driver_env(), cwd=folder,
                          capture_output=True, text=True)
    collected = re.search(r"Collected\s*:\s*(\d+)", done.stderr)
    counted = re.search(r"ticks (\d+)", done.stdout)
    if done.returncode != 0 or not collected or not counted or int(counted.group(1)) != ticks:
        raise SystemExit("callgrind %s failed:\n%s%s" % (mode, done.stdout, done.stderr[-2000:]))
    return int(collected.group(1)) / ticks, out


def driver_figures(line_name, output):
    for line in output.splitlines():
        parts = line.split()
        if parts and parts[0] == line_name:
            return [float(v) for v in parts[1:4]]
    raise SystemExit("no %r in the driver's output:\n%s" % (line_name, output))


def launch(tools, folder, runs):
    stamps = os.path.join(folder, "stamps.txt")
    done = subprocess.run([tools["launch_driver"], str(runs), tools["stamp"], stamps], env=driver_env(), cwd=folder,
                          capture_output=True, text=True)
    if done.returncode != 0:
        raise SystemExit("the launch driver failed:\n%s%s" % (done.stdout, done.stderr))
    return driver_figures("started", done.stdout), driver_figures("handled", done.stdout)


def save(tools, folder, saves):
    """Runs a copy of the save driver from folder: the profile lies beside it."""
    os.makedirs(folder, exist_ok=True)
    driver = os.path.join(folder, "bench_save_driver")
    shutil.copy2(tools["save_driver"], driver)
    done = subprocess.run([driver, str(saves)], env=driver_env(), cwd=folder, capture_output=True, text=True)
    if done.returncode != 0:
        raise SystemExit("the save driver failed in %s:\n%s%s" % (folder, done.stdout, done.stderr))
    return driver_figures("save", done.stdout)


def file_system_of(path):
    done = subprocess.run(["df", "--output=fstype", path], capture_output=True, text=True)
    lines = done.stdout.split()
    return lines[-1] if len(lines) > 1 else "?"


def tmpfs_folder():
    for candidate in ("/dev/shm", os.environ.get("XDG_RUNTIME_DIR", ""), "/run/user/%d" % os.getuid(), "/tmp"):
        if candidate and os.path.isdir(candidate) and os.access(candidate, os.W_OK) \
                and file_system_of(candidate) == "tmpfs":
            return candidate
    return None


# ---------------------------------------------------------------------------
# The report
# ---------------------------------------------------------------------------


def machine():
    model = "?"
    with open("/proc/cpuinfo") as f:
        for line in f:
            if line.startswith("model name"):
                model = line.split(":", 1)[1].strip()
                break
    with open("/proc/meminfo") as f:
        total_kb = int(f.readline().split()[1])
    debian = open("/etc/debian_version").read().strip() if os.path.exists("/etc/debian_version") else "?"
    qt = subprocess.run(["dpkg-query", "-W", "-f=${Version}", "libqt6core6"], capture_output=True, text=True).stdout
    return "%d cores, %.1f GiB, %s; Debian %s, Qt %s, kernel %s" % (
        os.cpu_count(), total_kb / 1048576, model, debian, qt or "?", platform.release())


# Below these the baseline's figure shows as 0, and a ratio to it says nothing.
SMALLEST_SHOWN = {"%": 0.00005, "/s": 0.005}


def ratio(program, baseline, unit):
    if not baseline or baseline < SMALLEST_SHOWN.get(unit, 0):
        return None
    return program / baseline


def row(rows, what, program, baseline, unit, goal, met, before=None):
    """One line of the table; before is the compared build's figure."""
    rows.append((what, program, before, baseline, unit, goal, met))


def fmt(value, unit):
    if value is None:
        return "-"
    if unit == "instr":
        return "{:,.0f}".format(value)
    if unit == "kB":
        return "{:,.0f} kB".format(value)
    if unit == "%":
        return "%.4f %%" % value
    if unit == "n":
        return "%g" % value
    return "%.2f %s" % (value, unit)


def print_table(rows, markdown, compared):
    header = ("measure", "program", "ratio", "goal", "met?")
    if compared:
        header = ("measure", "before", "before ratio", "program", "ratio", "baseline", "goal", "met?")
    else:
        header = ("measure", "program", "baseline", "ratio", "goal", "met?")
    lines = []
    for what, program, before, baseline, unit, goal, met in rows:
        def ratio_text(value):
            r = ratio(value, baseline, unit) if baseline is not None and value is not None else None
            return "%.3f" % r if r is not None else "-"
        verdict = {True: "yes", False: "NO", None: "-"}[met]
        if compared:
            lines.append((what, fmt(before, unit), ratio_text(before), fmt(program, unit), ratio_text(program),
                          fmt(baseline, unit), goal, verdict))
        else:
            lines.append((what, fmt(program, unit), fmt(baseline, unit), ratio_text(program), goal, verdict))
    widths = [max(len(h), *(len(l[i]) for l in lines)) for i, h in enumerate(header)]
    print("  ".join(h.ljust(w) for h, w in zip(header, widths)))
    print("  ".join("-" * w for w in widths))
    for l in lines:
        print("  ".join(v.ljust(w) for v, w in zip(l, widths)))
    verdicts = [met for *_, met in rows if met is not None]
    print("\ngoals: %d met, %d not met" % (verdicts.count(True), verdicts.count(False)))
    for what, *_, goal, met in rows:
        if met is not None:
            print("%s  %s (%s)" % ("PASS" if met else "FAIL", what, goal))
    if markdown:
        with open(markdown, "w") as f:
            f.write("| " + " | ".join(header) + " |\n")
            f.write("|" + "|".join("---" for _ in header) + "|\n")
            for l in lines:
                f.write("| " + " | ".join(l) + " |\n")


def program_folder(work, name, program, tick_driver):
    """A folder of the program's own with the benchmark's profile beside it."""
    folder = os.path.join(work, name)
    os.makedirs(folder)
    shutil.copy2(program, os.path.join(folder, "dawncall"))
    writer = os.path.join(folder, "dawncall.profile")
    shutil.copy2(tick_driver, writer)
    subprocess.run([writer, "profile"], env=driver_env(), cwd=folder, check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
    os.remove(writer)
    return folder


def median_of(figures, name, key=None):
    values = figures.get(name)
    if values is None:
        return None
    return statistics.median(values[key] if key else values)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", required=True, help="the Release build folder")
    parser.add_argument("--compare", help="another Release build folder (the code before a change), measured "
                                          "side by side as \"before\"")
    parser.add_argument("--runs", type=int, default=11, help="runs of each start-up (median), default 11")
    parser.add_argument("--idle", type=float, default=10, help="idle seconds before the steady memory, default 10")
    parser.add_argument("--watch", type=float, default=600, help="seconds of watching for the CPU, default 600")
    parser.add_argument("--ticks", type=int, default=1000, help="ticks counted by callgrind, default 1000")
    parser.add_argument("--timer-ticks", type=int, default=100, help="ticks of the real timers, default 100")
    parser.add_argument("--launches", type=int, default=51, help="starts of a due program, default 51")
    parser.add_argument("--saves", type=int, default=101, help="saves of the profile, default 101")
    parser.add_argument("--callgrind-runs", type=int, default=3, help="start-ups under callgrind, default 3")
    parser.add_argument("--scale-runs", type=int, default=5, help="start-ups at each scale for memory, default 5")
    parser.add_argument("--handovers", type=int, default=21, help="second starts, default 21")
    parser.add_argument("--flush-delay", type=int, default=300, help="ms added to each flush, default 300")
    parser.add_argument("--only", default="startup,instructions,memory,cpu,tick,launch,save,ping,handover",
                        help="comma-separated parts to run (startup,instructions,memory,cpu,tick,launch,save,"
                             "ping,handover)")
    parser.add_argument("--markdown", help="also write the table to this file as Markdown")
    parser.add_argument("--keep", action="store_true", help="keep the work folder (logs, callgrind's files)")
    options = parser.parse_args()
    parts = set(options.only.split(","))

    build = os.path.abspath(options.build)
    tools = {"program": os.path.join(build, "dawncall")}
    for name in ("baseline", "painted", "stamp", "tick_driver", "launch_driver", "save_driver", "ping"):
        tools[name] = os.path.join(build, "bench", "bench_" + name)
    missing = [path for path in tools.values() if not os.access(path, os.X_OK)]
    tools["slow_fsync"] = os.path.join(build, "bench", "bench_slow_fsync.so")
    if not os.path.exists(tools["slow_fsync"]):
        missing.append(tools["slow_fsync"])
    before_tools = None
    if options.compare:
        compare = os.path.abspath(options.compare)
        before_tools = {"program": os.path.join(compare, "dawncall")}
        for name in ("launch_driver", "save_driver"):
            before_tools[name] = os.path.join(compare, "bench", "bench_" + name)
        missing += [path for path in before_tools.values() if not os.access(path, os.X_OK)]
    if missing:
        raise SystemExit("not built: " + ", ".join(missing))

    work = tempfile.mkdtemp(prefix="bench-", dir=os.path.join(build, "bench"))
    runtime = os.path.join(work, "driver-runtime")
    os.makedirs(runtime, mode=0o700)
    DRIVER_ENV["XDG_RUNTIME_DIR"] = runtime
    log("machine: " + machine())
    log("work folder: " + work)
    processes = Processes(work)
    rows = []
    try:
        # Each program runs from a folder of its own with the benchmark's
        # profile beside it; the baseline shows the same lines.
        subjects = [Subject("program", [os.path.join(program_folder(work, "program", tools["program"],
                                                                    tools["tick_driver"]), "dawncall")],
                            os.path.join(work, "program"))]
        if before_tools:
            subjects.append(Subject("before", [os.path.join(program_folder(work, "before", before_tools["program"],
                                                                           tools["tick_driver"]), "dawncall")],
                                    os.path.join(work, "before")))
        subjects.append(Subject("baseline", [tools["baseline"]], work, is_program=False))
        by_name = {s.name: s for s in subjects}
        programs = [s for s in subjects if s.is_program]

        if parts & {"startup", "instructions", "memory", "cpu", "ping", "handover"}:
            home = os.path.join(work, "home")
            os.makedirs(home)
            env = start_display(processes, home)
            log("display %s" % env["DISPLAY"])
            for subject in subjects:
                settle(tools, processes, env, subject)

        def add(what, f, unit, goal, test, key=None):
            p = median_of(f, "program", key)
            b = median_of(f, "baseline", key)
            o = median_of(f, "before", key)
            row(rows, what, p, b, unit, goal, test(p, b) if test else None, before=o)

        if "startup" in parts:
            log("start-up and memory, %d runs each, %g s idle" % (options.runs, options.idle))
            f = startup_and_memory(tools, processes, env, subjects, options.runs, options.idle)
            add("start-up, exec to painted (median)", f, "ms", "<= %.2f x baseline" % STARTUP_RATIO_GOAL,
                lambda p, b: p <= STARTUP_RATIO_GOAL * b, "startup")
            add("start-up, exec to mapped (median)", f, "ms", "-", None, "viewable")
            for key, label in (("VmHWM", "peak memory VmHWM"),
                               ("VmRSS", "steady memory VmRSS after %g s" % options.idle)):
                add(label + " (median)", f, "kB", "<= %.2f x baseline" % MEMORY_RATIO_GOAL,
                    lambda p, b: p <= MEMORY_RATIO_GOAL * b, key)
            add("private memory Pss_Anon, scale 1 (median)", f, "kB", "<= %.2f x baseline" % PRIVATE_RATIO_GOAL[1],
                lambda p, b: p <= PRIVATE_RATIO_GOAL[1] * b, "Pss_Anon")
            add("threads but the main one, %d s after the first paint (median)" % THREADS_AFTER, f, "n",
                "<= baseline", lambda p, b: p <= b, "threads")
            for s in subjects:
                log("  %s's threads: %s" % (s.name, ", ".join(sorted(f[s.name]["thread names"])) or "none"))

        if "memory" in parts:
            log("private memory at scale 2, %d runs each" % options.scale_runs)
            f = private_memory_at_scale(processes, env, subjects, 2, options.scale_runs, options.idle)
            add("private memory Pss_Anon, scale 2 (median)", f, "kB", "<= %.2f x baseline" % PRIVATE_RATIO_GOAL[2],
                lambda p, b: p <= PRIVATE_RATIO_GOAL[2] * b)

        if "instructions" in parts:
            log("instructions of a start-up under callgrind, %d runs each" % options.callgrind_runs)
            f = startup_instructions(tools, processes, env, subjects, options.callgrind_runs, 5)
            add("start-up instructions, exec to 5 s after the picture (median)", f, "instr",
                "<= %.2f x baseline" % STARTUP_INSTRUCTIONS_RATIO_GOAL,
                lambda p, b: p <= STARTUP_INSTRUCTIONS_RATIO_GOAL * b)

        if "ping" in parts:
            log("pings during a save, every flush %d ms slower" % options.flush_delay)
            f = {}
            for s in programs:
                f[s.name] = ping_during_save(tools, processes, env, s, options.flush_delay, 3)
            longest = {name: [v[0]] for name, v in f.items()}
            row(rows, "longest wait for a ping's answer, saving with flushes %d ms slower" % options.flush_delay,
                longest["program"][0], None, "ms", "<= %g ms" % PING_MS_GOAL,
                longest["program"][0] <= PING_MS_GOAL, before=longest.get("before", [None])[0])
            row(rows, "median wait for a ping's answer, the same", f["program"][1], None, "ms", "-", None,
                before=f["before"][1] if "before" in f else None)

        if "handover" in parts:
            log("second starts, %d each" % options.handovers)
            f = {s.name: handover(tools, processes, env, s, options.handovers) for s in programs}
            add("second start, exec to its end after the handover (median)", f, "ms",
                "<= %g ms" % HANDOVER_MS_GOAL, lambda p, b: p <= HANDOVER_MS_GOAL)

        if "cpu" in parts:
            log("CPU while watching, minimized")
            f = watching_cpu(tools, processes, env, subjects, options.watch)
            p, b = f["program"], f["baseline"]
            o = f.get("before", {})
            minutes = "%.0f s" % p["seconds"]
            row(rows, "CPU over %s minimized, utime+stime" % minutes, p["percent"], b["percent"], "%",
                "< 0.05 %", p["percent"] < CPU_PERCENT_GOAL, before=o.get("percent"))
            row(rows, "CPU over %s, all threads (schedstat)" % minutes, p["schedstat_percent"],
                b["schedstat_percent"], "%", "< 0.05 %", p["schedstat_percent"] < CPU_PERCENT_GOAL,
                before=o.get("schedstat_percent"))
            row(rows, "main thread's wake-ups per second, watching", p["wakeups_per_s"], b["wakeups_per_s"], "/s",
                "-", None, before=o.get("wakeups_per_s"))

        if "tick" in parts:
            log("instructions per tick under callgrind")
            folder = os.path.join(work, "ticks")
            os.makedirs(folder)
            shutil.copy2(tools["tick_driver"], folder)
            local = dict(tools, tick_driver=os.path.join(folder, "bench_tick_driver"))
            message, _ = callgrind(local, folder, "message", options.ticks)
            direct, _ = callgrind(local, folder, "direct", options.ticks)
            timer, _ = callgrind(local, folder, "timer", options.timer_ticks)
            row(rows, "instructions per idle tick, message path", message, None, "instr", "< 20,000",
                message < TICK_INSTRUCTIONS_GOAL)
            row(rows, "instructions per idle tick, WatchTick alone", direct, None, "instr", "-", None)
            row(rows, "instructions per idle tick, Qt timer wake-up to wake-up", timer, None, "instr", "< 20,000",
                timer < TICK_INSTRUCTIONS_GOAL)

        if "launch" in parts:
            log("start of a due program, %d starts" % options.launches)
            results = {}
            for name, t in (("program", tools), ("before", before_tools)):
                if t is None:
                    continue
                folder = os.path.join(work, "launch-" + name)
                os.makedirs(folder)
                results[name] = launch(dict(tools, launch_driver=t["launch_driver"]), folder, options.launches)
            started, handled = results["program"]
            old = results.get("before")
            row(rows, "tick to the due program running (median; max %.2f)" % started[2], started[0], None, "ms",
                "<= %g ms" % LAUNCH_MS_GOAL, started[0] <= LAUNCH_MS_GOAL, before=old[0][0] if old else None)
            row(rows, "tick to the loop back from the pass (median)", handled[0], None, "ms", "-", None,
                before=old[1][0] if old else None)

        if "save" in parts:
            log("SaveProfile, %d saves each" % options.saves)
            shm = tmpfs_folder()
            figures = {}
            for name, t in (("program", tools), ("before", before_tools)):
                if t is None:
                    continue
                local = dict(tools, save_driver=t["save_driver"])
                folder = os.path.join(work, "save-" + name)
                figures[name, "disk"] = save(local, folder, options.saves)
                if shm:
                    folder = tempfile.mkdtemp(prefix="dawncall-bench-", dir=shm)
                    try:
                        figures[name, "tmpfs"] = save(local, folder, options.saves)
                    finally:
                        shutil.rmtree(folder, ignore_errors=True)
            for where, label in (("disk", file_system_of(os.path.join(work, "save-program"))), ("tmpfs", "tmpfs")):
                if ("program", where) not in figures:
                    log("  no tmpfs to write to")
                    continue
                p = figures["program", where]
                o = figures.get(("before", where))
                row(rows, "SaveProfile with flush, %s (median; max %.2f)" % (label, p[2]), p[0], None, "ms", "-",
                    None, before=o[0] if o else None)
    finally:
        processes.end_all()

    print()
    print("machine: " + machine())
    print()
    print_table(rows, options.markdown, before_tools is not None)
    if options.keep:
        log("kept: " + work)
    else:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
