// SPDX-License-Identifier: MIT
#include "qmstrip.h"

#include <QHash>

#include <cstdint>
#include <cstring>

namespace {

// Parse refuses data that does not begin with these sixteen bytes, and StripSourceTexts writes
// them first in its result.
constexpr unsigned char kMagic[16] = {0x3c, 0xb8, 0x64, 0x18, 0xca, 0xef, 0x9c, 0x95,
                                      0xcd, 0x21, 0x1c, 0xbf, 0x60, 0xa1, 0xbd, 0xdd};
enum Block : unsigned char { Hashes = 0x42, Messages = 0x69 };
// Translation, SourceText, Context and Comment are followed by a 32-bit length and that many
// bytes, Obsolete1 by four bytes, End by nothing.
enum Tag : unsigned char {
    End = 1,
    Translation = 3,
    Obsolete1 = 5,
    SourceText = 6,
    Context = 7,
    Comment = 8,
};
// A null string is written as a length of all ones, with no data.
constexpr uint32_t kNull = ~uint32_t(0);

// Reads big-endian, and checks no bounds: the caller must know that four bytes stand at that
// place. The cast to uint8_t keeps a byte above 0x7f from being sign-extended over the others.
uint32_t Read32(const QByteArray &b, qsizetype at)
{
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v = (v << 8) | uint8_t(b[at + i]);
    return v;
}

void Append32(QByteArray &b, uint32_t v)
{
    for (int i = 3; i >= 0; --i)
        b.append(char((v >> (8 * i)) & 0xff));
}

struct Section
{
    unsigned char tag;
    // Start of the data, past the tag and the four bytes of length.
    qsizetype start;
    qsizetype length;
};

struct Field
{
    unsigned char tag;
    qsizetype start; // of the tag, in the catalogue
    qsizetype size; // the tag, its length and its data
};

struct Message
{
    uint32_t offset; // in the messages' section
    std::vector<Field> fields; // the end tag last
};

struct Catalogue
{
    std::vector<Section> sections;
    // An index into sections, which stays right when the catalogue is moved or copied, as a
    // pointer might not.
    size_t hashes = 0;
    std::vector<Message> messages;
};

std::optional<Catalogue> Parse(const QByteArray &b)
{
    if (b.size() < 16 || std::memcmp(b.constData(), kMagic, 16) != 0)
        return std::nullopt;
    Catalogue c;
    const Section *messages = nullptr;
    bool bHashes = false;
    for (qsizetype at = 16; at < b.size();) {
        // A section's header takes five bytes: with 20 bytes in all, one at 16 would need 21 and
        // the data is refused.
        if (at + 5 > b.size())
            return std::nullopt;
        const qsizetype length = Read32(b, at + 1);
        if (length > b.size() - at - 5)
            return std::nullopt;
        c.sections.push_back({uint8_t(b[at]), at + 5, length});
        at += 5 + length;
    }
    // Done only once sections is complete, since a further push_back could move its elements and
    // leave the messages pointer dangling.
    for (size_t i = 0; i < c.sections.size(); ++i) {
        if (c.sections[i].tag == Hashes) {
            c.hashes = i;
            bHashes = c.sections[i].length % 8 == 0;
        }
        if (c.sections[i].tag == Messages)
            messages = &c.sections[i];
    }
    if (!bHashes || !messages)
        return std::nullopt;
    const qsizetype end = messages->start + messages->length;
    for (qsizetype m = messages->start; m < end;) {
        // Offsets count from the start of the section's data, because the hash table names
        // messages that way.
        Message message{uint32_t(m - messages->start), {}};
        for (;;) {
            if (m >= end)
                return std::nullopt;
            const auto tag = uint8_t(b[m]);
            qsizetype size = 1;
            switch (tag) {
            case End:
                break;
            case Obsolete1:
                size += 4;
                break;
            case Translation:
            case SourceText:
            case Context:
            case Comment: {
                if (m + 5 > end)
                    return std::nullopt;
                const uint32_t length = Read32(b, m + 1);
                // A three-byte context takes 1 + 4 + 3 = 8 bytes; a null string takes 5, its
                // length being a mark and not a count.
                size += 4 + (length == kNull ? 0 : qsizetype(length));
                break;
            }
            // The size of an unknown field cannot be told, so nothing after it could be found
            // either.
            default:
                return std::nullopt;
            }
            if (m + size > end)
                return std::nullopt;
            message.fields.push_back({tag, m, size});
            m += size;
            if (tag == End)
                break;
        }
        c.messages.push_back(std::move(message));
    }
    return c;
}

// A null string and one of length zero both come back empty, as does a field too short to have a
// length.
QByteArray FieldData(const QByteArray &b, const Field &field)
{
    if (field.size < 5 || Read32(b, field.start + 1) == kNull)
        return {};
    return b.mid(field.start + 5, field.size - 5);
}

} // namespace

