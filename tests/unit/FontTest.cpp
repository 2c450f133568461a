/*
 * Checks the font code through the three global fonts: which faces they stand for, their heights
 * and string widths, lookup by name and by code, drawing through cairo, and measuring from several
 * threads. Many checks compare two answers of the same code, such as size 20 against size 10, so
 * they need few fixed numbers. The tests read the global fonts but change only fonts of their own,
 * which keeps them independent of each other. The last test has two halves chosen by an
 * environment variable: the first starts this program again, the second does the checks in that
 * child.
 */
#include <Font.h>

#include <Alert.h>
#include <Menu.h>
#include <MenuField.h>
#include <Message.h>
#include <StringView.h>

#include "interface/FontPrivate.h"

#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

// The thread test picks labels with i % 4, so the list must keep at least four entries. The double
// and trailing spaces count in the widths measured.
const char* kLabels[] = {
	"Remove all Replicants and Backing Store  File",
	"Copy to Container ...",
	"Target Shelf:  ",
	"Loaded Replicants:",
};

// Joins family and style with a slash, so that one comparison checks both.
std::string family_of(const BFont& font)
{
	font_family family;
	font_style style;
	font.GetFamilyAndStyle(&family, &style);
	return std::string(family) + "/" + style;
}

TEST(FontTest, PlainFontIsLiberationSansTenWithStableHeight)
{
	EXPECT_EQ(family_of(*be_plain_font), "Liberation Sans/Regular");
	EXPECT_EQ(family_of(*be_bold_font), "Liberation Sans/Bold");
	EXPECT_EQ(family_of(*be_fixed_font), "Liberation Mono/Regular");
	EXPECT_EQ(be_plain_font->Size(), 10);
	EXPECT_EQ(be_fixed_font->Size(), 12);
	EXPECT_TRUE(be_fixed_font->IsFixed());
	EXPECT_FALSE(be_plain_font->IsFixed());
	EXPECT_NE(std::string(BPrivate::font_file(*be_plain_font)).find("LiberationSans-Regular"), std::string::npos);

	// The tolerance below is one percent of 11.987, about 0.12, so the face's own 11.17 would fail
	// by a wide margin.
	font_height height;
	be_plain_font->GetHeight(&height);
	printf("be_plain_font: ascent %.4f descent %.4f leading %.4f\n", height.ascent, height.descent, height.leading);
	// The height the layouts were drawn for; the face's own is 11.17.
	EXPECT_NEAR(height.ascent + height.descent, 11.9873046875, 0.01 * 11.9873046875);
	EXPECT_GT(height.ascent, 3 * height.descent);
	EXPECT_GE(height.leading, 0);
	font_height bold;
	be_bold_font->GetHeight(&bold);
	// Plain and bold must agree, so a line keeps its height when its weight changes.
	EXPECT_NEAR(bold.ascent + bold.descent, height.ascent + height.descent, 0.01);
	// Faces that stand for no layout face keep their own height.
	font_height fixed;
	be_fixed_font->GetHeight(&fixed);
	EXPECT_NEAR(fixed.ascent + fixed.descent, 12 * 1.1328, 0.05);

	BFont big(be_plain_font);
	big.SetSize(20);
	font_height bigHeight;
	big.GetHeight(&bigHeight);
	// Ascent and descent are checked apart, since a sum could hide a wrong split between them.
	EXPECT_NEAR(bigHeight.ascent, 2 * height.ascent, 0.01);
	EXPECT_NEAR(bigHeight.descent, 2 * height.descent, 0.01);
}

TEST(FontTest, LabelWidthsScaleLinearlyAndBoldIsWider)
{
	BFont twice(be_plain_font);
	twice.SetSize(20);
	for (const char* label : kLabels) {
		float width = be_plain_font->StringWidth(label);
		float bold = be_bold_font->StringWidth(label);
		printf("\"%s\": plain %.3f bold %.3f\n", label, width, bold);
		EXPECT_GT(width, 0);
		EXPECT_NEAR(twice.StringWidth(label), 2 * width, 0.01 * width);
		EXPECT_GT(bold, width);
	}
	EXPECT_LE(be_plain_font->StringWidth(kLabels[0]), 232);

	// Widths of parts add up: no hinting, no kerning between calls.
	EXPECT_NEAR(be_plain_font->StringWidth("Target Shelf:"),
		be_plain_font->StringWidth("Target") + be_plain_font->StringWidth(" Shelf:"), 0.001);
	// The length counts bytes: the first 6 of the label are "Target".
	EXPECT_FLOAT_EQ(be_plain_font->StringWidth("Target Shelf:  ", 6), be_plain_font->StringWidth("Target"));
}

