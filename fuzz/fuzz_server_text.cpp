// Arbitrary lists of server texts sent by a server to a live partner-search dialog over its real
// link: the dialog connects with ConnectToServer to a loopback listener of this target, which
// sends the texts as one record, then a closing record, and closes its side. The texts reach
// HandleServerText through the socket's read notification, and "cmd" runs the real teardown.
// Checked against the protocol: "verf01" first, then each "ser", "fnd" and "hdl" answered in order
// while the link is open, the first "msg" shows one box with its text, a closing record from the client
// after "cmd", the dialog ending as the last "cmd" or "msg" says, the relay address the last "cmd"
// argument, and the link gone when the dialog returns.
//
// Input: texts one after another, each [length byte][bytes]; a length byte of 255 is followed by a
// 16-bit little-endian length. At most kMaxTexts texts.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QTimer>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "chat/RecordCodec.h"
#include "framework/core/AfxResources.h"
#include "framework/ui/dialogs/AfxMessageBox.h"
#include "fuzz/FuzzCheck.h"
#include "res/ProgramResources.h"
#include "search/CPartnerSearchDlg.h"

namespace {

constexpr std::size_t kMaxTexts = 64;
constexpr int kNotEnded = 100;
const CString kHandle("fuzz");

std::vector<std::string> Texts(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> texts;
    std::size_t at = 0;
    while (at < size && texts.size() < kMaxTexts) {
        std::size_t n = data[at++];
        if (n == 255) {
            if (size - at < 2) break;
            n = data[at] | static_cast<std::size_t>(data[at + 1]) << 8;
            at += 2;
        }
        n = std::min(n, size - at);
        texts.emplace_back(reinterpret_cast<const char*>(data + at), n);
        at += n;
    }
    return texts;
}

// What a box shows of a notice: the first 4096 bytes without half a double-byte character, cut
// before the 40th line feed (and its carriage return), then "…" where anything was left out.
std::string Shown(const std::string& text) {
    constexpr std::size_t kBytes = 4096;
    constexpr int kLines = 40;
    const auto lead = [](unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); };
    std::size_t end = 0;
    while (end < text.size()) {
        const std::size_t n = lead(static_cast<unsigned char>(text[end])) && end + 1 < text.size() ? 2 : 1;
        if (end + n > kBytes) break;
        end += n;
    }
    int breaks = 0;
    for (std::size_t i = 0; i < end; ++i) {
        if (text[i] == '\n' && ++breaks == kLines) {
            end = i > 0 && text[i - 1] == '\r' ? i - 1 : i;
            break;
        }
    }
    return end == text.size() ? text : text.substr(0, end) + "\x81\x63";
}

bool Ends(const std::string& text) {
    return text.starts_with("cmd") || text.starts_with("msg");
}

int g_listener = -1;
UINT g_port = 0;  // g_listener's
std::vector<std::string> g_boxes;

void SendAll(int fd, const std::string& bytes) {
    for (std::size_t at = 0; at < bytes.size();) {
        const ssize_t n = ::send(fd, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
        FUZZ_CHECK(n > 0);
        at += static_cast<std::size_t>(n);
    }
}

std::string ReceiveAll(int fd) {
    std::string bytes;
    char buf[4096];
    for (ssize_t n; (n = ::recv(fd, buf, sizeof buf, 0)) != 0;) {
        FUZZ_CHECK(n > 0);
        bytes.append(buf, static_cast<std::size_t>(n));
    }
    return bytes;
}

// Connects the way the search button does, then plays the server from the other end.
class FuzzDlg : public CPartnerSearchDlg {
public:
    explicit FuzzDlg(const std::vector<std::string>& texts) : m_texts(texts) {}
    BOOL OnInitDialog() override {
        const BOOL result = CPartnerSearchDlg::OnInitDialog();
        m_bServerOpen = ConnectToServer();
        FUZZ_CHECK(m_bServerOpen);
        m_server = ::accept(g_listener, nullptr, nullptr);
        FUZZ_CHECK(m_server >= 0);
        std::string bytes = record::Encode({false, "", m_texts});
        record::Encode({true, "", {}}, bytes);
        SendAll(m_server, bytes);
        FUZZ_CHECK(::shutdown(m_server, SHUT_WR) == 0);
        // A list that ends nothing leaves the dialog open once the closing record has dropped
        // the link; only then is it ended here, so no result of the texts is overwritten.
        if (std::none_of(m_texts.begin(), m_texts.end(), Ends)) {
            QObject::connect(&m_poll, &QTimer::timeout, [this] {
                if (m_pSocket == nullptr) EndDialog(kNotEnded);
            });
            m_poll.start(0);
        }
        return result;
    }
    int m_server{-1};

private:
    const std::vector<std::string>& m_texts;
    QTimer m_poll;
};

}  // namespace

