// SPDX-License-Identifier: MIT
// Draws the window as the README shows it: the real window, with one tip
// and the design font, grabbed from the screen it is on and written as PNG.
// Usage: picture TIPS OUTPUT

#include "window/designscale.h"
#include "window/frmtip.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QFontInfo>
#include <QImage>
#include <QPushButton>
#include <QStyle>
#include <QStyleFactory>
#include <QWindow>

#include <cstdio>

int main(int argc, char *argv[])
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s TIPS OUTPUT\n", argv[0]);
        return 2;
    }
    // The picture is the design's: one device pixel to one, whatever the
    // screen says of itself.
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    qputenv("QT_FONT_DPI", "96");
    qunsetenv("QT_SCALE_FACTOR");
    QApplication app(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setPalette(QApplication::style()->standardPalette());
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
    if (QFontInfo(QApplication::font()).family() != QLatin1String("DejaVu Sans")) {
        std::fprintf(stderr, "%s: DejaVu Sans is not installed (Debian: fonts-dejavu-core)\n",
                     argv[0]);
        return 1;
    }

    frmTip form;
    // One tip, so that the random choice has only it to choose.
    if (!form.LoadTips(QString::fromLocal8Bit(argv[1])) || form.Tips().Count() != 1) {
        std::fprintf(stderr, "%s: %s is not a file of one tip\n", argv[0], argv[1]);
        return 1;
    }
    form.findChild<QPushButton *>(QStringLiteral("cmdOK"))->setFocus();
    form.show();
    form.activateWindow();
    // The window is drawn once it is exposed, and shows its focus once
    // active, where a window system makes it so.
    const QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired() && !(form.windowHandle()->isExposed() && form.isActiveWindow()))
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    if (!form.windowHandle()->isExposed()) {
        std::fprintf(stderr, "%s: the window was never shown\n", argv[0]);
        return 1;
    }
    const QImage picture = form.grab().toImage().convertToFormat(QImage::Format_RGB32);
    // At the design font, the window is its design's size, pixel for pixel.
    if (picture.size() != design::ClientSize()) {
        std::fprintf(stderr, "%s: the window is %dx%d, not the design's %dx%d\n", argv[0],
                     picture.width(), picture.height(), design::ClientSize().width(),
                     design::ClientSize().height());
        return 1;
    }
    if (!picture.save(QString::fromLocal8Bit(argv[2]), "PNG")) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[2]);
        return 1;
    }
    std::printf("%s: %dx%d\n", argv[2], picture.width(), picture.height());
    return 0;
}