TEST(FontTest, StringWidthEdgeCases)
{
	// Null, empty and negative lengths measure as nothing. Text that is not valid UTF-8, such as a
	// stray lead byte or the encoded surrogate ed a0 80, must still get a width.
	struct {
		const char* string;
		int32 length;
		bool positive;
	} cases[] = {
		{NULL, 5, false},
		{"", 0, false},
		{"abc", 0, false},
		{"abc", -3, false},
		{"ab\0cd", 5, true},
		{"\xff\xfe\xc3", 3, true},
		{"\xc3\xa9t\xc3\xa9", 5, true},
		{"\xed\xa0\x80", 3, true},
	};
	for (const auto& testCase : cases) {
		float width = be_plain_font->StringWidth(testCase.string, testCase.length);
		EXPECT_EQ(width > 0, testCase.positive) << (testCase.string ? testCase.string : "(null)");
	}
	// A NUL ends the text even when the length reaches past it, so 5 bytes of "ab\0cd" measure as
	// "ab".
	EXPECT_FLOAT_EQ(be_plain_font->StringWidth("ab\0cd", 5), be_plain_font->StringWidth("ab"));
	EXPECT_EQ(be_plain_font->StringWidth(NULL), 0);
}

TEST(FontTest, LayoutNamesMapToLiberation)
{
	// The first two rows use a name that is answered with a Liberation face; a NULL style picks
	// Regular.
	struct {
		const char* family;
		const char* style;
		const char* expected;
	} cases[] = {
		{"Swis721 BT", "Roman", "Liberation Sans/Regular"},
		{"Swis721 BT", "Bold", "Liberation Sans/Bold"},
		{"Liberation Sans", "Bold", "Liberation Sans/Bold"},
		{"Liberation Mono", NULL, "Liberation Mono/Regular"},
	};
	for (const auto& testCase : cases) {
		BFont font;
		ASSERT_EQ(font.SetFamilyAndStyle(testCase.family, testCase.style), B_OK) << testCase.family;
		EXPECT_EQ(family_of(font), testCase.expected);
	}

	BFont roman;
	roman.SetFamilyAndStyle("Swis721 BT", "Roman");
	EXPECT_TRUE(roman == *be_plain_font);
	BFont bold;
	bold.SetFamilyAndStyle("Swis721 BT", "Bold");
	EXPECT_EQ(bold.StringWidth(kLabels[1]), be_bold_font->StringWidth(kLabels[1]));
	EXPECT_EQ(bold.Face(), B_BOLD_FACE);

	BFont unknown;
	// A failed lookup must leave the font as it was, here still equal to the plain font.
	EXPECT_EQ(unknown.SetFamilyAndStyle("No Such Family 4711", "Regular"), B_NAME_NOT_FOUND);
	EXPECT_TRUE(unknown == *be_plain_font);
}

TEST(FontTest, StateCodesAndComparison)
{
	BFont font;
	EXPECT_EQ(font, *be_plain_font);
	// Sizes of zero or less are ignored, so the 10 from construction stays.
	font.SetSize(-1);
	font.SetSize(0);
	EXPECT_EQ(font.Size(), 10);
	// Shear is clamped, not refused: 200 becomes 135.
	font.SetShear(200);
	EXPECT_EQ(font.Shear(), 135);
	font.SetRotation(30);
	EXPECT_EQ(font.Rotation(), 30);
	// The size is still 10, so the difference has to come from shear or rotation.
	EXPECT_NE(font, *be_plain_font);

	font.SetFace(B_BOLD_FACE);
	EXPECT_EQ(family_of(font), "Liberation Sans/Bold");
	BFont other;
	// The code taken from one font must select the same face in another.
	ASSERT_EQ(other.SetFamilyAndStyle(font.FamilyAndStyle()), B_OK);
	EXPECT_EQ(family_of(other), "Liberation Sans/Bold");
	EXPECT_EQ(other.SetFamilyAndStyle(0xfffefffe), B_BAD_VALUE);

	EXPECT_GT(count_font_families(), 0);
	font_family family;
	EXPECT_EQ(get_font_family(0, &family), B_OK);
	EXPECT_EQ(get_font_family(-1, &family), B_BAD_VALUE);
}

