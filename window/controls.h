// SPDX-License-Identifier: MIT
#pragma once

#include <QRect>

#include <array>
#include <cstddef>

// The tip window's controls, one row each: what the window makes, measures
// and places, and what the tests hold it to. A control added here is made,
// laid out at every font, fitted to the screen and checked with the rest.
namespace design {

// The controls, in the order of the table below.
enum Control {
    cmdOK,
    Picture1,
    cmdNextTip,
    chkLoadTipsAtStartup,
    lblTipText,
    Label1,
    ControlCount
};

// The window itself, where it is a control's parent, its objectName and
// its caption (UTF-8), which the program's reports carry too.
constexpr Control kWindow = ControlCount;
constexpr const char *kWindowName = "frmTip";
constexpr const char *kWindowCaption = "Suggerimento del giorno";

// What a control is; the window makes each kind as one widget class.
enum class Kind {
    PushButton,
    PicturePanel,
    CheckBox,
    TipView,
    Label,
};

struct ControlRow
{
    Control control;
    // The control's objectName.
    const char *name;
    Kind kind;
    // In device-independent pixels for the design font, in the parent's
    // client area.
    QRect rect;
    // UTF-8; empty where the control shows none. A caption is measured at
    // every font, and its control grows until it fits.
    const char *caption;
    Control parent;
    // Whether the control may be wider than its rectangle, as its caption
    // needs, rather than the whole design grow for it.
    bool widens;
};

// The rows stand in the order of keyboard focus, which is the order the
// window makes the controls in; a parent comes before its children.
inline constexpr std::array<ControlRow, ControlCount> kControls{{
    {cmdOK, "cmdOK", Kind::PushButton, {272, 8, 81, 25}, "OK", kWindow, false},
    {Picture1, "Picture1", Kind::PicturePanel, {8, 8, 249, 181}, "", kWindow, false},
    {cmdNextTip, "cmdNextTip", Kind::PushButton, {272, 40, 81, 25}, "&Successivo", kWindow, false},
    {chkLoadTipsAtStartup,
     "chkLoadTipsAtStartup",
     Kind::CheckBox,
     {8, 196, 169, 21},
     "&Mostra i suggerimenti all'avvio",
     kWindow,
     true},
    {lblTipText, "lblTipText", Kind::TipView, {12, 56, 217, 109}, "", Picture1, false},
    {Label1, "Label1", Kind::Label, {36, 12, 177, 17}, "Non tutti sanno che...", Picture1, false},
}};

constexpr bool InTableOrder()
{
    for (std::size_t i = 0; i < kControls.size(); ++i) {
        const ControlRow &row = kControls[i];
        if (std::size_t(row.control) != i)
            return false;
        if (row.parent != kWindow && std::size_t(row.parent) >= i)
            return false;
    }
    return true;
}
static_assert(InTableOrder(), "each row stands at its control's place, after its parent's");

constexpr bool HasCaption(const ControlRow &row)
{
    return row.caption[0] != '\0';
}

// The objectName of the control's parent.
constexpr const char *ParentName(const ControlRow &row)
{
    return row.parent == kWindow ? kWindowName : kControls[row.parent].name;
}

} // namespace design
