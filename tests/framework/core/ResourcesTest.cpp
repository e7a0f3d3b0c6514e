// The framework without the program's resources, and a table set after strings were loaded.
#include <gtest/gtest.h>

#include <iterator>

#include "framework/core/AfxResources.h"
#include "framework/core/CString.h"
#include "framework/core/StringTable.h"
#include "res/ProgramResources.h"
#include "res/Resource.h"
#include "tests/support/CStringPrinter.h"

namespace {

constexpr UINT kAppTitle = 57344;

// Puts the program's resources back for the tests after this one.
class Resources : public ::testing::Test {
protected:
    void TearDown() override { AfxSetResources(res::ProgramResources()); }
};

TEST_F(Resources, NoneSetIsMissingEverywhere) {
    CString s;
    ASSERT_TRUE(AfxLoadString(kAppTitle, s));  // converted from the program's table first

    AfxSetResources({});
    s = "left over";
    EXPECT_FALSE(AfxLoadString(kAppTitle, s));
    EXPECT_TRUE(s.IsEmpty());
    EXPECT_EQ(afx::FindDialogTemplate(IDD_PARTNER_SEARCH), nullptr);
    EXPECT_EQ(afx::FindMenu(IDR_MAINFRAME), nullptr);
    EXPECT_EQ(afx::FindAccelerators(IDR_MAINFRAME), nullptr);
    EXPECT_EQ(afx::FindToolBar(IDR_MAINFRAME), nullptr);
    EXPECT_EQ(afx::FindIcon(IDR_MAINFRAME), nullptr);
    EXPECT_EQ(afx::FindAccessibleText(IDD_PARTNER_SEARCH, IDC_HANDLE_NAME), nullptr);

    AfxSetResources(res::ProgramResources());
    EXPECT_TRUE(AfxLoadString(kAppTitle, s));
    EXPECT_EQ(s, "mirelo");
    EXPECT_NE(afx::FindDialogTemplate(IDD_PARTNER_SEARCH), nullptr);
    EXPECT_NE(afx::FindAccessibleText(IDD_PARTNER_SEARCH, IDC_HANDLE_NAME), nullptr);
}

TEST_F(Resources, ALaterTableReplacesTheConvertedOne) {
    CString s;
    ASSERT_TRUE(AfxLoadString(kAppTitle, s));
    static const afx::StringEntry kOther[] = {{1, "ｶﾅ"}, {kAppTitle, "other"}};
    AfxResources other;
    other.strings = kOther;
    other.stringCount = std::size(kOther);
    AfxSetResources(other);
    ASSERT_TRUE(AfxLoadString(kAppTitle, s));
    EXPECT_EQ(s, "other");
    ASSERT_TRUE(AfxLoadString(1, s));
    EXPECT_EQ(s, "\xB6\xC5");                          // converted to code page 932 like the program's own
    EXPECT_EQ(afx::FindMenu(IDR_MAINFRAME), nullptr);  // no finders set: none of the old ones stay
}

}  // namespace
