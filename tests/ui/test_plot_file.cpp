// Plot files: saving and loading the four channels through real files, the reader's leniency,
// and every failure with its one error box and unchanged plot.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include <wx/frame.h>

#include "CoreTestUtil.h"
#include "Harness.h"
#include "PlotFile.h"
#include "TransferFunctionPlot.h"
#include "TransferFunctionWidget.h"
#include "TransferPlotChangeListner.h"

namespace
{

using testutil::P;

using Channel = std::vector<PlotPoint>;

// Loads plot text from temporary files and compares the document's four channels with the expected
// points, and saves channels and compares the text. The fixture links a document to a plot window
// and a counting listener, so a load can be checked for its data, its notification and its
// repaint. StartCounting must come before the action under test, because it runs pending events
// and then zeroes both counters. Error boxes are caught by a modal recorder and compared word for
// word. The failure test starts from a custom plot, against which the channels are compared after
// each bad file.
const Channel& RAMP = testutil::Ramp();
const char* const DEFAULT_FILE = testutil::DEFAULT_PLOT_FILE;

// A non-default plot to start from, so that "unchanged" means something.
const char* const CUSTOM_FILE = "r 3\n0 0.25\n128 0.5\n255 0.75\n"
                                "g 2\n0 1\n255 0\n"
                                "b 2\n0 0.5\n255 0.5\n"
                                "a 4\n0 0\n64 0\n64 0.5\n255 1\n";

using harness::CountingListener;

class PlotFile : public testing::Test
{
protected:
    void SetUp() override
    {
        frame =
            new wxFrame(nullptr, wxID_ANY, "plot file test", wxDefaultPosition, wxSize(600, 220));
        plot = new TransferFunctionPlot(frame, document);
        frame->Show(true);
        plot->Bind(wxEVT_PAINT,
                   [this](wxPaintEvent& event)
                   {
                       ++paints;
                       // Skip passes the event on to the plot's own painting; without it, counting
                       // would replace the drawing.
                       event.Skip();
                   });
        harness::Pump(100);
        // Setting the listener sends a notification at once, so listener.calls is already above
        // zero when a test body starts.
        link.SetListener(&listener);
        dir = harness::TempDir();
    }

    void TearDown() override
    {
        // Destroy only queues a top-level window for deletion. Pumping lets the deletion happen
        // now, while the document that the plot was built on is still alive.
        frame->Destroy();
        harness::Pump(20);
    }

    // Loads content from a file; returns the messages of the error boxes shown.
    std::vector<std::string> Load(const std::string& content, const std::string& name = "test.plot")
    {
        const std::string path = dir + "/" + name;
        harness::WriteFile(path, content);
        return LoadPath(path);
    }

    std::vector<std::string> LoadPath(const std::string& path)
    {
        // The recorder must exist before the load starts, since a modal box shown without it would
        // wait for a user.
        harness::ModalRecorder recorder;
        LoadTransferFunction(plot->GetDocument(), path.c_str());
        return recorder.ErrorMessages();
    }

    // Returns copies in the order red, green, blue, alpha, so a result kept in a variable stays a
    // snapshot while the document changes.
    std::vector<Channel> Channels() const
    {
        return {plot->GetDocument().GetChannels().red, plot->GetDocument().GetChannels().green, plot->GetDocument().GetChannels().blue,
                plot->GetDocument().GetChannels().alpha};
    }

    // Counts paints and notifications from here on.
    void StartCounting()
    {
        // Paints still pending from earlier actions are let through before the counters are
        // cleared; otherwise they would be counted for the next action.
        harness::Pump(100);
        paints = 0;
        listener.calls = 0;
    }

    wxFrame* frame = nullptr;
    TransferDocument document;
    TransferListenerLink link{document};
    TransferFunctionPlot* plot = nullptr;
    CountingListener listener;
    int paints = 0;
    std::string dir;
};

}  // namespace

void PrintTo(const PlotPoint& point, std::ostream* out)
{
    *out << "(" << static_cast<int>(point.dataValue) << ", " << point.value << ")";
}

TEST_F(PlotFile, SavedStartUpPlotHasTheTwelveLinesAndLoadsBackEqual)
{
    const std::string path = dir + "/default.plot";
    // The target already has content, so the save must replace the whole file: any leftover line
    // would break the exact comparison below.
    harness::WriteFile(
        path, "left over from an earlier, longer file\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n");
    {
        harness::ModalRecorder recorder;
        SaveTransferFunction(plot->GetDocument(), path.c_str());
        EXPECT_TRUE(recorder.Records().empty());
    }
    EXPECT_EQ(harness::ReadFile(path), DEFAULT_FILE);

    // The plot is changed first. Loading the default file into a plot that already holds the ramp
    // would prove nothing.
    ASSERT_TRUE(Load(CUSTOM_FILE).empty());
    ASSERT_NE(plot->GetDocument().GetChannels().red, RAMP);
    StartCounting();
    EXPECT_TRUE(LoadPath(path).empty());
    EXPECT_EQ(Channels(), std::vector<Channel>(4, RAMP));
    EXPECT_EQ(listener.calls, 1);
    EXPECT_EQ(listener.last.red, plot->GetDocument().GetChannels().red);
    EXPECT_EQ(listener.last.alpha, plot->GetDocument().GetChannels().alpha);
    harness::Pump(100);
    EXPECT_GT(paints, 0);
}

