// SPDX-License-Identifier: MIT
// An environment variable set for the length of a scope: QtCore only, for
// every test that changes the environment it runs the code in.
#pragma once

#include <QByteArray>
#include <QtGlobal>

// Sets the variable, or unsets it for a null value (an empty one is set,
// empty, as some rules tell the two apart), and puts it back as it was at
// its end, however the test leaves the scope.
class ScopedVariable
{
public:
    ScopedVariable(const char *sName, const QByteArray &value)
        : m_name(sName)
        , m_bWasSet(qEnvironmentVariableIsSet(sName))
        , m_old(qgetenv(sName))
    {
        if (value.isNull())
            qunsetenv(sName);
        else
            qputenv(sName, value);
    }
    ~ScopedVariable()
    {
        if (m_bWasSet)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }
    ScopedVariable(const ScopedVariable &) = delete;
    ScopedVariable &operator=(const ScopedVariable &) = delete;

private:
    const char *m_name;
    bool m_bWasSet;
    QByteArray m_old;
};
