# SPDX-License-Identifier: MIT

"""What a screen reader reads: the program on an X server of its own with an
accessibility bus (AT-SPI) beside it, read through pyatspi as Orca reads it.
Every window is a frame or a dialog named by its caption; every control of
the main window and of the entry editor has a role and a name, and the
edits and fields name their label by a labelled-by relation."""
import os

import harness
from harness import ADD_TITLE, MAIN_TITLE, PATIENCE, wait_for

BUS_LAUNCHER_FOLDERS = ("/usr/libexec", "/usr/lib/at-spi2-core", "/usr/lib/at-spi2")

ENTRIES = [
    dict(title="朝", command="/bin/true", day=3, hour=7, minute=30),
    dict(title="昼休み", day=7, hour=12, minute=0, timeSignal=1),
]

# The controls of the main window's client area in their order, each with
# its role, its name and the names of what labels it.
MAIN_CONTROLS = [
    ("label", "時間", []),
    ("label", "曜", []),
    ("label", "タイトル", []),
    ("label", "02/30", []),  # the count label reads as it shows
    ("push button", "追加(A)...", []),
    ("push button", "編集(E)...", []),
    ("push button", "削除(D)", []),
    ("push button", "▼監視(S)", []),
    ("list", "登録一覧", []),
    ("separator", "", []),
    ("separator", "", []),
    ("separator", "", []),
]
LIST_ITEMS = ["07:30\t水\t朝", "12:00\t--\t*昼休み"]

# The entry editor's controls.  The group box stands first: it lies beneath
# the others.  A closed list box is named by the text it shows, as Qt names
# every combo box on this platform; its label comes by the relation.
EDITOR_CONTROLS = [
    ("panel", "起こすタイミング", []),
    ("label", "タイトル(T)", []),
    ("text", "タイトル(T)", ["タイトル(T)"]),
    ("label", "コマンドライン(C)", []),
    ("text", "コマンドライン(C)", ["コマンドライン(C)"]),
    ("label", "パラメータ(P)", []),
    ("text", "パラメータ(P)", ["パラメータ(P)"]),
    ("label", "起動ディレクトリ(D)", []),
    ("text", "起動ディレクトリ(D)", ["起動ディレクトリ(D)"]),
    ("combo box", "--", ["曜日"]),
    ("label", "曜日", []),
    ("separator", "", []),
    ("label", "時", []),
    ("scroll bar", "時", ["時"]),
    ("label", "分", []),
    ("scroll bar", "分", ["分"]),
    ("check box", "最小化で起動", []),
    ("check box", "時報を告げる", []),
    ("push button", "参照(B)...", []),
    ("separator", "", []),
    ("push button", "OK", []),
    ("push button", "ｷｬﾝｾﾙ", []),
    ("push button", "現在時刻", []),  # the tiny Now button
    ("text", "時", ["時"]),  # the hour and minute fields, labelled by the units after them
    ("text", "分", ["分"]),
]


def bus_launcher():
    for folder in BUS_LAUNCHER_FOLDERS:
        path = os.path.join(folder, "at-spi-bus-launcher")
        if os.access(path, os.X_OK):
            return path
    return None


class Accessibility(harness.ProgramTest):

    def setUp(self):
        try:
            import pyatspi  # noqa: F401 (only whether it is there)
        except ImportError:
            self.skipTest("not installed: python3-pyatspi")
        if bus_launcher() is None:
            self.skipTest("not installed: at-spi2-core")
        super().setUp()
        self.start_accessibility_bus()

    def start_accessibility_bus(self):
        """The accessibility bus, on the display's session bus."""
        self.display.env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
        # pyatspi finds the accessibility bus through the session bus.
        os.environ["DBUS_SESSION_BUS_ADDRESS"] = self.display.env["DBUS_SESSION_BUS_ADDRESS"]
        os.environ["DISPLAY"] = self.display.env["DISPLAY"]
        self.processes.start([bus_launcher(), "--launch-immediately"], self.display.env, "at-spi-bus")

    # ---- reading the tree ----

    def application(self):
        import pyatspi

        def found():
            try:
                desktop = pyatspi.Registry.getDesktop(0)
                return next((app for app in desktop if app is not None and app.name == "dawncall"), None)
            except Exception:  # the bus is still coming up
                return None
        return wait_for(found, PATIENCE, "the program on the accessibility bus")

    def top_level(self, role, name):
        return wait_for(lambda: next((w for w in self.application() if w.getRoleName() == role and w.name == name),
                                     None), PATIENCE, "a %s named %r" % (role, name))

    @staticmethod
    def labelled_by(accessible):
        import pyatspi
        names = []
        for relation in accessible.getRelationSet():
            if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY:
                names += [relation.getTarget(i).name for i in range(relation.getNTargets())]
        return names

    def client_controls(self, window):
        """The controls of a window's client area, as (role, name, labelled by)."""
        clients = [child for child in window if child.getRoleName() == "filler"]
        self.assertEqual(len(clients), 1, "the client area of %r" % window.name)
        return [(c.getRoleName(), c.name, self.labelled_by(c)) for c in clients[0]], clients[0]

    def assertControls(self, actual, expected, what):
        for i, (got, want) in enumerate(zip(actual, expected)):
            self.assertEqual(got, want, "%s, control %d" % (what, i + 1))
        self.assertEqual(len(actual), len(expected), "%s: the number of controls" % what)

    # ---- the test ----

    def test_every_control_has_a_role_and_a_name(self):
        program, display = self.program, self.display
        program.write_profile(harness.profile_bytes(ENTRIES))
        program.start()
        main = program.wait_main_window()

        frame = self.top_level("frame", MAIN_TITLE)
        controls, client = self.client_controls(frame)
        self.assertControls(controls, MAIN_CONTROLS, "the main window")
        listbox = client[MAIN_CONTROLS.index(("list", "登録一覧", []))]
        self.assertEqual([(item.getRoleName(), item.name) for item in listbox],
                         [("list item", text) for text in LIST_ITEMS])

        display.activate(main)
        display.key("alt+a")
        display.wait_window(ADD_TITLE)
        dialog = self.top_level("dialog", ADD_TITLE)
        controls, _client = self.client_controls(dialog)
        self.assertControls(controls, EDITOR_CONTROLS, "the entry editor")

        # The window is named by its caption while minimized, too.
        display.key("Escape")
        display.activate(main)
        program.press_watch()
        wait_for(lambda: display.is_minimized(main), PATIENCE, "the watch button to minimize the window")
        self.assertEqual(self.top_level("frame", MAIN_TITLE).name, MAIN_TITLE)


if __name__ == "__main__":
    harness.main()
