#pragma once
// The code page 932 form of a multi-line edit's text, kept beside the widget so that reading the
// whole text after each append at the end costs no conversion of the old text. Appends made
// through AppendAtEnd grow it; any other change of the document (the user typing, undo) marks it
// stale, and the next read converts once. framework/ui only.
//
// A bounded edit (a log) keeps its newest lines: an append that would pass either bound first
// removes whole lines from the top. It also holds its final line break outside the document and
// inserts it in front of the next text: Qt repaints only the new line when a block is added after
// the last one, but the whole view when the empty last block fills.
#include <QObject>
#include <QString>
#include <string>
#include <string_view>

#include "framework/core/CString.h"

class QPlainTextEdit;

class EditTextMirror : public QObject {
public:
    // A child of the edit, so it goes with it; the edit's EditWidget makes it.
    explicit EditTextMirror(QPlainTextEdit* pEdit);
    // The edit's text as Qt holds it ("\n" breaks), with a final break held outside the document.
    static QString PlainTextOf(const QPlainTextEdit* pEdit);
    // Scrolls the caret into view once the current pass of the event loop is through: a burst of
    // lines then lays the view out once, showing the same last line.
    void ScrollCaretSoon();

    const CString& Text();
    int Length();  // bytes, CR LF counted as two
    // rText becomes Text(). Reading into the same string again only appends what was appended
    // since, so a box read after every line costs the line, not the box.
    void CopyTo(CString& rText);

    void SetText(std::string_view cp932);
    // Inserts at the end of the document and leaves the caret after the new text. In a bounded
    // edit the caret is scrolled into view after the pass (ScrollCaretSoon).
    void AppendAtEnd(std::string_view cp932);
    void Invalidate();

    // Characters as Qt counts them (a line break is one), and line breaks; 0 keeps no bound.
    void SetBounds(int nMaxChars, int nMaxLines);
    bool IsBounded() const { return m_maxChars > 0; }

private:
    void Refresh();
    // Makes room for a text of `chars` characters and `lines` breaks; false when the text alone
    // is over a bound (the edit is then empty).
    bool MakeRoom(qsizetype chars, qsizetype lines);
    void RemoveTopBlocks(int nBlocks);
    void InsertAtEnd(QString text);
    // From the second append of one pass of the event loop on, until the pass is through.
    void BeginBurst();
    void EndBurst();

    QPlainTextEdit* m_edit;
    CString m_text;
    bool m_valid{false};
    bool m_pendingBreak{false};  // the text ends with a break that the document does not hold yet
    int m_quiet{0};              // > 0 while the framework itself changes the document
    int m_maxChars{0};
    int m_maxLines{0};
    int m_appendsThisPass{0};
    bool m_burst{false};
    bool m_scrollPending{false};
    // What CopyTo handed over last: which string, how much, and at which generation of the text
    // (it changes whenever the text changes other than by an append).
    const CString* m_copiedTo{nullptr};
    std::size_t m_copiedSize{0};
    unsigned m_generation{0};
    unsigned m_copiedGeneration{0};
};
