#include "widgets/WindowManagerFrame.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

namespace {

struct FreeReply {
    void operator()(void* Reply) const { std::free(Reply); }
};
template <class T> using Reply = std::unique_ptr<T, FreeReply>;

// Only on the xcb platform: others (offscreen with a display set) may have
// an X connection too, but their windows are not X windows.
xcb_connection_t* Connection() {
    if (!qGuiApp || QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t Intern(xcb_connection_t* C, const char* Name) {
    Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(C, xcb_intern_atom(C, 0, static_cast<std::uint16_t>(std::strlen(Name)), Name), nullptr));
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

bool Lists(const xcb_get_property_reply_t* Atoms, xcb_atom_t Wanted) {
    if (!Atoms || Atoms->type != XCB_ATOM_ATOM || Atoms->format != 32)
        return false;
    const auto* first = static_cast<const xcb_atom_t*>(xcb_get_property_value(Atoms));
    const xcb_atom_t* last = first + xcb_get_property_value_length(Atoms) / 4;
    return std::find(first, last, Wanted) != last;
}

// The X server's pixels are the device pixels.
int Unscaled(std::uint32_t Pixels, qreal Ratio) {
    return qRound(static_cast<int>(Pixels) / Ratio);
}

} // namespace

WindowManagerFrame::WindowManagerFrame(const QWidget& TopLevel, std::function<void()> OnChange)
    : Window(TopLevel), Changed(std::move(OnChange)) {
    Notice.setSingleShot(true);
    Notice.setInterval(0);
    connect(&Notice, &QTimer::timeout, this, &WindowManagerFrame::Notify);
    xcb_connection_t* c = Connection();
    if (!c)
        return;
    X11 = true;
    Supported = Intern(c, "_NET_SUPPORTED");
    FrameExtents = Intern(c, "_NET_FRAME_EXTENTS");
    QCoreApplication::instance()->installNativeEventFilter(this);
}

WindowManagerFrame::~WindowManagerFrame() {
    if (X11 && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

// The root of the window's screen, asked once the native window exists.
bool WindowManagerFrame::FindRoot() {
    if (Root != 0)
        return true;
    xcb_connection_t* c = Connection();
    Reply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(c, xcb_get_geometry(c, static_cast<xcb_window_t>(Window.internalWinId())), nullptr));
    if (geometry)
        Root = geometry->root;
    return Root != 0;
}

WindowManagerFrame::Reading WindowManagerFrame::Read() {
    if (!X11 || Window.internalWinId() == 0 || Supported == XCB_ATOM_NONE || FrameExtents == XCB_ATOM_NONE ||
        !FindRoot())
        return {};
    xcb_connection_t* c = Connection();
    auto window = static_cast<xcb_window_t>(Window.internalWinId());
    // Both requests go out before either reply is awaited.
    xcb_get_property_cookie_t supported = xcb_get_property(c, 0, Root, Supported, XCB_ATOM_ATOM, 0, 65536);
    xcb_get_property_cookie_t extents = xcb_get_property(c, 0, window, FrameExtents, XCB_ATOM_CARDINAL, 0, 4);
    Reply<xcb_get_property_reply_t> atoms(xcb_get_property_reply(c, supported, nullptr));
    Reply<xcb_get_property_reply_t> frame(xcb_get_property_reply(c, extents, nullptr));
    if (!Lists(atoms.get(), FrameExtents))
        return {};
    if (!frame || frame->type != XCB_ATOM_CARDINAL || frame->format != 32 ||
        xcb_get_property_value_length(frame.get()) != 16)
        return {Status::NotYet, QMargins()};
    // The property's order is left, right, top, bottom.
    const auto* v = static_cast<const std::uint32_t*>(xcb_get_property_value(frame.get()));
    const qreal ratio = Window.devicePixelRatioF();
    return {Status::Published,
            QMargins(Unscaled(v[0], ratio), Unscaled(v[2], ratio), Unscaled(v[1], ratio), Unscaled(v[3], ratio))};
}

// Sees every event before Qt does and never takes one. The reading waits for
// the event loop: a handler run from inside Qt's event dispatch must not
// move or resize the window. Notices that arrive before the loop runs are
// told once: the frame is read when told, so it is the latest either way.
bool WindowManagerFrame::nativeEventFilter(const QByteArray& EventType, void* Message, qintptr*) {
    if (EventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(Message);
    if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
        return false;
    const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event);
    if (notify->atom == FrameExtents && notify->window == static_cast<xcb_window_t>(Window.internalWinId()))
        Notice.start();
    return false;
}

void WindowManagerFrame::Notify() {
    Changed();
}
