// SPDX-License-Identifier: MIT
#include "screenreaderbus.h"

#include "buildfacts.h"

#include <QByteArray>
#include <QGuiApplication>
#ifdef SUGGERIMENTO_SESSION_BUS_AHEAD
#include <QDBusConnection>
#endif

#include <cstdio>
#include <string>

#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
#define SUGGERIMENTO_AT_SPI 1
#endif

#ifdef SUGGERIMENTO_AT_SPI
namespace {

using platform::BusAnswer;

constexpr char kSessionBusVariable[] = "DBUS_SESSION_BUS_ADDRESS";
constexpr char kAccessibilityBusVariable[] = "AT_SPI_BUS_ADDRESS";

// Whether the buses the bridge connects to would keep it waiting.
bool BusesHold(const std::string &sSessionAddress, std::chrono::steady_clock::time_point deadline)
{
    // What the bridge asks the session bus for: the accessibility bus's
    // address, from the service that runs it. A service that is there and
    // never replies holds the bridge as a silent bus would.
    const platform::BusStringCall getAddress{"org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus",
                                             "GetAddress"};
    const platform::BusProbeResult session
        = platform::ProbeBus(sSessionAddress, deadline, &getAddress);
    if (session.answer == BusAnswer::Silent)
        return true;
    if (session.answer != BusAnswer::Answered || !session.sReply || session.sReply->empty())
        return false;
    return platform::ProbeBus(*session.sReply, deadline).answer == BusAnswer::Silent;
}

} // namespace
#endif

ScreenReaderBuses::ScreenReaderBuses()
{
#ifdef SUGGERIMENTO_AT_SPI
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    // An accessibility bus named in the environment is the one the bridge
    // connects to, straight, asking the session bus nothing.
    const QByteArray accessibility = qgetenv(kAccessibilityBusVariable);
    if (!accessibility.isEmpty()) {
        m_variable = kAccessibilityBusVariable;
        Ask([address = accessibility.toStdString(), deadline] {
            return platform::ProbeBus(address, deadline).answer == BusAnswer::Silent;
        });
        return;
    }
    // With no address in the environment libdbus takes the user's socket in
    // XDG_RUNTIME_DIR; named here, before any thread reads the environment,
    // it is the one asked, and the one replaced if it holds.
    const std::string sAddress = platform::SessionBusAddress();
    // Without a session bus the bridge has nothing to wait on.
    if (sAddress.empty())
        return;
    if (!qEnvironmentVariableIsSet(kSessionBusVariable))
        qputenv(kSessionBusVariable, QByteArray(sAddress.c_str()));
    m_variable = kSessionBusVariable;
    Ask([sAddress, deadline] { return BusesHold(sAddress, deadline); });
#endif
}

ScreenReaderBuses::~ScreenReaderBuses()
{
    Connect(false);
    m_thread.Join();
}

void ScreenReaderBuses::Ask(std::function<bool()> ask)
{
    m_ask = std::packaged_task<bool()>(std::move(ask));
    m_bHolds = m_ask.get_future();
    m_bAhead = m_thread.Start([this, bConnect = m_connect.get_future().share()] {
        m_ask();
#ifdef SUGGERIMENTO_SESSION_BUS_AHEAD
        if (bConnect.get())
            QDBusConnection::sessionBus();
#else
        bConnect.wait();
#endif
    });
}

void ScreenReaderBuses::Connect(bool bConnect)
{
    if (m_bToldConnect)
        return;
    m_bToldConnect = true;
    m_connect.set_value(bConnect);
}

bool ScreenReaderBuses::Settle()
{
    if (!m_bHolds.valid())
        return false;
    if (!m_bAhead)
        m_ask();
    const bool bHolds = m_bHolds.get();
#ifdef SUGGERIMENTO_AT_SPI
    // Qt's bridge runs on these platforms, and asks the session bus unless
    // AT_SPI_BUS_ADDRESS names the accessibility bus.
    const QString sPlatform = QGuiApplication::platformName();
    Connect(
        !bHolds && m_variable == kSessionBusVariable
        && (sPlatform == QLatin1String("xcb") || sPlatform.startsWith(QLatin1String("wayland"))));
#endif
    if (!bHolds)
        return false;
    // An address of no known kind: libdbus refuses it at once, and the
    // bridge, finding no bus, stays off. A bus was asked only when its
    // variable was set, by the user or by the constructor, so this replaces
    // a value in place: a thread that reads the environment meanwhile
    // (fontconfig's, setting up the fonts) finds the old value or the new
    // one, never an environment being moved.
    qputenv(m_variable, QByteArrayLiteral("disabled:"));
    std::fputs(SUGGERIMENTO_PROGRAM
               ": il bus D-Bus di sessione o quello dell'accessibilità non risponde; "
               "per questa volta la finestra si apre senza i lettori di schermo.\n",
               stderr);
    return true;
}
