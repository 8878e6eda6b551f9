// SPDX-License-Identifier: MIT
#include "tipannouncer.h"

#include <QAccessible>

QString AnnouncementOf(const QString &sTip)
{
    if (sTip.size() <= kAnnouncementCap)
        return sTip;
    // The last blank that leaves the cut within the cap; a blank only in the
    // first half would leave too little, and a word longer than that is cut
    // where the cap falls, between characters, never inside one.
    qsizetype cut = -1;
    for (qsizetype i = kAnnouncementCap; i >= kAnnouncementCap / 2; --i) {
        if (sTip.at(i).isSpace()) {
            cut = i;
            break;
        }
    }
    if (cut < 0) {
        cut = kAnnouncementCap;
        if (QChar::isLowSurrogate(sTip.at(cut).unicode())
            && QChar::isHighSurrogate(sTip.at(cut - 1).unicode()))
            --cut;
    }
    while (cut > 0 && sTip.at(cut - 1).isSpace())
        --cut;
    return sTip.left(cut) + QChar(0x2026);
}

TipAnnouncement::TipAnnouncement() = default;

TipAnnouncer::TipAnnouncer() = default;
TipAnnouncer::~TipAnnouncer() = default;

void TipAnnouncer::Announce(const QString &sTip)
{
    if (!QAccessible::isActive())
        return;
    const QString sAnnouncement = AnnouncementOf(sTip);
    // A tip of blanks has nothing to say.
    if (sAnnouncement.trimmed().isEmpty())
        return;
    if (!m_notification)
        m_notification = std::make_unique<TipAnnouncement>();
    m_notification->setAnnouncement(sAnnouncement);
    // Shown, as a screen reader hears it, though it never is on screen.
    QAccessibleEvent event(m_notification.get(), QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&event);
}
