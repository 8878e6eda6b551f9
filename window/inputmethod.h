// SPDX-License-Identifier: MIT
#pragma once

// The window has no text entry, so no input method has anything to do in
// it. Where the user has configured none (QT_IM_MODULE unset), Qt's X11
// platform would load its compose plugin all the same, at every start;
// QT_IM_MODULE=none, which Qt takes for no input method at all, keeps it
// from loading one. A value the user set, an empty one too, is left as it
// is. Before the application object is made and before any other thread
// starts.
void LeaveOutUnconfiguredInputMethod();
