// SPDX-License-Identifier: MIT
#pragma once

#include <QFont>
#include <QList>
#include <QRawFont>
#include <QString>
#include <QTextLayout>

#include <memory>
#include <vector>

class QPaintDevice;

// How a tip of any length wraps into lines at one width, without laying out
// more of it than is asked for. Each line is laid out greedily from where
// the line before it ended, as the first line of a window of text that
// starts there, so a line costs what it holds, wherever it is in a tip of
// megabytes; what it answers is what one layout of the whole paragraph
// would give.
//
// The cost stays bounded for any text, however odd: a run of characters
// that take no width (combining marks, zero-width spaces and joiners,
// controls), once kNoWidthCut of them stand in a row, is cut at every
// multiple of kNoWidthCut, and a line ends at such a cut as at a
// paragraph's end. No piece holds more than 30 such characters in a row,
// which for combining marks is how the stream-safe text format cuts them.
// The cuts are for display only; the text stays as it was read.
//
// Drawn, a line that lies within a few thousand characters of its
// paragraph's start, where the text around it holds a character that the
// font lacks, is laid out with the text around it (layoutOf): a bounded
// cost, paid only with such fonts, and shared by the lines near it.
class TipLines
{
public:
    struct Line
    {
        qsizetype start;
        qsizetype length;
    };
    struct Paragraph
    {
        qsizetype start;
        qsizetype end; // where its terminator starts, or the text's end
    };

    static constexpr qsizetype kNoWidthCut = 15;

    // An offset moved forward off the second half of a surrogate pair.
    static qsizetype offCharacter(const QString &sText, qsizetype i);

    TipLines();
    ~TipLines();

    // CR LF, a lone CR or LF, and U+2029 each start a new paragraph.
    void setText(const QString &sText);
    const QString &text() const { return m_text; }
    const std::vector<Paragraph> &paragraphs() const { return m_paragraphs; }
    // The paragraph that holds iOffset (its terminator included).
    qsizetype paragraphOf(qsizetype iOffset) const;

    // What the lines are laid out with: a font for a paint device, and the
    // width of a line. Nothing is laid out before setFont.
    void setFont(const QFont &font, QPaintDevice *device);
    void setWidth(qreal width)
    {
        m_width = width;
        m_context.reset();
    }
    qreal width() const { return m_width; }
    // The height of a line of this font.
    qreal lineHeight() const { return m_lineHeight; }

    // The line that starts at iStart, which is a line's start.
    Line lineAt(qsizetype iStart) const;
    // Where the line after the one at iStart starts, or -1 after the last.
    qsizetype nextLineStart(qsizetype iStart) const;
    // The same for a line that lineAt gave, with no layout.
    qsizetype nextLineStart(const Line &line) const;
    // The start of the line that holds iOffset.
    qsizetype lineStartAtOrBefore(qsizetype iOffset) const;
    // The starts of up to iLines lines before the line at iOffset, in order;
    // iOffset past the text's end asks for the last lines of all.
    std::vector<qsizetype> linesBefore(qsizetype iOffset, int iLines) const;
    // Whether the whole text takes at most iLines lines.
    bool fitsIn(int iLines) const;

    // A line laid out to be drawn, and to find offsets in, as one layout of
    // the whole paragraph draws it. Its text is the line's, from its start
    // (trailing blanks past a few hundred are left out, as they take no
    // room), after characters that open again the embeddings, overrides and
    // isolates that the paragraph left open before the line: they take no
    // room, and with the paragraph's direction they draw the line as the
    // paragraph's layout would. Where the text around the line holds
    // characters that the font lacks, whose fonts can make the line higher
    // in the paragraph's layout, it is one line of a layout of the text
    // around it, which lines near it may share.
    struct LineLayout
    {
        std::shared_ptr<QTextLayout> layout;
        int line = 0; // which of the layout's lines it is
        int prefix = 0; // the layout's characters before the line's text
        int opened = 0; // of which, at the layout's start, those that open again
        QTextLine textLine() const { return layout->lineAt(line); }
    };
    LineLayout layoutOf(const Line &line) const;

private:
    // Where a window of text that starts at iStart may end, at most iWant
    // characters on: before the paragraph's end, and before the first cut in
    // a run of characters that take no width. bCut tells whether it ends at
    // such a cut.
    qsizetype WindowEnd(qsizetype iStart, qsizetype iWant, bool &bCut) const;

