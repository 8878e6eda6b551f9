// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QWidget>

#include <memory>

// What a screen reader says of a new tip: its start only, so that a tip of
// megabytes is neither sent whole to the screen reader nor read for
// minutes. A tip of at most kAnnouncementCap characters is said whole; a
// longer one is cut at the last blank within the cap (or at the cap where
// there is none) and ends in "…".
constexpr int kAnnouncementCap = 500;
QString AnnouncementOf(const QString &sTip);

// The object a screen reader hears each new tip from: a notification named
// by the tip's start. It has no parent and is never shown, so the focus,
// the screen and the screen reader's place in the window stay as they are;
// a child of the window would make the screen reader read the whole window
// again.
class TipAnnouncement : public QWidget
{
    Q_OBJECT

public:
    TipAnnouncement();
    const QString &announcement() const { return m_announcement; }
    void setAnnouncement(const QString &sAnnouncement) { m_announcement = sAnnouncement; }

private:
    QString m_announcement;
};

// Tells a screen reader of each new tip while one is listening; when none
// is, it does nothing, and makes no object for it.
class TipAnnouncer
{
public:
    TipAnnouncer();
    ~TipAnnouncer();
    TipAnnouncer(const TipAnnouncer &) = delete;
    TipAnnouncer &operator=(const TipAnnouncer &) = delete;

    void Announce(const QString &sTip);

private:
    std::unique_ptr<TipAnnouncement> m_notification;
};
