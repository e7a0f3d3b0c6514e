#include "framework/ui/edit/EditByteLimit.h"

#include <QLineEdit>
#include <QValidator>

#include "framework/ui/edit/WidgetText.h"

namespace {

class ByteLimitValidator : public QValidator {
public:
    ByteLimitValidator(int nBytes, QObject* parent) : QValidator(parent), m_bytes(nBytes) {}

    State validate(QString& input, int& pos) const override {
        int total = widgettext::ByteLength(input);
        if (total <= m_bytes) return Acceptable;
        // Drop whole characters before the caret (the newest input), then from the end if the
        // text after the caret alone is too long.
        while (total > m_bytes && pos > 0) {
            const int width = input[pos - 1].isLowSurrogate() && pos > 1 ? 2 : 1;
            total -= widgettext::ByteLength(input.mid(pos - width, width));
            input.remove(pos - width, width);
            pos -= width;
        }
        while (total > m_bytes && !input.isEmpty()) {
            const qsizetype size = input.size();
            const int width = input[size - 1].isLowSurrogate() && size > 1 ? 2 : 1;
            total -= widgettext::ByteLength(input.right(width));
            input.chop(width);
        }
        return Acceptable;
    }

private:
    int m_bytes;
};

}  // namespace

namespace editlimit {

void Install(QLineEdit* pEdit, int nBytes) {
    const QValidator* old = pEdit->validator();
    pEdit->setValidator(nBytes > 0 ? new ByteLimitValidator(nBytes, pEdit) : nullptr);
    if (old != nullptr && old->parent() == pEdit) delete old;
}

}  // namespace editlimit
