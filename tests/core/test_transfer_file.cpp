// The ".htf" transfer-function file: what it accepts, what it refuses with which message, and
// that what it writes reads back exactly.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "TextInput.h"
#include "TransferFile.h"

namespace
{

const std::string CHANNELS = "red 2\n0 0\n255 1\ngreen 2\n0 0\n255 1\nblue 2\n0 0\n255 1\n"
                             "alpha 3\n0 0\n100 0.25\n255 1\n";
const std::string HEADER = "halcosa-transfer-function 1\n";

// Returns the report unjudged, so that the same helper serves both accepted and refused texts.
TransferFileReport Read(const std::string& text, TransferState* state)
{
    std::istringstream in(text);
    return ReadTransferFile(in, state);
}

}  // namespace

TEST(TransferFile, ReadsChannelsGradientAndWidgets)
{
    TransferState state;
    // Starts with a UTF-8 byte order mark and a comment ending in CR LF, both before the header
    // line, and has a blank line before the gradient; none of them may upset the reader. The
    // second widget is all zeros, so a minimum equal to its maximum is accepted.
    const std::string text = "\xEF\xBB\xBF# made by hand\r\n" + HEADER + CHANNELS +
                             "\ngradient 3\n0 0\n40 0\n255 1\n"
                             "widget 10 60 100.5 255 1 0 0 0.5 0.25\nwidget 0 0 0 0 0 0 0 0 0\n";
    const TransferFileReport report = Read(text, &state);
    ASSERT_EQ(report.status, TransferFileStatus::Ok) << TransferFileMessage(report, "x.htf");
    EXPECT_EQ(state.channels.alpha.size(), 3u);
    // The file puts the data value first and PlotPoint puts it second: the line "100 0.25" becomes
    // {0.25f, 100}.
    EXPECT_EQ(state.channels.alpha[1], (PlotPoint{0.25f, 100}));
    ASSERT_EQ(state.classification.gradient.size(), 3u);
    EXPECT_EQ(state.classification.gradient[1], (PlotPoint{0.0f, 40}));
    ASSERT_EQ(state.classification.widgets.size(), 2u);
    // Third of the nine numbers on the widget line; softness is the ninth. Both values are exact
    // in binary, so plain equality is enough.
    EXPECT_EQ(state.classification.widgets[0].gradientMin, 100.5f);
    EXPECT_EQ(state.classification.widgets[0].softness, 0.25f);

    // Without a gradient curve it is 1 everywhere.
    TransferState plain;
    ASSERT_EQ(Read(HEADER + CHANNELS, &plain).status, TransferFileStatus::Ok);
    EXPECT_EQ(plain.classification, Classification());
}

TEST(TransferFile, WrittenFileReadsBackExactly)
{
    TransferState state;
    // Values such as 1/3 have no short decimal form. Written with the stream's default six digits,
    // 0.333333 would read back as a different float and fail the exact comparison below.
    state.channels.red = {{0.1f, 0}, {1.0f / 3.0f, 77}, {0.7f, 255}};
    state.channels.green = state.channels.blue = {{0.0f, 0}, {1.0f, 255}};
    state.channels.alpha = {{0.0f, 0}, {0.0f, 90}, {0.123456789f, 91}, {1.0f, 255}};
    state.classification.gradient = {{0.0f, 0}, {0.3f, 25}, {1.0f, 255}};
    ClassWidget widget;
    widget.valueMin = 12.345f;
    widget.red = 0.2f;
    widget.softness = 1.0f / 7.0f;
    // The default widget checks that untouched members survive the trip as well.
    state.classification.widgets = {widget, ClassWidget()};
    std::ostringstream out;
    WriteTransferFile(out, state);
    TransferState back;
    ASSERT_EQ(Read(out.str(), &back).status, TransferFileStatus::Ok) << out.str();
    EXPECT_EQ(back, state);
}

