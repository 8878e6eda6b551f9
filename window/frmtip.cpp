#include "frmtip.h"

#include "platform/executable.h"
#include "platform/files.h"
#include "platform/report.h"
#include "platform/settings.h"
#include "tips/tipindex.h"
#include "tipview.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPalette>
#include <QPixmap>
#include <QPushButton>

// The bulb, compiled in as XPM source: read from the array, it needs none of
// the image format plug-ins that loading a picture file makes Qt look for.
#include "resources/bulb.xpm"

namespace {

const QString kTipsFile = QStringLiteral("verza.clv");

// Places a control at its designed rectangle (device-independent pixels).
// A caption wider than the design, as at larger default fonts, widens the
// control to the right; it keeps its position and height.
void Place(QWidget *control, int left, int top, int width, int height)
{
    control->setGeometry(left, top, qMax(width, control->sizeHint().width()), height);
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
    , cmdOK(new QPushButton(QStringLiteral("OK"), this))
    , Picture1(new QLabel(this))
    , cmdNextTip(new QPushButton(QStringLiteral("&Successivo"), this))
    , chkLoadTipsAtStartup(new QCheckBox(QStringLiteral("&Mostra i suggerimenti all'avvio"), this))
    , lblTipText(new TipView(Picture1))
    , Label1(new QLabel(QStringLiteral("Non tutti sanno che..."), Picture1))
{
    setObjectName(QStringLiteral("frmTip"));
    setWindowTitle(QStringLiteral("Suggerimento del giorno"));
    setFixedSize(361, 219);

    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    Place(cmdOK, 272, 8, 81, 25);

    // The panel and its labels are white with dark text under any theme.
    Picture1->setObjectName(QStringLiteral("Picture1"));
    QPalette white = Picture1->palette();
    for (auto role : {QPalette::Window, QPalette::Base, QPalette::Button})
        white.setColor(role, Qt::white);
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        white.setColor(role, Qt::black);
    Picture1->setPalette(white);
    Picture1->setAutoFillBackground(true);
    Picture1->setPixmap(QPixmap(bulb_xpm));
    Picture1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Picture1->setGeometry(8, 8, 249, 181);

    cmdNextTip->setObjectName(QStringLiteral("cmdNextTip"));
    Place(cmdNextTip, 272, 40, 81, 25);

    chkLoadTipsAtStartup->setObjectName(QStringLiteral("chkLoadTipsAtStartup"));
    chkLoadTipsAtStartup->setChecked(true);
    Place(chkLoadTipsAtStartup, 8, 196, 169, 21);

    lblTipText->setObjectName(QStringLiteral("lblTipText"));
    lblTipText->setGeometry(12, 56, 217, 109);

    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setTextFormat(Qt::PlainText);
    Place(Label1, 36, 12, 177, 17);

    setTabOrder(cmdOK, cmdNextTip);
    setTabOrder(cmdNextTip, chkLoadTipsAtStartup);

    connect(cmdOK, &QPushButton::clicked, this, platform::Guarded([this] { cmdOK_Click(); }));
    connect(cmdNextTip, &QPushButton::clicked, this,
            platform::Guarded([this] { cmdNextTip_Click(); }));
    connect(chkLoadTipsAtStartup, &QCheckBox::clicked, this,
            platform::Guarded([this] { chkLoadTipsAtStartup_Click(); }));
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

QString frmTip::MissingFileMessage()
{
    return QStringLiteral("Impossibile trovare il file ") + kTipsFile + QStringLiteral("\r\n")
        + QStringLiteral("\r\n") + QStringLiteral("Creare un file di testo denominato ") + kTipsFile
        + QStringLiteral(" utilizzando il Blocco note e inserendo un suggerimento per ogni riga. ")
        + QStringLiteral("Inserire il file nella stessa directory dell'applicazione. ");
}

void frmTip::Form_Load()
{
    chkLoadTipsAtStartup->setCheckState(Qt::Checked);
    rnd.SeedFromClock();
    // Joined as they are: a folder that already ends in a separator gives two.
    const QString sTipsFile = platform::ExecutableFolder() + platform::PathSeparator() + kTipsFile;
    if (!LoadTips(sTipsFile))
        lblTipText->setText(MissingFileMessage());
}

bool frmTip::LoadTips(const QString &sFile)
{
    if (sFile.isEmpty())
        return false;
    if (!platform::FileExists(sFile))
        return false;
    colTips.Append(tips::TipsText::FromBytes(platform::ReadWholeFile(sFile)));
    PickRandomTip();
    return true;
}

void frmTip::PickRandomTip()
{
    const float r = rnd.NextSingle();
    const qint32 n = colTips.Count();
    lTipIndex = tips::TipIndexFor(r, n);
    DisplayCurrentTip();
}

void frmTip::DisplayCurrentTip()
{
    if (colTips.Count() <= 0)
        return;
    lblTipText->setText(colTips.Item(lTipIndex));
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
    const QString sApp = platform::ExecutableName();
    const QString sValue = QString::number(CheckBoxValue(chkLoadTipsAtStartup->checkState()));
    platform::WriteSetting(sApp, QStringLiteral("Options"), QStringLiteral("Show Tips at Startup"),
                           sValue);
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
