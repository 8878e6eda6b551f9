// SPDX-License-Identifier: MIT
#include "inputmethod.h"

#include <QByteArray>
#include <QtGlobal>

// Fills in an input method setting only where the environment lacks one.
void LeaveOutUnconfiguredInputMethod()
{
    // Once it is set, repeated calls change nothing.
    if (!qEnvironmentVariableIsSet("QT_IM_MODULE"))
        qputenv("QT_IM_MODULE", QByteArrayLiteral("none"));
}