    qsizetype LineLength(qsizetype iStart, qsizetype iParagraph) const;
    qsizetype NextLineStart(qsizetype iStart, qsizetype iLength, qsizetype &iParagraph) const;
    std::vector<qsizetype> LineStartsBetween(qsizetype iFrom, qsizetype iTo) const;
    // Whether the multiple g of kNoWidthCut is a cut in a run without width.
    bool IsCut(qsizetype g, qsizetype iParagraphStart) const;
    // Where to lay out from to find the lines before iTo in its paragraph;
    // bExact when that is a line's start.
    qsizetype LayoutFrom(qsizetype iTo, qsizetype iParagraph, bool &bExact) const;
    bool RightToLeft(qsizetype iParagraph) const;
    // What opens again, at iOffset, the directional state that the
    // paragraph's text before it leaves, for a line of iLength characters.
    QString DirectionalPrefix(qsizetype iOffset, qsizetype iLength) const;
    struct DirectionalState;
    DirectionalState ParagraphState(qsizetype iParagraph) const;
    // The state after the control at iAt of a paragraph that ends at iEnd.
    void Step(DirectionalState &state, qsizetype iAt, qsizetype iEnd) const;
    bool FirstStrongIsRightToLeft(qsizetype iFrom, qsizetype iEnd) const;
    // Whether the text from iFrom to iTo may hold a character that the font
    // lacks (known for whole stretches).
    bool HoldsOtherFonts(qsizetype iFrom, qsizetype iTo) const;
    // The line as one of a layout of the text around it, where that holds
    // such characters and its lines meet the line; no layout otherwise.
    LineLayout ContextLayoutOf(const Line &line) const;
    // The formats of the characters that open embeddings again.
    QList<QTextLayout::FormatRange> PrefixFormats(int iPrefix) const;

    QString m_text;
    std::vector<Paragraph> m_paragraphs;
    mutable std::vector<signed char> m_direction; // per paragraph: -1 unknown, 0 LTR, 1 RTL
    // Whether the text holds any explicit directional formatting character.
    bool m_hasControls = false;
    // What the embeddings, overrides and isolates have open at a point of a
    // paragraph, as Unicode's bidirectional algorithm keeps it: a stack of
    // the openings in force, each with its level, and the counts of those
    // past the deepest level, whose closings are matched but do nothing.
    struct DirectionalState
    {
        struct Entry
        {
            unsigned char level;
            char16_t opener; // 0 for the paragraph's own level
        };
        std::vector<Entry> stack;
        qsizetype overflowIsolates = 0;
        qsizetype overflowEmbeddings = 0;
        qsizetype validIsolates = 0;
    };
    // The state at points of the text no more than kCheckpointReach
    // characters and kCheckpointEvery controls apart, made when first
    // needed, so that the state anywhere costs a bounded number of steps.
    struct Checkpoint
    {
        qsizetype at;
        qsizetype paragraph;
        DirectionalState state; // before the character at `at`
    };
    mutable std::vector<Checkpoint> m_checkpoints;
    void MakeCheckpoints() const;
    QFont m_font;
    QRawFont m_rawFont;
    // Per stretch of kFontBlock characters: -1 unknown, 0 every character in
    // the font, 1 some not.
    mutable std::vector<signed char> m_otherFonts;
    // The last layout of the text around a line, from m_contextFrom to
    // m_contextTo, after m_contextOpened characters that open again.
    mutable std::shared_ptr<QTextLayout> m_context;
    mutable qsizetype m_contextFrom = 0;
    mutable qsizetype m_contextTo = 0;
    mutable int m_contextOpened = 0;
    QPaintDevice *m_device = nullptr;
    qreal m_width = 0;
    qreal m_averageCharWidth = 1;
    qreal m_spaceWidth = 1;
    qreal m_lineHeight = 1;
};
