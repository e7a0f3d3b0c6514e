#include "testcontrol/TestControlBoxes.h"

#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <chrono>
#include <cstdio>

#include "framework/ui/dialogs/AfxMessageBox.h"
#include "framework/ui/edit/WidgetText.h"

namespace {

// A box that nobody answers gives up after this long with its default button, so a test that
// forgot an answer fails on its own checks instead of hanging.
constexpr auto kAnswerTimeout = std::chrono::seconds(30);
constexpr int kPollMs = 10;

QByteArray Utf8(const CString& cp932) {
    return widgettext::ToQt(cp932.view()).toUtf8();
}

}  // namespace

TestControlBoxes::TestControlBoxes() {
    AfxSetMessageBoxPresenter([this](const MessageBoxRequest& request) { return Present(request); });
}

TestControlBoxes::~TestControlBoxes() {
    AfxSetMessageBoxPresenter({});
}

bool TestControlBoxes::QueueAnswer(const QByteArray& word) {
    static const std::pair<const char*, int> kWords[] = {
        {"ok", IDOK},       {"cancel", IDCANCEL}, {"yes", IDYES},       {"no", IDNO},
        {"abort", IDABORT}, {"retry", IDRETRY},   {"ignore", IDIGNORE},
    };
    for (const auto& [name, id] : kWords) {
        if (word == name) {
            m_answers.push_back(id);
            return true;
        }
    }
    return false;
}

QByteArray TestControlBoxes::Json() const {
    QJsonArray list;
    for (const Box& box : m_boxes) list.append(ToJson(box));
    return QJsonDocument(list).toJson(QJsonDocument::Compact);
}

QJsonObject TestControlBoxes::ToJson(const Box& box) {
    QJsonObject o;
    o["caption"] = QString::fromUtf8(box.caption);
    o["text"] = QString::fromUtf8(box.text);
    o["type"] = static_cast<qint64>(box.type);
    o["answer"] = box.answer == 0 ? QJsonValue() : QJsonValue(box.answer);
    return o;
}

int TestControlBoxes::DefaultAnswer(unsigned type) {
    const bool second = (type & MB_DEFBUTTON2) != 0;
    switch (type & MB_TYPEMASK) {
        case MB_OKCANCEL:
            return second ? IDCANCEL : IDOK;
        case MB_YESNO:
        case MB_YESNOCANCEL:
            return second ? IDNO : IDYES;
        case MB_RETRYCANCEL:
            return second ? IDCANCEL : IDRETRY;
        case MB_ABORTRETRYIGNORE:
            return second ? IDRETRY : IDABORT;
        default:
            return IDOK;
    }
}

int TestControlBoxes::Present(const MessageBoxRequest& request) {
    // Indices, not references: a box opened inside this one's loop grows the vector.
    const std::size_t index = m_boxes.size();
    m_boxes.push_back(Box{Utf8(request.caption), Utf8(request.text), request.type, 0});

    const auto deadline = std::chrono::steady_clock::now() + kAnswerTimeout;
    int answer = 0;
    while (answer == 0) {
        if (!m_answers.empty()) {
            answer = m_answers.front();
            m_answers.pop_front();
            break;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            answer = DefaultAnswer(request.type);
            std::fprintf(stderr, "test control: box \"%s\" not answered in time, default %d taken\n",
                         m_boxes[index].text.constData(), answer);
            break;
        }
        // The full loop, as a shown box runs it: socket notifications are handled in here.
        QEventLoop loop;
        QTimer::singleShot(kPollMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    m_boxes[index].answer = answer;
    // Also on stderr: a test can read the boxes of a process that has ended since.
    const QByteArray line = QJsonDocument(ToJson(m_boxes[index])).toJson(QJsonDocument::Compact);
    std::fprintf(stderr, "test control: box %s\n", line.constData());
    return answer;
}
