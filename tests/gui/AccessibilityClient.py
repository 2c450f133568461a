#!/usr/bin/python3
# What a screen reader does, for AccessibilityGuiTest: reads a program's
# tree from the accessibility bus, does a "click", selects a list item, and
# listens for events.
#
#   tree APP                  one line per node: depth, role, name, states, actions
#   click APP ROLE NAME       the first node with that role and name
#   select APP LIST INDEX     selects item INDEX of the LIST-th list
#   watch APP SECONDS EVENT...  prints "ready", then each event of APP (its
#                             type, role, name, detail1, and the text a text
#                             event carries)
#   time APP TRIGGER          prints "ready", waits for the file TRIGGER, then
#                             the milliseconds each frame's extents took
#   fresh APP FRAME           as a client new to the bus: the milliseconds to
#                             the application's name, then to the whole tree
#                             of its window FRAME
#   read APP ROLE NAME        the first node with that role and name, one
#                             "field\tvalue" a line: description, text,
#                             value, index (in its parent), of (its parent's
#                             child count), states, actions
#   keys SECONDS TAKE...      prints "ready", then each key a program offers
#                             ("press" or "release", its name), taking those
#                             named in TAKE so the program never sees them
import os
import sys
import time

import pyatspi
from gi.repository import GLib


def application(name, timeout=10):
    end = time.time() + timeout
    while time.time() < end:
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            if app is not None and app.name == name and app.childCount > 0:
                return app
        time.sleep(0.2)
    sys.exit("no application %s on the bus" % name)


def walk(node, depth=0):
    yield depth, node
    for child in node:
        if child is not None:
            yield from walk(child, depth + 1)


def actions(node):
    try:
        action = node.queryAction()
    except NotImplementedError:
        return []
    return [action.getName(i) for i in range(action.nActions)]


def line(depth, node):
    states = ",".join(sorted(pyatspi.stateToString(s) for s in node.getState().getStates()))
    name = node.name.replace("\n", "\\n")
    return "%d\t%s\t%s\t%s\t%s" % (depth, node.getRoleName(), name, states, ",".join(actions(node)))


def keys(seconds, take):
    def heard(event):
        kind = "press" if event.type == pyatspi.KEY_PRESSED_EVENT else "release"
        print("%s\t%s" % (kind, event.event_string), flush=True)
        return event.event_string in take

    pyatspi.Registry.registerKeystrokeListener(
        heard, mask=pyatspi.allModifiers(), kind=(pyatspi.KEY_PRESSED_EVENT, pyatspi.KEY_RELEASED_EVENT),
        synchronous=True, preemptive=True)
    GLib.timeout_add(int(seconds * 1000), pyatspi.Registry.stop)
    GLib.idle_add(lambda: print("ready", flush=True) and False)
    pyatspi.Registry.start()


def main():
    command = sys.argv[1]
    if command == "keys":
        keys(float(sys.argv[2]), sys.argv[3:])
        return
    app_name = sys.argv[2]
    start = time.time()
    app = application(app_name)
    if command == "fresh":
        print("name\t%s\t%d" % (app.name, int((time.time() - start) * 1000)), flush=True)
        for child in app:
            if child is not None and child.name == sys.argv[3]:
                nodes = sum(1 for _ in walk(child))
                print("tree\t%d\t%d" % (nodes, int((time.time() - start) * 1000)), flush=True)
        return
    if command == "tree":
        for depth, node in walk(app):
            print(line(depth, node))
    elif command == "click":
        role, name = sys.argv[3], sys.argv[4]
        for _, node in walk(app):
            if node.getRoleName() == role and node.name == name:
                print("done" if node.queryAction().doAction(0) else "refused")
                return
        sys.exit("no %s %s" % (role, name))
    elif command == "read":
        role, name = sys.argv[3], sys.argv[4]
        for _, node in walk(app):
            if node.getRoleName() == role and node.name == name:
                print("description\t%s" % node.description)
                try:
                    text = node.queryText()
                    print("text\t%s" % text.getText(0, -1))
                except NotImplementedError:
                    pass
                try:
                    print("value\t%g" % node.queryValue().currentValue)
                except NotImplementedError:
                    pass
                print("index\t%d" % node.getIndexInParent())
                print("of\t%d" % node.parent.childCount)
                print(line(0, node))
                return
        sys.exit("no %s %s" % (role, name))
    elif command == "select":
        wanted, index = int(sys.argv[3]), int(sys.argv[4])
        lists = [node for _, node in walk(app) if node.getRoleName() == "list"]
        print("done" if lists[wanted].querySelection().selectChild(index) else "refused")
    elif command == "watch":
        seconds = float(sys.argv[3])

        def heard(event):
            source = event.source
            if source is None or source.getApplication() is None or source.getApplication().name != app_name:
                return
            said = "\t" + event.any_data if isinstance(event.any_data, str) else ""
            print("%s\t%s\t%s\t%d%s" % (event.type, source.getRoleName(), source.name, event.detail1, said),
                  flush=True)

        pyatspi.Registry.registerEventListener(heard, *sys.argv[4:])
        GLib.timeout_add(int(seconds * 1000), pyatspi.Registry.stop)
        GLib.idle_add(lambda: print("ready", flush=True) and False)
        pyatspi.Registry.start()
    elif command == "time":
        trigger = sys.argv[3]
        components = [app.getChildAtIndex(i).queryComponent() for i in range(app.childCount)]
        print("ready", flush=True)
        while not os.path.exists(trigger):
            time.sleep(0.01)
        for index, component in enumerate(components):
            start = time.time()
            component.getExtents(pyatspi.DESKTOP_COORDS)
            print("%d\t%d" % (index, int((time.time() - start) * 1000)), flush=True)
    else:
        sys.exit("unknown command " + command)


main()
