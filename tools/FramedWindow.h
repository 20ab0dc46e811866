#pragma once

#include <QPixmap>

class QWidget;

// A picture of a window with its caption: the offscreen platform has no
// window manager, so the title bar is drawn by Qt's own style, above the
// window's real contents.
QPixmap Framed(QWidget& window);
