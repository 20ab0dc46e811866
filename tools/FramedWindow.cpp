/*
 * Grabs the widget's contents, has its style paint an active title bar of equal width, and stacks
 * the two inside a one-pixel gray border.
 */
#include "FramedWindow.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QWidget>

QPixmap Framed(QWidget& window)
{
    const QPixmap contents = window.grab();
    QStyleOptionTitleBar title;
    title.initFrom(&window);
    title.text = window.windowTitle();
    title.titleBarState = Qt::WindowActive;
    title.titleBarFlags = Qt::Window | Qt::WindowTitleHint;
    title.state |= QStyle::State_Active;
    const int height = window.style()->pixelMetric(QStyle::PM_TitleBarHeight, &title, &window);
    // A grab is sized in device pixels: 800 wide at ratio 2 gives a 400-wide caption.
    title.rect = QRect(0, 0, contents.width() / contents.devicePixelRatio(), height);

    // The extra 2 leaves the border: 400x300 contents under a 20-high caption make 402x322.
    QPixmap framed(QSize(title.rect.width() + 2, height + contents.height() / contents.devicePixelRatio() + 2));
    framed.fill(Qt::darkGray);
    QPainter painter(&framed);
    painter.translate(1, 1);
    window.style()->drawComplexControl(QStyle::CC_TitleBar, &title, &painter, &window);
    painter.drawPixmap(0, height, contents);
    return framed;
}
