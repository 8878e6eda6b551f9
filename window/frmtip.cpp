// SPDX-License-Identifier: MIT
#include "frmtip.h"

#include "buildfacts.h"
#include "picturepanel.h"
#include "platform/executable.h"
#include "platform/filenames.h"
#include "platform/files.h"
#include "platform/report.h"
#include "platform/settings.h"
#include "showtipssetting.h"
#include "tips/tipindex.h"
#include "tipview.h"
#include "window/designscale.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QPalette>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QWindow>

#include <optional>
#include <utility>

// The bulb, compiled in as XPM source: read from the array, it needs none of
// the image format plug-ins that loading a picture file makes Qt look for.
#include "resources/bulb.xpm"

namespace {

const QString kTipsFile = QStringLiteral(SUGGERIMENTO_TIPS_FILE);

// The bulb at `size` device-independent pixels, for a device with `ratio`
// device pixels to one. It is drawn in the device's own pixels, each showing
// the nearest pixel of the picture and never a blend: smoothed, the few
// colours of the picture would blur beside text that is drawn sharp at the
// device's resolution.
QPixmap Bulb(int size, qreal ratio)
{
    const int pixels = qMax(1, qRound(size * ratio));
    if (pixels == design::kBulbPixels && ratio == 1.0)
        return QPixmap(bulb_xpm);
    const QImage picture = QImage(bulb_xpm).convertToFormat(QImage::Format_ARGB32);
    QImage scaled(pixels, pixels, QImage::Format_ARGB32);
    for (int y = 0; y < pixels; ++y) {
        const auto *from = reinterpret_cast<const QRgb *>(
            picture.constScanLine(design::SourcePixel(y, pixels, picture.height())));
        auto *to = reinterpret_cast<QRgb *>(scaled.scanLine(y));
        for (int x = 0; x < pixels; ++x)
            to[x] = from[design::SourcePixel(x, pixels, picture.width())];
    }
    QPixmap pixmap = QPixmap::fromImage(scaled);
    pixmap.setDevicePixelRatio(ratio);
    return pixmap;
}

// A control of the table as the class its kind is made as.
template <typename T>
T *Made(const std::array<QWidget *, design::ControlCount> &controls, design::Control control)
{
    auto *const made = qobject_cast<T *>(controls[control]);
    if (!made)
        qFatal("%s is not made as the class the window takes it as",
               design::kControls[control].name);
    return made;
}

// The check box's value as the store keeps it: 0 unchecked, 1 checked,
// 2 grayed.
int CheckBoxValue(Qt::CheckState state)
{
    switch (state) {
    case Qt::Unchecked:
        return 0;
    case Qt::Checked:
        return 1;
    case Qt::PartiallyChecked:
        return 2;
    }
    return 0;
}

} // namespace

frmTip::frmTip(QWidget *parent)
    : QDialog(parent,
              Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                  | Qt::WindowCloseButtonHint)
{
    setObjectName(QString::fromLatin1(design::kWindowName));
    setWindowTitle(QString::fromUtf8(design::kWindowCaption));

    MakeControls();
    cmdOK = Made<QPushButton>(controls, design::cmdOK);
    Picture1 = Made<QLabel>(controls, design::Picture1);
    cmdNextTip = Made<QPushButton>(controls, design::cmdNextTip);
    chkLoadTipsAtStartup = Made<QCheckBox>(controls, design::chkLoadTipsAtStartup);
    lblTipText = Made<TipView>(controls, design::lblTipText);
    Label1 = Made<QLabel>(controls, design::Label1);

    cmdOK->setDefault(true);

    KeepPanelWhite(Picture1);
    Picture1->setAutoFillBackground(true);
    Picture1->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    chkLoadTipsAtStartup->setChecked(true);

    LayOutForFontAndScreen();

    // Every control of the table, so that one with an access key added to
    // it draws its focus as these do.
    for (QWidget *control : controls)
        control->installEventFilter(this);
    // And every widget the panel holds, whose palette a theme may set.
    for (QWidget *inPanel : Picture1->findChildren<QWidget *>())
        inPanel->installEventFilter(this);

    connect(cmdOK, &QPushButton::clicked, this, platform::Guarded([this] { cmdOK_Click(); }));
    connect(cmdNextTip, &QPushButton::clicked, this,
            platform::Guarded([this] { cmdNextTip_Click(); }));
    connect(chkLoadTipsAtStartup, &QCheckBox::clicked, this,
            platform::Guarded([this] { chkLoadTipsAtStartup_Click(); }));
}

