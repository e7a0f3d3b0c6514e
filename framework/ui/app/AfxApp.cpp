/*
 * Holds the application title in one function-local static, filled from the string table on first
 * use, with a fixed fallback when the table has no title.
 */
#include "framework/ui/app/AfxApp.h"

#include "framework/core/CString.h"
#include "framework/ui/resources/AfxRes.h"

namespace {
CString& AppName() {
    static CString name = [] {
        CString title;
        if (!title.LoadString(AFX_IDS_APP_TITLE)) title = "mirelo";
        return title;
    }();
    return name;
}
}  // namespace

const char* AfxGetAppName() {
    return AppName().GetString();
}

void AfxSetAppName(const char* lpszName) {
    if (lpszName != nullptr) {
        AppName() = lpszName;
    } else if (!AppName().LoadString(AFX_IDS_APP_TITLE)) {
        AppName() = "mirelo";
    }
}
