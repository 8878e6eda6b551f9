// SPDX-License-Identifier: MIT
#include "fontsahead.h"

#include <QFontDatabase>
#include <QStringList>

#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
#include <dlfcn.h>
#endif

namespace {

// Fontconfig's set-up, where Qt finds its fonts with fontconfig: looked up
// in the process rather than linked, so that the program asks for no
// library that Qt has not loaded already. Qt's own later call then finds the
// configuration made and returns at once. Returns whether there was one to
// make; where there is none (Windows, macOS), nothing is done ahead.
bool SetUpFontconfig()
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
    using Init = int (*)();
    if (const auto init = reinterpret_cast<Init>(dlsym(RTLD_DEFAULT, "FcInit"))) {
        init();
        return true;
    }
#endif
    return false;
}

} // namespace

FontsAhead::FontsAhead()
{
    m_made = m_applicationMade.get_future();
    m_thread.Start([this] {
        const bool bFontconfig = SetUpFontconfig();
        if (m_made.get() && bFontconfig)
            QFontDatabase::families();
    });
}

FontsAhead::~FontsAhead()
{
    Wait();
}

void FontsAhead::ApplicationMade()
{
    m_bTold = true;
    m_applicationMade.set_value(true);
}

void FontsAhead::Wait()
{
    if (!m_thread.Joinable())
        return;
    if (!m_bTold) {
        m_bTold = true;
        m_applicationMade.set_value(false);
    }
    m_thread.Join();
}
