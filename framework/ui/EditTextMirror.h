#pragma once
// The code page 932 form of a multi-line edit's text, kept beside the widget so that reading the
// whole text after each append at the end costs no conversion of the old text. Appends made
// through AppendAtEnd grow it; any other change of the document (the user typing, undo) marks it
// stale, and the next read converts once. framework/ui only.
#include <QObject>
#include <string>
#include <string_view>

#include "framework/core/CString.h"

class QPlainTextEdit;

class EditTextMirror : public QObject {
public:
    // The mirror of an edit, made on first use; a child of the edit, so it goes with it.
    static EditTextMirror* For(QPlainTextEdit* pEdit);

    const CString& Text();
    int Length();  // bytes, CR LF counted as two

    void SetText(std::string_view cp932);
    // Inserts at the end of the document and leaves the caret after the new text.
    void AppendAtEnd(std::string_view cp932);
    void Invalidate() { m_valid = false; }

private:
    explicit EditTextMirror(QPlainTextEdit* pEdit);
    void Refresh();

    QPlainTextEdit* m_edit;
    CString m_text;
    bool m_valid{false};
    int m_quiet{0};  // > 0 while the framework itself changes the document
};