void frmTip::MakeControls()
{
    QWidget *previous = nullptr;
    for (const design::ControlRow &row : design::kControls) {
        QWidget *const parent = row.parent == design::kWindow ? this : controls[row.parent];
        const QString caption = QString::fromUtf8(row.caption);
        QWidget *control = nullptr;
        switch (row.kind) {
        case design::Kind::PushButton:
            control = new QPushButton(caption, parent);
            break;
        case design::Kind::PicturePanel:
            control = new PicturePanel(parent);
            break;
        case design::Kind::CheckBox:
            control = new QCheckBox(caption, parent);
            break;
        case design::Kind::TipView: {
            auto *tip = new TipView(parent);
            tip->setText(caption);
            control = tip;
            break;
        }
        case design::Kind::Label: {
            // A caption, never markup.
            auto *label = new QLabel(parent);
            label->setTextFormat(Qt::PlainText);
            label->setText(caption);
            control = label;
            break;
        }
        }
        control->setObjectName(QString::fromLatin1(row.name));
        controls[row.control] = control;
        // Tab follows the table's order through the controls that take it.
        if (control->focusPolicy() & Qt::TabFocus) {
            if (previous)
                setTabOrder(previous, control);
            previous = control;
        }
    }
}

void frmTip::LayOutForFontAndScreen()
{
    // The room is the screen's available area less the frame. The frame is
    // known once the window is on the screen (under X11 once the window
    // manager has framed it), and stays known for later layouts.
    QScreen *const onScreen = screen();
    if (onScreen != roomScreen) {
        disconnect(roomChanged);
        roomScreen = onScreen;
        if (onScreen)
            roomChanged = connect(onScreen, &QScreen::availableGeometryChanged, this,
                                  [this] { LayOutForFontAndScreen(); });
    }
    if (const QWindow *window = windowHandle()) {
        const QMargins margins = window->frameMargins();
        if (!margins.isNull())
            frame = margins;
    }

    // Measured at the font every control now has: the captions' needs, the
    // tip view's lines. Only QWidget's own API is used on the tip view.
    QWidget *const tipView = lblTipText;
    design::Measures measures;
    measures.fontHeight = fontMetrics().height();
    for (const design::ControlRow &row : design::kControls)
        if (design::HasCaption(row))
            measures.need[row.control] = controls[row.control]->sizeHint();
    measures.tipLineSpacing = tipView->fontMetrics().lineSpacing();
    measures.tipChrome = tipView->height() - tipView->contentsRect().height();
    if (onScreen)
        measures.room = onScreen->availableGeometry().size().shrunkBy(frame);

    const design::Layout layout = design::LayOut(measures);
    roomLimited = layout.roomLimited;
    setFixedSize(layout.client);
    for (int c = 0; c < design::ControlCount; ++c)
        controls[c]->setGeometry(layout.rect[c]);
    // The bulb grows with the rest: the heading's place is measured from it.
    lBulbSize = layout.bulb.width();
    ShowBulb();
    KeepOnScreen();
}

void frmTip::KeepOnScreen()
{
    if (!isVisible() || !roomScreen)
        return;
    // Worked out for the client area: where the frame has just become known,
    // Qt may not yet place the frame by it.
    const QRect area = roomScreen->availableGeometry().marginsRemoved(frame);
    const QRect client = geometry();
    QPoint to = client.topLeft();
    to.setX(qMax(area.left(), qMin(to.x(), area.right() + 1 - client.width())));
    to.setY(qMax(area.top(), qMin(to.y(), area.bottom() + 1 - client.height())));
    if (to != client.topLeft())
        setGeometry(QRect(to, client.size()));
}

