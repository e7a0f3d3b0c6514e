/*
 * Turns a dialog template into live Qt widgets. BuildDialog sets the window's caption, flags, font
 * and fixed size, then has MakeControl create one child widget per template entry and gives it its
 * id, place, focus rule and visibility. The font comes first because the base units measured from
 * it scale both the window and its controls. Button clicks go back to the dialog through
 * DialogWindow::Command, and Enter in a multi-line edit can join that path by clicking the default
 * button. The window is the Qt parent of the widgets made here and deletes them with itself.
 */
#include "framework/ui/dialogs/DialogBuilder.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextDocument>

#include "framework/core/AfxResources.h"
#include "framework/ui/dialogs/ControlId.h"
#include "framework/ui/dialogs/DialogUnits.h"
#include "framework/ui/dialogs/DialogWindow.h"
#include "framework/ui/edit/EditWidget.h"
#include "framework/ui/windows/AccessibleText.h"

namespace {

namespace st = afx::style;

// One shared bit is enough: a mask of several bits matches even when just one of them is set.
bool Has(std::uint32_t style, std::uint32_t bit) {
    return (style & bit) != 0;
}

// Without "want return" Enter in a multi-line edit belongs to the dialog (its default button).
class EnterToDialog : public QObject {
public:
    // Parented to the window, not to the edit it watches, so Qt deletes it together with the
    // window that m_window points to.
    explicit EnterToDialog(DialogWindow* window) : QObject(window), m_window(window) {}
    // Returning true swallows the key before the edit sees it. That also happens when the default
    // button is disabled or no visible default exists, so Enter does nothing then instead of
    // adding a line break.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                for (QPushButton* button : m_window->findChildren<QPushButton*>()) {
                    if (button->isDefault() && button->isVisible()) {
                        if (button->isEnabled()) button->click();
                        return true;
                    }
                }
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    DialogWindow* m_window;
};

// A static text's '&' marks a mnemonic unless the control says otherwise; "&&" is one '&'.
QString StaticText(const char* utf8, std::uint32_t style) {
    QString text = QString::fromUtf8(utf8);
    if (Has(style, st::kStaticNoPrefix)) return text;
    QString shown;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Steps over the marker so that the next line copies whatever follows it: "&Name" gives
        // "Name" and "R&&D" gives "R&D". A '&' at the very end has nothing after it and is kept.
        if (text[i] == u'&' && i + 1 < text.size()) ++i;
        shown += text[i];
    }
    return shown;
}

QWidget* MakeEdit(const afx::DialogControl& c, DialogWindow* window) {
    if (Has(c.style, st::kEditMultiLine)) {
        auto* edit = new QPlainTextEdit(window);
        // Either horizontal scroll style turns wrapping off. With the auto-scroll style alone the
        // bar stays hidden below, and long lines move only with the caret or a selection.
        edit->setLineWrapMode(Has(c.style, st::kEditAutoHScroll) || Has(c.style, st::kHScroll)
                                  ? QPlainTextEdit::NoWrap
                                  : QPlainTextEdit::WidgetWidth);
        edit->setVerticalScrollBarPolicy(Has(c.style, st::kVScroll) ? Qt::ScrollBarAlwaysOn
                                                                    : Qt::ScrollBarAsNeeded);
        edit->setHorizontalScrollBarPolicy(Has(c.style, st::kHScroll) ? Qt::ScrollBarAlwaysOn
                                                                      : Qt::ScrollBarAlwaysOff);
        edit->setReadOnly(Has(c.style, st::kEditReadOnly));
        // Tab moves on to the next control; by default this widget would insert a tab character
        // and hold the focus.
        edit->setTabChangesFocus(true);
        if (!Has(c.style, st::kBorder)) edit->setFrameShape(QFrame::NoFrame);
        if (edit->isReadOnly()) {
            // Nothing a user can undo happens in a read-only box; the program's appends would
            // only fill the undo stack.
            edit->document()->setUndoRedoEnabled(false);
            // Keep the caret visible so that the program's SetSel/ScrollCaret mean what they say.
            edit->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        }
        if (!Has(c.style, st::kEditWantReturn)) edit->installEventFilter(new EnterToDialog(window));
        EditWidget::For(edit);
        return edit;
    }
    auto* edit = new QLineEdit(window);
    edit->setReadOnly(Has(c.style, st::kEditReadOnly));
    edit->setFrame(Has(c.style, st::kBorder));
    EditWidget::For(edit);
    return edit;
}

