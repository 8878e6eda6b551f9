// SPDX-License-Identifier: MIT
#pragma once

// Screen readers meet the tip view as static text named by the tip, with a
// text interface that gives the whole tip, its selection and where each
// character is drawn. The view's viewport and scroll bar are how it draws,
// not what it says, so they are not shown to them.
//
// The panel that holds the tip and its heading is a panel to them, which
// they pass over: shown as the picture it draws, it would be an image with
// no name around the tip.
//
// A new tip is announced as a notification (tipannouncer.h).
//
// Installs the interfaces' factory, once, at start-up before the first view
// is made; later calls do nothing.
void InstallTipViewAccessibility();
