// Every character that code page 932 maps is drawn with some installed font: the one Japanese UI
// font or a fallback for what it lacks, never as a missing glyph.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontInfo>
#include <QGlyphRun>
#include <QTextLayout>
#include <set>
#include <string>
#include <vector>

#include "framework/core/Cp932.h"
#include "framework/ui/app/UiFont.h"
#include "framework/ui/dialogs/DialogUnits.h"

namespace {

// Code points of every single-byte and double-byte code, less what is never drawn: controls,
// and the user-defined area (private use), which has no standard glyphs.
std::vector<char32_t> MappedCharacters() {
    std::vector<std::string> codes;
    for (int b = 0; b < 0x100; ++b)
        if (!cp932::IsLeadByte(static_cast<unsigned char>(b))) codes.emplace_back(1, static_cast<char>(b));
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
        if (!cp932::IsLeadByte(static_cast<unsigned char>(lead))) continue;
        for (int trail = 0x40; trail <= 0xFC; ++trail)
            if (trail != 0x7F) codes.push_back({static_cast<char>(lead), static_cast<char>(trail)});
    }
    std::set<char32_t> points;
    for (const std::string& code : codes) {
        const std::u16string units = cp932::ToUtf16(code);
        if (units.size() != 1) continue;
        const char32_t c = units[0];
        if (c == 0xFFFD || c < 0x20 || (c >= 0x7F && c < 0xA0) || (c >= 0xE000 && c <= 0xF8FF)) continue;
        points.insert(c);
    }
    return {points.begin(), points.end()};
}

// What Qt draws for one character with this font: glyph 0 of every engine is "missing".
bool Drawn(char32_t c, const QFont& font) {
    QTextLayout layout(QString::fromUcs4(&c, 1), font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    if (runs.isEmpty()) return false;
    for (const QGlyphRun& run : runs)
        for (quint32 glyph : run.glyphIndexes())
            if (glyph == 0) return false;
    return true;
}

struct FontCase {
    const char* name;
    QFont (*font)();
};

class GlyphTest : public ::testing::TestWithParam<FontCase> {
protected:
    static void SetUpTestSuite() { uifont::UseJapaneseUiFont(*qApp); }
};

TEST_P(GlyphTest, EveryMappedCharacterHasAGlyph) {
    const QFont font = GetParam().font();
    ASSERT_EQ(QFontInfo(font).family(), QString::fromUtf8(uifont::kFamily)) << "the one UI font is kept";
    const std::vector<char32_t> characters = MappedCharacters();
    ASSERT_GT(characters.size(), 7000u) << "the whole table is read";
    std::string missing;
    for (char32_t c : characters)
        if (!Drawn(c, font))
            missing += QString::fromUcs4(&c, 1).toStdString() + " U+" +
                       QString::number(c, 16).toUpper().toStdString() + "\n";
    EXPECT_EQ(missing, "");
}

INSTANTIATE_TEST_SUITE_P(Fonts, GlyphTest,
                         ::testing::Values(FontCase{"Application", [] { return QApplication::font(); }},
                                           FontCase{"Dialog",
                                                    [] { return DialogFont("ＭＳ Ｐゴシック", 9); }}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