QWidget* MakeControl(const afx::DialogControl& c, DialogWindow* window) {
    switch (c.kind) {
        case afx::ControlKind::Edit:
            return MakeEdit(c, window);
        case afx::ControlKind::PushButton:
        case afx::ControlKind::DefPushButton: {
            auto* button = new QPushButton(QString::fromUtf8(c.utf8), window);
            button->setDefault(c.kind == afx::ControlKind::DefPushButton);
            // A button without a positive id sends no command. The lambda copies the id, and
            // naming the window as context ends the connection when the window goes.
            if (c.id > 0) {
                const auto id = static_cast<unsigned>(c.id);
                QObject::connect(button, &QPushButton::clicked, window,
                                 [window, id] { window->Command(id); });
            }
            return button;
        }
        case afx::ControlKind::Static: {
            auto* label = new QLabel(window);
            // Without this Qt guesses the format, and a text that looks like HTML would be
            // rendered as markup.
            label->setTextFormat(Qt::PlainText);
            label->setText(StaticText(c.utf8, c.style));
            label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            label->setWordWrap(true);
            return label;
        }
        case afx::ControlKind::Icon: {
            auto* label = new QLabel(window);
            if (const afx::Icon* icon = afx::FindIcon(c.iconId)) {
                // The platform shows an icon control at the standard icon size, whatever the template
                // says; on a screen with a device pixel ratio above 1 from the picture of that many
                // device pixels, so that it stays sharp.
                const qreal ratio = window->devicePixelRatioF();
                // Device pixels for a 32-unit icon: 32 at ratio 1, 48 at ratio 1.5, 64 at ratio 2.
                const int pixels = qRound(32 * ratio);
                for (std::size_t i = 0; i < icon->count; ++i) {
                    QPixmap picture(icon->images[i]);
                    // Takes the first image in stored order that is wide enough, or the last one
                    // when none is. With widths 16, 32 and 48 and 64 pixels wanted, the 48 one is
                    // scaled up.
                    if (picture.width() >= pixels || i + 1 == icon->count) {
                        picture =
                            picture.scaled(pixels, pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
                        // Makes a 64-pixel picture count as 32 units at ratio 2; otherwise it
                        // would be drawn too large for the 32 by 32 control.
                        picture.setDevicePixelRatio(ratio);
                        label->setPixmap(picture);
                        break;
                    }
                }
            }
            return label;
        }
    }
    // A kind not handled above still yields a widget, so BuildDialog can place it and set its id
    // without a null test.
    return new QWidget(window);
}

}  // namespace

std::vector<QWidget*> BuildDialog(const afx::DialogTemplate& tpl, DialogWindow* window) {
    window->setWindowTitle(QString::fromUtf8(tpl.captionUtf8));
    // The customize hint drops Qt's default title bar buttons, so a close box appears only if the
    // system menu style adds it below.
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (Has(tpl.style, st::kSysMenu)) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    window->setWindowFlags(flags);

    const QFont font = DialogFont(tpl.fontUtf8, tpl.pointSize);
    window->setFont(font);
    const DialogBaseUnits units = BaseUnitsOf(font);
    window->setFixedSize(MapDialogRect(units, 0, 0, tpl.cx, tpl.cy).size());

    std::vector<QWidget*> tabStops;
    for (std::size_t i = 0; i < tpl.count; ++i) {
        const afx::DialogControl& c = tpl.controls[i];
        QWidget* control = MakeControl(c, window);
        // Ids of zero or less are not registered: controlid uses 0 for "no id", and such controls
        // cannot be looked up.
        if (c.id > 0) {
            controlid::Set(control, c.id);
            accessibletext::Apply(control, tpl.id, c.id);
        }
        // Only the position comes from the template; the size is fixed to match the 32-unit
        // picture made in MakeControl.
        if (c.kind == afx::ControlKind::Icon) {
            const QRect r = MapDialogRect(units, c.x, c.y, 0, 0);
            control->setGeometry(r.x(), r.y(), 32, 32);
        } else {
            control->setGeometry(MapDialogRect(units, c.x, c.y, c.cx, c.cy));
        }
        // A control without the tab stop style leaves the Tab chain but can still be clicked into.
        // Widgets that take no focus at all, such as labels, are left that way.
        if (Has(c.style, st::kTabStop)) {
            tabStops.push_back(control);
        } else if (control->focusPolicy() != Qt::NoFocus) {
            control->setFocusPolicy(Qt::ClickFocus);
        }
        // Set explicitly because a child hidden this way stays hidden when the window is shown
        // later, while the others appear with it.
        control->setVisible(Has(c.style, st::kVisible));
    }
    // Links neighbours pairwise: stops A, B, C give A to B, then B to C. With fewer than two stops
    // there is nothing to link.
    for (std::size_t i = 1; i < tabStops.size(); ++i) QWidget::setTabOrder(tabStops[i - 1], tabStops[i]);
    accessibletext::LinkLabels(window);
    return tabStops;
}