TEST_F(PlotFile, ValuesAreWrittenInTheStreamsDefaultFloatFormat)
{
    // The default stream format has six significant digits and uses an exponent below 1e-04, so
    // 0.333333, 1e-05 and 100 come back as typed. Values outside 0..1, such as 1.5 and -0.25, are
    // kept as well.
    ASSERT_TRUE(Load("r 5\n0 0.5\n10 1e-05\n20 1.5\n30 -0.25\n255 0.333333\n"
                     "g 2\n0 0\n255 1\nb 2\n0 0\n255 1\na 2\n0 0.125\n255 100\n")
                    .empty());
    const std::string path = dir + "/values.plot";
    SaveTransferFunction(plot->GetDocument(), path.c_str());
    EXPECT_EQ(harness::ReadFile(path), "r 5\n0 0.5\n10 1e-05\n20 1.5\n30 -0.25\n255 0.333333\n"
                                       "g 2\n0 0\n255 1\nb 2\n0 0\n255 1\na 2\n0 0.125\n255 100\n");
}

TEST_F(PlotFile, ReaderAcceptsTheLenientForms)
{
    const Channel custom[4] = {
        {P(0, 0.25f), P(128, 0.5f), P(255, 0.75f)},
        {P(0, 1.0f), P(255, 0.0f)},
        {P(0, 0.5f), P(255, 0.5f)},
        {P(0, 0.0f), P(64, 0.0f), P(64, 0.5f), P(255, 1.0f)},
    };
    Channel many;
    std::ostringstream manyText;
    // Positions run 0, 3, ... 204 for the first 69 points, and the last is set to 255, where a
    // channel has to end. The values are sixteenths, at most four decimals such as 0.9375, so they
    // survive the text form exactly.
    for (int i = 0; i < 70; ++i)
        many.push_back(P(i == 69 ? 255 : i * 3, static_cast<float>(i % 16) / 16.0f));
    manyText << "r 70\n";
    WritePlotChannel(manyText, many);
    manyText << "g 2\n0 0\n255 1\nb 2\n0 0\n255 1\na 2\n0 0\n255 1\n";

    // Expected channels are in red, green, blue, alpha order, whatever the order of the sections.
    // In the low-8-bits row 384 becomes 384 - 256 = 128, 256 becomes 0 and -1 becomes 255, so that
    // green section still starts at 0 and ends at 255.
    struct Case
    {
        const char* name;
        std::string content;
        std::vector<Channel> expected;
    } cases[] = {
        {"plain", CUSTOM_FILE, {custom[0], custom[1], custom[2], custom[3]}},
        {"CR LF line ends",
         "r 3\r\n0 0.25\r\n128 0.5\r\n255 0.75\r\ng 2\r\n0 1\r\n255 0\r\n"
         "b 2\r\n0 0.5\r\n255 0.5\r\na 4\r\n0 0\r\n64 0\r\n64 0.5\r\n255 1\r\n",
         {custom[0], custom[1], custom[2], custom[3]}},
        {"blank lines between and around sections",
         "\n\nr 3\n0 0.25\n128 0.5\n255 0.75\n\n\ng 2\n0 1\n255 0\n\r\n"
         "b 2\n0 0.5\n255 0.5\n\na 4\n0 0\n64 0\n64 0.5\n255 1\n\n",
         {custom[0], custom[1], custom[2], custom[3]}},
        {"alpha first, then any order",
         "a 4\n0 0\n64 0\n64 0.5\n255 1\nb 2\n0 0.5\n255 0.5\n"
         "r 3\n0 0.25\n128 0.5\n255 0.75\ng 2\n0 1\n255 0\n",
         {custom[0], custom[1], custom[2], custom[3]}},
        {"a repeated section: the later wins",
         "r 2\n0 0.9\n255 0.9\n" + std::string(CUSTOM_FILE),
         {custom[0], custom[1], custom[2], custom[3]}},
        {"tag and count without space, text after the count",
         "r3\n0 0.25\n128 0.5\n255 0.75\ng2 points\n0 1\n255 0\n"
         "b  2\n0 0.5\n255 0.5\n  a4\n0 0\n64 0\n64 0.5\n255 1",
         {custom[0], custom[1], custom[2], custom[3]}},
        {"points sharing lines",
         "r 3\n0 0.25 128 0.5\n255\n0.75\ng 2\n0 1 255 0\nb 2\n0 0.5 255 0.5 a 4\n0 0 64 0 64 0.5 "
         "255 1\n",
         {custom[0], custom[1], custom[2], custom[3]}},
        {"values outside 0..1 as they are; data values keep their low 8 bits",
         "r 3\n0 -2\n384 0.5\n255 7.5\ng 2\n256 1\n-1 0\nb 2\n0 0\n255 1\na 2\n0 0\n255 1\n",
         {{P(0, -2.0f), P(128, 0.5f), P(255, 7.5f)}, {P(0, 1.0f), P(255, 0.0f)}, RAMP, RAMP}},
        {"more than 64 points", manyText.str(), {many, RAMP, RAMP, RAMP}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Many rows expect the same channels, so without the Reset a load that did nothing could
        // pass on the previous row's result. Reset notifies too, which is why counting starts
        // after it.
        plot->GetDocument().Reset();
        StartCounting();
        EXPECT_TRUE(Load(c.content).empty());
        EXPECT_EQ(Channels(), c.expected);
        EXPECT_EQ(listener.calls, 1);
    }
}

TEST_F(PlotFile, EveryFailureShowsOneBoxAndChangesNothing)
{
    // Three valid sections, so that the red section put before or after them is what makes a file
    // bad. Used alone, they are the missing-section case.
    const std::string rest = "g 2\n0 0\n255 1\nb 2\n0 0\n255 1\na 2\n0 0\n255 1\n";
    // Order is judged on the low 8 bits: 300 becomes 44, and the 20 after it is a step back. Equal
    // neighbours are allowed, as the two points at 64 in CUSTOM_FILE show. The garbage line fails
    // the load although four complete sections come before it.
    struct Case
    {
        const char* name;
        std::string content;
    } cases[] = {
        {"empty file", ""},
        {"header without count", "r\n0 0\n255 1\n" + rest},
        {"header without tag or count", " \n" + rest},
        {"negative count", "r -2\n0 0\n255 1\n" + rest},
        {"unknown tag", "x 2\n0 0\n255 1\n" + rest},
        {"upper-case tag", "R 2\n0 0\n255 1\n" + rest},
        {"count 0", "r 0\n" + rest},
        {"fewer points than counted before the next header", "r 3\n0 0\n255 1\n" + rest},
        {"fewer points than counted before the end", rest + "r 3\n0 0\n255 1\n"},
        {"huge count", "r 2000000000\n0 0\n255 1\n" + rest},
        {"count beyond int", "r 99999999999\n0 0\n255 1\n" + rest},
        {"token that is not a number", "r 2\n0 zero\n255 1\n" + rest},
        {"data value that is not an integer", "r 2\n0.5 0\n255 1\n" + rest},
        {"first point at 5", "r 2\n5 0\n255 1\n" + rest},
        {"last point at 254", "r 2\n0 0\n254 1\n" + rest},
        {"missing section", rest},
        {"positions decrease", "r 4\n0 0\n200 0.5\n100 0.5\n255 1\n" + rest},
        {"positions wrap past 255", "r 4\n0 0\n300 0.5\n20 0.5\n255 1\n" + rest},
        {"garbage line after the sections", rest + "r 2\n0 0\n255 1\n#comment\n"},
    };
    ASSERT_TRUE(Load(CUSTOM_FILE, "custom.plot").empty());
    const std::vector<Channel> before = Channels();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string path = dir + "/bad.plot";
        StartCounting();
        // Comparing with a vector of one message checks both the text and that there was a single
        // error box.
        EXPECT_EQ(
            Load(c.content, "bad.plot"),
            std::vector<std::string>{"The plot file '" + path + "' is improperly formatted."});
        EXPECT_EQ(Channels(), before);
        // A refresh only asks for a later paint, so events must run before a count of zero means
        // anything.
        harness::Pump(100);
        EXPECT_EQ(listener.calls, 0);
        EXPECT_EQ(paints, 0);
    }

    // A file that cannot be opened.
    const std::string missing = dir + "/no such folder/missing.plot";
    StartCounting();
    EXPECT_EQ(LoadPath(missing),
              std::vector<std::string>{"Could not open the file '" + missing + "'"});
    EXPECT_EQ(Channels(), before);
    harness::Pump(100);
    EXPECT_EQ(listener.calls, 0);
    EXPECT_EQ(paints, 0);

    // Saving where no file can be created writes nothing and changes nothing.
    StartCounting();
    {
        harness::ModalRecorder recorder;
        SaveTransferFunction(plot->GetDocument(), missing.c_str());
        EXPECT_EQ(recorder.ErrorMessages(),
                  std::vector<std::string>{"Could not create or open the file '" + missing + "'"});
        EXPECT_EQ(recorder.Records().size(), 1u);
    }
    EXPECT_FALSE(wxFileExists(missing));
    EXPECT_EQ(Channels(), before);
    EXPECT_EQ(listener.calls, 0);
}
