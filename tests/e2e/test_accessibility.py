# SPDX-License-Identifier: MIT

"""What a screen reader reads: the program on an X server of its own with an
accessibility bus (AT-SPI) beside it, read through pyatspi as Orca reads it.
Every window is a frame or a dialog named by its caption; every control of
the main window and of every dialog has a role, a name as a sighted user
reads it, a value, a shortcut and a description, and the edits and fields
name their label by a labelled-by relation.  The same kinds of controls in
a dialog of Qt's own widgets are read beside them; the focus events while
Tab walks the entry editor are those a reader announces, and the time
signal announces itself as an alert."""
import json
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
    ("push button", "追加...", []),
    ("push button", "編集...", []),
    ("push button", "削除", []),
    ("push button", "▼監視", []),
    ("list", "登録一覧", []),
    ("separator", "", []),
    ("separator", "", []),
    ("separator", "", []),
]
LIST_ITEMS = ["07:30, 水, 朝", "12:00, 毎日, *昼休み"]

# The entry editor's controls.  The group box stands first: it lies beneath
# the others.  The day box is named by its label, which it also names by the
# relation; the hour and minute fields are labelled by the units after them.
EDITOR_CONTROLS = [
    ("panel", "起こすタイミング", []),
    ("label", "タイトル", []),
    ("text", "タイトル", ["タイトル"]),
    ("label", "コマンドライン", []),
    ("text", "コマンドライン", ["コマンドライン"]),
    ("label", "パラメータ", []),
    ("text", "パラメータ", ["パラメータ"]),
    ("label", "起動ディレクトリ", []),
    ("text", "起動ディレクトリ", ["起動ディレクトリ"]),
    ("combo box", "曜日", ["曜日"]),
    ("text", "時", ["時"]),
    ("text", "分", ["分"]),
    ("push button", "現在時刻", []),  # the tiny Now button
    ("label", "曜日", []),
    ("separator", "", []),
    ("label", "時", []),
    ("scroll bar", "時", ["時"]),
    ("label", "分", []),
    ("scroll bar", "分", ["分"]),
    ("check box", "最小化で起動", []),
    ("check box", "時報を告げる", []),
    ("push button", "参照...", []),
    ("separator", "", []),
    ("push button", "OK", []),
    ("push button", "ｷｬﾝｾﾙ", []),
]


def bus_launcher():
    for folder in BUS_LAUNCHER_FOLDERS:
        path = os.path.join(folder, "at-spi-bus-launcher")
        if os.access(path, os.X_OK):
            return path
    return None


class AccessibilityTest(harness.ProgramTest):
    """A test with an accessibility bus beside its display.  pyatspi keeps
    the first bus it reached for the whole process, so each test class runs
    in a process of its own (one ctest each) and has one test."""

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

    def application(self, name="dawncall"):
        import pyatspi

        def found():
            try:
                desktop = pyatspi.Registry.getDesktop(0)
                return next((app for app in desktop if app is not None and app.name == name), None)
            except Exception:  # the bus is still coming up
                return None
        return wait_for(found, PATIENCE, "%s on the accessibility bus" % name)

    def top_level(self, role, name, application="dawncall"):
        return wait_for(lambda: next((w for w in self.application(application)
                                      if w.getRoleName() == role and w.name == name), None),
                        PATIENCE, "a %s named %r" % (role, name))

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

# ---- the table: role, name, value, shortcut, description ----

def row(accessible):
    """What a reader reads of one object: its role, its name, its value (the
    text of a text, or the number of a value), its shortcut (the key binding
    of its first action) and its description."""
    value = ""
    try:
        text = accessible.queryText()
        value = text.getText(0, text.characterCount)
    except NotImplementedError:
        try:
            value = "%g" % accessible.queryValue().currentValue
        except NotImplementedError:
            pass
    shortcut = ""
    try:
        action = accessible.queryAction()
        if action.nActions > 0:
            shortcut = action.getKeyBinding(0)
    except NotImplementedError:
        pass
    return [accessible.getRoleName(), accessible.name, value, shortcut, accessible.description]


def rows(container):
    """The rows of a container's children, a list's items after the list."""
    out = []
    for child in container:
        out.append(row(child))
        if child.getRoleName() in ("list", "combo box"):
            for item in (child if child.getRoleName() == "list" else child[0]):
                out.append(["  " + r if i == 0 else r for i, r in enumerate(row(item))])
    return out


