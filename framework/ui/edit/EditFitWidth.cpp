#include "framework/ui/edit/EditFitWidth.h"

#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QValidator>
#include <algorithm>

namespace {

// Index after n whole characters of text from start (a surrogate pair is one character).
qsizetype AdvanceChars(const QString& text, qsizetype start, qsizetype end, qsizetype n) {
    qsizetype i = start;
    while (n-- > 0 && i < end) i += (text.at(i).isHighSurrogate() && i + 1 < end) ? 2 : 1;
    return i;
}

qsizetype CountChars(const QString& text, qsizetype start, qsizetype end) {
    qsizetype count = 0;
    for (qsizetype i = start; i < end; ++count) i = AdvanceChars(text, i, end, 1);
    return count;
}

// The validator sees the text after the change; the text before it is the last one it let through.
class FitWidthValidator : public QValidator {
public:
    explicit FitWidthValidator(QLineEdit* pEdit)
        : QValidator(pEdit), m_edit(pEdit), m_accepted(pEdit->text()) {
        QObject::connect(pEdit, &QLineEdit::textChanged, this,
                         [this](const QString& text) { m_accepted = text; });
    }

    State validate(QString& input, int& pos) const override {
        const int room = AvailableWidth();
        if (Fits(input, room)) return Acceptable;
        const auto [start, end] = EnteredRange(input, pos);
        if (start == end) return Acceptable;  // nothing new: a deletion in a line that overflows already

        const QString head = input.left(start);
        const QString tail = input.mid(end);
        // A character is at least one pixel wide here, so more than room characters never fit;
        // the bound keeps a huge paste from being laid out again and again.
        qsizetype low = 0;
        qsizetype high = std::min<qsizetype>(CountChars(input, start, end), std::max(room, 0));
        while (low < high) {
            const qsizetype mid = (low + high + 1) / 2;
            const qsizetype cut = AdvanceChars(input, start, end, mid);
            if (Fits(head + input.mid(start, cut - start) + tail, room)) {
                low = mid;
            } else {
                high = mid - 1;
            }
        }
        const qsizetype keep = AdvanceChars(input, start, end, low);
        input = head + input.mid(start, keep - start) + tail;
        pos = static_cast<int>(keep);
        return Acceptable;
    }

private:
    bool Fits(const QString& text, int room) const {
        return m_edit->fontMetrics().horizontalAdvance(text) <= room;
    }

    // Where the new text sits in input: [start, end). The caret is after it.
    std::pair<qsizetype, qsizetype> EnteredRange(const QString& input, int pos) const {
        const QString& before = m_accepted;
        const qsizetype caret = std::clamp<qsizetype>(pos, 0, input.size());
        const qsizetype grown = input.size() - before.size();
        // The usual case: an insertion at the caret, nothing replaced.
        if (grown > 0 && caret >= grown) {
            const qsizetype start = caret - grown;
            if (QStringView(input).left(start) == QStringView(before).left(start) &&
                QStringView(input).mid(caret) == QStringView(before).mid(start))
                return {start, caret};
        }
        // A replaced selection: what differs between the common head and the common tail.
        const qsizetype shorter = std::min(input.size(), before.size());
        qsizetype head = 0;
        while (head < shorter && input.at(head) == before.at(head)) ++head;
        qsizetype tail = 0;
        while (tail < shorter - head &&
               input.at(input.size() - 1 - tail) == before.at(before.size() - 1 - tail))
            ++tail;
        // Never start inside a surrogate pair.
        if (head > 0 && input.at(head - 1).isHighSurrogate()) --head;
        return {head, input.size() - tail};
    }

    int AvailableWidth() const {
        QStyleOptionFrame option;
        option.initFrom(m_edit);
        option.rect = m_edit->contentsRect();
        option.lineWidth = m_edit->hasFrame()
                               ? m_edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, m_edit)
                               : 0;
        const QRect text = m_edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, m_edit);
        const QMargins margins = m_edit->textMargins();
        // QLineEdit keeps 2 pixels on each side of the text and 1 for the caret.
        return text.width() - margins.left() - margins.right() - 2 * 2 - 1;
    }

    QLineEdit* m_edit;
    QString m_accepted;
};

}  // namespace

namespace editfit {

void Install(QLineEdit* pEdit) {
    if (pEdit != nullptr) pEdit->setValidator(new FitWidthValidator(pEdit));
}

}  // namespace editfit
