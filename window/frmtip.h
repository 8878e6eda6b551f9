// SPDX-License-Identifier: MIT
#pragma once

#include "platform/random.h"
#include "tips/tiplist.h"
#include "tips/tipsfile.h"
#include "window/controls.h"
#include "window/tipannouncer.h"

#include <QDialog>
#include <QMargins>
#include <QPointer>
#include <QScreen>
#include <QString>

#include <array>
#include <memory>
#include <utility>

class QCheckBox;
class QLabel;
class QPushButton;
class TipView;

// The program's only window. It is a dialog for the keyboard behaviour that
// users know from dialogs: Enter clicks the focused or else the default
// button, and every push button with an access key answers Alt.
class frmTip : public QDialog
{
    Q_OBJECT

public:
    explicit frmTip(QWidget *parent = nullptr);

    // Runs the start-up sequence, then shows the window in front and active.
    // False when start-up failed; the failure has then been reported.
    bool Open();

    // The tips file that start-up loads, in the executable's folder.
    static QString TipsFilePath();
    // Hands over that file's reading, begun before the window was built;
    // LoadTips takes its result when asked for the file it reads.
    void SetTipsAhead(std::unique_ptr<tips::TipsFileAhead> ahead);

    bool LoadTips(const QString &sFile);
    void DisplayCurrentTip();

    // What the tip shows when the tips file sFile is not there. Where sFile
    // is a link to a file that is not there, as an installed program's is
    // once the administrator's file is deleted, a paragraph names that file
    // as the one to create.
    static QString MissingFileMessage(const QString &sFile = QString());

    // The generator that draws the tips from now on, in place of the one
    // the window seeds from the clock.
    void SetRandom(platform::Random random) { rnd = std::move(random); }

    qint32 TipIndex() const { return lTipIndex; }
    const tips::TipList &Tips() const { return colTips; }

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void Form_Load();
    void cmdOK_Click();
    void cmdNextTip_Click();
    void chkLoadTipsAtStartup_Click();
    void PickRandomTip();
    // Makes the controls of the table (controls.h), each with its name and
    // caption, in their parent, in the table's order.
    void MakeControls();
    // Scales the design to the current font, within the room the window has
    // on its screen: the window, every control and the bulb (designscale.h).
    void LayOutForFontAndScreen();
    // Moves the window back within its screen's available area where it
    // passes its edge.
    void KeepOnScreen();
    void FrameKnown(const QMargins &margins);
    // Draws the bulb at its size for the screen's device pixels.
    void ShowBulb();
    // Gives the panel its white, or a widget in it the panel's colours.
    void KeepPanelWhite(QWidget *widget);

    // Every control of the table, at its row's place.
    std::array<QWidget *, design::ControlCount> controls{};
    QPushButton *cmdOK;
    QLabel *Picture1;
    QPushButton *cmdNextTip;
    QCheckBox *chkLoadTipsAtStartup;
    TipView *lblTipText;
    QLabel *Label1;

    std::unique_ptr<tips::TipsFileAhead> tipsAhead;
    tips::TipList colTips;
    qint32 lTipIndex = 0;
    int lBulbSize = 32;
    // The window's frame, as far as it is known, and the screen whose room
    // the layout was made for.
    QMargins frame;
    bool roomLimited = false;
    QPointer<QScreen> roomScreen;
    QMetaObject::Connection roomChanged;
    platform::Random rnd;
    // A new tip is spoken wherever the focus is; the first one is read with
    // the window as it opens.
    TipAnnouncer tipAnnouncer;
};