std::optional<QByteArray> StripSourceTexts(const QByteArray &catalogue)
{
    const auto c = Parse(catalogue);
    if (!c)
        return std::nullopt;
    // Each message's hash, and how many messages share it with their
    // context and comment, which the translator compares too.
    const Section &hashes = c->sections[c->hashes];
    // The table stores the hash first and the offset second; this turns it round, to look up by
    // offset.
    QHash<uint32_t, uint32_t> hashOfOffset;
    for (qsizetype i = 0; i < hashes.length; i += 8)
        hashOfOffset.insert(Read32(catalogue, hashes.start + i + 4),
                            Read32(catalogue, hashes.start + i));
    // Tag and length go into the key with the data, so that context "ab" with comment "c" differs
    // from context "a" with comment "bc".
    const auto key = [&](const Message &message) {
        QByteArray k;
        Append32(k, hashOfOffset.value(message.offset));
        for (const Field &field : message.fields) {
            if (field.tag == Context || field.tag == Comment)
                k += char(field.tag) + catalogue.mid(field.start + 1, field.size - 1);
        }
        return k;
    };
    // Counted over all messages before any is stripped, since a later message may share an earlier
    // one's key.
    QHash<QByteArray, int> sharing;
    for (const Message &message : c->messages)
        ++sharing[key(message)];

    // Built before anything is written out, because the hash section needs the new offsets and may
    // stand ahead of the messages.
    QByteArray messages;
    QHash<uint32_t, uint32_t> newOffset;
    for (const Message &message : c->messages) {
        // A message missing from the table would get hash 0 from value(), so contains() is asked
        // as well and such a message keeps its source text.
        const bool bStrip
            = hashOfOffset.contains(message.offset) && sharing.value(key(message)) == 1;
        // Taken before the fields are appended, so it is where the message begins: if a first
        // message of 40 bytes loses a 15-byte field, the second moves from 40 to 25.
        newOffset.insert(message.offset, uint32_t(messages.size()));
        for (const Field &field : message.fields) {
            if (!(bStrip && field.tag == SourceText))
                messages.append(catalogue.constData() + field.start, field.size);
        }
    }

    QByteArray out(reinterpret_cast<const char *>(kMagic), 16);
    for (const Section &section : c->sections) {
        out.append(char(section.tag));
        if (section.tag == Hashes) {
            Append32(out, uint32_t(section.length));
            // Entries keep their order and their hashes, so a table sorted by hash stays sorted;
            // only the offsets change.
            for (qsizetype i = 0; i < section.length; i += 8) {
                Append32(out, Read32(catalogue, section.start + i));
                const auto moved = newOffset.constFind(Read32(catalogue, section.start + i + 4));
                // An offset at which no message begins has no new place, and the whole catalogue
                // is refused.
                if (moved == newOffset.cend())
                    return std::nullopt;
                Append32(out, *moved);
            }
        } else if (section.tag == Messages) {
            Append32(out, uint32_t(messages.size()));
            out.append(messages);
        } else {
            Append32(out, uint32_t(section.length));
            out.append(catalogue.constData() + section.start, section.length);
        }
    }
    return out;
}

std::optional<std::vector<CatalogueMessage>> CatalogueMessages(const QByteArray &catalogue)
{
    const auto c = Parse(catalogue);
    if (!c)
        return std::nullopt;
    std::vector<CatalogueMessage> list;
    for (const Message &message : c->messages) {
        CatalogueMessage entry;
        // Each Translation field counts as one, so a message with several forms gives more than 1;
        // End and Obsolete1 add nothing.
        for (const Field &field : message.fields) {
            if (field.tag == Context)
                entry.context = FieldData(catalogue, field);
            else if (field.tag == SourceText)
                entry.sourceText = FieldData(catalogue, field);
            else if (field.tag == Comment)
                entry.comment = FieldData(catalogue, field);
            else if (field.tag == Translation)
                ++entry.translations;
        }
        list.push_back(std::move(entry));
    }
    return list;
}
