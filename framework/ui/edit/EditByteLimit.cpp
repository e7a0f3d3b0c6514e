#include "framework/ui/edit/EditByteLimit.h"

#include <QLineEdit>
#include <QValidator>
#include <QVariant>

#include "framework/ui/edit/WidgetText.h"

namespace {

constexpr const char* kLimitProperty = "mirelo.byteLimit";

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

void Set(QWidget* pEdit, int nBytes) {
    auto* line = qobject_cast<QLineEdit*>(pEdit);
    if (line == nullptr) {
        if (pEdit != nullptr) pEdit->setProperty(kLimitProperty, nBytes);
        return;
    }
    const QValidator* old = line->validator();
    line->setValidator(nBytes > 0 ? new ByteLimitValidator(nBytes, line) : nullptr);
    if (old != nullptr && old->parent() == line) delete old;
    line->setProperty(kLimitProperty, nBytes);
}

int Get(const QWidget* pEdit) {
    if (pEdit == nullptr) return 0;
    const QVariant limit = pEdit->property(kLimitProperty);
    return limit.isValid() ? limit.toInt() : 0;
}

}  // namespace editlimit
