#include "framework/ui/dialogs/AfxMessageBox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <utility>
#include <vector>

#include "framework/core/Cp932.h"
#include "framework/core/StringTable.h"
#include "framework/ui/app/ModalScope.h"
#include "framework/ui/edit/WidgetText.h"

namespace {

MessageBoxPresenter& Presenter() {
    static MessageBoxPresenter presenter;
    return presenter;
}

struct Button {
    int result;
    const char* utf8;
    QMessageBox::ButtonRole role;
};

std::vector<Button> ButtonsOf(UINT type) {
    const Button ok{IDOK, "OK", QMessageBox::AcceptRole};
    const Button cancel{IDCANCEL, "キャンセル", QMessageBox::RejectRole};
    const Button yes{IDYES, "はい(&Y)", QMessageBox::YesRole};
    const Button no{IDNO, "いいえ(&N)", QMessageBox::NoRole};
    switch (type & MB_TYPEMASK) {
        case MB_OKCANCEL:
            return {ok, cancel};
        case MB_ABORTRETRYIGNORE:
            return {{IDABORT, "中止(&A)", QMessageBox::RejectRole},
                    {IDRETRY, "再試行(&R)", QMessageBox::AcceptRole},
                    {IDIGNORE, "無視(&I)", QMessageBox::AcceptRole}};
        case MB_YESNOCANCEL:
            return {yes, no, cancel};
        case MB_YESNO:
            return {yes, no};
        case MB_RETRYCANCEL:
            return {{IDRETRY, "再試行(&R)", QMessageBox::AcceptRole}, cancel};
        default:
            return {ok};
    }
}

// Esc answers a box only where the box has a way out: an OK-only box (OK) or a Cancel button.
int EscapeResult(UINT type) {
    switch (type & MB_TYPEMASK) {
        case MB_OK:
            return IDOK;
        case MB_OKCANCEL:
        case MB_YESNOCANCEL:
        case MB_RETRYCANCEL:
            return IDCANCEL;
        default:
            return 0;
    }
}

QMessageBox::Icon IconOf(UINT type) {
    switch (type & MB_ICONMASK) {
        case MB_ICONSTOP:
            return QMessageBox::Critical;
        case MB_ICONQUESTION:
            return QMessageBox::Question;
        case MB_ICONEXCLAMATION:
            return QMessageBox::Warning;
        case MB_ICONINFORMATION:
            return QMessageBox::Information;
        default:
            return QMessageBox::NoIcon;
    }
}

// Keeps Esc and the close box away from a box that has no Cancel (Yes/No, Abort/Retry/Ignore):
// QMessageBox would otherwise answer No, the platform's boxes stay open.
class NoEscapeFilter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Close) {
            event->ignore();
            return true;
        }
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
            return true;
        return QObject::eventFilter(watched, event);
    }
};

int ShowRealBox(const MessageBoxRequest& request) {
    // Without a widget application there is nobody to ask: answer as Esc would, else the first button.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
        const int escape = EscapeResult(request.type);
        return escape != 0 ? escape : ButtonsOf(request.type).front().result;
    }

    // On the heap: the box belongs to the window it comes up over, and that window may be destroyed
    // while the box is open (the session ends under it); the box then goes with it.
    const QPointer<QMessageBox> box = new QMessageBox(QApplication::activeWindow());
    const auto release = qScopeGuard([&box] { delete box.data(); });
    box->setTextFormat(Qt::PlainText);
    box->setWindowTitle(widgettext::ToQt(request.caption.view()));
    box->setText(widgettext::ToQtLines(request.text.view()));
    box->setIcon(IconOf(request.type));
    box->setWindowModality(Qt::ApplicationModal);
    if ((request.type & MB_SYSTEMMODAL) != 0) box->setWindowFlag(Qt::WindowStaysOnTopHint, true);

    const std::vector<Button> buttons = ButtonsOf(request.type);
    std::vector<std::pair<QAbstractButton*, int>> results;
    for (const Button& b : buttons) {
        QPushButton* pushButton = box->addButton(QString::fromUtf8(b.utf8), b.role);
        results.emplace_back(pushButton, b.result);
    }
    const std::size_t defaultIndex = std::min<std::size_t>((request.type >> 8) & 0xF, buttons.size() - 1);
    box->setDefaultButton(static_cast<QPushButton*>(results[defaultIndex].first));

    NoEscapeFilter filter;
    const int escape = EscapeResult(request.type);
    if (escape != 0) {
        for (const auto& [button, result] : results)
            if (result == escape) box->setEscapeButton(button);
    } else {
        box->installEventFilter(&filter);
    }

    box->exec();
    if (box.isNull()) return escape != 0 ? escape : buttons.front().result;
    QAbstractButton* clicked = box->clickedButton();
    for (const auto& [button, result] : results)
        if (button == clicked) return result;
    return escape != 0 ? escape : buttons.front().result;
}

// A box lays its whole text out before it appears: a server's notice of megabytes would keep it
// away for minutes. What any notice needs fits well within these.
constexpr std::size_t kMaxShownBytes = 4096;
constexpr int kMaxShownLines = 40;

CString ShownPart(std::string_view text) {
    std::size_t end = cp932::PrefixWithoutSplit(text, kMaxShownBytes);
    // No trail byte of a double-byte character is a line feed, so a byte search finds breaks.
    int breaks = 0;
    for (std::size_t i = 0; i < end; ++i) {
        if (text[i] == '\n' && ++breaks == kMaxShownLines) {
            end = (i > 0 && text[i - 1] == '\r') ? i - 1 : i;
            break;
        }
    }
    if (end == text.size()) return CString(text);
    static const std::string ellipsis = cp932::FromUtf8("…");
    return CString(std::string(text.substr(0, end)) + ellipsis);
}

}  // namespace

UINT AfxMessageBoxEffectiveType(UINT nType) {
    if ((nType & MB_ICONMASK) == 0) {
        switch (nType & MB_TYPEMASK) {
            case MB_OK:
            case MB_OKCANCEL:
            case MB_YESNO:
            case MB_YESNOCANCEL:
                nType |= MB_ICONEXCLAMATION;
                break;
            default:
                break;
        }
    }
    return nType;
}

void AfxSetMessageBoxPresenter(MessageBoxPresenter presenter) {
    Presenter() = std::move(presenter);
}

int AfxMessageBox(const char* lpszText, UINT nType, UINT /*nIDHelp*/) {
    MessageBoxRequest request;
    request.caption = AfxGetAppName();
    request.text = ShownPart(lpszText != nullptr ? lpszText : "");
    request.type = AfxMessageBoxEffectiveType(nType);
    const ModalScope open;
    // Copy: a presenter may replace itself while its box is open.
    const MessageBoxPresenter presenter = Presenter();
    const int result = presenter ? presenter(request) : ShowRealBox(request);
    AfxFinishBeforeModalEnd();
    return result;
}

int AfxMessageBox(UINT nIDPrompt, UINT nType, UINT nIDHelp) {
    CString text;
    AfxLoadString(nIDPrompt, text);
    return AfxMessageBox(text.GetString(), nType, nIDHelp == static_cast<UINT>(-1) ? nIDPrompt : nIDHelp);
}
