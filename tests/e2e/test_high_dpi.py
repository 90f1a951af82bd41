# SPDX-License-Identifier: MIT

"""The program on a screen of scale 2, asked for in either of the desktop's
ways (Xft.dpi 192 in the X resources, or QT_SCREEN_SCALE_FACTORS=2): each
window is exactly twice its size at scale 1 and shows the same picture, but
drawn at the screen's resolution rather than the scale-1 picture enlarged:
text in the font's doubled size, check boxes twice as large, the icon with
each of its pixels a 2 x 2 block.  The program's own units stay those of
scale 1, so its windows are laid out as before."""
import os
import shutil

import harness
from harness import ABOUT_TITLE, EDIT_TITLE, PATIENCE, wait_for

ENTRIES = [
    dict(title="朝のメール確認", command="/usr/bin/true", day=7, hour=7, minute=30),
    dict(title="時報です", day=7, hour=7, minute=30, timeSignal=1),
]
SIGNAL_TITLE = "2026/12/16(Wed) 07:30"


# Parts of the windows, as x, y, width, height in pixels at scale 1 inside
# the window's own area (the main window's menu bar included).  Each shows
# text, which at scale 2 is drawn anew in the font's doubled size.
TEXTS = {
    "main": [("the menu bar", (0, 0, 392, 20)), ("the column labels", (16, 28, 146, 16)),
             ("the first line of the list", (17, 53, 230, 16)), ("the Add button", (280, 60, 100, 30))],
    "editor": [("the title label", (16, 16, 152, 20)), ("the group box's label", (16, 144, 200, 16)),
               ("the time-signal box's label", (264, 216, 112, 20)), ("the OK button", (160, 248, 100, 30))],
    "about": [("the version line", (72, 8, 248, 16))],
    "signal": [("the drawing", (1, 1, 384, 48))],
}
# The editor's title edit blinks its caret: left out where pictures are compared.
CARET_FIELD = (176, 16, 200, 24)
# The inside of the editor's time-signal check box, white, in the control's
# left part (the box at 120, 108 dialog units).
TIME_SIGNAL_BOX = (240, 216, 24, 20)
# The About box's icon, 32 x 32 pixels at 8, 8 dialog units.
ICON = (16, 16, 32, 32)
WHITE = b"\xff\xff\xff"


class Shot:
    """A window's size on the screen and its picture once drawn, frame left
    out; ignore holds rectangles of the window where a caret blinks."""

    def __init__(self, display, window, ignore=()):
        x, y, self.width, self.height = display.geometry(window)
        picture = display.still_picture([(x + left, y + top, width, height) for left, top, width, height in ignore])
        self.pixels = picture.region(x, y, self.width, self.height)

    def size(self):
        return self.width, self.height

    def region(self, x, y, width, height):
        return b"".join(self.pixels[3 * (row * self.width + x):3 * (row * self.width + x + width)]
                        for row in range(y, y + height))

    def without(self, x, y, width, height):
        """The whole picture with a rectangle blacked out."""
        pixels = bytearray(self.pixels)
        for row in range(y, y + height):
            start = 3 * (row * self.width + x)
            pixels[start:start + 3 * width] = bytes(3 * width)
        return bytes(pixels)


def scaled(box, scale):
    return tuple(scale * v for v in box)


def enlarged(pixels, width):
    """A picture width pixels wide made twice as large by repeating each
    pixel as a 2 x 2 block, as a plain enlargement does."""
    rows = []
    for start in range(0, len(pixels), 3 * width):
        line = pixels[start:start + 3 * width]
        doubled = b"".join(line[i:i + 3] * 2 for i in range(0, len(line), 3))
        rows += [doubled, doubled]
    return b"".join(rows)


def finer_than_blocks(pixels, width):
    """How many of the picture's 2 x 2 blocks (at even x and y) are not of
    one colour: none in a plain enlargement."""
    row = 3 * width
    count = 0
    for top in range(0, len(pixels) - row, 2 * row):
        for x in range(0, row - 3, 6):
            block = {pixels[top + x:top + x + 3], pixels[top + x + 3:top + x + 6],
                     pixels[top + row + x:top + row + x + 3], pixels[top + row + x + 3:top + row + x + 6]}
            count += len(block) > 1
    return count