class Accessibility(AccessibilityTest):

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


class ReaderTest(AccessibilityTest):
    """A test that also reads what a reader hears: the events of the bus."""

    def setUp(self):
        super().setUp()
        self.events = []

    # ---- events ----

    def listen(self, *kinds):
        import pyatspi

        def heard(event):
            try:
                source = event.source
                self.events.append((event.type, event.detail1, source.getRoleName(), source.name,
                                    source.description))
            except Exception:  # the object went away meanwhile
                pass
        pyatspi.Registry.registerEventListener(heard, *kinds)
        self.addCleanup(pyatspi.Registry.deregisterEventListener, heard, *kinds)

    @staticmethod
    def pump():
        """Lets the events that have come in reach the listeners."""
        from gi.repository import GLib
        context = GLib.MainContext.default()
        while context.pending():
            context.iteration(False)

    def wait_event(self, matches, what):
        def found():
            self.pump()
            return next((e for e in self.events if matches(e)), None)
        return wait_for(found, PATIENCE, what)

    # ---- windows ----

    def open_window(self, keys, role, title):
        display = self.display
        display.activate(self.main)
        display.key(*keys)
        window = display.wait_window(title, exclude=(self.main,))
        display.wait_focus(window, "the %s to take the focus" % title)
        return window, self.top_level(role, title)

    def table_of(self, window):
        clients = [child for child in window if child.getRoleName() == "filler"]
        return [row(window)] + rows(clients[0] if clients else window)



class TableOfEveryWindow(ReaderTest):
    """The table of every window, beside a dialog of Qt's own widgets."""

    def test_every_window_read_beside_qt(self):
        program, display = self.program, self.display
        program.write_profile(harness.profile_bytes(ENTRIES))
        program.start()
        self.main = program.wait_main_window()
        tables = {"main window": self.table_of(self.top_level("frame", MAIN_TITLE))}

        for name, keys, role, title in (
                ("entry editor", ["alt+a"], "dialog", ADD_TITLE),
                ("watch interval", ["alt+f", "s", "t"], "dialog", "監視間隔の設定"),
                ("time-signal settings", ["alt+f", "s", "s"], "dialog", "時報の設定"),
                ("about", ["alt+h", "a"], "dialog", "バージョン情報")):
            window, accessible = self.open_window(keys, role, title)
            tables[name] = self.table_of(accessible)
            display.key("Escape")
            display.wait_gone(window, what="the %s to close on Esc" % title)

        program.click_list_line(0)
        window, accessible = self.open_window(["alt+d"], "dialog", MAIN_TITLE)
        tables["delete confirmation"] = self.table_of(accessible)
        display.key("n")
        display.wait_gone(window, what="the question to close on n")

        native = self.processes.start([os.path.join(os.path.dirname(harness.Config.drag_source),
                                                    "e2e_native_dialog")], self.display.env, "native")
        self.addCleanup(self.processes.end, native)
        tables["Qt's own widgets"] = self.table_of(self.top_level("dialog", "native", "e2e_native_dialog"))

        with open(os.path.join(self.output, "tables.json"), "w") as f:
            json.dump(tables, f, ensure_ascii=False, indent=1)
        for name, expected in EXPECTED_TABLES.items():
            self.assertEqual(tables[name], expected, name)

        # Qt's own widgets of the same kinds take the same roles and the same
        # shortcuts; where Qt reads the bracketed key as a word ("タイトル(T)"),
        # names a drop-down list by its value and reads a line's tabs, the
        # program reads what a sighted user reads.
        native = {r[0].strip() + ":" + r[1]: r for r in tables["Qt's own widgets"]}
        ours = {r[0].strip() + ":" + r[1]: r
                for r in tables["entry editor"] + tables["main window"] + tables["time-signal settings"]}
        for qt, program in (("text:タイトル(T)", "text:タイトル"), ("push button:参照(B)...", "push button:参照..."),
                            ("combo box:--", "combo box:曜日"), ("check box:最小化で起動", "check box:最小化で起動"),
                            ("radio button:真ん中", "radio button:真ん中"),
                            ("list item:07:30\t--\t朝", "list item:07:30, 水, 朝")):
            self.assertIn(qt, native)
            self.assertEqual(native[qt][0].strip(), ours[program][0].strip(), "the role of " + program)
            if native[qt][3].startswith("Alt+"):
                self.assertEqual(native[qt][3], ours[program][3], "the shortcut of " + program)
        native_bar = next(r for r in tables["Qt's own widgets"] if r[0] == "scroll bar")
        self.assertEqual(native_bar[2], "5")
        self.assertEqual(tables["watch interval"][4], ["scroll bar", "監視間隔", "5", "", ""])


