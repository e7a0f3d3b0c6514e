// Arbitrary lists of server texts dispatched by a live partner-search dialog, as ReceiveServerRecord
// hands them over. Checked against the protocol: each "ser", "fnd" and "hdl" is answered with one
// record in order, the first "msg" shows one box with its text, the dialog ends as the last "cmd" or
// "msg" says, and the relay address is the last "cmd" argument.
//
// Input: texts one after another, each [length byte][bytes]; a length byte of 255 is followed by a
// 16-bit little-endian length. At most kMaxTexts texts.
#include <QApplication>
#include <QTimer>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "chat/RecordCodec.h"
#include "framework/core/CFile.h"
#include "framework/ui/AfxMessageBox.h"
#include "fuzz/FuzzCheck.h"
#include "net/CArchive.h"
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

// Runs the texts from inside the dialog's own modal loop, the way a notification would.
class FuzzDlg : public CPartnerSearchDlg {
public:
    explicit FuzzDlg(const std::vector<std::string>& texts) : m_texts(texts) {}
    BOOL OnInitDialog() override {
        const BOOL result = CPartnerSearchDlg::OnInitDialog();
        QTimer::singleShot(0, [this] {
            bool ended = false;
            for (const std::string& t : m_texts) {
                HandleServerText(CString(t));
                ended = ended || t.starts_with("cmd") || t.starts_with("msg");
            }
            // Every EndDialog sets the result anew, so only a list that ended nothing is ended here.
            if (!ended) EndDialog(kNotEnded);
        });
        return result;
    }

private:
    const std::vector<std::string>& m_texts;
};

std::vector<std::string> g_boxes;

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
    AfxSetMessageBoxPresenter([](const MessageBoxRequest& request) {
        g_boxes.push_back(request.text.str());
        return IDOK;
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::string> texts = Texts(data, size);
    g_boxes.clear();

    CMemFile replies;
    FuzzDlg dlg(texts);
    dlg.m_strHandleName = kHandle;
    dlg.m_strServerAddr = "127.0.0.1";
    auto* out = new CArchive(&replies, CArchive::store);
    dlg.m_pArchiveOut = out;
    const int result = dlg.DoModal();
    FUZZ_CHECK(dlg.m_pArchiveOut == out);  // nothing here fails, so the archive stays
    dlg.m_pArchiveOut = nullptr;
    delete out;

    std::vector<std::string> wantReplies, wantBoxes;
    int wantResult = kNotEnded;
    std::optional<std::string> wantRelay;
    for (const std::string& t : texts) {
        const std::string command = t.substr(0, 3);
        if (command == "cmd") {
            wantRelay = t.substr(3);
            wantResult = IDOK;
        } else if (command == "msg") {
            // The box takes a zero-terminated text; once answered, later notices show none.
            const std::string arg = t.substr(3);
            if (wantBoxes.empty()) wantBoxes.push_back(arg.substr(0, arg.find('\0')));
            wantResult = IDCANCEL;
        } else if (command == "ser" || command == "fnd") {
            wantReplies.push_back(command);
        } else if (command == "hdl") {
            wantReplies.push_back("hdl" + kHandle.str());
        }
    }

    record::Decoder decoder;
    decoder.Feed(replies.bytes());
    std::vector<std::string> gotReplies;
    record::Record r;
    while (decoder.Next(&r) == record::Decoder::Status::Ok) {
        FUZZ_CHECK(!r.closing && r.lines.empty());
        gotReplies.push_back(r.body);
    }
    FUZZ_CHECK(decoder.Pending() == 0);
    FUZZ_CHECK(gotReplies == wantReplies);
    FUZZ_CHECK(g_boxes == wantBoxes);
    FUZZ_CHECK(result == wantResult);
    if (wantRelay) FUZZ_CHECK(dlg.m_strRelayAddr.str() == *wantRelay);
    return 0;
}