// Each input builds and destroys a whole dialog; with the default 256 MB quarantine of freed
// memory the process would reach the fuzzing run's RSS limit on that alone.
extern "C" const char* __asan_default_options() {
    return "quarantine_size_mb=64";
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Never destroyed: what Qt keeps for the whole process (fonts, the platform) stays reachable
    // instead of being reported as leaked after the run.
    static QApplication* app = new QApplication(*argc, *argv);
    (void)app;
    AfxSetResources(res::ProgramResources());
    AfxSetMessageBoxPresenter([](const MessageBoxRequest& request) {
        g_boxes.push_back(request.text.str());
        return IDOK;
    });
    g_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    FUZZ_CHECK(g_listener >= 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    FUZZ_CHECK(::bind(g_listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0);
    FUZZ_CHECK(::listen(g_listener, 4) == 0);
    socklen_t len = sizeof addr;
    FUZZ_CHECK(::getsockname(g_listener, reinterpret_cast<sockaddr*>(&addr), &len) == 0);
    g_port = ntohs(addr.sin_port);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::string> texts = Texts(data, size);
    g_boxes.clear();

    FuzzDlg dlg(texts);
    dlg.m_nPortBase = g_port;
    dlg.m_strHandleName = kHandle;
    dlg.m_strServerAddr = "127.0.0.1";
    const int result = dlg.DoModal();
    FUZZ_CHECK(dlg.m_pSocket == nullptr && dlg.m_pArchiveIn == nullptr && dlg.m_pArchiveOut == nullptr);
    FUZZ_CHECK(dlg.m_server >= 0);
    const std::string sent = ReceiveAll(dlg.m_server);
    ::close(dlg.m_server);

    std::vector<std::string> wantReplies{"verf01"}, wantBoxes;
    int wantResult = kNotEnded;
    std::optional<std::string> wantRelay;
    bool open = true;
    bool closedByCmd = false;
    for (const std::string& sentText : texts) {
        // A list entry ends at its first zero byte on reading.
        const std::string t = sentText.substr(0, sentText.find('\0'));
        const std::string command = t.substr(0, 3);
        if (command == "cmd") {
            wantRelay = t.substr(3);
            wantResult = IDOK;
            closedByCmd = closedByCmd || open;
            open = false;
        } else if (command == "msg") {
            // The box takes a zero-terminated text; once answered, later notices show none.
            const std::string arg = t.substr(3);
            if (wantBoxes.empty()) wantBoxes.push_back(Shown(arg.substr(0, arg.find('\0'))));
            wantResult = IDCANCEL;
        } else if (!open) {
            continue;  // the link is closed: nothing more is answered
        } else if (command == "ser" || command == "fnd") {
            wantReplies.push_back(command);
        } else if (command == "hdl") {
            wantReplies.push_back("hdl" + kHandle.str());
        }
    }

    record::Decoder decoder;
    decoder.Feed(sent);
    std::vector<std::string> gotReplies;
    bool gotClosing = false;
    record::Record r;
    while (decoder.Next(&r) == record::Decoder::Status::Ok) {
        FUZZ_CHECK(!gotClosing && r.lines.empty());
        if (r.closing) {
            FUZZ_CHECK(r.body.empty());
            gotClosing = true;
        } else {
            gotReplies.push_back(r.body);
        }
    }
    FUZZ_CHECK(decoder.Pending() == 0);
    FUZZ_CHECK(gotReplies == wantReplies);
    // A "cmd" closes the link with a closing record. A "msg" ends the dialog with the link open,
    // which then either reads the server's closing record or closes the link itself on the way
    // out; with neither, the server's closing record drops the link without a word.
    if (closedByCmd) FUZZ_CHECK(gotClosing);
    if (wantResult == kNotEnded) FUZZ_CHECK(!gotClosing);
    FUZZ_CHECK(g_boxes == wantBoxes);
    FUZZ_CHECK(result == wantResult);
    if (wantRelay) FUZZ_CHECK(dlg.m_strRelayAddr.str() == *wantRelay);
    return 0;
}