TEST(FontTest, DrawingMatchesMeasuringAndSurvivesBadText)
{
	cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 300, 20);
	cairo_t* cr = cairo_create(surface);
	cairo_move_to(cr, 2, 14);
	BPrivate::show_string(cr, *be_plain_font, kLabels[0], int32(strlen(kLabels[0])));
	double x;
	double y;
	cairo_get_current_point(cr, &x, &y);
	// Drawing moves cairo's current point by the advance of the text; the 2 taken off is the
	// starting x.
	EXPECT_NEAR(x - 2, be_plain_font->StringWidth(kLabels[0]), 0.01);
	// Cairo keeps its first error and then draws nothing more, so invalid UTF-8 must be dealt with
	// before it gets there.
	BPrivate::show_string(cr, *be_plain_font, "\xff\xc3(", 3);
	EXPECT_EQ(cairo_status(cr), CAIRO_STATUS_SUCCESS);
	cairo_destroy(cr);
	cairo_surface_destroy(surface);
}

TEST(FontTest, ThreadsMeasureTheSame)
{
	float expected = be_plain_font->StringWidth(kLabels[0]);
	std::vector<std::thread> threads;
	// One slot for each thread, so the counts need no lock; they are read only after the joins.
	std::vector<int> mismatches(8, 0);
	for (int t = 0; t < 8; t++) {
		threads.emplace_back([t, expected, &mismatches]() {
			for (int i = 0; i < 200; i++) {
				BFont font;
				// Sizes run from 10 to 14 and shift with the thread: t = 3, i = 4 gives 7 % 5 = 2,
				// so 12. The plain width must stay exact meanwhile.
				font.SetSize(10 + float((t + i) % 5));
				font.StringWidth(kLabels[i % 4]);
				if (be_plain_font->StringWidth(kLabels[0]) != expected)
					mismatches[t]++;
			}
		});
	}
	for (std::thread& thread : threads)
		thread.join();
	for (int count : mismatches)
		EXPECT_EQ(count, 0);
}

// With the user's plain font size every text of the platform follows it:
// the sizes an archive holds (a layout's labels and menus), the menus' own,
// a menu field's divider and an alert's width; an archive is written at the
// sizes it was read with. Run again in a process of its own with the size
// set, since the fonts take it when the program starts.
TEST(FontTest, EveryTextFollowsTheUsersSize)
{
	// Unset means this is the outer run. The child has it set and takes the other half, which
	// stops it from starting yet another child.
	const char* size = getenv("REPLICANTS_PLAIN_FONT_SIZE");
	if (size == NULL) {
		std::string output;
		int status = test::RunCommand("REPLICANTS_PLAIN_FONT_SIZE=13 timeout -s KILL 30 '" + test::BinFolder() +
				"/FontTest' --gtest_filter=FontTest.EveryTextFollowsTheUsersSize",
			&output);
		EXPECT_EQ(status, 0) << output;
		// A filter that matches no test can also exit with 0, so the output must show that one
		// test passed.
		EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
		return;
	}
	ASSERT_STREQ(size, "13");
	EXPECT_FLOAT_EQ(BPrivate::font_scale(), 1.3f);

	BMessage archive;
	archive.AddString("class", "BStringView");
	archive.AddRect("_frame", BRect(0, 0, 99, 14));
	archive.AddString("_fname", "Swis721 BT");
	archive.AddString("_fname", "Roman");
	archive.AddFloat("_fflt", 10);
	archive.AddString("_text", "Loaded Replicants:");
	BStringView label(&archive);
	BFont font;
	label.GetFont(&font);
	EXPECT_FLOAT_EQ(font.Size(), 13);
	BMessage written;
	ASSERT_EQ(label.Archive(&written), B_OK);
	// Writing divides the scale out again, 13 / 1.3 = 10; otherwise a text would grow with each
	// save and load.
	EXPECT_FLOAT_EQ(written.FindFloat("_fflt"), 10);

	BMenu menu("File");
	menu.GetFont(&font);
	EXPECT_FLOAT_EQ(font.Size(), 12 * 1.3f);

	BMessage field;
	field.AddString("class", "BMenuField");
	field.AddRect("_frame", BRect(0, 0, 251, 28));
	field.AddString("_label", "Target Shelf:  ");
	field.AddFloat("_divide", 74);
	BMenuField target(&field);
	// 74 * 1.3 is 96.2, so the divider lands on the whole pixel 96.
	EXPECT_FLOAT_EQ(target.Divider(), roundf(74 * 1.3f));

	BAlert* alert = new BAlert("", "Short.", "OK", NULL, NULL, B_WIDTH_AS_USUAL, B_INFO_ALERT);
	ASSERT_TRUE(alert->Lock());
	// A BRect's width is one less than its pixel count, hence the + 1; the bound is 310 * 1.3 =
	// 403.
	EXPECT_GE(alert->Bounds().Width() + 1, roundf(310 * 1.3f));
	// Quit needs the lock taken above and deletes the alert, so no delete follows.
	alert->Quit();
}

} // namespace