void frmTip::FrameKnown(const QMargins &margins)
{
    // Where the room did not limit the layout and the window, framed, still
    // fits, the layout stays as it is: no second one at every start under a
    // window manager.
    const QSize room
        = roomScreen ? roomScreen->availableGeometry().size().shrunkBy(margins) : QSize();
    const bool bFits = width() <= room.width() && height() <= room.height();
    if (roomLimited || !bFits) {
        LayOutForFontAndScreen();
        return;
    }
    frame = margins;
    KeepOnScreen();
}

void frmTip::ShowBulb()
{
    const qreal ratio = devicePixelRatioF();
    const QPixmap shown = Picture1->pixmap();
    if (!shown.isNull() && shown.devicePixelRatio() == ratio
        && shown.width() == qMax(1, qRound(lBulbSize * ratio)))
        return;
    Picture1->setPixmap(Bulb(lBulbSize, ratio));
}

bool frmTip::event(QEvent *event)
{
    const bool handled = QDialog::event(event);
    switch (event->type()) {
    // Once the window is on the screen, and under a window manager framed
    // (by the time the window is active, though it may not have moved), the
    // frame is known: the room it leaves may be less.
    case QEvent::Show:
    case QEvent::Move:
    case QEvent::WindowActivate:
        if (windowHandle() && windowHandle()->frameMargins() != frame
            && !windowHandle()->frameMargins().isNull())
            FrameKnown(windowHandle()->frameMargins());
        else if (event->type() == QEvent::Show)
            KeepOnScreen();
        break;
    // On another screen the room, and the font's pixels and the device's,
    // may differ.
    case QEvent::ScreenChangeInternal:
#if QT_VERSION >= QT_VERSION_CHECK(6, 6, 0)
    case QEvent::DevicePixelRatioChange:
#endif
        LayOutForFontAndScreen();
        break;
    // A control's size hint changed: under a new style, which Qt gives every
    // control before or after the window in no order, the controls ask for
    // their new sizes once all of them have it.
    case QEvent::LayoutRequest:
        LayOutForFontAndScreen();
        break;
    default:
        break;
    }
    return handled;
}

void frmTip::KeepPanelWhite(QWidget *widget)
{
    // The panel and what it holds are white with black text under any theme.
    // A theme tool may give every widget the theme's palette while the
    // window is open: the panel then takes its white again, and a widget in
    // it its parent's colours, as at the start. The tip view's scroll bar
    // keeps the style's colours (TipView).
    if (widget == Picture1) {
        QPalette white;
        for (auto role : {QPalette::Window, QPalette::Base, QPalette::Button})
            white.setColor(role, Qt::white);
        for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            white.setColor(role, Qt::black);
        if (Picture1->palette().resolveMask() != white.resolveMask()
            || Picture1->palette() != white.resolve(Picture1->palette()))
            Picture1->setPalette(white);
    } else if (widget->testAttribute(Qt::WA_SetPalette) && !qobject_cast<QScrollBar *>(widget)) {
        widget->setPalette(QPalette());
    }
}

bool frmTip::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::PaletteChange:
    case QEvent::StyleChange:
    case QEvent::ThemeChange:
        if (watched->isWidgetType()
            && (watched == Picture1 || Picture1->isAncestorOf(static_cast<QWidget *>(watched))))
            KeepPanelWhite(static_cast<QWidget *>(watched));
        break;
    default:
        break;
    }
    // An access key is the keyboard's, as Tab is, but Qt draws the focus
    // only after Tab: Alt+M would move it to the box unseen, and Space then
    // click the box rather than OK. From an access key on, the focus is
    // drawn, where it moves to and where it stays.
    if (event->type() == QEvent::Shortcut && !testAttribute(Qt::WA_KeyboardFocusChange)) {
        setAttribute(Qt::WA_KeyboardFocusChange);
        if (QWidget *focus = focusWidget())
            focus->update();
    }
    return QDialog::eventFilter(watched, event);
}