# What a reader reads of every window, row by row: the window, then its
# controls in their order (a list's items after it), each as role, name,
# value, shortcut and description.
EXPECTED_TABLES = {
    'main window': [
        ['frame', 'ドーンコール', '', '', ''],
        ['label', '時間', '', '', ''],
        ['label', '曜', '', '', ''],
        ['label', 'タイトル', '', '', ''],
        ['label', '02/30', '', '', ''],
        ['push button', '追加...', '', 'Alt+A', ''],
        ['push button', '編集...', '', 'Alt+E', ''],
        ['push button', '削除', '', 'Alt+D', ''],
        ['push button', '▼監視', '', 'Alt+S', ''],
        ['list', '登録一覧', '', '', ''],
        ['  list item', '07:30, 水, 朝', '', '', ''],
        ['  list item', '12:00, 毎日, *昼休み', '', '', ''],
        ['separator', '', '', '', ''],
        ['separator', '', '', '', ''],
        ['separator', '', '', '', ''],
    ],
    'entry editor': [
        ['dialog', '実行ファイルの追加', '', '', ''],
        ['panel', '起こすタイミング', '', '', ''],
        ['label', 'タイトル', '', '', ''],
        ['text', 'タイトル', '', 'Alt+T', ''],
        ['label', 'コマンドライン', '', '', ''],
        ['text', 'コマンドライン', '', 'Alt+C', ''],
        ['label', 'パラメータ', '', '', ''],
        ['text', 'パラメータ', '', 'Alt+P', ''],
        ['label', '起動ディレクトリ', '', '', ''],
        ['text', '起動ディレクトリ', '', 'Alt+D', ''],
        ['combo box', '曜日', '毎日', '', ''],
        ['  list item', '日', '', '', ''],
        ['  list item', '月', '', '', ''],
        ['  list item', '火', '', '', ''],
        ['  list item', '水', '', '', ''],
        ['  list item', '木', '', '', ''],
        ['  list item', '金', '', '', ''],
        ['  list item', '土', '', '', ''],
        ['  list item', '毎日', '', '', ''],
        ['text', '時', '00', '', ''],
        ['text', '分', '00', '', ''],
        ['push button', '現在時刻', '', '', ''],
        ['label', '曜日', '', '', ''],
        ['separator', '', '', '', ''],
        ['label', '時', '', '', ''],
        ['scroll bar', '時', '', '', ''],
        ['label', '分', '', '', ''],
        ['scroll bar', '分', '', '', ''],
        ['check box', '最小化で起動', '', '', ''],
        ['check box', '時報を告げる', '', '', ''],
        ['push button', '参照...', '', 'Alt+B', ''],
        ['separator', '', '', '', ''],
        ['push button', 'OK', '', '', ''],
        ['push button', 'ｷｬﾝｾﾙ', '', '', ''],
    ],
    'watch interval': [
        ['dialog', '監視間隔の設定', '', '', ''],
        ['panel', '監視間隔', '', '', ''],
        ['push button', 'OK', '', '', ''],
        ['push button', 'ｷｬﾝｾﾙ', '', '', ''],
        ['scroll bar', '監視間隔', '5', '', ''],
        ['label', '5', '', '', ''],
        ['label', '秒', '', '', ''],
        ['separator', '', '', '', ''],
    ],
    'time-signal settings': [
        ['dialog', '時報の設定', '', '', ''],
        ['panel', '時報の配色', '', '', ''],
        ['panel', '消去時間', '', '', ''],
        ['panel', '時報表示の位置', '', '', ''],
        ['radio button', '左上', '', '', ''],
        ['radio button', '右上', '', '', ''],
        ['radio button', '真ん中', '', '', ''],
        ['radio button', '左下', '', '', ''],
        ['radio button', '右下', '', '', ''],
        ['check box', '時報を自動的に消す', '', '', ''],
        ['push button', 'OK', '', '', ''],
        ['push button', 'ｷｬﾝｾﾙ', '', '', ''],
        ['scroll bar', '消去時間', '3', '', ''],
        ['label', '3', '', '', ''],
        ['label', '秒', '', '', ''],
        ['separator', '', '', '', ''],
        ['push button', '文字色...', '', 'Alt+T', ''],
        ['push button', '背景色...', '', 'Alt+B', ''],
        ['separator', '', '', '', ''],
    ],
    'about': [
        ['dialog', 'バージョン情報', '', '', ''],
        ['push button', 'OK', '', '', ''],
        ['label', '毎日の予定をお知らせします', '', '', ''],
        ['label', 'ドーンコール Ver.1.10', '', '', ''],
        ['image', '', '', '', ''],
        ['separator', '', '', '', ''],
    ],
    'delete confirmation': [
        ['dialog', 'ドーンコール', '', '', ''],
        ['label', '07:30 水 朝\n\n上記の登録を削除しますか？', '', '', ''],
        ['push button', 'はい', '', 'Alt+Y', ''],
        ['push button', 'いいえ', '', 'Alt+N', ''],
    ],
}


