# SPDX-License-Identifier: MIT
"""A desktop notification service of the tests' own, on a session bus of
their own, that records every notice it is sent.

As a module, for the end-to-end tests:

    bus = NotificationBus(processes, env, folder)   # a dbus-daemon of its own
    bus.start_service()                             # the service on it
    bus.env                                         # env with the bus's address
    bus.notices()                                   # what Notify was sent, in order
    bus.close(notice_id)                            # the user closes a notice

As a program, which is how the module starts the service:

    python3 notification_service.py RECORD READY_FD

It owns org.freedesktop.Notifications on the bus that
DBUS_SESSION_BUS_ADDRESS names, appends one JSON line to RECORD for every
Notify call, and writes one line to the descriptor READY_FD once it owns the
name.  The in-process tests start it with a bus of its own:

    python3 notification_service.py --own-bus FOLDER RECORD

which starts a session bus (its socket and configuration in FOLDER), serves
on it, writes the bus's address on standard output once it owns the name,
and takes the bus down with it when it is ended (SIGTERM).  It says that it reads the body as markup (the capability
"body-markup"), so that what a program sends is checked as a desktop that
renders markup would read it.  CloseNotification closes a notice and
announces it with NotificationClosed, as a desktop does when the user
closes one.
"""
import json
import os
import shutil
import signal
import subprocess
import sys

NAME = "org.freedesktop.Notifications"
PATH = "/org/freedesktop/Notifications"

INTERFACE = """
<node>
  <interface name="org.freedesktop.Notifications">
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/>
      <arg type="u" direction="out"/>
    </method>
    <method name="CloseNotification"><arg type="u" direction="in"/></method>
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="GetServerInformation">
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
    </method>
    <signal name="NotificationClosed"><arg type="u"/><arg type="u"/></signal>
  </interface>
</node>
"""

# The bus's configuration: a session bus, but one that starts no service of
# the system's on demand, so that a notification daemon installed here
# cannot stand in for the test's own, nor answer where a test wants none.
BUS_CONFIGURATION = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=%s</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""

# The reason NotificationClosed gives when the user closed the notice.
CLOSED_BY_USER = 2


def hint_value(name, value):
    """A hint as JSON can hold it; an image as its shape and the length of its pixels."""
    if name == "image-data":
        width, height, stride, alpha, bits, channels, data = value
        return dict(width=width, height=height, rowstride=stride, has_alpha=alpha, bits_per_sample=bits,
                    channels=channels, bytes=len(data))
    return value


def serve(record, ready_fd, quit_on_term=False):
    import gi
    gi.require_version("Gio", "2.0")
    from gi.repository import Gio, GLib

    node = Gio.DBusNodeInfo.new_for_xml(INTERFACE)
    state = dict(next_id=1, open=set())

    def write(entry):
        with open(record, "a") as f:
            f.write(json.dumps(entry, ensure_ascii=False) + "\n")

    def call(connection, sender, path, interface, method, parameters, invocation):
        if method == "Notify":
            app_name, replaces_id, app_icon, summary, body, actions, hints, timeout = parameters.unpack()
            notice_id = replaces_id if replaces_id in state["open"] else state["next_id"]
            if notice_id == state["next_id"]:
                state["next_id"] += 1
            state["open"].add(notice_id)
            write(dict(id=notice_id, app_name=app_name, replaces_id=replaces_id, app_icon=app_icon,
                       summary=summary, body=body, actions=actions, expire_timeout=timeout,
                       hints={k: hint_value(k, v) for k, v in hints.items()}))
            invocation.return_value(GLib.Variant("(u)", (notice_id,)))
        elif method == "CloseNotification":
            (notice_id,) = parameters.unpack()
            state["open"].discard(notice_id)
            connection.emit_signal(None, PATH, NAME, "NotificationClosed",
                                   GLib.Variant("(uu)", (notice_id, CLOSED_BY_USER)))
            invocation.return_value(None)
        elif method == "GetCapabilities":
            invocation.return_value(GLib.Variant("(as)", (["body", "body-markup"],)))
        else:
            invocation.return_value(GLib.Variant("(ssss)", ("recorder", "dawncall tests", "1", "1.2")))

    def bus_acquired(connection, name):
        connection.register_object(PATH, node.interfaces[0], call, None, None)

    def name_acquired(connection, name):
        os.write(ready_fd, b"ready\n")
        os.close(ready_fd)

    loop = GLib.MainLoop()
    if quit_on_term:
        GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGTERM, lambda: loop.quit() or False)
    Gio.bus_own_name(Gio.BusType.SESSION, NAME, Gio.BusNameOwnerFlags.NONE, bus_acquired, name_acquired,
                     lambda connection, name: loop.quit())
    loop.run()


