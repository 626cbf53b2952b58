// The transfer-function document: what each edit changes, records and tells its observers, undo
// and redo through it, and its files and presets.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "TransferDocument.h"
#include "TransferFile.h"

namespace
{

// Takes the data value first, the reverse of PlotPoint's member order, so P(100, 0.5f) reads as
// position, then height. The cast keeps only the low eight bits: 256 would become 0, so callers
// must stay within 0..255.
PlotPoint P(int dataValue, float value)
{
    return PlotPoint{value, static_cast<uint8_t>(dataValue)};
}

// Only the value range is set and the other members keep their defaults, so widgets made from
// different minimums differ in range alone: Widget(10) spans 10 to 30.
ClassWidget Widget(float valueMin)
{
    ClassWidget widget;
    widget.valueMin = valueMin;
    widget.valueMax = valueMin + 20.0f;
    return widget;
}

// Every notice a document gives, in order.
struct Recorder
{
    // The callback holds this recorder's address and is not unsubscribed here. A recorder must
    // therefore stay where it was built, and the document must give no notice after the recorder
    // is gone.
    explicit Recorder(TransferDocument& document)
    {
        document.Subscribe([this](const TransferChange& change) { notices.push_back(change); });
    }
    std::vector<TransferChange> notices;
};

// The first five places are fixed, with '-' for a flag that is off, while X is appended only when
// set. A plain recorded channel edit gives "C---R" and a bare resend gives "-----X".
std::string Flags(const TransferChange& c)
{
    // Wrapping the first literal in std::string makes the following + join text; two bare literals
    // would be added as pointers and not compile.
    return std::string(c.channels ? "C" : "-") + (c.classification ? "K" : "-") +
           (c.step ? "S" : "-") + (c.deferred ? "D" : "-") + (c.recorded ? "R" : "-") + (c.resend ? "X" : "");
}

std::string TempDir()
{
    // A writable array, because mkdtemp replaces the six X characters in place.
    char name[] = "/tmp/halcosa-document-XXXXXX";
    const char* made = mkdtemp(name);
    // mkdtemp returns null on failure, and a std::string must not be built from null. On success
    // the returned string copies the name before the local array goes away.
    return made ? made : "/tmp";
}

}  // namespace

