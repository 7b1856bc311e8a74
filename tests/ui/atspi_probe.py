#!/usr/bin/python3
# Reads the client's window through the accessibility bus (AT-SPI), as a screen reader does,
# and prints JSON for the test that drives it.
#   atspi_probe.py APP tree              every node of the app's tree
#   atspi_probe.py APP action ROLE NAME  runs the first action of the first node with that
#                                        role whose name starts with NAME and that is not
#                                        hidden (it may be scrolled out of the window)
import json
import sys

import pyatspi


def states_of(node):
    try:
        return sorted(pyatspi.stateToString(s) for s in node.getState().getStates())
    except Exception:
        return []


# A node the toolkit hides has no size; one scrolled out of the window keeps its size.
def size_of(node):
    try:
        extents = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        return [extents.width, extents.height]
    except Exception:
        return [0, 0]


def walk(node, depth, out):
    if node is None:
        return
    out.append({
        "depth": depth,
        "role": node.getRoleName(),
        "name": node.name or "",
        "description": node.description or "",
        "states": states_of(node),
        "size": size_of(node),
    })
    for i in range(node.childCount):
        walk(node.getChildAtIndex(i), depth + 1, out)


def application(name):
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.name == name:
            return app
    return None


def find(node, role, name):
    if node is None:
        return None
    if node.getRoleName() == role and (node.name or "").startswith(name) and min(size_of(node)) > 0:
        return node
    for i in range(node.childCount):
        found = find(node.getChildAtIndex(i), role, name)
        if found is not None:
            return found
    return None


def main():
    app = application(sys.argv[1])
    if app is None:
        print(json.dumps({"error": "no application " + sys.argv[1]}))
        return
    if sys.argv[2] == "tree":
        out = []
        walk(app, 0, out)
        print(json.dumps({"nodes": out}, ensure_ascii=False))
    elif sys.argv[2] == "action":
        node = find(app, sys.argv[3], sys.argv[4])
        if node is None:
            print(json.dumps({"error": "no shown %s named %s" % (sys.argv[3], sys.argv[4])}, ensure_ascii=False))
            return
        action = node.queryAction()
        names = [action.getName(i) for i in range(action.nActions)]
        # The control's own action (press or toggle), not "SetFocus".
        index = next((i for i, n in enumerate(names) if n in ("Press", "Toggle", "press", "toggle")), 0)
        print(json.dumps({"done": bool(action.doAction(index)), "action": names[index] if names else ""},
                         ensure_ascii=False))


main()
