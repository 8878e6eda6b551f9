// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>

#include <optional>
#include <vector>

// A Qt translation catalogue (.qm) without the English source texts that it
// need not hold. The translator finds a message by a hash of its source
// text and then compares what the message holds; a message that no other
// shares its hash, context and comment with is found without its source
// text, which is left out. Messages that share all three keep theirs. The
// catalogue then translates every message as before, is smaller, and holds
// no copy of the libraries' English messages that it translates.
//
// Returns nullopt for data that is not a catalogue of the kind Qt writes.
std::optional<QByteArray> StripSourceTexts(const QByteArray &catalogue);

// What a catalogue's messages hold, in their order: their context, source
// text (empty where left out) and comment, and how many translations.
struct CatalogueMessage
{
    QByteArray context;
    QByteArray sourceText;
    QByteArray comment;
    int translations = 0;
};
std::optional<std::vector<CatalogueMessage>> CatalogueMessages(const QByteArray &catalogue);
