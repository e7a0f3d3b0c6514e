#pragma once
// The one adapter over Qt's two edit widgets, a single-line QLineEdit and a multi-line
// QPlainTextEdit (framework/ui only): the choice between them is made here and nowhere else, and
// the per-edit state (the byte limit, the text mirror) lives in it. Made once per edit, where the
// edit is made, as a child of the widget; a CWnd bound to the edit keeps the pointer, so that the
// log's per-line calls never look it up.
//
// Positions and lengths are code page 932 bytes, a multi-line edit's line break counting as CR LF.
#include <QObject>
#include <string_view>

#include "framework/core/CString.h"

class EditTextMirror;
class QLineEdit;
class QPlainTextEdit;
class QWidget;

class EditWidget : public QObject {
public:
    // The adapter of an edit, made on first use; null for any other widget.
    static EditWidget* For(QWidget* pWidget);
    static EditWidget* For(const QWidget* pWidget) { return For(const_cast<QWidget*>(pWidget)); }
    static bool IsEdit(const QWidget* pWidget);
    static bool IsMultiLineEdit(const QWidget* pWidget);

    bool IsMultiLine() const { return m_plain != nullptr; }
    // The multi-line edit's mirror; null for a single-line edit.
    EditTextMirror* Mirror() const { return m_mirror; }

    // The edit's text as GetWindowText gives it, whether or not the widget is a window.
    CString Text() const;
    // The same into rText, reusing its buffer (see EditTextMirror::CopyTo).
    void CopyTextTo(CString& rText) const;
    int TextLength() const;
    void SetText(const CString& text);

    // CEdit's forms.
    void SetSel(int nStartChar, int nEndChar, bool bNoScroll);
    void GetSel(int& nStartChar, int& nEndChar) const;
    void ReplaceSel(std::string_view bytes, bool bCanUndo);
    void ScrollCaret();
    void KeepNewestLines(int nMaxChars, int nMaxLines);

    // CEditView's forms: the caret goes to nEndChar; a replacement is cut at nMaxChars widget
    // characters unless the edit keeps its newest lines; the caret is scrolled once per pass.
    void SetViewSel(int nStartChar, int nEndChar, bool bNoScroll);
    void ReplaceViewSel(std::string_view bytes, bool bCanUndo, int nMaxChars);
    void ScrollCaretSoon();

    void SetReadOnly(bool bReadOnly);
    bool CanUndo() const;
    bool HasSelection() const;
    void Undo();
    void Cut();
    void Copy();
    void Paste();
    void SelectAll();
    // Typed at the caret, as the widget's own key handling would.
    void Insert(const QString& text);

    // A typing limit of a single-line edit (see EditByteLimit.h); 0 removes it. A multi-line edit
    // only keeps the number.
    void SetByteLimit(int nBytes);
    int ByteLimit() const { return m_byteLimit; }
    // The single-line edit takes no more than fits its width (see EditFitWidth.h).
    void FitWidth();

private:
    // Runs the same call on whichever of the two widgets this edit is.
    template <class Call>
    void OnWidget(Call call) {
        if (m_plain != nullptr) {
            call(m_plain);
        } else {
            call(m_line);
        }
    }

    EditWidget(QWidget* pWidget, QLineEdit* pLine, QPlainTextEdit* pPlain);

    QLineEdit* m_line{nullptr};
    QPlainTextEdit* m_plain{nullptr};
    EditTextMirror* m_mirror{nullptr};  // a child of the multi-line edit
    int m_byteLimit{0};
};
