// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <limits>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace tips {

// An allocator under which a vector's resize() leaves the new elements
// unwritten, so that a large line index is first touched by the threads that
// fill it rather than zeroed on one thread beforehand.
template <typename T>
struct UninitializedAllocator : std::allocator<T>
{
    template <typename U>
    struct rebind
    {
        using other = UninitializedAllocator<U>;
    };
    UninitializedAllocator() noexcept = default;
    template <typename U>
    UninitializedAllocator(const UninitializedAllocator<U> &) noexcept
    { }
    template <typename U>
    void construct(U *p) noexcept(noexcept(U()))
    {
        ::new (static_cast<void *>(p)) U;
    }
    template <typename U, typename... Args>
    void construct(U *p, Args &&...args)
    {
        ::new (static_cast<void *>(p)) U(std::forward<Args>(args)...);
    }
};

using LineEnds = std::vector<qint64, UninitializedAllocator<qint64>>;

// Windows1252: a file without a byte-order mark that is not wholly valid
// UTF-8, whose lines that are not valid UTF-8 are Windows-1252.
enum class Encoding { Utf8, Utf16LE, Utf16BE, Windows1252 };

// The tip list counts positions in 32 bits, so a file may have no more lines.
inline constexpr qsizetype kMaxLines = std::numeric_limits<qint32>::max();

// How many code units at the start of a file without a byte-order mark tell
// whether it is UTF-16. The fuzz build looks at fewer, so that its small
// inputs reach past them.
#if defined(SUGGERIMENTO_SMALL_PIECES)
inline constexpr qsizetype kUtf16SampleUnits = 24;
#else
inline constexpr qsizetype kUtf16SampleUnits = 4096;
#endif

// The lines of one tips file. The file's bytes are kept once, as read, with
// the offset at which each line ends; a line is decoded only when it is
// asked for, so a large file costs little more than its own size.
//
// Reading rules: a byte-order mark (UTF-8, UTF-16 LE or BE) decides the
// encoding and belongs to no line. Without one, a file of even length is
// UTF-16 when its first kUtf16SampleUnits code units show it (more than half
// of them with a zero high byte and a non-zero low byte in one byte order,
// fewer than one in eight in the other); otherwise each line is read as
// UTF-8 when it is valid UTF-8, and as Windows-1252 when it is not, as new
// and old Notepad files are, and files put together from both. Under a
// UTF-8 byte-order mark, what is not valid UTF-8 becomes U+FFFD. CR LF, LF
// and a lone CR each end a line; a terminator at the very end of the file
// starts no further line. Nothing else is changed. More than kMaxLines lines
// are an UnhandledError.
class TipsText
{
public:
    TipsText() = default;
    static TipsText FromBytes(QByteArray bytes);
    // The same with a limit of maxLines lines, so that a test can reach the
    // limit with a small file; the program's is kMaxLines.
    static TipsText FromBytes(QByteArray bytes, qsizetype maxLines);

    Encoding encoding() const { return m_encoding; }
    qsizetype count() const { return qsizetype(m_ends.size()); }
    // i counts from 0.
    QString line(qsizetype i) const;
    // Decodes line i now and keeps it, so that line(i) gives it again at no
    // cost; the line asked for before, if any, is no longer kept.
    void decodeAhead(qsizetype i);

private:
    qsizetype lineStart(qsizetype i) const;

    QByteArray m_bytes;
    Encoding m_encoding = Encoding::Utf8;
    int m_unit = 1; // bytes per code unit
    qsizetype m_start = 0; // first byte after the byte-order mark
    LineEnds m_ends; // offset of each line's terminator, or of the end
    qsizetype m_keptLine = -1;
    QString m_kept;
};

// Every line of a tips file's bytes, decoded.
QStringList SplitTips(const QByteArray &bytes);

} // namespace tips