// Each edit from the start: the notices it gives (C channels, K classification, S step,
// D deferred, R recorded, X resend) and the undo depth it leaves.
TEST(TransferDocument, EditsNotifyAndRecord)
{
    struct Row
    {
        const char* what;
        bool defer;
        // Runs on a fresh document that already has its recorder attached, so whatever the lambda
        // does counts towards the notices and the depth.
        std::function<void(TransferDocument&)> edit;
        std::vector<std::string> notices;
        size_t undoDepth;
    };
    const Row rows[] = {
        {"point added", false, [](TransferDocument& d) { d.InsertPoint(ALPHA_CURVE, 1, P(100, 0.5f)); },
         {"C---R"}, 1},
        {"point added, deferred", true,
         [](TransferDocument& d) { d.InsertPoint(RED_CURVE, 1, P(100, 0.5f)); }, {"C--DR"}, 1},
        {"gradient point added", false,
         [](TransferDocument& d) { d.InsertPoint(GRADIENT_CURVE, 1, P(40, 0.0f)); }, {"-K--R"}, 1},
        {"point removed", false,
         [](TransferDocument& d)
         {
             d.InsertPoint(ALPHA_CURVE, 1, P(100, 0.5f));
             d.RemovePoint(ALPHA_CURVE, 1);
         },
         {"C---R", "C---R"}, 2},
        {"drag of two steps", false,
         [](TransferDocument& d)
         {
             // Beginning a drag gives no notice: the three expected ones come from the two steps
             // and the end.
             d.BeginDrag(ALPHA_CURVE, 1);
             d.DragPoint(P(255, 0.5f));
             d.DragPoint(P(255, 0.25f));
             // Observers already have the final curve from the last step, so this notice carries
             // only R. Both steps together make one undo entry.
             d.EndDrag();
         },
         {"C-S--", "C-S--", "----R"}, 1},
        {"drag back to where it began", true,
         [](TransferDocument& d)
         {
             d.BeginDrag(GRADIENT_CURVE, 0);
             d.DragPoint(P(0, 0.5f));
             d.DragPoint(P(0, 1.0f));
             // The second step put the point back at 1, so there is no net change: ending the drag
             // neither records nor notifies, and the depth stays 0.
             d.EndDrag();
         },
         {"-KSD-", "-KSD-"}, 0},
        {"widget dragged, deferred", true,
         [](TransferDocument& d)
         {
             // The false marks a widget edit still in progress, reported as a step; the true on
             // the next call finishes it and records both as one. With deferral on, neither notice
             // carries D, unlike the curve drag above.
             d.SetWidgets({Widget(10)}, false);
             d.SetWidgets({Widget(20)}, true);
         },
         {"-KS--", "-K--R"}, 1},
        {"reset of the start", false, [](TransferDocument& d) { d.Reset(); }, {"CK---"}, 0},
        {"state replaced", false,
         [](TransferDocument& d)
         {
             TransferState state = d.GetState();
             state.channels.blue[0].value = 0.5f;
             // Only a blue point differs, yet the notice flags channels and classification both: a
             // replaced state is not compared part by part.
             d.SetState(state);
         },
         {"CK--R"}, 1},
        {"a drag ended by a load", false,
         [](TransferDocument& d)
         {
             d.BeginDrag(ALPHA_CURVE, 0);
             d.DragPoint(P(0, 0.5f));
             // No EndDrag here: setting channels must first close and record the open drag. The
             // channels set are the ones the drag left, so the second notice lacks R and the depth
             // of 1 is the drag's.
             d.SetChannels(d.GetChannels());
         },
         {"C-S--", "----R", "CK---"}, 1},
        {"undo and redo", false,
         [](TransferDocument& d)
         {
             // Resetting an untouched document notifies but records nothing, which leaves the
             // inserted point as the only thing to undo.
             d.Reset();
             d.InsertPoint(ALPHA_CURVE, 1, P(9, 0.1f));
             d.Undo();
             d.Redo();
             d.Undo();
             // The history is empty by now, so this call returns false and stays silent: six
             // calls, five notices.
             EXPECT_FALSE(d.Undo());
         },
         {"CK---", "C---R", "CK--R", "CK--R", "CK--R"}, 0},
        {"resend", true, [](TransferDocument& d) { d.Resend(); }, {"-----X"}, 0},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        TransferDocument document;
        // Set before the recorder subscribes, so that only the row's own edit can add notices.
        document.SetDeferUpdates(row.defer);
        Recorder recorder(document);
        row.edit(document);
        std::vector<std::string> notices;
        for (const TransferChange& change : recorder.notices)
            notices.push_back(Flags(change));
        EXPECT_EQ(notices, row.notices);
        EXPECT_EQ(document.GetHistory().UndoDepth(), row.undoDepth);
        // -1 means no drag is open, which must also hold for the row that never calls EndDrag.
        EXPECT_EQ(document.DraggedPoint(), -1);
    }
}

TEST(TransferDocument, UndoRestoresEveryPartOfTheState)
{
    TransferDocument document;
    // A copy, so the edits below cannot change what the last undo is compared with.
    const TransferState start = document.GetState();
    document.InsertPoint(GRADIENT_CURVE, 1, P(30, 0.0f));
    document.BeginDrag(GREEN_CURVE, 1);
    document.DragPoint(P(255, 0.75f));
    document.DragPoint(P(255, 0.5f));
    document.SetWidgets({Widget(5)}, false);  // ends the drag
    document.SetWidgets({Widget(6)}, false);
    document.SetWidgets({Widget(7)}, true);
    const TransferState end = document.GetState();
    EXPECT_EQ(document.GetClassification().gradient.size(), 3u);
    EXPECT_EQ(document.GetChannels().green[1], P(255, 0.5f));

    // Three changes: the gradient point, the drag as one, the widget run as one from none.
    std::vector<TransferState> seen = {document.GetState()};
    // Undo returns false once nothing is left, which ends the loop. The current state plus three
    // undone ones makes four.
    while (document.Undo())
        seen.push_back(document.GetState());
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[1].classification.widgets.size(), 0u);
    // One undo back the widgets are gone but the finished drag remains; two back the green point
    // is at 1 again, skipping the 0.75 step in between.
    EXPECT_EQ(seen[1].channels.green[1], P(255, 0.5f));
    EXPECT_EQ(seen[2].channels.green[1], P(255, 1.0f));
    EXPECT_EQ(seen[3], start);
    // The condition does the work: it redoes until nothing is left, replaying the three changes.
    while (document.Redo())
    {
    }
    EXPECT_EQ(document.GetState(), end);
    EXPECT_FALSE(document.CanRedo());
}

