#!/usr/bin/env python3
"""Whether a Wayland client showed a window of a given title, read from the
protocol log libwayland writes with WAYLAND_DEBUG=1 (requests marked "->",
events unmarked).

    wayland_toplevel.py <log> <title>

Exit 0 when, in this order, the client made an xdg_toplevel, gave it exactly
<title>, the compositor configured its xdg_surface, the client acknowledged
that, attached a buffer to the surface and committed it, and the compositor
said the surface entered an output: the window was mapped and drawn where
the compositor shows it (all before the client destroyed any of the three
objects, whose numbers may be used again afterwards). Exit 1 otherwise,
saying how far it got.
"""
import re
import sys

LINE = re.compile(r"^\[\s*[0-9.]+\]\s+(->\s+)?(\w+)@(\d+)\.(\w+)\((.*)\)\s*$")


def main(path, title):
    with open(path, encoding="utf-8", errors="replace") as log:
        messages = []
        for text in log:
            match = LINE.match(text)
            if match:
                request, interface, number, name, args = match.groups()
                messages.append((bool(request), f"{interface}@{number}", name, args))

    surface_of = {}  # xdg_surface -> wl_surface
    xdg_of = {}      # xdg_toplevel -> xdg_surface
    reached = "no xdg_toplevel titled " + repr(title)
    for i, (request, obj, name, args) in enumerate(messages):
        if request and name == "get_xdg_surface":
            ids = re.findall(r"(xdg_surface@\d+|wl_surface@\d+)", args)
            if len(ids) == 2:
                surface_of[ids[0]] = ids[1]
        elif request and name == "get_toplevel":
            ids = re.findall(r"xdg_toplevel@\d+", args)
            if ids:
                xdg_of[ids[0]] = obj
        elif request and name == "set_title" and obj.startswith("xdg_toplevel@") and args == f'"{title}"':
            xdg = xdg_of.get(obj)
            surface = surface_of.get(xdg)
            if surface is None:
                continue
            steps = [
                (lambda m: not m[0] and m[1] == xdg and m[2] == "configure", "configured"),
                (lambda m: m[0] and m[1] == xdg and m[2] == "ack_configure", "acknowledged"),
                (lambda m: m[0] and m[1] == surface and m[2] == "attach" and "wl_buffer@" in m[3], "drawn"),
                (lambda m: m[0] and m[1] == surface and m[2] == "commit", "committed"),
                (lambda m: not m[0] and m[1] == surface and m[2] == "enter", "shown on an output"),
            ]
            step = 0
            reached = f"{obj} titled {title!r} made"
            gone = {surface, xdg, obj}
            for later in messages[i + 1:]:
                if later[0] and later[2] == "destroy" and later[1] in gone:
                    break  # its numbers may name other objects from here on
                if step < len(steps) and steps[step][0](later):
                    reached = f"{obj} titled {title!r} {steps[step][1]}"
                    step += 1
            if step == len(steps):
                print(f"{obj} ({surface}) titled {title!r}: shown on an output")
                return 0
    print("not shown: " + reached)
    return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
