#!/usr/bin/python3
"""What a screen reader learns of a running program through AT-SPI.

  atspi_probe.py APPLICATION tree   every object of every window, one a line:
                                    window, role, name, description, flags, the
                                    content of a text field, and its place on the
                                    screen as x,y,width,height
  atspi_probe.py APPLICATION focus  the focused object: role and name

Flags: S showing, F focusable, * focused, T text selected, D disabled. Fields are separated
by tabs; tabs and line ends inside a text are written as spaces. Exit code 2 when the
application is not on the accessibility bus (yet).
"""
import sys

import pyatspi


def clean(text):
    return " ".join((text or "").split("\n")).replace("\t", " ")


def flags(accessible):
    states = accessible.getState()
    return "".join(
        letter
        for letter, state in (("S", pyatspi.STATE_SHOWING), ("F", pyatspi.STATE_FOCUSABLE),
                              ("*", pyatspi.STATE_FOCUSED))
        if states.contains(state)) + ("T" if selected(accessible) else "") + (
            "" if states.contains(pyatspi.STATE_ENABLED) else "D")


def content(accessible):
    if accessible.getRoleName() != "text":
        return ""
    text = accessible.queryText()
    return clean(text.getText(0, text.characterCount))


def selected(accessible):
    return accessible.getRoleName() == "text" and accessible.queryText().getNSelections() > 0


def extents(accessible):
    try:
        box = accessible.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        return "%d,%d,%d,%d" % (box.x, box.y, box.width, box.height)
    except Exception:  # an object without a place
        return ""


def walk(accessible, depth=0):
    # A bound against a broken tree that points back at itself.
    if accessible is None or depth > 40:
        return
    yield accessible
    for child in accessible:
        yield from walk(child, depth + 1)


def application(name):
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == name:
            return app
    return None


def main():
    app = application(sys.argv[1])
    if app is None:
        return 2
    lines = []
    for window in app:
        if window is None:
            continue
        for accessible in walk(window):
            try:
                line = (clean(window.name), accessible.getRoleName(), clean(accessible.name),
                        clean(accessible.description), flags(accessible), content(accessible),
                        extents(accessible))
            except Exception:  # an object that went away while it was read
                continue
            if sys.argv[2] == "tree":
                lines.append("\t".join(line))
            elif "*" in line[4]:
                lines = ["\t".join(line[1:3])]
    print("\n".join(lines))
    return 0


if __name__ == "__main__":
    sys.exit(main())