class FocusEvents(ReaderTest):
    """What a reader announces while Tab walks the entry editor: the focus
    events, each control by its role and name."""

    def test_tab_through_the_editor(self):
        program, display = self.program, self.display
        # Listening before the program starts: it learns of the listeners as
        # it comes up, where one registered later reaches it in its own time.
        self.listen("object:state-changed:focused")
        program.start()
        self.main = program.wait_main_window()
        window, _accessible = self.open_window(["alt+a"], "dialog", ADD_TITLE)
        self.wait_event(lambda e: e[1] == 1 and e[3] == "タイトル", "the title field's focus event")
        for _ in EDITOR_TAB_ORDER[1:]:
            heard = len([e for e in self.events if e[1] == 1])
            display.key("Tab")
            wait_for(lambda: self.pump() or len([e for e in self.events if e[1] == 1]) > heard, PATIENCE,
                     "the focus event of the next Tab")
        focused = [(e[2], e[3]) for e in self.events if e[1] == 1]
        with open(os.path.join(self.output, "events.json"), "w") as f:
            json.dump(self.events, f, ensure_ascii=False, indent=1)
        self.assertEqual(focused[-len(EDITOR_TAB_ORDER):], EDITOR_TAB_ORDER)


# The entry editor's tab stops, in the order Tab takes them, as the focus
# events name them.
EDITOR_TAB_ORDER = [
    ("text", "タイトル"),
    ("text", "コマンドライン"),
    ("text", "パラメータ"),
    ("text", "起動ディレクトリ"),
    ("combo box", "曜日"),
    ("text", "時"),
    ("text", "分"),
    ("push button", "現在時刻"),
    ("check box", "最小化で起動"),
    ("check box", "時報を告げる"),
    ("push button", "参照..."),
    ("push button", "OK"),
    ("push button", "ｷｬﾝｾﾙ"),
    ("text", "タイトル"),
]


class SignalAnnouncement(ReaderTest):
    """The time signal, opened by the watch, announces itself as an alert
    named by its date and time, its message as the description."""

    def test_the_time_signal_is_an_alert(self):
        program = self.program
        entry = dict(title="お茶の時間", day=7, hour=14, minute=28, timeSignal=1)
        program.write_profile(harness.profile_bytes([entry], settings=harness.settings_bytes(autoErase=0)))
        # Listening before the program starts, as above.
        self.listen("window:activate", "window:create", "object:state-changed:showing",
                    "object:property-change:accessible-description", "object:property-change:accessible-name")
        program.start(fake_time="2026-12-16 14:27:57", options=["-iconic"])
        window = self.display.wait_window("2026/12/16(Wed) 14:28", timeout=60)
        alert = self.top_level("alert", "2026/12/16(Wed) 14:28")
        self.wait_event(lambda e: e[2] == "alert" and e[4] == "お茶の時間", "the alert's description to be told")
        told = [e for e in self.events if e[2] == "alert"]
        with open(os.path.join(self.output, "events.json"), "w") as f:
            json.dump({"row": row(alert), "events": told}, f, ensure_ascii=False, indent=1)
        self.assertEqual(row(alert), ["alert", "2026/12/16(Wed) 14:28", "", "", "お茶の時間"])
        self.assertIn("window:activate", [e[0] for e in told])
        self.display.activate(window)
        self.display.key("Return")
        self.display.wait_gone(window, what="the time signal to close on Enter")


if __name__ == "__main__":
    harness.main()
