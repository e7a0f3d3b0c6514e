#pragma once
// Message boxes under test control: each box is recorded and answered from a queue of scripted
// answers. While no answer is queued the box waits as a real one does, running the full event
// loop, so socket notifications (the control channel's too) are handled inside it.
// framework/ui only; includes Qt.
#include <QByteArray>
#include <QJsonObject>
#include <deque>
#include <vector>

struct MessageBoxRequest;

class TestControlBoxes {
public:
    TestControlBoxes();
    ~TestControlBoxes();
    TestControlBoxes(const TestControlBoxes&) = delete;
    TestControlBoxes& operator=(const TestControlBoxes&) = delete;

    // ok, cancel, yes, no, abort, retry, ignore; false for any other word.
    bool QueueAnswer(const QByteArray& word);
    // JSON list of every box so far: caption, text, type, answer (null while it waits).
    QByteArray Json() const;

private:
    struct Box {
        QByteArray caption;  // UTF-8
        QByteArray text;     // UTF-8
        unsigned type{0};
        int answer{0};  // 0 while the box waits
    };

    int Present(const MessageBoxRequest& request);
    static QJsonObject ToJson(const Box& box);
    static int DefaultAnswer(unsigned type);

    std::deque<int> m_answers;
    std::vector<Box> m_boxes;
};