TEST(TransferDocument, ObserversAreToldInOrderAndMayLeave)
{
    TransferDocument document;
    std::string told;
    // Declared ahead of the first observer, which captures it by reference; the real id arrives
    // only when the second one subscribes.
    int second = 0;
    document.Subscribe(
        [&](const TransferChange&)
        {
            told += "a";
            // Removes a later observer while the notice is still going round, so "b" must not be
            // told even this time. The second Resend repeats the call with an id already gone,
            // which must do no harm.
            document.Unsubscribe(second);
        });
    second = document.Subscribe([&](const TransferChange&) { told += "b"; });
    const int third = document.Subscribe([&](const TransferChange&) { told += "c"; });
    document.Resend();
    document.Unsubscribe(third);
    document.Resend();
    // The first notice gives "ac"; the second gives "a", since the third observer has left by
    // then.
    EXPECT_EQ(told, "aca");
}

TEST(TransferDocument, FilesRoundTripAndRefuse)
{
    const std::string dir = TempDir();
    TransferDocument document;
    document.InsertPoint(ALPHA_CURVE, 1, P(60, 0.125f));
    document.InsertPoint(GRADIENT_CURVE, 1, P(90, 0.0f));
    document.SetWidgets({Widget(40)}, true);
    std::string message;
    // The extension picks the format, whatever its case: .HTF keeps the classification too, while
    // the .plot below keeps the channels only.
    ASSERT_TRUE(document.Save(dir + "/whole.HTF", &message)) << message;
    ASSERT_TRUE(document.Save(dir + "/channels.plot", &message)) << message;

    struct Row
    {
        const char* file;
        bool ok;
        bool classified;
        std::string message;
    };
    const Row rows[] = {
        {"whole.HTF", true, true, ""},
        {"channels.plot", true, false, ""},
        {"missing.plot", false, false, "Could not open the file '" + dir + "/missing.plot'"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.file);
        TransferDocument loaded;
        // Gives the document something a load must replace and an undo must bring back.
        loaded.SetWidgets({Widget(1)}, true);
        const TransferState before = loaded.GetState();
        Recorder recorder(loaded);
        message.clear();
        EXPECT_EQ(loaded.Load(dir + "/" + row.file, &message), row.ok);
        EXPECT_EQ(message, row.message);
        if (!row.ok)
        {
            EXPECT_EQ(loaded.GetState(), before);
            EXPECT_TRUE(recorder.notices.empty());
            continue;
        }
        EXPECT_EQ(loaded.GetChannels(), document.GetChannels());
        // Compares two truths: the whole file must bring back the same classification, and the
        // .plot must not.
        EXPECT_EQ(loaded.GetClassification() == document.GetClassification(), row.classified);
        // A load is a single notice and, as the undo below shows, a single step back to the state
        // before it.
        EXPECT_EQ(recorder.notices.size(), 1u);
        EXPECT_TRUE(loaded.Undo());
        EXPECT_EQ(loaded.GetState(), before);
    }

    message.clear();
    EXPECT_FALSE(document.Save(dir + "/no-folder/x.plot", &message));
    EXPECT_NE(message.find("no-folder/x.plot"), std::string::npos) << message;
}

TEST(TransferDocument, PresetFilesArePlacedOrRefused)
{
    const std::string dir = TempDir();
    // Each channel is a letter and a point count, then lines of data value and height.
    std::ofstream(dir + "/ramp.plot") << "r 2\n0 0\n255 1\ng 2\n0 0\n255 1\nb 2\n0 0\n255 1\n"
                                         "a 3\n0 0\n128 0.5\n255 1\n";
    // Promises two points but gives one.
    std::ofstream(dir + "/bad.plot") << "r 2\n0 0\n";
    std::ofstream(dir + "/bad.preset") << "not a preset\n";
    const std::vector<unsigned int> counts(256, 1);
    struct Row
    {
        const char* file;
        std::vector<unsigned int> counts;
        std::string message;
    };
    const Row rows[] = {
        {"ramp.plot", {}, ""},
        {"bad.plot", counts, "The plot file '" + dir + "/bad.plot' is improperly formatted."},
        {"bad.preset", counts,
         "The preset file '" + dir + "/bad.preset' is improperly formatted."},
        {"missing.preset", counts, "Could not open the file '" + dir + "/missing.preset'"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.file);
        TransferState state;
        // A widget set beforehand shows that a successful read also puts the classification back
        // to its default.
        state.classification.widgets = {Widget(3)};
        std::string message;
        const bool ok =
            ReadPresetFile(dir + "/" + row.file, DataValueScale(), row.counts, &state, &message);
        EXPECT_EQ(ok, row.message.empty());
        EXPECT_EQ(message, row.message);
        if (ok)
        {
            EXPECT_EQ(state.channels.alpha.size(), 3u);
            EXPECT_EQ(state.classification, Classification());
        }
    }
}
