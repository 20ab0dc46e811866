/*
 * Opens its own short-lived X connection and sends the window one ClientMessage, leaving the
 * program that owns it to decide how to respond.
 */
#include "WindowManagerClose.h"

#include <X11/Xlib.h>

#include <stdexcept>

void CloseAsTheWindowManagerDoes(const std::string& display, unsigned long window)
{
    ::Display* connection = XOpenDisplay(display.c_str());
    if (!connection)
        throw std::runtime_error("cannot open the X display " + display);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(connection, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(connection, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // An empty event mask makes the server deliver the event to the client that created the
    // window.
    XSendEvent(connection, window, False, NoEventMask, &event);
    XCloseDisplay(connection); // sends what is queued
}
