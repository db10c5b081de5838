#!/usr/bin/python3
"""What a window manager does for a user, for the journeys run without one (Xvfb alone).

  window_manager.py close PID   asks every window of process PID to close, as the title bar's
                                close button does (a WM_DELETE_WINDOW client message); exits 1
                                when the process has no such window
  window_manager.py shown PID   prints how many windows of process PID are shown on the screen
"""
import sys

from Xlib import X, display, protocol


def windows_of(screen, pid, atoms):
    """The top-level windows of `pid` that accept WM_DELETE_WINDOW (its application windows)."""
    found = []
    for window in screen.root.query_tree().children:
        owner = window.get_full_property(atoms["_NET_WM_PID"], X.AnyPropertyType)
        if owner is None or owner.value[0] != pid:
            continue
        protocols = window.get_wm_protocols() or []
        if atoms["WM_DELETE_WINDOW"] in protocols:
            found.append(window)
    return found


def main():
    command, pid = sys.argv[1], int(sys.argv[2])
    connection = display.Display()
    atoms = {name: connection.intern_atom(name) for name in ("_NET_WM_PID", "WM_PROTOCOLS", "WM_DELETE_WINDOW")}
    windows = windows_of(connection.screen(), pid, atoms)
    if command == "shown":
        print(sum(1 for window in windows if window.get_attributes().map_state == X.IsViewable))
        return 0
    if command == "close":
        for window in windows:
            message = protocol.event.ClientMessage(
                window=window,
                client_type=atoms["WM_PROTOCOLS"],
                data=(32, [atoms["WM_DELETE_WINDOW"], X.CurrentTime, 0, 0, 0]),
            )
            window.send_event(message, event_mask=X.NoEventMask)
        connection.sync()
        return 0 if windows else 1
    print(__doc__, file=sys.stderr)
    return 2


sys.exit(main())
