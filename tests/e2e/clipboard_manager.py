"""A clipboard manager as desktops run one, for the end-to-end checks: it owns
CLIPBOARD_MANAGER, and when a program that owns CLIPBOARD asks it to
SAVE_TARGETS (on its way out), it fetches every type of the clipboard, takes
the clipboard over and serves those bytes from then on. Prints "saved TYPE..."
once it has taken a clipboard over. Runs until it is ended."""
import sys

from Xlib import X, Xatom, display
from Xlib.protocol import event

d = display.Display()
screen = d.screen()
win = screen.root.create_window(0, 0, 1, 1, 0, screen.root_depth, event_mask=X.PropertyChangeMask)
atom = d.intern_atom
CLIPBOARD, MANAGER = atom("CLIPBOARD"), atom("CLIPBOARD_MANAGER")
TARGETS, SAVE_TARGETS = atom("TARGETS"), atom("SAVE_TARGETS")
MULTIPLE, TIMESTAMP = atom("MULTIPLE"), atom("TIMESTAMP")
INCOMING = atom("QUILTO_CHECK_INCOMING")
saved = {}

win.set_selection_owner(MANAGER, X.CurrentTime)
d.flush()
if d.get_selection_owner(MANAGER) != win:
    sys.exit("another clipboard manager runs")
print("ready", flush=True)


def fetch(target):
    """The clipboard's bytes as target, or None."""
    win.convert_selection(CLIPBOARD, target, INCOMING, X.CurrentTime)
    d.flush()
    while True:
        e = d.next_event()
        if e.type == X.SelectionNotify:
            if e.property == X.NONE:
                return None
            prop = win.get_full_property(INCOMING, X.AnyPropertyType)
            win.delete_property(INCOMING)
            return prop
        if e.type == X.SelectionRequest:
            refuse(e)


def notify(request, prop):
    request.requestor.send_event(event.SelectionNotify(time=request.time, requestor=request.requestor,
                                                       selection=request.selection, target=request.target,
                                                       property=prop))
    d.flush()


def refuse(request):
    notify(request, X.NONE)


def save(request):
    types = fetch(TARGETS)
    saved.clear()
    for target in (types.value if types else []):
        if target in (TARGETS, MULTIPLE, TIMESTAMP, SAVE_TARGETS):
            continue
        prop = fetch(target)
        if prop is not None:
            saved[target] = prop
    win.set_selection_owner(CLIPBOARD, X.CurrentTime)
    notify(request, request.property)
    print("saved " + " ".join(d.get_atom_name(t) for t in saved), flush=True)


def serve(request):
    prop = request.property if request.property != X.NONE else request.target
    if request.target == TARGETS:
        request.requestor.change_property(prop, Xatom.ATOM, 32, [TARGETS] + list(saved))
    elif request.target in saved:
        data = saved[request.target]
        request.requestor.change_property(prop, data.property_type, data.format, data.value)
    else:
        refuse(request)
        return
    notify(request, prop)


while True:
    e = d.next_event()
    if e.type != X.SelectionRequest:
        continue
    if e.selection == MANAGER and e.target == SAVE_TARGETS:
        save(e)
    elif e.selection == CLIPBOARD:
        serve(e)
    else:
        refuse(e)