def box_of(pixels, width, keep):
    """The box (left, top, right, bottom; right and bottom exclusive) of the
    pixels for which keep(colour) holds, or None."""
    xs, ys = [], []
    for i in range(0, len(pixels), 3):
        if keep(pixels[i:i + 3]):
            xs.append(i // 3 % width)
            ys.append(i // 3 // width)
    return (min(xs), min(ys), max(xs) + 1, max(ys) + 1) if xs else None


def ink_box(pixels, width):
    """The box of what is drawn on the picture's commonest colour."""
    colours = {}
    for i in range(0, len(pixels), 3):
        colours[pixels[i:i + 3]] = colours.get(pixels[i:i + 3], 0) + 1
    background = max(colours, key=colours.get)
    return box_of(pixels, width, lambda colour: colour != background)


class HighDpi(harness.ProgramTest):

    def look(self, name, environment=None):
        """Runs the program once and takes its four windows: the main window,
        the entry editor, the About box and a time signal."""
        display = self.display
        program = harness.Program(display, self.processes, self.folder(name), self.program.runtime)
        program.write_profile(harness.profile_bytes(ENTRIES, harness.settings_bytes(watchInterval=1, autoErase=0)))
        clock = harness.SettableClock(os.path.join(self.scratch, name + ".clock"), "2026-12-16 07:00:00")
        # The pointer stays out of the windows, so that no button is lit up
        # by it being over it.
        display.run("xdotool", "mousemove", "0", "0")
        saved = dict(display.env)
        display.env.update(environment or {})
        try:
            program.start(clock=clock, name=name)
        finally:
            display.env = saved
        shots = {}
        main = program.wait_main_window()
        display.activate(main)
        shots["main"] = Shot(display, main)

        display.key("alt+e")
        editor = display.wait_window(EDIT_TITLE)
        display.activate(editor)
        # The caret's place at either scale.
        shots["editor"] = Shot(display, editor, ignore=(CARET_FIELD, scaled(CARET_FIELD, 2)))
        display.key("Escape")
        display.wait_gone(editor)

        display.activate(main)
        display.key("alt+h", "a")
        about = display.wait_window(ABOUT_TITLE)
        display.activate(about)
        shots["about"] = Shot(display, about)
        display.key("Escape")
        display.wait_gone(about)

        # The time signal is drawn by the program into the window's image.
        clock.set("2026-12-16 07:29:58")
        display.activate(main)
        display.key("alt+s")
        signal = display.wait_window(SIGNAL_TITLE)
        display.run("xdotool", "mousemove", "0", "0")
        shots["signal"] = Shot(display, signal)
        self.processes.end(program.process)
        display.wait_gone(main)
        return shots

    def assertTwiceAsLarge(self, box, box_two, what):
        """box_two is box at twice the size, give or take the pixel or two in
        which a font or a style's drawing differs between sizes."""
        for edge, a, b in zip(("left", "top", "right", "bottom"), box, box_two):
            self.assertLessEqual(abs(b - 2 * a), 2, "%s's %s edge: %d at scale 1, %d at 2" % (what, edge, a, b))

    def test_scale_two_doubles_every_window_and_draws_it_at_full_resolution(self):
        if shutil.which("xrdb") is None:
            self.skipTest("not installed: xrdb")
        one = self.look("one")
        factor = self.look("factor", {"QT_SCREEN_SCALE_FACTORS": "2"})
        self.display.run("xrdb", "-merge", input=b"Xft.dpi: 192\n")
        xft = self.look("xft")
        ways = (("QT_SCREEN_SCALE_FACTORS=2", factor), ("Xft.dpi 192", xft))
        for way, two in ways:
            for name, small in one.items():
                with self.subTest(way=way, window=name):
                    self.assertEqual(two[name].size(), (2 * small.width, 2 * small.height),
                                     "the window is not twice its size at scale 1")
        for name in one:
            with self.subTest(window=name, compared="the two ways to scale 2"):
                self.assertEqual(factor[name].without(*scaled(CARET_FIELD, 2)),
                                 xft[name].without(*scaled(CARET_FIELD, 2)),
                                 "the window looks different with Xft.dpi 192 and QT_SCREEN_SCALE_FACTORS=2")

        for way, two in ways:
            for name, parts in TEXTS.items():
                for part, box in parts:
                    small = one[name].region(*box)
                    large = two[name].region(*scaled(box, 2))
                    with self.subTest(way=way, window=name, part=part):
                        self.assertNotEqual(large, enlarged(small, box[2]), "the scale-1 picture enlarged")
                        self.assertGreater(finer_than_blocks(large, 2 * box[2]), 0,
                                           "drawn in 2 x 2 blocks, as a scale-1 picture enlarged")
                        ink, ink_two = ink_box(small, box[2]), ink_box(large, 2 * box[2])
                        self.assertIsNotNone(ink, "nothing drawn at scale 1")
                        self.assertIsNotNone(ink_two, "nothing drawn at scale 2")
                        self.assertTwiceAsLarge(ink, ink_two, "the text")

            with self.subTest(way=way, part="the time-signal check box"):
                inside = box_of(one["editor"].region(*TIME_SIGNAL_BOX), TIME_SIGNAL_BOX[2], lambda c: c == WHITE)
                inside_two = box_of(two["editor"].region(*scaled(TIME_SIGNAL_BOX, 2)), 2 * TIME_SIGNAL_BOX[2],
                                    lambda c: c == WHITE)
                self.assertIsNotNone(inside, "no check box at scale 1")
                self.assertIsNotNone(inside_two, "no check box at scale 2")
                self.assertTwiceAsLarge(inside, inside_two, "the box")

            with self.subTest(way=way, part="the icon"):
                icon = one["about"].region(*ICON)
                self.assertGreater(len(set(icon[i:i + 3] for i in range(0, len(icon), 3))), 2, "no icon at scale 1")
                # Pixel art: each of its pixels becomes a 2 x 2 block, unblurred.
                self.assertEqual(two["about"].region(*scaled(ICON, 2)), enlarged(icon, ICON[2]),
                                 "the icon at scale 2 is not the icon's pixels doubled")


class HighDpiUnderXfwm4(HighDpi):
    window_manager = "xfwm4"


if __name__ == "__main__":
    harness.main()