TEST(TransferFile, RefusesMistakesWithTheirLineAndLeavesTheStateAlone)
{
    const struct
    {
        const char* name;
        std::string text;
        TransferFileStatus status;
        int line;
        const char* inMessage;
    } rows[] = {
        {"empty", "", TransferFileStatus::NotTransferFile, 0, "not a transfer function file"},
        {"a .plot file", "r 2\n0 0\n255 1\n", TransferFileStatus::NotTransferFile, 1, "first line"},
        {"a later version", "halcosa-transfer-function 2\n" + CHANNELS,
         TransferFileStatus::VersionUnsupported, 1, "version 2"},
        {"unknown section", HEADER + "shine 2\n", TransferFileStatus::UnknownSection, 2, "'shine'"},
        {"no count", HEADER + "red\n", TransferFileStatus::BadCount, 2, "'red'"},
        {"point out of range", HEADER + "red 2\n0 0\n256 1\n", TransferFileStatus::BadPoint, 4,
         "Line 4"},
        {"point not a number", HEADER + "red 2\n0 0\n255 one\n", TransferFileStatus::BadPoint, 4,
         "'red'"},
        {"file ends inside a curve", HEADER + "red 3\n0 0\n255 1\n", TransferFileStatus::BadPoint,
         4, "'red'"},
        {"curve going back", HEADER + "gradient 3\n0 0\n50 1\n40 1\n",
         TransferFileStatus::UnusableCurve, 2, "'gradient'"},
        {"curve not ending at 255", HEADER + "alpha 2\n0 0\n200 1\n",
         TransferFileStatus::UnusableCurve, 2, "'alpha'"},
        {"missing channel", HEADER + "red 2\n0 0\n255 1\n", TransferFileStatus::MissingChannel, 0,
         "no 'green'"},
        {"widget short", HEADER + CHANNELS + "widget 1 2 3 4 1 1 1 1\n",
         TransferFileStatus::BadWidget, 15, "Line 15"},
        {"widget min above max", HEADER + CHANNELS + "widget 50 40 0 255 1 1 1 1 0\n",
         TransferFileStatus::BadWidget, 15, "not a widget"},
        {"widget opacity above 1", HEADER + CHANNELS + "widget 0 40 0 255 1 1 1 1.5 0\n",
         TransferFileStatus::BadWidget, 15, "not a widget"},
        {"widget NaN", HEADER + CHANNELS + "widget nan 40 0 255 1 1 1 1 0\n",
         TransferFileStatus::BadWidget, 15, "not a widget"},
        {"line too long", HEADER + std::string(MAX_HEADER_LINE_BYTES + 10, 'x') + "\n",
         TransferFileStatus::LineTooLong, 2, "too long"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        TransferState state;
        // A flat curve at 0.5 that no row's text contains, so a reader that stored red before
        // finding a later mistake would be caught by the last check.
        state.channels.red = {{0.5f, 0}, {0.5f, 255}};
        const TransferState before = state;
        const TransferFileReport report = Read(row.text, &state);
        EXPECT_EQ(report.status, row.status);
        EXPECT_EQ(report.line, row.line);
        // Looks for a fragment only, so the rest of the wording may change without breaking the
        // row.
        EXPECT_NE(TransferFileMessage(report, "f.htf").find(row.inMessage), std::string::npos)
            << TransferFileMessage(report, "f.htf");
        EXPECT_NE(TransferFileMessage(report, "f.htf").find("f.htf"), std::string::npos);
        EXPECT_EQ(state, before);
    }
}

TEST(TransferFile, ExtensionInAnyCase)
{
    EXPECT_TRUE(HasTransferFileExtension("a/b.htf"));
    EXPECT_TRUE(HasTransferFileExtension("B.HTF"));
    // A bare extension has no file name before it, so it does not count.
    EXPECT_FALSE(HasTransferFileExtension(".htf"));
    // The ending must belong to the last part of the path, not to a folder.
    EXPECT_FALSE(HasTransferFileExtension("a.htf/b"));
    EXPECT_FALSE(HasTransferFileExtension("a.plot"));
}