def service_interpreter():
    """A Python with GObject's bindings (python3-gi): Debian installs them
    for its own Python, which may not be the one running the tests."""
    for candidate in (sys.executable, "/usr/bin/python3"):
        if candidate and os.access(candidate, os.X_OK) and subprocess.run(
                [candidate, "-c", "import gi"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0:
            return candidate
    return None


def missing_tools():
    """What the service needs that is not installed, as package names."""
    missing = []
    if shutil.which("dbus-daemon") is None or shutil.which("dbus-send") is None:
        missing.append("dbus-daemon, dbus-bin")
    if service_interpreter() is None:
        missing.append("python3-gi")
    return missing


def write_bus_configuration(folder):
    path = os.path.join(folder, "session-bus.conf")
    with open(path, "w") as f:
        f.write(BUS_CONFIGURATION % folder)
    return path


def end_with_parent():
    """Has the kernel end the bus when the service ends, however it ends."""
    import ctypes
    PR_SET_PDEATHSIG = 1
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGTERM)


def serve_with_own_bus(folder, record):
    reader, writer = os.pipe()
    daemon = subprocess.Popen(["dbus-daemon", "--config-file=" + write_bus_configuration(folder), "--nofork",
                               "--print-address=%d" % writer], pass_fds=(writer,), stdout=subprocess.DEVNULL,
                              preexec_fn=end_with_parent)
    os.close(writer)
    with os.fdopen(reader) as announced:
        address = announced.readline().strip()
    os.environ["DBUS_SESSION_BUS_ADDRESS"] = address
    ready_reader, ready_writer = os.pipe()
    try:
        if os.fork() == 0:
            # Passes the address on once the service owns its name.
            os.close(ready_writer)
            os.read(ready_reader, 64)
            print(address, flush=True)
            os._exit(0)
        os.close(ready_reader)
        serve(record, ready_writer, quit_on_term=True)
    finally:
        daemon.terminate()
        daemon.wait()


class NotificationBus:
    """A session bus of a test's own, and on it, once started, the recording
    notification service."""

    def __init__(self, processes, env, folder):
        self.processes = processes
        self.record = os.path.join(folder, "notices.jsonl")
        configuration = write_bus_configuration(folder)
        _bus, address = processes.start_announcing(
            lambda fd: ["dbus-daemon", "--config-file=" + configuration, "--nofork", "--print-address=%d" % fd], env,
            "session-bus")
        self.env = dict(env, DBUS_SESSION_BUS_ADDRESS=address)

    def start_service(self):
        """Starts the service and returns once it owns its name."""
        self.service, _ready = self.processes.start_announcing(
            lambda fd: [service_interpreter(), os.path.abspath(__file__), self.record, str(fd)], self.env,
            "notification-service")

    def notices(self):
        """Every Notify call so far, oldest first, each a dict of its arguments and the id it was given."""
        if not os.path.exists(self.record):
            return []
        with open(self.record) as f:
            text = f.read()
        return [json.loads(line) for line in text[:text.rfind("\n") + 1].splitlines()]

    def close(self, notice_id):
        """Closes a notice as the user does, and returns once the service has said so on the bus."""
        subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=" + NAME, PATH,
                        NAME + ".CloseNotification", "uint32:%d" % notice_id],
                       env=self.env, check=True, stdout=subprocess.DEVNULL)


if __name__ == "__main__":
    if sys.argv[1] == "--own-bus":
        serve_with_own_bus(sys.argv[2], sys.argv[3])
    else:
        serve(sys.argv[1], int(sys.argv[2]))