void frmTip::changeEvent(QEvent *event)
{
    // The desktop's font changed, or the window's own: Qt gives every control
    // its new font before it tells the window, so the design is scaled anew
    // to sizes measured at the new font.
    if (event->type() == QEvent::FontChange)
        LayOutForFontAndScreen();
    QDialog::changeEvent(event);
}

bool frmTip::Open()
{
    if (!platform::RunGuarded([this] { Form_Load(); }))
        return false;
    cmdOK->setFocus();
    show();
    raise();
    activateWindow();
    return true;
}

QString frmTip::MissingFileMessage(const QString &sFile)
{
    QString sMessage = QStringLiteral("Impossibile trovare il file ") + kTipsFile
        + QStringLiteral("\r\n") + QStringLiteral("\r\n")
        + QStringLiteral("Creare un file di testo denominato ") + kTipsFile
        + QStringLiteral(" utilizzando il Blocco note e inserendo un suggerimento per ogni riga. ")
        + QStringLiteral("Inserire il file nella stessa directory dell'applicazione. ");
    // An installed program's folder holds a link to the administrator's
    // tips: once that file is deleted, the file to create is the link's
    // target, not one in the program's folder.
    const QString sTarget = sFile.isEmpty() ? QString() : platform::MissingLinkTarget(sFile);
    if (!sTarget.isEmpty())
        sMessage
            += QStringLiteral("\r\n\r\nNella directory dell'applicazione, %1 è un collegamento "
                              "simbolico a un file che non esiste: creare invece il file "
                              "\"%2\".")
                   .arg(kTipsFile, QDir::toNativeSeparators(platform::DisplayName(sTarget)));
    return sMessage;
}

void frmTip::Form_Load()
{
    chkLoadTipsAtStartup->setCheckState(Qt::Checked);
    rnd.SeedFromClock();
    if (!LoadTips(TipsFilePath()))
        lblTipText->setText(MissingFileMessage(TipsFilePath()));
}

QString frmTip::TipsFilePath()
{
    return platform::BesideExecutable(kTipsFile);
}

void frmTip::SetTipsAhead(std::unique_ptr<tips::TipsFileAhead> ahead)
{
    tipsAhead = std::move(ahead);
}

bool frmTip::LoadTips(const QString &sFile)
{
    if (sFile.isEmpty())
        return false;
    std::optional<tips::TipsText> text;
    if (tipsAhead && tipsAhead->path() == sFile)
        text = std::exchange(tipsAhead, nullptr)->take();
    else
        text = tips::ReadTipsFile(sFile);
    if (!text)
        return false;
    colTips.Append(std::move(*text));
    PickRandomTip();
    return true;
}

void frmTip::PickRandomTip()
{
    const double r = rnd.NextDouble();
    const qint32 n = colTips.Count();
    lTipIndex = tips::TipIndexFor(r, n);
    DisplayCurrentTip();
}

void frmTip::DisplayCurrentTip()
{
    if (colTips.Count() <= 0)
        return;
    lblTipText->setText(colTips.Item(lTipIndex));
    // Every draw is spoken, the same tip drawn again too: a user who cannot
    // see the window hears that "Successivo" did its work.
    if (isVisible())
        tipAnnouncer.Announce(lblTipText->text());
}

void frmTip::cmdNextTip_Click()
{
    PickRandomTip();
}

void frmTip::cmdOK_Click()
{
    close();
}

void frmTip::chkLoadTipsAtStartup_Click()
{
    const platform::SettingsStore store = showtips::StoreOf(platform::ExecutableFile());
    const QString sValue = QString::number(CheckBoxValue(chkLoadTipsAtStartup->checkState()));
    platform::WriteSetting(store, showtips::Section(), showtips::Key(), sValue);
}

void frmTip::keyPressEvent(QKeyEvent *event)
{
    // Esc clicks the cancel button, which is cmdOK; a dialog would reject.
    if (event->matches(QKeySequence::Cancel)) {
        cmdOK->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

void frmTip::closeEvent(QCloseEvent *event)
{
    // Closing ends the program; a dialog would first reject, which this
    // window does not have.
    event->accept();
}
