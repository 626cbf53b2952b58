// A long run of random user input through the X server against the real main window: every kind
// of control, the view, the plot, the colour choosers, the light fields, and good and bad files
// through the real file dialogs; after every step it checks that the program stayed consistent
// and responsive and that a refused file changed nothing.
//
// Usage: random_input [--seconds N] [--seed S] [--actions N] [--special-files] [--verbose]
//                     [--first FILE] [--hang-seconds N] [--memory-limit-mb N]
// Exits 0 after one summary line, or non-zero naming the first broken invariant with the seed
// and the action number (run again with --seed S --actions N to replay up to it). A watchdog
// thread ends the process with a message when the program stops handling events for
// --hang-seconds (default 20) or its memory runs away.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <GL/glew.h>
#include <X11/Xlib.h>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/colordlg.h>
#include <wx/combobox.h>
#include <wx/filedlg.h>
#include <wx/image.h>
#include <wx/radiobox.h>
#include <wx/slider.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/utils.h>

#include "ColorBox.h"
#include "FileDialogDriver.h"
#include "RendererCanvas.h"
#include "Harness.h"
#include "MainWindow.h"
#include "PlotFile.h"
#include "TransferFunctionPlot.h"
#include "TransferFunctionWidget.h"
#include "VolumeTexture.h"

namespace
{

using Clock = std::chrono::steady_clock;

// ---------------------------------------------------------------------------
// Command line
// ---------------------------------------------------------------------------

struct Options
{
    double seconds = 60.0;
    // ParseOptions replaces this with a seed of its own before it reads the arguments, so a run
    // without --seed does not start from 0.
    uint64_t seed = 0;
    long maxActions = 0;  // 0: as many as the time allows
    // Adds the files that are known to hang a load (FIFOs, /dev/zero); the watchdog then
    // reports the hang.
    bool specialFiles = false;
    bool verbose = false;
    // A file among the run's own (by name, e.g. "endless.vt") to load as the first action.
    std::string first;
    // Compared with the time since the last beat, so it has to be longer than the longest stretch
    // of honest work during which the event loop does not turn.
    int hangSeconds = 20;
    // Resident memory above which a load counts as running away (reading an endless file).
    long memoryLimitMb = 4096;
};

const char* const USAGE =
    "usage: random_input [--seconds N] [--seed S] [--actions N] [--special-files] [--verbose]\n"
    "                    [--first FILE] [--hang-seconds N]\n"
    "                    [--memory-limit-mb N]\n";

// Later arguments override earlier ones. On a bad argument it prints the reason and returns false,
// and main then exits with 2 before the toolkit is started.
bool ParseOptions(int argc, char** argv, Options* options)
{
    // The clock is mixed with the process id, so two runs started at the same moment still get
    // different seeds. It is set before the loop below so that --seed can replace it.
    options->seed =
        static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()) ^
        (static_cast<uint64_t>(getpid()) << 32);
    // Keeps a seed made here to ten digits at most, short enough to copy into a replay command. A
    // seed given with --seed is taken as it is.
    options->seed %= 1000000007ULL;
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        // Part of the condition of each option that takes a value: "--seed" as the last argument
        // matches none of those branches and ends in the message about an unknown or incomplete
        // option.
        const bool hasValue = i + 1 < argc;
        // Stays null for options that take no number, which is how the check after the chain knows
        // to leave them alone.
        char* end = nullptr;
        if (arg == "--special-files")
            options->specialFiles = true;
        else if (arg == "--verbose")
            options->verbose = true;
        else if (arg == "--first" && hasValue)
            options->first = argv[++i];
        else if (arg == "--seconds" && hasValue)
            options->seconds = std::strtod(argv[++i], &end);
        else if (arg == "--seed" && hasValue)
            options->seed = std::strtoull(argv[++i], &end, 10);
        else if (arg == "--actions" && hasValue)
            options->maxActions = std::strtol(argv[++i], &end, 10);
        else if (arg == "--hang-seconds" && hasValue)
            options->hangSeconds = static_cast<int>(std::strtol(argv[++i], &end, 10));
        else if (arg == "--memory-limit-mb" && hasValue)
            options->memoryLimitMb = std::strtol(argv[++i], &end, 10);
        else
        {
            std::fprintf(stderr, "random input: unknown or incomplete option '%s'\n%s", arg.c_str(),
                         USAGE);
            return false;
        }
        // The strto functions leave end at the first character they could not use. "12x" stops at
        // "x" and is refused, while "12" stops at the closing null and passes. By now i has moved
        // on to the value, so the message quotes the value and not the option.
        if (end && *end != '\0')
        {
            std::fprintf(stderr, "random input: '%s' is not a number\n%s", argv[i], USAGE);
            return false;
        }
    }
    // Written as a negated comparison so that "nan", which strtod accepts, is refused as well: NaN
    // > 0.0 is false. A maxActions of 0 is allowed and means no limit.
    if (!(options->seconds > 0.0) || options->hangSeconds < 1 || options->maxActions < 0)
    {
        std::fprintf(stderr, "random input: the time, hang time and actions must be positive\n%s",
                     USAGE);
        return false;
    }
    return true;
}

// The replay command for a failure at `action`.
std::string ReplayCommand(const Options& options, long action)
{
    // The time is set to a whole day so that the action count ends the replay. That is harmless to
    // the choices, which depend on the seed and the action number. The special files and --first
    // have to be repeated because they change what is drawn or done. Seed 42 failing at action 17
    // gives "random_input --seconds 86400 --seed 42 --actions 17".
    return "random_input --seconds 86400 --seed " + std::to_string(options.seed) + " --actions " +
           std::to_string(action) + (options.specialFiles ? " --special-files" : "") +
           (options.first.empty() ? "" : " --first " + options.first);
}

// ---------------------------------------------------------------------------
// Watchdog: a thread of its own that ends the process with a message when the GUI thread has
// stopped turning its event loop, or when memory runs away.
// ---------------------------------------------------------------------------

int64_t NowMs()
{
    // Taken from the steady clock, so that setting the system time during a run cannot look like a
    // hang.
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch())
        .count();
}

// Reads the second number of /proc/self/statm, the resident pages, and turns it into MiB: 51200
// pages of 4096 bytes are 51200 * 4 / 1024 = 200. When the file cannot be read it returns 0, which
// is below any positive limit and so does not end the run.
long ResidentMb()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    if (!(statm >> pages >> resident))
        return 0;
    return resident * (sysconf(_SC_PAGESIZE) / 1024) / 1024;
}

// Two threads share this object. The time of the last beat and the stop flag are atomics, so
// beating takes no lock; the action number and its description belong together and are guarded by
// the mutex. It keeps a reference to the options, which must outlive it.
class Watchdog
{
public:
    explicit Watchdog(const Options& options_)
        : options(options_)
    {
        // Must come before the thread starts: with lastBeat still at 0 the silence would be
        // measured from the start of the clock, and Run could report a hang on its first look.
        lastBeat = NowMs();
        thread = std::thread([this] { Run(); });
    }

    // Run looks at the flag once per round, so the join waits for about one 50 ms sleep. main
    // leaves through _exit and does not come here.
    ~Watchdog()
    {
        stop = true;
        thread.join();
    }

    // The running thread holds this object's address, so a copy or an assignment would have no
    // thread of its own to go with it.
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

    // The GUI thread is alive (called from its timer and between steps).
    void Beat() { lastBeat = NowMs(); }

    // Names the step that a later message will blame. It also counts as a beat, so each step
    // begins with the full hang allowance. Call it before anything that may block, because a
    // blocked GUI thread can no longer say what it was doing.
    void Enter(long action, const std::string& what)
    {
        std::lock_guard<std::mutex> lock(mutex);
        currentAction = action;
        description = what;
        lastBeat = NowMs();
    }

private:
    void Run()
    {
        while (!stop)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            // Time since the GUI thread last gave a sign. Beats come from the heartbeat timer,
            // which needs a turning event loop, and from Enter.
            const int64_t quiet = NowMs() - lastBeat;
            // The product is taken in 64 bits. With the default of 20 the run dies once more than
            // 20000 ms have passed, noticed at the next round of the loop.
            if (quiet > int64_t(options.hangSeconds) * 1000)
                Die("HANG: the program handled no event for " + std::to_string(quiet / 1000) +
                    " s");
            // Checked in each round, about twenty times a second, because reading an endless file
            // can fill memory long before the hang time is over.
            const long resident = ResidentMb();
            if (resident > options.memoryLimitMb)
                Die("MEMORY: resident memory ran away to " + std::to_string(resident) + " MiB");
        }
    }

    // Ends the process from the watchdog thread, since the GUI thread may be stuck in a read and
    // cannot be unwound. The lock keeps the action and its description from changing while they
    // are printed; Enter holds it just for two assignments, so a stuck GUI thread does not block
    // this message.
    [[noreturn]] void Die(const std::string& what)
    {
        std::lock_guard<std::mutex> lock(mutex);
        std::fprintf(stderr,
                     "random input: %s at action %ld (seed %llu), resident memory %ld MiB, "
                     "during: %s\n",
                     what.c_str(), currentAction, static_cast<unsigned long long>(options.seed),
                     ResidentMb(), description.c_str());
        std::fprintf(stderr, "replay: %s\n", ReplayCommand(options, currentAction).c_str());
        // abort need not write out buffered output, so the verbose lines printed so far are
        // flushed first.
        std::fflush(stdout);
        std::fflush(stderr);
        std::abort();
    }

    const Options& options;
    std::atomic<int64_t> lastBeat{0};
    std::atomic<bool> stop{false};
    std::mutex mutex;
    // Guarded by the mutex together with the description; both are written by the GUI thread and
    // read by Die.
    long currentAction = 0;
    std::string description = "start-up";
    // Left empty until the constructor's body assigns it, by which time the members that Run uses
    // exist.
    std::thread thread;
};

// Beats the watchdog from the GUI thread's event loop, also while a modal dialog runs its own.
class HeartbeatTimer : public wxTimer
{
public:
    explicit HeartbeatTimer(Watchdog& watchdog_)
        : watchdog(watchdog_)
    {
    }
    // wxWidgets delivers timer events through the event loop, so a beat from here proves that the
    // loop is being served. A timer of another kind, running on its own thread, would hide a hang.
    void Notify() override { watchdog.Beat(); }

private:
    Watchdog& watchdog;
};

// ---------------------------------------------------------------------------
// Random choices: one generator per action, seeded from the run's seed and the action's
// number, so that an action's choices do not depend on how long earlier ones took.
// ---------------------------------------------------------------------------

class Dice
{
public:
    // The products wrap modulo 2^64, which is well defined for unsigned numbers. Changing this
    // mix, the engine, or the number or order of draws inside an action changes what a seed
    // recorded earlier replays. The standard does not fix the algorithms of the distributions
    // below, so a replay also needs the same standard library.
    Dice(uint64_t seed, long action)
        : engine(seed * 0x9E3779B97F4A7C15ULL +
                 static_cast<uint64_t>(action) * 0xBF58476D1CE4E5B9ULL)
    {
    }

    // lo..hi, both included.
    int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(engine); }
    // The draw lies in [0, 1), so a p of 0 is never true and a p of 1 always is. A number is used
    // up either way, which keeps the following draws in place.
    bool Chance(double p) { return std::uniform_real_distribution<double>(0.0, 1.0)(engine) < p; }
    // The list must not be empty: it would ask for a number from 0 to -1, a range the distribution
    // does not allow. The result refers into the list, so the list has to outlive it.
    template <class T>
    const T& Pick(const std::vector<T>& items)
    {
        return items[static_cast<size_t>(Int(0, static_cast<int>(items.size()) - 1))];
    }
    // An index drawn with the given weights.
    int Weighted(const std::vector<int>& weights)
    {
        // The sum must be positive. KIND_WEIGHTS adds up to 105, so a kind is chosen with a roll
        // from 0 to 104.
        int total = 0;
        for (int w : weights)
            total += w;
        // The roll is walked through the weights. With KIND_WEIGHTS a roll of 12 is not below 10,
        // the first weight, and becomes 2; 2 is below 8, the second weight, so index 1 is
        // returned. Rolls 10 to 17 end there, 8 of 105.
        int roll = Int(0, total - 1);
        for (size_t i = 0; i < weights.size(); ++i)
        {
            if (roll < weights[i])
                return static_cast<int>(i);
            roll -= weights[i];
        }
        // With weights that are not negative the loop has returned by now, because the roll is
        // smaller than their sum.
        return 0;
    }

private:
    std::mt19937_64 engine;
};

// ---------------------------------------------------------------------------
// Screen and X helpers
// ---------------------------------------------------------------------------

wxRect ScreenRect(const wxWindow* window)
{
    // In screen coordinates, the ones the pointer is moved in, so points computed from this
    // rectangle go to the X input without conversion.
    return wxRect(window->GetScreenPosition(), window->GetSize());
}

wxPoint Centre(const wxRect& rect)
{
    return wxPoint(rect.x + rect.width / 2, rect.y + rect.height / 2);
}

bool OnScreen(const wxPoint& p)
{
    const wxSize screen = wxGetDisplaySize();
    return p.x >= 0 && p.y >= 0 && p.x < screen.x && p.y < screen.y;
}

// GetBottomRight is the last pixel inside the rectangle, so a control that just touches the edge
// of the screen still counts. One that is partly outside does not, even if its centre could be
// clicked.
bool OnScreen(const wxRect& rect)
{
    return OnScreen(rect.GetTopLeft()) && OnScreen(rect.GetBottomRight());
}

// With true the callers wait for pop-ups to appear or to go; with false CheckWindows expects
// exactly one, the main window.
int TopLevelCount(bool popups)
{
    return harness::TopLevelWindowCount(popups);
}

// ---------------------------------------------------------------------------
// Volume data: what a data set's texture must hold, read back from GL
// ---------------------------------------------------------------------------

uint64_t Hash(const uint8_t* data, size_t size, uint64_t hash = 1469598103934665603ULL)
{
    // Each byte is mixed in before the multiplication, so the position of a byte matters as well
    // as its value. Two contents with the same hash would pass as equal. No bytes at all give the
    // starting value, which is what a missing texture gets as its checksum.
    for (size_t i = 0; i < size; ++i)
    {
        hash ^= data[i];
        hash *= 1099511628211ULL;
    }
    return hash;
}

// The volume texture of the renderer as GL holds it (RGBA bytes, side^3 texels); empty when
// there is none.
bool ReadVolumeTexture(RendererCanvas* renderer, std::vector<uint8_t>* texels,
                       std::array<int, 3>* size)
{
    // GL calls act on the context that is current in this thread, so this has to come before the
    // first of them.
    harness::MakeCurrent(renderer);
    texels->clear();
    *size = {0, 0, 0};
    const GLuint name = renderer->Renderer().Parts().volume.TextureName();
    // No texture is a valid answer, not an error: before the first load there may be none, and the
    // state is then described by no texels and a size of 0, 0, 0.
    if (name == 0)
        return true;
    // Errors left by the program are not ours.
    for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i)
    {
    }
    // The bindings and the packing belong to the program's own rendering state. They are saved
    // here and put back below, so that reading the texture does not alter what the next frame
    // draws.
    GLint active = 0, bound = 0, pack = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    glActiveTexture(GL_TEXTURE0);
    // The binding is kept per texture unit, so it is asked for after switching to unit 0, the unit
    // whose binding is about to be replaced.
    glGetIntegerv(GL_TEXTURE_BINDING_3D, &bound);
    glGetIntegerv(GL_PACK_ALIGNMENT, &pack);
    glBindTexture(GL_TEXTURE_3D, name);
    GLint w = 0, h = 0, d = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_3D, 0, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(GL_TEXTURE_3D, 0, GL_TEXTURE_HEIGHT, &h);
    glGetTexLevelParameteriv(GL_TEXTURE_3D, 0, GL_TEXTURE_DEPTH, &d);
    bool ok = w > 0 && h > 0 && d > 0;
    if (ok)
    {
        // Starting the product with a size_t keeps it from overflowing: 1024 * 1024 * 1024 * 4 is
        // 4294967296, one more than 32 bits can hold.
        texels->resize(size_t(w) * h * d * 4);
        // Rows must follow each other without gaps, both for the buffer's size and for finding
        // texel i at byte 4 * i. An alignment of 8 left by the program would pad a row of 13
        // texels from 52 to 56 bytes and write past the end.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_3D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels->data());
        *size = {w, h, d};
    }
    glPixelStorei(GL_PACK_ALIGNMENT, pack);
    // Restored while unit 0 is still active, since a bind goes to the active unit. Switching the
    // unit back first would put the old binding in the wrong place.
    glBindTexture(GL_TEXTURE_3D, static_cast<GLuint>(bound));
    glActiveTexture(static_cast<GLenum>(active));
    // Errors from before were drained above, so one found here was caused by this readback.
    return ok && glGetError() == GL_NO_ERROR;
}

// Returns 256 counters whatever the samples are, the same length as the histogram fetched from the
// renderer, so the two can be compared as whole vectors.
std::vector<unsigned> CountValues(const std::vector<uint8_t>& samples)
{
    std::vector<unsigned> counts(256, 0);
    for (uint8_t v : samples)
        ++counts[v];
    return counts;
}

// A ball of rising values in a field of slow waves, different for every seed.
std::vector<uint8_t> MakeSamples(uint32_t w, uint32_t h, uint32_t d, uint32_t seed)
{
    // The samples are produced with x running fastest, then y, then z. AcceptGoodLoad relies on
    // that order when it compares sample i with texel i.
    std::vector<uint8_t> samples;
    samples.reserve(size_t(w) * h * d);
    // The centre in sample coordinates: a width of 13 gives 6, the middle of 0 to 12. The sizes
    // are unsigned and must be at least 1, because 0 - 1 would wrap to a huge number.
    const float cx = (w - 1) / 2.0f, cy = (h - 1) / 2.0f, cz = (d - 1) / 2.0f;
    // The added half keeps a tiny volume from having an almost empty ball: the largest side 1
    // gives 0.9, and 40 gives 16.5.
    const float radius = std::max({w, h, d}) / 2.5f + 0.5f;
    for (uint32_t z = 0; z < d; ++z)
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x)
            {
                // x, y and z are converted to float for the subtraction, so the differences can be
                // negative although the indices are unsigned.
                const float r =
                    std::sqrt((x - cx) * (x - cx) + (y - cy) * (y - cy) + (z - cz) * (z - cz));
                // Between 0 and 60. The seed shifts the pattern, so two files of the same size
                // still differ in their texels.
                const int wave = static_cast<int>((x * 7 + y * 13 + z * 29 + seed * 17) % 61);
                // Falls from 190 at the centre to 0 at the radius. The largest sample is therefore
                // 3 + 60 + 190 = 253 and the smallest is 3, so a zero in a texture can be told
                // from a generated sample. The single sample of commented.vt, with seed 3, is 3 +
                // 51 + 190 = 244.
                const int ball = r < radius ? static_cast<int>(190.0f * (1.0f - r / radius)) : 0;
                samples.push_back(static_cast<uint8_t>(std::min(255, 3 + wave + ball)));
            }
    return samples;
}

// ---------------------------------------------------------------------------
// The files offered in the dialogs
// ---------------------------------------------------------------------------

enum class FileKind
{
    Good,     // must load
    Bad,      // must be refused with one error box, changing nothing
    Special,  // known to hang a load today (behind --special-files)
};

// One entry per description file. The size and samples are filled in for good files; for refused
// ones they stay at zero and empty, and the text to look for in the error box matters instead.
struct DataSetFile
{
    std::string path;
    std::string name;
    FileKind kind = FileKind::Bad;
    // Good: the dimensions and the samples the texture must hold (padded with zeros where
    // the raw file is short).
    uint32_t width = 0, height = 0, depth = 0;
    std::vector<uint8_t> samples;
    // Bad: what the error box must name.
    std::string named;
};

// The contents are not kept here. What a good file holds is read again just before it is loaded,
// because a later save may have overwritten it.
struct PlotFile
{
    std::string path;
    std::string name;
    FileKind kind = FileKind::Bad;
};

std::string FileName(const std::string& path)
{
    // A path without a slash is returned unchanged.
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Opening a FIFO for reading waits until somebody opens it for writing. Nobody does here, and that
// is what makes these files hang a load.
bool MakeFifo(const std::string& path)
{
    return mkfifo(path.c_str(), 0644) == 0;
}

// The link is created whether or not its target exists, which the dangling save target depends on.
bool MakeSymlink(const std::string& target, const std::string& path)
{
    return symlink(target.c_str(), path.c_str()) == 0;
}

// Registers a file that already exists and writes nothing, unlike AddDataSet: opening a FIFO for
// writing with no reader would block the run itself.
DataSetFile SpecialDataSet(const std::string& path)
{
    DataSetFile file;
    file.path = path;
    file.name = FileName(path);
    file.kind = FileKind::Special;
    file.named = file.name;
    return file;
}

// An exact comparison, used to tell whether the camera moved at all and not how far.
bool Same(const Point3& a, const Point3& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

// The four channels of a plot, red, green, blue, alpha.
struct Channels
{
    std::array<std::vector<PlotPoint>, 4> c;
    bool operator==(const Channels& other) const { return c == other.c; }
    bool operator!=(const Channels& other) const { return !(*this == other); }
};

// Copies the points, so the result is a snapshot that later edits of the plot do not touch. The
// actions take one before and one after their input and compare the two.
Channels PlotChannels(const TransferFunctionPlot* plot)
{
    return Channels{{plot->GetDocument().GetChannels().red, plot->GetDocument().GetChannels().green, plot->GetDocument().GetChannels().blue,
                     plot->GetDocument().GetChannels().alpha}};
}

// Goes through the program's own reader, so the expected channels are rounded exactly as a load
// rounds them and can be compared for equality. The channels count when the result is true.
bool ReadPlotFile(const std::string& path, Channels* channels)
{
    std::ifstream in(path);
    if (!in.is_open())
        return false;
    // The files write decimals with a point. Without this a global locale with a decimal comma
    // could change how "0.8" is read.
    in.imbue(std::locale::classic());
    return ReadPlotChannels(in, channels->c[0], channels->c[1], channels->c[2], channels->c[3]);
}

// For failure messages. A red ramp from 0 to 1 comes out as "r[ 0:0 255:1 ]", the data value
// before the colon and the channel's value after it.
std::string Describe(const Channels& channels)
{
    std::ostringstream out;
    const char tags[] = "rgba";
    for (int i = 0; i < 4; ++i)
    {
        out << tags[i] << "[";
        for (const PlotPoint& p : channels.c[i])
            out << " " << int(p.dataValue) << ":" << p.value;
        // The cast makes the data value print as a number even if its type is a character type.
        out << " ] ";
    }
    return out.str();
}

// ---------------------------------------------------------------------------
// The run
// ---------------------------------------------------------------------------

// What the program shows of its data set, for checking that a refused load changed nothing.
struct DataState
{
    // The labels are compared as shown, so the check covers what the user sees and not just what
    // the renderer holds.
    std::string nameLabel;
    std::string sizeLabel;
    std::vector<unsigned> histogram;
    // A hash of the drawn pixels instead of the pixels. It depends on the plot's linear or
    // logarithmic scale, so it has to be renewed when that check box changes.
    uint64_t histogramPicture = 0;
    // Compared in addition to the contents: a refused load must not even have swapped the texture
    // for an identical new one.
    uint32_t textureName = 0;
    std::array<int, 3> textureSize = {0, 0, 0};
    uint64_t textureChecksum = 0;
};

// Returns the first difference found, or an empty string when the states agree. The labels come
// first because they say most plainly which data set the program believes it has.
std::string Difference(const DataState& expected, const DataState& actual)
{
    if (actual.nameLabel != expected.nameLabel)
        return "the data set name shows '" + actual.nameLabel + "', expected '" +
               expected.nameLabel + "'";
    if (actual.sizeLabel != expected.sizeLabel)
        return "the data set size shows '" + actual.sizeLabel + "', expected '" +
               expected.sizeLabel + "'";
    if (actual.histogram != expected.histogram)
        return "the renderer's histogram changed";
    if (actual.histogramPicture != expected.histogramPicture)
        return "the plot's histogram picture changed";
    if (actual.textureName != expected.textureName)
        return "the volume texture was replaced (name " + std::to_string(expected.textureName) +
               " -> " + std::to_string(actual.textureName) + ")";
    if (actual.textureSize != expected.textureSize)
        return "the volume texture's size changed";
    if (actual.textureChecksum != expected.textureChecksum)
        return "the volume texture's contents changed";
    return std::string();
}

enum class Outcome
{
    // Input was sent, or a check failed. It does not mean success: a broken check is kept in the
    // run's failure text and looked at by Execute.
    Done,
    Skipped,  // the target was not on screen: another action is drawn instead
};

// The order is shared with KIND_NAMES and KIND_WEIGHTS, which are indexed by these values, and
// with the two arrays of figures. A new kind needs an entry in both lists, at the same place and
// before Count. Count is the number of kinds and also stands for "nothing performed yet" in
// Execute. Moving or adding kinds changes what recorded seeds replay.
enum class Kind
{
    CheckBox,
    Radio,
    Button,
    Resolution,
    Slider,
    ViewKeys,
    ViewDrag,
    ViewWheel,
    PlotClick,
    PlotDrag,
    Colour,
    Light,
    FrameClick,
    PlotSave,
    PlotLoad,
    DataSetLoad,
    UndoKeys,
    Count
};

// Indexed by the value of Kind, so the texts stay in the order of the enumeration.
const char* const KIND_NAMES[] = {
    "check box",   "radio item", "button",     "resolution box", "slider",         "view keys",
    "view drag",   "view wheel", "plot click", "plot drag",      "colour chooser", "light field",
    "frame click", "plot save",  "plot load",  "data set load",  "undo keys"};
// How often each kind is drawn. A file dialog takes seconds, the other actions a fraction of a
// second: with these weights about half of the time goes to files.
const std::vector<int> KIND_WEIGHTS = {10, 8, 6, 3, 6, 10, 6, 4, 10, 8, 4, 6, 5, 3, 4, 7, 5};

// One run: the main window, the files offered in its dialogs, the state of the good data set
// that refused files are checked against, and the figures. Every modal dialog is answered by
// its recorder: message boxes with OK, colour choosers as the current action says, file
// dialogs only while an action drives them (any other is cancelled and counts as a failure).
class RandomRun
{
public:
    // The answer function captures this object while members declared after the recorder are not
    // yet initialised. That works because no dialog is opened before SetUp.
    RandomRun(const Options& options_, Watchdog& watchdog_)
        : options(options_),
          watchdog(watchdog_),
          boxes([this](wxDialog* dialog) { return AnswerDialog(dialog); })
    {
    }

    // Shows the main window, makes the files and loads the sample data set through the real
    // dialog; false (with a message) when any of it fails.
    bool SetUp();
    // Performs actions until the time or the action count is up, checking after each; returns
    // the exit status after printing the summary or the first broken invariant.
    int Execute();
    // Removes the run's files.
    void CleanUp();

private:
    // --- dialogs answered without showing them
    int AnswerDialog(wxDialog* dialog);

    // --- set-up
    bool MakeFiles();
    // Writes the description, and the raw file as well when a name for it is given. The size and
    // samples describe a good file; the last argument is the text the error box must contain, by
    // default the file's own name.
    void AddDataSet(const std::string& name, FileKind kind, const std::string& description,
                    const std::string& raw = std::string(), const std::string& rawContent = "",
                    uint32_t w = 0, uint32_t h = 0, uint32_t d = 0,
                    const std::vector<uint8_t>& samples = {}, const std::string& named = "");
    // A rawBytes of -1 makes the raw file exactly as long as the samples. Another value cuts it or
    // fills it up to that many bytes, and the expected samples follow.
    void AddGoodDataSet(const std::string& name, uint32_t w, uint32_t h, uint32_t d, uint32_t seed,
                        const std::string& headerStyle, long rawBytes = -1);
    void AddPlot(const std::string& name, FileKind kind, const std::string& content);

    // --- actions
    Outcome Perform(Kind kind, Dice& dice);
    // An action returns Skipped just when it has not sent any input yet. Execute relies on this
    // when it draws another kind for the same action number, so new actions must do their screen
    // checks before the first click or move.
    Outcome ClickCheckBox(Dice& dice);
    Outcome ClickRadioItem(Dice& dice);
    Outcome ClickButton(Dice& dice);
    Outcome ChooseResolution(Dice& dice);
    Outcome UseSlider(Dice& dice);
    Outcome PressViewKeys(Dice& dice);
    Outcome DragView(Dice& dice);
    Outcome WheelView(Dice& dice);
    Outcome PressUndoKeys(Dice& dice);
    Outcome ClickPlot(Dice& dice);
    Outcome DragPlot(Dice& dice);
    Outcome ChooseColour(Dice& dice);
    Outcome EditLight(Dice& dice);
    Outcome ClickFrame(Dice& dice);
    Outcome SavePlot(Dice& dice);
    // A file of the run's own drawn at random, or the one given.
    Outcome LoadPlot(Dice& dice, const PlotFile* given = nullptr);
    Outcome LoadDataSet(Dice& dice, const DataSetFile* given = nullptr);
    // The action that loads options.first.
    Outcome LoadFirst(Dice& dice);

    // --- input
    void ClickAt(const wxPoint& at, int button = 1);
    // Points are in screen coordinates. The first one is where the button goes down and the last
    // one where it comes up.
    void DragThrough(const std::vector<wxPoint>& points);
    void AwayFromTooltips();
    void ClosePopups();
    void RunFrames(int passes);
    bool PumpUntil(const std::function<bool()>& done, int milliseconds);
    // Sets opened to false when the click brought up no dialog. Callers treat that as a missed
    // click and not as a broken program.
    harness::FileDialogResult DriveDialog(const harness::FileDialogAnswer& answer, int buttonId,
                                          bool* opened);
    bool FindRadioItem(wxRadioBox* box, int item, wxPoint* at);

    // --- checks
    bool Expect(bool condition, const std::string& what);
    void CheckAfterAction(Kind kind);
    void CheckControls();
    void CheckPlot();
    void CheckView();
    void CheckColours();
    void CheckResponsive();
    void CheckWindows();
    DataState ReadDataState();
    bool CheckDataIntact(const std::string& after);
    bool AcceptGoodLoad(const DataSetFile& file);
    // The recorder keeps its messages for the whole run, so an action notes this number first and
    // compares it afterwards. At the end it serves as the number of refusals.
    size_t ErrorCount() const { return boxes.ErrorMessages().size(); }
    bool ExpectOneRefusal(size_t before, const std::string& named, const std::string& after);

    template <class T>
    T* Control(int id) const
    {
        // Null when the id does not exist in the main window or belongs to a control of another
        // type. The callers use the result directly, so id and type have to match.
        return dynamic_cast<T*>(wxWindow::FindWindowById(id, window));
    }
    RendererCanvas* Renderer() const { return window->GetRenderer(); }
    TransferFunctionPlot* Plot() const { return window->GetTransferFunctionWidget()->GetPlot(); }

    void Note(const std::string& what);

    const Options& options;
    Watchdog& watchdog;
    harness::ModalRecorder boxes;

    // Created in SetUp. Nothing here deletes it or the reference frame, since the process leaves
    // without tearing the toolkit down.
    MainWindow* window = nullptr;
    // A plot of its own, never shown, that draws the expected histogram picture.
    wxFrame* referenceFrame = nullptr;
    // The document behind the reference plot, apart from the main window's own, so that drawing an
    // expected picture does not disturb the transfer function under test.
    TransferDocument referenceDocument;
    TransferFunctionPlot* referencePlot = nullptr;

    std::string folder;
    std::vector<DataSetFile> dataSets;
    std::vector<PlotFile> plots;
    // Saves of this run that were read back successfully; they are the candidates for saving over
    // an existing file.
    std::vector<std::string> savedPlots;
    // A link that the save dialog is pointed at. The next member is the place it leads to, which
    // must still not exist after the save was refused.
    std::string badSaveTarget;
    std::string badSaveDangling;
    // What the program must show until the next good load. AcceptGoodLoad replaces it as a whole,
    // and the 'log' check box replaces its picture hash.
    DataState reference;

    // The answer the next colour chooser gets.
    bool colourCancel = false;
    // Drawn at the start of each action, whether or not the action opens a chooser, so that a
    // chooser opened by accident gets an answer that a replay repeats.
    wxColour colourChoice;
    // Counts choosers answered so far. An action compares it before and after its double-click to
    // learn whether one came up.
    int colourDialogs = 0;
    // A file dialog is being driven; any other one is answered with Cancel unseen.
    bool drivingFileDialog = false;
    // Anything but 0 breaks the run at the next check.
    int strayFileDialogs = 0;

    // The number of the action being performed, 0 during set-up. It picks the random numbers,
    // names new saves and goes into the replay command.
    long action = 0;
    // Cleared before each attempt and extended by Note, so that it describes the attempt that was
    // carried out and not the skipped ones.
    std::string actionText;
    // Holds the first broken check of the run. Being non-empty is what makes Execute stop.
    std::string failure;

    // Figures.
    long actions = 0;
    // Includes loads that were refused; cancelled dialogs are counted apart.
    long loads = 0;
    long saves = 0;
    long goodLoads = 0;
    long cancelled = 0;
    // Clicks on a file button after which no dialog appeared. They show up in the verbose figures
    // but do not fail the run.
    long missedOpens = 0;
    std::array<long, static_cast<int>(Kind::Count)> perKind{};
    // Actions whose effect could be seen. A kind with many actions and hardly any effect suggests
    // that its input no longer reaches the control.
    std::array<long, static_cast<int>(Kind::Count)> effective{};
};

void RandomRun::Note(const std::string& what)
{
    // Parts are joined with "; ", so an action can add what happened on the way, such as a click
    // that opened no dialog.
    if (!actionText.empty())
        actionText += "; ";
    actionText += what;
}

bool RandomRun::Expect(bool condition, const std::string& what)
{
    // Keeps the first message, because later ones are often consequences of it. Nothing is thrown:
    // a caller that cannot go on has to test the result and return. The message is built by the
    // caller even when the condition holds, so its expression must be valid in the good case too.
    if (!condition && failure.empty())
        failure = what;
    return condition;
}

// Called for a modal dialog about to open; the result is what the program gets as its return code.
// wxID_NONE is no button's answer: the file dialog then comes up for real and is worked through
// the X server.
int RandomRun::AnswerDialog(wxDialog* dialog)
{
    if (dynamic_cast<wxFileDialog*>(dialog))
    {
        if (drivingFileDialog)
            return wxID_NONE;
        // Cancelling lets the program go on, so the action can finish. CheckAfterAction turns the
        // count into a failure.
        ++strayFileDialogs;
        return wxID_CANCEL;
    }
    if (auto* chooser = dynamic_cast<wxColourDialog*>(dialog))
    {
        ++colourDialogs;
        if (colourCancel)
            return wxID_CANCEL;
        // Has to be done before OK is returned, because the program reads the colour from the
        // chooser as soon as it sees that answer.
        harness::ChooseColour(chooser, colourChoice);
        return wxID_OK;
    }
    // Message boxes: "OK".
    return wxID_OK;
}

// ---------------------------------------------------------------------------
// Files
// ---------------------------------------------------------------------------

void RandomRun::AddDataSet(const std::string& name, FileKind kind, const std::string& description,
                           const std::string& raw, const std::string& rawContent, uint32_t w,
                           uint32_t h, uint32_t d, const std::vector<uint8_t>& samples,
                           const std::string& named)
{
    DataSetFile file;
    file.path = folder + "/" + name;
    file.name = name;
    file.kind = kind;
    file.width = w;
    file.height = h;
    file.depth = d;
    file.samples = samples;
    // Some files are refused because of their raw file, and the box then names that one instead of
    // the description.
    file.named = named.empty() ? name : named;
    harness::WriteFile(file.path, description);
    // With no name for the raw file none is written. Several descriptions rely on that: they refer
    // to a file made by another entry, or to one that is meant to be absent, a folder or a FIFO.
    if (!raw.empty())
        harness::WriteFile(folder + "/" + raw, rawContent);
    dataSets.push_back(file);
}

// headerStyle: "plain", "crlf", "comments" or "extra" (fields after the listed ones).
void RandomRun::AddGoodDataSet(const std::string& name, uint32_t w, uint32_t h, uint32_t d,
                               uint32_t seed, const std::string& headerStyle, long rawBytes)
{
    // Takes the last three characters off, so the name has to end in ".vt": "small.vt" becomes
    // "small.raw".
    const std::string raw = name.substr(0, name.size() - 3) + ".raw";
    const std::string size =
        std::to_string(w) + " " + std::to_string(h) + " " + std::to_string(d) + " 1";
    std::string description;
    // The styles differ in line ends, leading comments and surplus fields. The size and the raw
    // file's name stay the same, so a style must not change what is loaded.
    if (headerStyle == "crlf")
        description = "1\r\n" + size + "\r\nRAW " + raw + "\r\n";
    else if (headerStyle == "comments")
        description =
            "# made by the random run\n#\n# " + name + "\n1\n" + size + "\nRAW " + raw + "\n";
    else if (headerStyle == "extra")
        description = "1 extra\n" + size + " 7 8\nRAW " + raw + " trailing words\nmore lines\n";
    else
        description = "1\n" + size + "\nRAW " + raw + "\n";
    // Kept apart from the file's content, since the two differ once the raw file is cut or
    // lengthened: these are the expected texels, the content is what goes to disk.
    std::vector<uint8_t> samples = MakeSamples(w, h, d, seed);
    std::string content(samples.begin(), samples.end());
    if (rawBytes >= 0)
    {
        // A short raw file: the missing samples are zero. A long one: the rest is ignored.
        content.resize(static_cast<size_t>(rawBytes), '\x5a');
        // For short_raw.vt, 20 x 16 x 12 = 3840 samples with 1000 bytes on disk, this clears
        // samples 1000 to 3839. For a raw file longer than the samples the loop does nothing.
        for (size_t i = static_cast<size_t>(rawBytes); i < samples.size(); ++i)
            samples[i] = 0;
    }
    AddDataSet(name, FileKind::Good, description, raw, content, w, h, d, samples);
}

void RandomRun::AddPlot(const std::string& name, FileKind kind, const std::string& content)
{
    PlotFile file{folder + "/" + name, name, kind};
    harness::WriteFile(file.path, content);
    plots.push_back(file);
}

bool RandomRun::MakeFiles()
{
    folder = harness::TempDir();
    // The run must have a folder of its own: CleanUp removes it with everything inside, which must
    // not happen to /tmp itself.
    if (folder == "/tmp")
    {
        std::fprintf(stderr, "random input: no temporary folder\n");
        return false;
    }

    // The sample data set that the run starts with.
    {
        const std::string source = HALCOSA_SOURCE_DIR "/DataSets/";
        std::ifstream in(source + "caffeine.vt");
        VolumeDescription description;
        // Uses the program's own parser, so the expected size is the one the program will see in
        // the same file.
        if (!in.is_open() ||
            ParseVolumeDescription(in, &description) != VolumeDescriptionStatus::Ok)
        {
            std::fprintf(stderr, "random input: cannot read %scaffeine.vt\n", source.c_str());
            return false;
        }
        const std::string raw = harness::ReadFile(source + description.dataFile);
        const size_t count = size_t(description.width) * description.height * description.depth;
        // The copy below takes exactly this many bytes and would run past the end of a shorter
        // file.
        if (raw.size() < count)
        {
            std::fprintf(stderr, "random input: %s is short\n", description.dataFile.c_str());
            return false;
        }
        DataSetFile caffeine;
        caffeine.path = source + "caffeine.vt";
        caffeine.name = "caffeine.vt";
        caffeine.kind = FileKind::Good;
        caffeine.width = description.width;
        caffeine.height = description.height;
        caffeine.depth = description.depth;
        // Bytes beyond the described size are left out. The conversion from char to uint8_t keeps
        // the bits, so a byte held as -56 becomes the sample 200.
        caffeine.samples.assign(raw.begin(), raw.begin() + static_cast<long>(count));
        // Must stay the first entry, because SetUp loads the front of the list as its starting
        // data set.
        dataSets.push_back(caffeine);
    }

    // Good data sets of our own.
    AddGoodDataSet("small.vt", 13, 7, 5, 1, "plain");
    // The carriage returns must not become part of the raw file's name, or the file would not be
    // found.
    AddGoodDataSet("crlf.vt", 8, 8, 8, 2, "crlf");
    // The smallest possible volume: one sample, below several lines of comments.
    AddGoodDataSet("commented.vt", 1, 1, 1, 3, "comments");
    AddGoodDataSet("extra_fields.vt", 6, 5, 4, 4, "extra");
    // The file ends after 1000 of its 3840 samples; the other 2840 must arrive in the texture as
    // zeros.
    AddGoodDataSet("short_raw.vt", 20, 16, 12, 5, "plain", 1000);
    // 729 samples in a file of 2000 bytes. The 1271 bytes left over must not show in the histogram
    // or the texture.
    AddGoodDataSet("long_raw.vt", 9, 9, 9, 6, "plain", 2000);
    // Three different sides, two of them very small, so that exchanged dimensions cannot go
    // unnoticed.
    AddGoodDataSet("thin.vt", 64, 1, 2, 7, "plain");
    AddGoodDataSet("ball.vt", 40, 40, 40, 8, "comments");

    // Bad data sets: each must be refused with one box that names the file.
    const std::string tiny(64, '\x40');
    // This entry also writes tiny.raw, which the descriptions below refer to. Its 64 bytes fit a 4
    // x 4 x 4 volume, so those files are refused for their own fault and not because the data is
    // missing or short.
    AddDataSet("version2.vt", FileKind::Bad, "# a comment\n2\n4 4 4 1\nRAW tiny.raw\n", "tiny.raw",
               tiny);
    AddDataSet("garbage.vt", FileKind::Bad, "this is not a description\nat all\n");
    {
        std::string junk;
        std::mt19937 bytes(static_cast<uint32_t>(options.seed));
        // A fixed first byte, which is neither a digit nor a comment sign, keeps chance from
        // producing the start of a valid description. The rest comes from the run's seed, so a
        // replay writes the same file.
        junk.push_back('\x01');
        for (int i = 0; i < 700; ++i)
            junk.push_back(static_cast<char>(bytes() & 0xFF));
        AddDataSet("junk.vt", FileKind::Bad, junk);
    }
    AddDataSet("empty.vt", FileKind::Bad, "");
    AddDataSet("zero_dimension.vt", FileKind::Bad, "1\n16 0 16 1\nRAW tiny.raw\n");
    // 70000 cubed is 343 million million bytes, so the refusal has to come before an attempt to
    // hold the volume.
    AddDataSet("huge_dimensions.vt", FileKind::Bad, "1\n70000 70000 70000 1\nRAW tiny.raw\n");
    // 4294967296 is 2^32, one more than a 32-bit number holds; cut to 32 bits it would read as 0.
    AddDataSet("overflowing_number.vt", FileKind::Bad, "1\n4294967296 4 4 1\nRAW tiny.raw\n");
    // Extracting a number from a stream into an unsigned type accepts a minus sign and wraps the
    // value, which makes a negative size a case of its own.
    AddDataSet("negative.vt", FileKind::Bad, "1\n-4 4 4 1\nRAW tiny.raw\n");
    AddDataSet("two_components.vt", FileKind::Bad, "1\n4 4 4 2\nRAW tiny.raw\n");
    AddDataSet("three_components.vt", FileKind::Bad, "1\n4 4 4 3\nRAW tiny.raw\n");
    AddDataSet("lowercase_type.vt", FileKind::Bad, "1\n4 4 4 1\nraw tiny.raw\n");
    AddDataSet("truncated.vt", FileKind::Bad, "1\n4 4");
    AddDataSet("no_data_line.vt", FileKind::Bad, "1\n4 4 4 1\n");
    // Comments count as such before the version line, as in commented.vt. After it the same text
    // has to be refused.
    AddDataSet("late_comment.vt", FileKind::Bad, "1\n# too late\n4 4 4 1\nRAW tiny.raw\n");
    // The description itself is sound, so the error box is expected to name the raw file that
    // cannot be found.
    AddDataSet("missing_raw.vt", FileKind::Bad, "1\n4 4 4 1\nRAW absent.raw\n", "", "", 0, 0, 0, {},
               "absent.raw");
    // A folder in place of the raw file. Opening a folder for reading can succeed while the read
    // fails, so this differs from a missing file.
    mkdir((folder + "/a_folder.raw").c_str(), 0755);
    AddDataSet("raw_is_folder.vt", FileKind::Bad, "1\n4 4 4 1\nRAW a_folder.raw\n", "", "", 0, 0, 0,
               {}, "a_folder.raw");
    // A data set beyond the driver's texture size is no refusal: it loads halved (see the
    // load progress tests), so none is offered here.

    // Files that hang a load today: a FIFO read as description or raw data, and an endless
    // file (/dev/zero) read as description.
    if (options.specialFiles)
    {
        // Made before the entries that use them. The links and FIFOs are created directly and not
        // through WriteFile, which would write into them.
        if (!MakeFifo(folder + "/fifo.vt") || !MakeFifo(folder + "/fifo_data.raw") ||
            !MakeSymlink("/dev/zero", folder + "/endless.vt"))
        {
            std::fprintf(stderr, "random input: cannot make the special files in %s\n",
                         folder.c_str());
            return false;
        }
        dataSets.push_back(SpecialDataSet(folder + "/fifo.vt"));
        dataSets.push_back(SpecialDataSet(folder + "/endless.vt"));
        // The description is an ordinary file and can be written as usual. No raw name is passed,
        // so nothing is written to the FIFO behind it.
        AddDataSet("raw_is_fifo.vt", FileKind::Special, "1\n4 4 4 1\nRAW fifo_data.raw\n", "", "",
                   0, 0, 0, {}, "fifo_data.raw");
    }

    // Transfer functions: the samples' own and some of ours.
    for (const char* name : {"caffeine.plot", "head.plot", "engine.plot"})
        plots.push_back(
            {std::string(HALCOSA_SOURCE_DIR "/DataSets/") + name, name, FileKind::Good});
    // The four sections in another order than red, green, blue, alpha.
    AddPlot("any_order.plot", FileKind::Good,
            "a 2\n0 0\n255 0.8\nb 2\n0 1\n255 0\ng 3\n0 0\n128 1\n255 0\nr 2\n0 0.5\n255 0.5\n");
    AddPlot("crlf.plot", FileKind::Good,
            "r 2\r\n0 0\r\n255 1\r\ng 2\r\n0 0\r\n255 1\r\nb 2\r\n0 1\r\n255 1\r\na 3\r\n0 0\r\n"
            "100 0.25\r\n255 0.75\r\n");
    // Two red sections. The expected result comes from the same reader that the program uses, so
    // the test does not say itself which section counts.
    AddPlot("repeated.plot", FileKind::Good,
            "r 2\n0 0\n255 1\nr 3\n0 1\n10 0.5\n255 0\ng 2\n0 0\n255 1\nb 2\n0 0\n255 1\na 2\n0 "
            "0\n255 1\n");
    // Values below 0 and above 1 are accepted from a file. CheckPlot therefore asks for finite
    // values and not for a range.
    AddPlot("outside_range.plot", FileKind::Good,
            "r 2\n0 -0.5\n255 1.5\ng 2\n0 0\n255 1\nb 2\n0 0\n255 1\na 2\n0 0\n255 1\n");
    {
        // More points than the Add tool makes.
        std::string content;
        for (const char tag : {'r', 'g', 'b', 'a'})
        {
            // 86 points at steps of 3 run from 0 to 85 * 3 = 255, so the channel still begins at 0
            // and ends at 255 as the reader demands.
            content += std::string(1, tag) + " 86\n";
            for (int i = 0; i < 86; ++i)
                content += std::to_string(i * 3) + " " + std::to_string((i % 7) / 6.0) + "\n";
        }
        AddPlot("many_points.plot", FileKind::Good, content);
    }
    // Three good sections, green, blue and alpha. The bad files put a faulty red section in front,
    // so the fault under test is the only one in the file.
    const std::string good4 = "g 2\n0 0\n255 1\nb 2\n0 0\n255 1\na 2\n0 0\n255 1\n";
    AddPlot("decreasing.plot", FileKind::Bad, "r 3\n0 0\n200 1\n100 0.5\n" + good4);
    // Announces five points and gives two, so the reader meets the next section's tag where it
    // expects a number.
    AddPlot("truncated.plot", FileKind::Bad, "r 5\n0 0\n50 0.2\n" + good4);
    // Blue is left out altogether; the three sections present are good.
    AddPlot("missing_section.plot", FileKind::Bad,
            "r 2\n0 0\n255 1\ng 2\n0 0\n255 1\na 2\n0 0\n"
            "255 1\n");
    AddPlot("bad_tag.plot", FileKind::Bad, "x 2\n0 0\n255 1\n" + good4);
    AddPlot("garbage.plot", FileKind::Bad, "this is not a transfer function\n");
    AddPlot("empty.plot", FileKind::Bad, "");
    AddPlot("first_not_zero.plot", FileKind::Bad, "r 2\n5 0\n255 1\n" + good4);
    AddPlot("last_not_255.plot", FileKind::Bad, "r 2\n0 0\n254 1\n" + good4);
    AddPlot("negative_count.plot", FileKind::Bad, "r -2\n0 0\n255 1\n" + good4);
    AddPlot("letters.plot", FileKind::Bad, "r 2\n0 zero\n255 one\n" + good4);
    {
        std::string junk;
        std::mt19937 bytes(static_cast<uint32_t>(options.seed) + 1);
        for (int i = 0; i < 500; ++i)
            junk.push_back(static_cast<char>(bytes() & 0xFF));
        // None of the four channel tags, so the random bytes cannot begin with a valid section.
        junk[0] = 'q';
        AddPlot("junk.plot", FileKind::Bad, junk);
    }
    if (options.specialFiles)
    {
        if (!MakeFifo(folder + "/fifo.plot") || !MakeSymlink("/dev/zero", folder + "/endless.plot"))
        {
            std::fprintf(stderr, "random input: cannot make the special plot files\n");
            return false;
        }
        // Entered directly instead of through AddPlot, which would try to write the files.
        plots.push_back({folder + "/fifo.plot", "fifo.plot", FileKind::Special});
        plots.push_back({folder + "/endless.plot", "endless.plot", FileKind::Special});
    }

    // A save that cannot be written: a link to a file in a folder that does not exist.
    badSaveDangling = folder + "/no_such_folder/target.plot";
    badSaveTarget = folder + "/dangling.plot";
    // Writing through the link fails because the folder it leads to does not exist. Unlike a file
    // without write permission, this also fails for the superuser.
    MakeSymlink(badSaveDangling, badSaveTarget);

    // The fixtures must be what they claim to be for the program's own reader.
    for (const PlotFile& plot : plots)
    {
        // Reading a FIFO or an endless file here would hang the run before it started.
        if (plot.kind == FileKind::Special)
            continue;
        Channels channels;
        // Both directions are checked: a good file the reader refuses and a bad one it accepts are
        // equally wrong as fixtures. Stopping here keeps such a mistake from looking like a
        // failure of the window.
        if (ReadPlotFile(plot.path, &channels) != (plot.kind == FileKind::Good))
        {
            std::fprintf(stderr, "random input: fixture %s is not %s\n", plot.path.c_str(),
                         plot.kind == FileKind::Good ? "good" : "bad");
            return false;
        }
    }
    return true;
}

// ---------------------------------------------------------------------------
// Input
// ---------------------------------------------------------------------------

void RandomRun::AwayFromTooltips()
{
    // A fixed spot in the corner of the screen, away from the controls, so that no tooltip stays
    // up or comes up while the checks run.
    harness::xinput::MoveTo(2, 2);
    harness::Pump(20);
}

void RandomRun::ClickAt(const wxPoint& at, int button)
{
    // Moves first and lets the program handle the motion before the button goes down, so that
    // controls which react to the pointer entering them are ready for the click.
    harness::xinput::MoveTo(at.x, at.y);
    harness::Pump(40);
    harness::xinput::Click(button);
    harness::Pump(40);
}

void RandomRun::DragThrough(const std::vector<wxPoint>& points)
{
    // Without a first point there is nowhere to press, so nothing is sent at all.
    if (points.empty())
        return;
    harness::xinput::MoveTo(points[0].x, points[0].y);
    harness::Pump(30);
    harness::xinput::Press(1);
    harness::Pump(30);
    for (size_t i = 1; i < points.size(); ++i)
    {
        // Events are handled after each move, so the program sees the points one by one instead of
        // a jump to the last. The idle pass lets work that waits for idle time, such as drawing,
        // happen in the middle of the drag.
        harness::xinput::MoveTo(points[i].x, points[i].y);
        harness::Pump(25);
        wxTheApp->ProcessIdle();
    }
    // Reached on every path once the button was pressed. A button left down in the X server would
    // spoil the actions that follow.
    harness::xinput::Release(1);
    harness::Pump(40);
}

void RandomRun::RunFrames(int passes)
{
    // The idle handlers are called directly, so frames get drawn although no real main loop is
    // running here. CheckResponsive counts on two passes to bring at least one new frame in
    // real-time mode.
    for (int i = 0; i < passes; ++i)
    {
        wxTheApp->ProcessIdle();
        harness::Pump(5);
    }
}

bool RandomRun::PumpUntil(const std::function<bool()>& done, int milliseconds)
{
    // Tests the condition before it waits, so a condition already true costs no time, and once
    // more at the end to give the answer. The condition is called many times and should have no
    // effects of its own.
    const auto end = Clock::now() + std::chrono::milliseconds(milliseconds);
    while (!done() && Clock::now() < end)
        harness::Pump(10);
    return done();
}

// Pop-ups (a tooltip, the resolution list, a menu) go once the pointer is away, or on Escape.
void RandomRun::ClosePopups()
{
    AwayFromTooltips();
    if (PumpUntil([] { return TopLevelCount(true) == 0; }, 600))
        return;
    // Sent just when a pop-up outlasted the wait. With none open the key would go to whatever
    // control has the focus.
    harness::xinput::Key("Escape");
    PumpUntil([] { return TopLevelCount(true) == 0; }, 1000);
}

// Opens the file dialog with a real click on the button and answers it. *opened tells whether
// the click opened the dialog at all.
harness::FileDialogResult RandomRun::DriveDialog(const harness::FileDialogAnswer& answer,
                                                 int buttonId, bool* opened)
{
    wxWindow* button = wxWindow::FindWindowById(buttonId, window);
    const wxPoint at = Centre(ScreenRect(button));
    // Tells AnswerDialog to let the file dialog through. It is cleared right after the drive, so a
    // second dialog that opens later counts as stray.
    drivingFileDialog = true;
    // The click is passed in as a function because the dialog is modal: the handler of the button
    // does not return until the dialog has been answered.
    harness::FileDialogResult result = harness::DriveFileDialog(answer, [&] { ClickAt(at); });
    drivingFileDialog = false;
    *opened = result.shown;
    // A missed click is counted here and the caller ends its action early. It has nothing to
    // check, since the program was not asked for anything.
    if (!result.shown)
        ++missedOpens;
    harness::Pump(30);
    return result;
}

// The centre of the points over which the radio box says the item lies.
bool RandomRun::FindRadioItem(wxRadioBox* box, int item, wxPoint* at)
{
    // Tries a grid of points, 3 pixels apart across and 2 down, and averages those the box assigns
    // to the item. The layout is thus asked from the control and not assumed, and fonts or themes
    // may move the items.
    const wxRect rect = ScreenRect(box);
    long sumX = 0, sumY = 0, count = 0;
    for (int y = rect.y; y < rect.GetBottom(); y += 2)
        for (int x = rect.x; x < rect.GetRight(); x += 3)
            if (box->GetItemFromPoint(wxPoint(x, y)) == item)
            {
                sumX += x;
                sumY += y;
                ++count;
            }
    // Guards the division below: an item that owns no grid point has no centre.
    if (count == 0)
        return false;
    *at = wxPoint(static_cast<int>(sumX / count), static_cast<int>(sumY / count));
    return true;
}

// ---------------------------------------------------------------------------
// Actions
// ---------------------------------------------------------------------------

Outcome RandomRun::ClickCheckBox(Dice& dice)
{
    static const std::vector<int> ids = {
        ID_DRAW_CUBE,          ID_DRAW_OUTLINE,     ID_DRAW_PLANES,    ID_USE_TEXTURE,
        ID_DETACH_CAMERA,      ID_REAL_TIME,        ID_DRAW_ALL,       ID_HISTOGRAM,
        ID_OPACITY_CORRECTION, ID_FAST_INTERACTION, ID_HIGH_PRECISION, ID_LOG_HISTOGRAM,
        ID_PRE_INTEGRATION};
    wxCheckBox* box = Control<wxCheckBox>(dice.Pick(ids));
    const wxRect rect = ScreenRect(box);
    if (!OnScreen(rect))
        return Outcome::Skipped;
    // On the box itself or on its label.
    const wxPoint at =
        dice.Chance(0.5) ? wxPoint(rect.x + 8, rect.y + rect.height / 2) : Centre(rect);
    // Remembered so that the wait below can look for a change instead of a particular state.
    const bool before = box->GetValue();
    Note("click '" + box->GetLabel().ToStdString() + "' (was " + (before ? "on" : "off") + ")");
    ClickAt(at);
    // A click without an effect is no failure here, it is just left out of the figure. Whether the
    // box and the program agree is tested by CheckControls after the action.
    if (PumpUntil([&] { return box->GetValue() != before; }, 1500))
        ++effective[static_cast<int>(Kind::CheckBox)];
    if (box->GetId() == ID_LOG_HISTOGRAM && box->GetValue() != before)
    {
        // The histogram's other scale: the plot's picture is the reference plot's picture of
        // the same counts on that scale, and the data state's picture from now on.
        referencePlot->SetLogScale(box->GetValue());
        // Redraws from the counts of the current data set, after the scale was set, so the two
        // pictures differ just if the program drew something else.
        referencePlot->SetHistogram(reference.histogram.data());
        const wxImage expected = referencePlot->GetHistogramBitmap().ConvertToImage();
        const wxImage picture = Plot()->GetHistogramBitmap().ConvertToImage();
        const uint64_t hash =
            Hash(picture.GetData(), size_t(picture.GetWidth()) * picture.GetHeight() * 3);
        Expect(hash ==
                   Hash(expected.GetData(), size_t(expected.GetWidth()) * expected.GetHeight() * 3),
               std::string("the histogram picture on the ") + (box->GetValue() ? "log" : "linear") +
                   " scale is not the counts' picture");
        // Without this the next comparison of the data state would report a changed picture,
        // although the user asked for the other scale.
        reference.histogramPicture = hash;
    }
    return Outcome::Done;
}

Outcome RandomRun::ClickRadioItem(Dice& dice)
{
    const bool select = dice.Chance(0.5);
    wxRadioBox* box = Control<wxRadioBox>(select ? ID_SELECT_CHANNEL : ID_POINT_MODE);
    if (!OnScreen(ScreenRect(box)))
        return Outcome::Skipped;
    // Item numbers start at 0, so the last one is the count less one.
    const int item = dice.Int(0, static_cast<int>(box->GetCount()) - 1);
    wxPoint at;
    if (!FindRadioItem(box, item, &at))
    {
        Expect(false, "the radio box '" + box->GetLabel().ToStdString() + "' has no item " +
                          std::to_string(item) + " on screen");
        return Outcome::Done;
    }
    Note("click '" + box->GetString(static_cast<unsigned>(item)).ToStdString() + "' in '" +
         box->GetLabel().ToStdString() + "'");
    ClickAt(at);
    // Choosing the item that is already selected also counts as effective, because the wait is for
    // the item and not for a change.
    if (PumpUntil([&] { return box->GetSelection() == item; }, 1500))
        ++effective[static_cast<int>(Kind::Radio)];
    return Outcome::Done;
}

Outcome RandomRun::ClickButton(Dice& dice)
{
    static const std::vector<int> ids = {ID_RESET_PLOT, ID_REFRESH_PLOT, ID_SET_LIGHT,
                                         ID_RESET_LIGHT, ID_RESET_CROP};
    const int id = dice.Pick(ids);
    wxButton* button = Control<wxButton>(id);
    const wxRect rect = ScreenRect(button);
    if (!OnScreen(rect))
        return Outcome::Skipped;
    Note("click button '" + button->GetLabel().ToStdString() + "' (id " + std::to_string(id) + ")");
    // Used by 'Refresh', which must leave the points as they are.
    const Channels before = PlotChannels(Plot());
    ClickAt(Centre(rect));
    RunFrames(1);
    if (id == ID_RESET_PLOT)
    {
        // PlotPoint takes the value first and the data value second: 0 at data value 0 and 1 at
        // data value 255. Reset must give this ramp to all four channels.
        const std::vector<PlotPoint> ramp = {{0.0f, 0}, {1.0f, 255}};
        const bool reset = PumpUntil(
            [&]
            {
                const Channels now = PlotChannels(Plot());
                return now.c[0] == ramp && now.c[1] == ramp && now.c[2] == ramp && now.c[3] == ramp;
            },
            1500);
        if (reset)
            ++effective[static_cast<int>(Kind::Button)];
    }
    else if (id == ID_RESET_CROP)
    {
        // The sliders that belong to the crop are compared with the range by CheckControls
        // afterwards.
        if (PumpUntil([&] { return Renderer()->Renderer().Settings().crop.IsWhole(); }, 1500))
            ++effective[static_cast<int>(Kind::Button)];
    }
    else if (id == ID_RESET_LIGHT)
    {
        if (PumpUntil(
                [&]
                {
                    // Reset puts the light on the z axis. The exact comparison is meant: the
                    // values are assigned and not computed.
                    const Vector3& l = window->GetSettings()->GetLightDirection();
                    return l.x == 0.0f && l.y == 0.0f && l.z == 1.0f;
                },
                1500))
            ++effective[static_cast<int>(Kind::Button)];
    }
    else if (id == ID_REFRESH_PLOT)
    {
        Expect(PlotChannels(Plot()) == before, "'Refresh' changed the transfer function");
    }
    return Outcome::Done;
}

Outcome RandomRun::ChooseResolution(Dice& dice)
{
    wxComboBox* combo = Control<wxComboBox>(ID_RESOLUTION);
    const wxRect rect = ScreenRect(combo);
    if (!OnScreen(rect))
        return Outcome::Skipped;
    const int steps = dice.Int(0, 4);
    const bool down = dice.Chance(0.6);
    const bool escape = dice.Chance(0.25);
    Note("resolution list: " + std::to_string(steps) + (down ? " down" : " up") +
         (escape ? ", Escape" : ", Return") + " (was " + combo->GetValue().ToStdString() + ")");
    // Eight pixels from the right edge, on the arrow that opens the list and not in the text.
    ClickAt(wxPoint(rect.GetRight() - 8, rect.y + rect.height / 2));
    // When the list does not open, no keys are sent. They would go to the control with the focus.
    if (!PumpUntil([] { return TopLevelCount(true) > 0; }, 1500))
        return Outcome::Done;
    // Gives the list time to take the keyboard before the first key arrives.
    harness::Pump(150);
    for (int i = 0; i < steps; ++i)
    {
        harness::xinput::Key(down ? "Down" : "Up");
        harness::Pump(60);
    }
    harness::xinput::Key(escape ? "Escape" : "Return");
    // Effective here means that the list closed. The new size is not known in advance, because it
    // depends on the old item, the steps and the ends of the list; CheckControls compares the item
    // with the view.
    if (PumpUntil([] { return TopLevelCount(true) == 0; }, 1500))
        ++effective[static_cast<int>(Kind::Resolution)];
    harness::Pump(100);
    // Lets the view take on its new size before the checks look at it.
    RunFrames(2);
    return Outcome::Done;
}

Outcome RandomRun::UseSlider(Dice& dice)
{
    // The planes slider or one of the crop section's six.
    const int id = dice.Chance(0.5) ? ID_PLANES : ID_CROP_FIRST + dice.Int(0, 5);
    const std::string what =
        id == ID_PLANES ? "the planes slider" : "crop slider " + std::to_string(id - ID_CROP_FIRST);
    wxSlider* slider = Control<wxSlider>(id);
    const wxRect rect = ScreenRect(slider);
    if (!OnScreen(rect))
        return Outcome::Skipped;
    const int before = slider->GetValue();
    const int y = rect.y + rect.height / 2;
    // Draws a new position at each call, a few pixels inside both ends of the slider. Calling it
    // once more or less shifts the random numbers that follow.
    const auto trackPoint = [&] { return wxPoint(rect.x + dice.Int(4, rect.width - 5), y); };
    switch (dice.Int(0, 3))
    {
        case 0:
        {
            const wxPoint at = trackPoint();
            Note("click " + what + " at x+" + std::to_string(at.x - rect.x));
            ClickAt(at);
            break;
        }
        case 1:
        {
            std::vector<wxPoint> path = {trackPoint()};
            // The count is drawn once, when the loop starts. The points may lie up to 30 pixels
            // beyond the ends, so drags past the smallest and largest value are covered.
            for (int i = dice.Int(1, 5); i > 0; --i)
                path.push_back(
                    wxPoint(rect.x + dice.Int(-30, rect.width + 30), y + dice.Int(-10, 10)));
            Note("drag on " + what + " through " + std::to_string(path.size()) + " points");
            DragThrough(path);
            break;
        }
        case 2:
        {
            static const std::vector<std::string> keys = {"Left",    "Right",     "Up",   "Down",
                                                          "Page_Up", "Page_Down", "Home", "End"};
            const wxPoint at = trackPoint();
            std::string names;
            // The click gives the slider the keyboard focus; without it the keys would go
            // elsewhere.
            ClickAt(at);
            for (int i = dice.Int(1, 4); i > 0; --i)
            {
                const std::string& key = dice.Pick(keys);
                names += " " + key;
                harness::xinput::Key(key);
                harness::Pump(30);
            }
            Note("click " + what + " at x+" + std::to_string(at.x - rect.x) + ", keys" + names);
            break;
        }
        default:
        {
            // X reports the wheel as buttons, 4 for up and 5 for down.
            const int button = dice.Chance(0.5) ? 4 : 5;
            const int clicks = dice.Int(1, 6);
            Note("wheel " + std::string(button == 4 ? "up" : "down") + " x" +
                 std::to_string(clicks) + " over " + what);
            harness::xinput::MoveTo(Centre(rect).x, y);
            harness::Pump(30);
            for (int i = 0; i < clicks; ++i)
            {
                harness::xinput::Click(button);
                harness::Pump(20);
            }
            break;
        }
    }
    harness::Pump(50);
    // No change is normal, for example when the wheel turns further at the end of the range, so
    // this feeds the figure and is not a check.
    if (slider->GetValue() != before)
        ++effective[static_cast<int>(Kind::Slider)];
    return Outcome::Done;
}

Outcome RandomRun::PressViewKeys(Dice& dice)
{
    RendererCanvas* renderer = Renderer();
    const wxRect rect = ScreenRect(renderer);
    // One pixel inside the border of the view, so the click belongs to the view and not to its
    // neighbour.
    const wxPoint at(rect.x + dice.Int(1, rect.width - 2), rect.y + dice.Int(1, rect.height - 2));
    if (!OnScreen(at))
        return Outcome::Skipped;
    // No Tab, Space or Return: they would move the focus to, or press, a button that opens a
    // file dialog.
    static const std::vector<std::string> keys = {
        "a", "d", "w", "s",    "z",     "x",  "A",    "D",      "W", "S",       "Z",
        "X", "q", "e", "Left", "Right", "Up", "Down", "Escape", "1", "Page_Up", "F2"};
    const Point3 before = renderer->Renderer().Parts().camera.GetPosition();
    // Gives the view the keyboard focus, which the keys below depend on.
    ClickAt(at);
    std::string names;
    for (int i = dice.Int(1, 6); i > 0; --i)
    {
        const std::string& key = dice.Pick(keys);
        names += " " + key;
        harness::xinput::Key(key);
        harness::Pump(15);
        // A frame per key lets the program act on one key before the next arrives.
        RunFrames(1);
    }
    Note("click the view at (" + std::to_string(at.x - rect.x) + ", " +
         std::to_string(at.y - rect.y) + "), keys" + names);
    // Several keys in the list are not meant to move the camera, and opposite ones can cancel out,
    // so an unmoved camera is not a failure.
    if (!Same(renderer->Renderer().Parts().camera.GetPosition(), before))
        ++effective[static_cast<int>(Kind::ViewKeys)];
    return Outcome::Done;
}

Outcome RandomRun::DragView(Dice& dice)
{
    RendererCanvas* renderer = Renderer();
    const wxRect rect = ScreenRect(renderer);
    std::vector<wxPoint> path;
    path.push_back(
        wxPoint(rect.x + dice.Int(1, rect.width - 2), rect.y + dice.Int(1, rect.height - 2)));
    // Each point lies up to 120 pixels from the one before, so the path can leave the view while
    // the button is held.
    for (int i = dice.Int(2, 8); i > 0; --i)
        path.push_back(
            wxPoint(path.back().x + dice.Int(-120, 120), path.back().y + dice.Int(-120, 120)));
    // The whole path is looked at before the button goes down. Giving up halfway would leave the
    // button pressed.
    for (const wxPoint& p : path)
        if (!OnScreen(p))
            return Outcome::Skipped;
    Note("drag in the view through " + std::to_string(path.size()) + " points");
    const Point3 before = renderer->Renderer().Parts().camera.GetPosition();
    DragThrough(path);
    RunFrames(1);
    if (!Same(renderer->Renderer().Parts().camera.GetPosition(), before))
        ++effective[static_cast<int>(Kind::ViewDrag)];
    // The drag may have ended outside the view. The view must still have heard of the release, or
    // it would go on turning with the next motion.
    Expect(!renderer->Renderer().Parts().framePolicy.State().buttonDown,
           "the view still holds the left button after release");
    return Outcome::Done;
}

// Ctrl+Z some times with the view holding the keyboard, then Ctrl+Y as often as undo went back:
// each undo takes one step off the history and changes the channels from what they were just
// before it, and the redos bring back exactly the channels from before.
Outcome RandomRun::PressUndoKeys(Dice& dice)
{
    RendererCanvas* renderer = Renderer();
    TransferFunctionPlot* plot = Plot();
    const wxRect rect = ScreenRect(renderer);
    const wxPoint at(rect.x + dice.Int(1, rect.width - 2), rect.y + dice.Int(1, rect.height - 2));
    if (!OnScreen(at))
        return Outcome::Skipped;
    ClickAt(at);
    RunFrames(1);
    const Channels before = PlotChannels(plot);
    const size_t depth = plot->GetDocument().GetHistory().UndoDepth();
    const int presses = dice.Int(1, 4);
    // Presses beyond the history do nothing. With 2 steps recorded and 4 presses, steps is 2, and
    // the last two presses must leave the depth at 0.
    const int steps = std::min<int>(presses, static_cast<int>(depth));
    Note("click the view, Ctrl+Z x" + std::to_string(presses) + " (" + std::to_string(depth) +
         " to undo), Ctrl+Y x" + std::to_string(steps));
    // Each undo changes the transfer function, its channels or its classification (a change
    // that changes nothing is never recorded), though two can lead back to where they started
    // (a preset chosen and the old one chosen again).
    const TransferState beforeState = plot->GetDocument().GetState();
    bool eachChanged = true;
    for (int i = 0; i < presses; ++i)
    {
        const TransferState prior = plot->GetDocument().GetState();
        harness::xinput::Key("ctrl+z");
        // The expected depth after press i + 1. For a depth of 2 that is 1, 0, 0, 0 over four
        // presses. The wait ends early once it is reached; a wrong depth is reported after the
        // loop.
        PumpUntil(
            [&]
            { return plot->GetDocument().GetHistory().UndoDepth() == depth - std::min<size_t>(i + 1, depth); },
            1500);
        RunFrames(1);
        // Just the presses that had something to undo are held to a change. Each is compared with
        // the state right before it and not with the start.
        if (i < steps && plot->GetDocument().GetState() == prior)
            eachChanged = false;
    }
    // Checked before any redo: with the wrong number of steps undone, Ctrl+Y could not be expected
    // to return to the start.
    if (!Expect(plot->GetDocument().GetHistory().UndoDepth() == depth - steps,
                "Ctrl+Z undid " + std::to_string(depth - plot->GetDocument().GetHistory().UndoDepth()) +
                    " steps instead of " + std::to_string(steps)))
        return Outcome::Done;
    if (!Expect(eachChanged, "a Ctrl+Z changed nothing in the transfer function"))
        return Outcome::Done;
    for (int i = 0; i < steps; ++i)
    {
        harness::xinput::Key("ctrl+y");
        // Each redo puts one step back on the history: with a depth of 5 and 2 undone, the depth
        // goes from 3 to 4 and then 5.
        PumpUntil([&] { return plot->GetDocument().GetHistory().UndoDepth() == depth - steps + i + 1; }, 1500);
        RunFrames(1);
    }
    const Channels after = PlotChannels(plot);
    // The channels must be equal to the last bit, since redo is to restore recorded states and not
    // to repeat the edits. The classification is compared as well, because a step may have changed
    // it and left the channels alone.
    if (Expect(after == before, "Ctrl+Y did not bring back the channels: " + Describe(after) +
                                    " instead of " + Describe(before)) &&
        Expect(plot->GetDocument().GetState().classification == beforeState.classification,
               "Ctrl+Y did not bring back the gradient curve and widgets") &&
        steps > 0)
        ++effective[static_cast<int>(Kind::UndoKeys)];
    return Outcome::Done;
}

Outcome RandomRun::WheelView(Dice& dice)
{
    RendererCanvas* renderer = Renderer();
    const wxRect rect = ScreenRect(renderer);
    const wxPoint at(rect.x + dice.Int(1, rect.width - 2), rect.y + dice.Int(1, rect.height - 2));
    if (!OnScreen(at))
        return Outcome::Skipped;
    const int button = dice.Chance(0.5) ? 4 : 5;
    const int clicks = dice.Int(1, 8);
    Note("wheel " + std::string(button == 4 ? "up" : "down") + " x" + std::to_string(clicks) +
         " over the view");
    // Taken before the pointer moves over the view, so the figure covers what the wheel does.
    const Point3 before = renderer->Renderer().Parts().camera.GetPosition();
    harness::xinput::MoveTo(at.x, at.y);
    harness::Pump(30);
    for (int i = 0; i < clicks; ++i)
    {
        harness::xinput::Click(button);
        harness::Pump(15);
        RunFrames(1);
    }
    // Turning the wheel further at the nearest distance need not move the camera, so this is not a
    // check.
    if (!Same(renderer->Renderer().Parts().camera.GetPosition(), before))
        ++effective[static_cast<int>(Kind::ViewWheel)];
    return Outcome::Done;
}

Outcome RandomRun::ClickPlot(Dice& dice)
{
    TransferFunctionPlot* plot = Plot();
    const wxRect rect = ScreenRect(plot);
    // Mostly inside the plot area, sometimes in its margins.
    const std::vector<PlotPoint>& channel = plot->GetActiveChannel();
    wxPoint local =
        dice.Chance(0.8)
            ? wxPoint(TransferFunctionPlot::MARGIN + dice.Int(0, TransferFunctionPlot::AREA_WIDTH),
                      TransferFunctionPlot::MARGIN + dice.Int(0, TransferFunctionPlot::AREA_HEIGHT))
            : wxPoint(dice.Int(0, rect.width - 1), dice.Int(0, rect.height - 1));
    // Random points seldom hit a marker, so in four of ten clicks one is aimed at on purpose, up
    // to 3 pixels off. That covers the tolerance with which a marker can be caught.
    if (!channel.empty() && dice.Chance(0.4))
    {
        // On (or next to) the marker of a point.
        int x = 0, y = 0;
        // ToPlotArea counts from the corner of the plot area. The margin is added to get a
        // position in the control.
        ToPlotArea(
            channel[static_cast<size_t>(dice.Int(0, static_cast<int>(channel.size()) - 1))], x, y);
        local = wxPoint(x + TransferFunctionPlot::MARGIN + dice.Int(-3, 3),
                        y + TransferFunctionPlot::MARGIN + dice.Int(-3, 3));
    }
    const wxPoint at = rect.GetTopLeft() + local;
    if (!OnScreen(at))
        return Outcome::Skipped;
    static const char* const modes[] = {"Move", "Add", "Remove"};
    const int mode = plot->GetOptions().pointMode;
    // Counted before the click, because the check below depends on how many points the tool
    // started with.
    const size_t sizeBefore = plot->GetActiveChannel().size();
    Note(std::string("click the plot at (") + std::to_string(local.x) + ", " +
         std::to_string(local.y) + ") in mode " + modes[std::clamp(mode, 0, 2)] + ", channel " +
         std::to_string(plot->GetActiveCurve()));
    ClickAt(at);
    const size_t sizeAfter = plot->GetActiveChannel().size();
    // Adding and removing change the number of points; a click in Move mode is not meant to, and
    // so it does not count as effective.
    if (sizeAfter != sizeBefore)
        ++effective[static_cast<int>(Kind::PlotClick)];
    // The Add tool adds nothing to a channel of exactly 64 points; a channel that a file gave
    // more points still takes new ones.
    if (mode == PointMode::Add)
        Expect(sizeAfter == sizeBefore || (sizeAfter == sizeBefore + 1 &&
                                           sizeBefore != static_cast<size_t>(MAX_PLOT_POINTS)),
               "the Add tool went from " + std::to_string(sizeBefore) + " to " +
                   std::to_string(sizeAfter) + " points (it stops at exactly " +
                   std::to_string(MAX_PLOT_POINTS) + ")");
    else if (mode == PointMode::Remove)
        Expect(sizeAfter == sizeBefore || sizeAfter + 1 == sizeBefore,
               "the Remove tool went from " + std::to_string(sizeBefore) + " to " +
                   std::to_string(sizeAfter) + " points");
    else
        Expect(sizeAfter == sizeBefore, "a click in Move mode changed the number of points");
    return Outcome::Done;
}

Outcome RandomRun::DragPlot(Dice& dice)
{
    TransferFunctionPlot* plot = Plot();
    const wxRect rect = ScreenRect(plot);
    const std::vector<PlotPoint>& channel = plot->GetActiveChannel();
    wxPoint start;
    std::string from;
    if (!channel.empty() && dice.Chance(0.8))
    {
        // From the marker of one of the active channel's points.
        const int index = dice.Int(0, static_cast<int>(channel.size()) - 1);
        // The exact place of the marker, so the drag takes hold of the point if the tool in use
        // allows it.
        int x = 0, y = 0;
        ToPlotArea(channel[static_cast<size_t>(index)], x, y);
        start = rect.GetTopLeft() +
                wxPoint(x + TransferFunctionPlot::MARGIN, y + TransferFunctionPlot::MARGIN);
        from = "point " + std::to_string(index);
    }
    else
    {
        start =
            rect.GetTopLeft() + wxPoint(dice.Int(0, rect.width - 1), dice.Int(0, rect.height - 1));
        from = "anywhere";
    }
    // Mostly within the plot; sometimes out of it, which lets the point go.
    const bool stayInside = dice.Chance(0.75);
    std::vector<wxPoint> path = {start};
    for (int i = dice.Int(1, 8); i > 0; --i)
    {
        // Relative to the previous point, in steps of up to 50 across and 40 down, so the path
        // wanders as a hand would.
        wxPoint next(path.back().x + dice.Int(-50, 50), path.back().y + dice.Int(-40, 40));
        // Clamped one pixel inside the plot, so that the point stays held until the button is
        // released.
        if (stayInside)
            next = wxPoint(std::clamp(next.x, rect.x + 1, rect.GetRight() - 1),
                           std::clamp(next.y, rect.y + 1, rect.GetBottom() - 1));
        path.push_back(next);
    }
    for (const wxPoint& p : path)
        if (!OnScreen(p))
            return Outcome::Skipped;
    // Taken after the last chance to skip and just before the button goes down.
    const Channels before = PlotChannels(plot);
    Note("drag on the plot from " + from + " (" + std::to_string(start.x - rect.x) + ", " +
         std::to_string(start.y - rect.y) + ") through " + std::to_string(path.size()) +
         " points, mode " + std::to_string(plot->GetOptions().pointMode) + ", channel " +
         std::to_string(plot->GetActiveCurve()));
    DragThrough(path);
    RunFrames(1);
    if (PlotChannels(plot) != before)
        ++effective[static_cast<int>(Kind::PlotDrag)];
    return Outcome::Done;
}

Outcome RandomRun::ChooseColour(Dice& dice)
{
    // The indices have fixed meanings, which CheckColours uses as well: 0 the background, 1 the
    // cube faces, 2 the outline, 3 the planes, 4 the light.
    const std::vector<ColorBox*> swatches = {
        window->GetSettings()->GetColorBox(0), window->GetSettings()->GetColorBox(1),
        window->GetSettings()->GetColorBox(2), window->GetSettings()->GetColorBox(3),
        window->GetSettings()->GetColorBox(4)};
    const int index = dice.Int(0, static_cast<int>(swatches.size()) - 1);
    ColorBox* swatch = swatches[static_cast<size_t>(index)];
    const wxRect rect = ScreenRect(swatch);
    if (!OnScreen(rect))
        return Outcome::Skipped;
    const Color before = swatch->GetColor();
    const int dialogs = colourDialogs;
    Note("double-click swatch " + std::to_string(index) + ", " +
         (colourCancel ? std::string("cancel")
                       : "choose " + colourChoice.GetAsString(wxC2S_HTML_SYNTAX).ToStdString()));
    harness::xinput::MoveTo(rect.x + rect.width / 2, rect.y + rect.height / 2);
    harness::Pump(40);
    // Two clicks with no events handled in between, so that they come close enough together to
    // count as a double-click.
    harness::xinput::Click(1);
    harness::xinput::Click(1);
    PumpUntil([&] { return colourDialogs > dialogs; }, 1500);
    harness::Pump(30);
    // No chooser came up, so there is no answer whose effect could be checked.
    if (colourDialogs == dialogs)
        return Outcome::Done;
    ++effective[static_cast<int>(Kind::Colour)];
    // After Cancel the swatch must be as before. After OK it must hold exactly the chosen bytes
    // divided by 255, so 128 is expected as 128 / 255.0f and no tolerance is needed.
    const Color after = swatch->GetColor();
    if (colourCancel)
        Expect(after.r == before.r && after.g == before.g && after.b == before.b,
               "a cancelled colour chooser changed the swatch");
    else
        Expect(after.r == colourChoice.Red() / 255.0f && after.g == colourChoice.Green() / 255.0f &&
                   after.b == colourChoice.Blue() / 255.0f,
               "the swatch does not hold the colour chosen");
    return Outcome::Done;
}

Outcome RandomRun::EditLight(Dice& dice)
{
    // A mix of plain numbers and texts that a careless conversion trips over: 1e39 and 1e308 are
    // too large for a float, whose limit is about 3.4e38, 1e-45 is next to nothing, and others are
    // not numbers or use a comma. Whatever is typed, CheckView demands a unit vector afterwards.
    static const std::vector<std::string> texts = {
        "0.5", "-1",    "1e39",  "nan", "inf",   "",       "abc",
        "1,5", " 2 ",   "0",     "-0",  "1e-45", "3.4e38", "0x10",
        "+.5", "-3.25", "1e308", "7",   "--1",   "0.0001", "12345678901234567890"};
    wxTextCtrl* fields[] = {window->GetSettings()->GetLightXText(),
                            window->GetSettings()->GetLightYText(),
                            window->GetSettings()->GetLightZText()};
    const int which = dice.Int(0, 2);
    wxTextCtrl* field = fields[which];
    const wxRect rect = ScreenRect(field);
    wxButton* set = Control<wxButton>(ID_SET_LIGHT);
    wxButton* reset = Control<wxButton>(ID_RESET_LIGHT);
    // The two buttons are checked before it is known whether they will be used, so the action
    // cannot stop after the field has been changed.
    if (!OnScreen(rect) || !OnScreen(ScreenRect(set)) || !OnScreen(ScreenRect(reset)))
        return Outcome::Skipped;
    std::string text = dice.Pick(texts);
    if (dice.Chance(0.3))
        text = std::to_string(dice.Int(-1000, 1000) / 100.0);
    // 0 to 4 press Set, 5 and 6 press Reset, and 7 to 9 leave the text in the field without using
    // it.
    const int then = dice.Int(0, 9);
    Note("light field " + std::string(1, static_cast<char>('X' + which)) + " <- '" + text + "'" +
         (then < 5   ? ", Set"
          : then < 7 ? ", Reset"
                     : ""));
    ClickAt(Centre(rect));
    // Selects the old text so that typing replaces it.
    harness::xinput::Key("ctrl+a");
    harness::Pump(20);
    // Typing nothing would leave the selected text in place, so the empty case needs a key that
    // deletes it.
    if (text.empty())
        harness::xinput::Key("BackSpace");
    else
        harness::xinput::Type(text);
    harness::Pump(40);
    if (field->GetValue().ToStdString() == text)
        ++effective[static_cast<int>(Kind::Light)];
    if (then < 5)
        ClickAt(Centre(ScreenRect(set)));
    else if (then < 7)
        ClickAt(Centre(ScreenRect(reset)));
    RunFrames(1);
    // Holds for a refused text too: after Set the field must no longer show what was typed but the
    // direction that applies, with the six decimals of "%f".
    if (then < 7)
    {
        // After Set or Reset the fields show the direction in use.
        const Vector3& light = window->GetSettings()->GetLightDirection();
        Expect(window->GetSettings()->GetLightXText()->GetValue() ==
                       wxString::Format("%f", light.x) &&
                   window->GetSettings()->GetLightYText()->GetValue() ==
                       wxString::Format("%f", light.y) &&
                   window->GetSettings()->GetLightZText()->GetValue() ==
                       wxString::Format("%f", light.z),
               "the light fields do not show the light direction after Set or Reset");
    }
    return Outcome::Done;
}

Outcome RandomRun::ClickFrame(Dice& dice)
{
    // Measured from the inside of the window, so the title bar and its close button are out of
    // reach.
    const wxPoint origin = window->ClientToScreen(wxPoint(0, 0));
    const wxSize size = window->GetClientSize();
    const wxPoint at(origin.x + dice.Int(0, size.x - 1), origin.y + dice.Int(0, size.y - 1));
    if (!OnScreen(at))
        return Outcome::Skipped;
    // Not on the buttons that open file dialogs: those are driven by their own actions.
    const int fileButtons[] = {ID_LOAD_DATA_SET, ID_SAVE_PLOT, ID_LOAD_PLOT};
    for (int id : fileButtons)
    {
        wxRect keepOff = ScreenRect(wxWindow::FindWindowById(id, window));
        // A margin around each button, so that a click next to it cannot open a dialog either.
        // Such a dialog would count as stray.
        keepOff.Inflate(6);
        if (keepOff.Contains(at))
            return Outcome::Skipped;
    }
    // Eight of ten clicks use the left button, the others the right one.
    const int button = dice.Int(0, 9) < 8 ? 1 : 3;
    Note("click button " + std::to_string(button) + " at frame (" +
         std::to_string(at.x - origin.x) + ", " + std::to_string(at.y - origin.y) + ")");
    ClickAt(at, button);
    // There is no expected effect to look for, as the click may land on anything. The checks after
    // the action judge it, and the figure for visible effects stays 0 for this kind.
    return Outcome::Done;
}

bool RandomRun::ExpectOneRefusal(size_t before, const std::string& named, const std::string& after)
{
    const std::vector<std::string> messages = boxes.ErrorMessages();
    // Exactly one more than before: none would mean that the file was accepted or refused
    // silently, and two that one fault was reported twice.
    if (!Expect(messages.size() == before + 1, after + ": " +
                                                   std::to_string(messages.size() - before) +
                                                   " error boxes instead of one"))
        return false;
    return Expect(messages.back().find(named) != std::string::npos,
                  after + ": the error box does not name '" + named + "': " + messages.back());
}

Outcome RandomRun::SavePlot(Dice& dice)
{
    if (!OnScreen(ScreenRect(wxWindow::FindWindowById(ID_SAVE_PLOT, window))))
        return Outcome::Skipped;
    harness::FileDialogAnswer answer;
    answer.title = "Save Plot";
    // Out of 100: 15 cancel, 40 save under a new name, 30 save over an earlier file and 15 save
    // where nothing can be written.
    const int choice = dice.Int(0, 99);
    enum
    {
        Cancel,
        New,
        Overwrite,
        Unwritable
    } what = choice < 15 ? Cancel : choice < 55 ? New : choice < 85 ? Overwrite : Unwritable;
    // Before the first successful save there is nothing to overwrite.
    if (what == Overwrite && savedPlots.empty())
        what = New;
    // A new name carries the action number, so a run does not produce the same one twice and the
    // dialog has no reason to ask about overwriting.
    if (what == Cancel)
        answer.cancel = true;
    else if (what == New)
        answer.path = folder + "/saved_" + std::to_string(action) + ".plot";
    else if (what == Overwrite)
        answer.path = dice.Pick(savedPlots);
    else
        answer.path = badSaveTarget;
    Note("save the plot: " + (answer.cancel ? std::string("cancel") : answer.path));
    // Taken before the dialog opens. It serves twice: saving must not change the plot, and the
    // file is compared with it afterwards.
    const Channels channels = PlotChannels(Plot());
    const size_t errors = ErrorCount();
    bool opened = false;
    const harness::FileDialogResult result = DriveDialog(answer, ID_SAVE_PLOT, &opened);
    if (!opened)
    {
        Note("the click did not open the dialog");
        return Outcome::Done;
    }
    // From here on the dialog was up. Failing to work it is reported with the driver's log, unlike
    // a click that opened nothing.
    if (!Expect(result.driven, "the save dialog came up but could not be driven:\n" + result.log))
        return Outcome::Done;
    Expect(PlotChannels(Plot()) == channels, "saving changed the transfer function");
    if (what == Cancel)
    {
        ++cancelled;
        Expect(result.returnCode == wxID_CANCEL, "a cancelled save dialog did not return Cancel");
        Expect(ErrorCount() == errors, "a cancelled save showed an error box");
        return Outcome::Done;
    }
    // The path is compared as well as the button, because a dialog that took another path would
    // make the following checks look at the wrong file.
    if (!Expect(result.returnCode == wxID_OK && result.path == answer.path,
                "the save dialog did not take '" + answer.path + "' (returned " +
                    std::to_string(result.returnCode) + ", path '" + result.path.ToStdString() +
                    "'):\n" + result.log))
        return Outcome::Done;
    // Counts saves that reached the program, the refused ones among them.
    ++saves;
    if (what == Unwritable)
    {
        ExpectOneRefusal(errors, FileName(badSaveTarget), "saving to a link into a missing folder");
        struct stat status;
        // stat must fail: neither the file nor the missing folder on the way to it may have been
        // created.
        Expect(stat(badSaveDangling.c_str(), &status) != 0,
               "a refused save created its target anyway");
        return Outcome::Done;
    }
    ++effective[static_cast<int>(Kind::PlotSave)];
    if (!Expect(ErrorCount() == errors,
                "saving a plot showed an error box: " +
                    (ErrorCount() > errors ? boxes.ErrorMessages().back() : std::string())))
        return Outcome::Done;
    if (what == Overwrite)
        Expect(result.confirmed, "saving over an existing file asked no confirmation");
    // Read back: the same points, the values to the precision the file keeps.
    Channels saved;
    // The program's own reader must accept what the program wrote.
    if (!Expect(ReadPlotFile(answer.path, &saved),
                "a saved plot cannot be read back: " + answer.path))
        return Outcome::Done;
    bool same = true;
    for (int c = 0; c < 4; ++c)
    {
        same = same && saved.c[c].size() == channels.c[c].size();
        // The sizes were compared first, so the index fits both channels, and the loop stops at
        // the first difference. Data values must match exactly. The tolerance is absolute up to 1
        // and relative above it: 0.00001 for a value of 0.8 and 0.000015 for 1.5.
        for (size_t i = 0; same && i < saved.c[c].size(); ++i)
            same = saved.c[c][i].dataValue == channels.c[c][i].dataValue &&
                   std::fabs(saved.c[c][i].value - channels.c[c][i].value) <=
                       1e-5f * std::max(1.0f, std::fabs(channels.c[c][i].value));
    }
    Expect(same, "the saved plot differs from the one shown: " + Describe(saved) + " vs " +
                     Describe(channels));
    // From now on the file can be saved over and can be drawn for a load. After an overwrite it is
    // already in both lists.
    if (what == New)
    {
        savedPlots.push_back(answer.path);
        plots.push_back({answer.path, FileName(answer.path), FileKind::Good});
    }
    return Outcome::Done;
}

Outcome RandomRun::LoadPlot(Dice& dice, const PlotFile* given)
{
    if (!OnScreen(ScreenRect(wxWindow::FindWindowById(ID_LOAD_PLOT, window))))
        return Outcome::Skipped;
    harness::FileDialogAnswer answer;
    answer.title = "Load Plot";
    const PlotFile* file = given;
    if (file)
        answer.path = file->path;
    else if (dice.Chance(0.15))
        answer.cancel = true;
    else
    {
        // Sorted afresh at each load, since saves add to the list during the run. The pointers
        // stay valid because nothing is added while the load is under way.
        std::vector<const PlotFile*> good, bad, special;
        for (const PlotFile& plot : plots)
            (plot.kind == FileKind::Good  ? good
             : plot.kind == FileKind::Bad ? bad
                                          : special)
                .push_back(&plot);
        // With special files a roll of 0 to 9 takes one of them, 10 to 54 a good file and 55 to 99
        // a bad one. Without them the good files have 0 to 54.
        const int roll = dice.Int(0, 99);
        if (!special.empty() && roll < 10)
            file = dice.Pick(special);
        else if (roll < 55)
            file = dice.Pick(good);
        else
            file = dice.Pick(bad);
        answer.path = file->path;
    }
    Note("load a plot: " + (answer.cancel ? std::string("cancel") : answer.path));
    // Told to the watchdog before the dialog opens, because afterwards the GUI thread may be stuck
    // in the read and the message would lack the name of the file.
    if (file && file->kind == FileKind::Special)
        watchdog.Enter(action, actionText + " (a file known to hang a load)");
    const Channels before = PlotChannels(Plot());
    Channels expected;
    // The expected points are read before the program loads the file. The kind is tested first, so
    // a special file is not opened here, where it would block the run itself.
    const bool good = file && file->kind == FileKind::Good && ReadPlotFile(file->path, &expected);
    const size_t errors = ErrorCount();
    bool opened = false;
    const harness::FileDialogResult result = DriveDialog(answer, ID_LOAD_PLOT, &opened);
    if (!opened)
    {
        Note("the click did not open the dialog");
        return Outcome::Done;
    }
    if (!Expect(result.driven,
                "the plot load dialog came up but could not be driven:\n" + result.log))
        return Outcome::Done;
    // With Cancel no file was chosen and the pointer is null, so this has to return before the
    // code below uses it.
    if (answer.cancel)
    {
        ++cancelled;
        Expect(result.returnCode == wxID_CANCEL, "a cancelled load dialog did not return Cancel");
        Expect(ErrorCount() == errors, "a cancelled plot load showed an error box");
        Expect(PlotChannels(Plot()) == before, "a cancelled plot load changed the plot");
        return Outcome::Done;
    }
    if (!Expect(result.returnCode == wxID_OK && result.path == answer.path,
                "the plot load dialog did not take '" + answer.path + "' (returned " +
                    std::to_string(result.returnCode) + ", path '" + result.path.ToStdString() +
                    "'):\n" + result.log))
        return Outcome::Done;
    ++loads;
    if (good)
    {
        ++effective[static_cast<int>(Kind::PlotLoad)];
        // The channels must equal what the reader returned, exactly. The last error text is
        // fetched just when there is a new one, since the message is put together even if the
        // check passes.
        Expect(ErrorCount() == errors,
               "a good plot was refused: " +
                   (ErrorCount() > errors ? boxes.ErrorMessages().back() : std::string()));
        Expect(PlotChannels(Plot()) == expected,
               "the plot shows " + Describe(PlotChannels(Plot())) + " after loading " + file->name +
                   ", which holds " + Describe(expected));
        return Outcome::Done;
    }
    // Special files come here as well: if such a load does return, it is held to the same rule as
    // a bad file, one box and no change.
    if (ExpectOneRefusal(errors, file->name, "loading the bad plot " + file->name))
        Expect(PlotChannels(Plot()) == before,
               "the refused plot " + file->name + " changed the transfer function");
    return Outcome::Done;
}

Outcome RandomRun::LoadDataSet(Dice& dice, const DataSetFile* given)
{
    if (!OnScreen(ScreenRect(wxWindow::FindWindowById(ID_LOAD_DATA_SET, window))))
        return Outcome::Skipped;
    harness::FileDialogAnswer answer;
    answer.title = "Load Data Set";
    const DataSetFile* file = given;
    if (file)
        answer.path = file->path;
    else if (dice.Chance(0.15))
        answer.cancel = true;
    else
    {
        std::vector<const DataSetFile*> good, bad, special;
        for (const DataSetFile& set : dataSets)
            (set.kind == FileKind::Good  ? good
             : set.kind == FileKind::Bad ? bad
                                         : special)
                .push_back(&set);
        // With special files 0 to 9 takes one of them, 10 to 44 a good file and 45 to 99 a bad
        // one. Bad files lead here because they also test that the old data set survives.
        const int roll = dice.Int(0, 99);
        if (!special.empty() && roll < 10)
            file = dice.Pick(special);
        else if (roll < 45)
            file = dice.Pick(good);
        else
            file = dice.Pick(bad);
        answer.path = file->path;
    }
    Note("load a data set: " + (answer.cancel ? std::string("cancel") : answer.path));
    if (file && file->kind == FileKind::Special)
        watchdog.Enter(action, actionText + " (a file known to hang a load)");
    const size_t errors = ErrorCount();
    const Channels plotBefore = PlotChannels(Plot());
    bool opened = false;
    const harness::FileDialogResult result = DriveDialog(answer, ID_LOAD_DATA_SET, &opened);
    if (!opened)
    {
        Note("the click did not open the dialog");
        return Outcome::Done;
    }
    if (!Expect(result.driven,
                "the data set dialog came up but could not be driven:\n" + result.log))
        return Outcome::Done;
    // Applies to good, refused and cancelled loads alike: the data set and the transfer function
    // are independent.
    Expect(PlotChannels(Plot()) == plotBefore, "loading a data set changed the transfer function");
    if (answer.cancel)
    {
        ++cancelled;
        Expect(result.returnCode == wxID_CANCEL, "a cancelled load dialog did not return Cancel");
        Expect(ErrorCount() == errors, "a cancelled data set load showed an error box");
        CheckDataIntact("a cancelled data set load");
        return Outcome::Done;
    }
    if (!Expect(result.returnCode == wxID_OK && result.path == answer.path,
                "the data set dialog did not take '" + answer.path + "' (returned " +
                    std::to_string(result.returnCode) + ", path '" + result.path.ToStdString() +
                    "'):\n" + result.log))
        return Outcome::Done;
    ++loads;
    if (file->kind == FileKind::Good)
    {
        // The contents are examined just when no error box came up, and the load counts as
        // effective when all of its checks passed.
        if (Expect(ErrorCount() == errors,
                   "the good data set " + file->name + " was refused: " +
                       (ErrorCount() > errors ? boxes.ErrorMessages().back() : std::string())))
            if (AcceptGoodLoad(*file))
                ++effective[static_cast<int>(Kind::DataSetLoad)];
        return Outcome::Done;
    }
    // Looks for the file at fault, which for missing_raw.vt is absent.raw and not the description.
    ExpectOneRefusal(errors, file->named, "loading the bad data set " + file->name);
    // Reads the whole texture back, so even a load that failed after it had begun to replace the
    // data is found out.
    CheckDataIntact("the refused data set " + file->name);
    return Outcome::Done;
}

Outcome RandomRun::LoadFirst(Dice& dice)
{
    // Compared by name and not by path. The data sets are searched first, so a data set would win
    // over a plot of the same name.
    for (const DataSetFile& set : dataSets)
        if (set.name == options.first)
            return LoadDataSet(dice, &set);
    for (const PlotFile& plot : plots)
        if (plot.name == options.first)
            return LoadPlot(dice, &plot);
    // A misspelt name fails the run through the usual message instead of being ignored.
    Expect(false, "--first: the run has no file named '" + options.first + "'" +
                      (options.specialFiles ? "" : " (special files need --special-files)"));
    return Outcome::Done;
}

Outcome RandomRun::Perform(Kind kind, Dice& dice)
{
    // The kinds are listed without a default, so a compiler that warns about missing enumerators
    // points here when a new one is added. Count is not an action and ends as Skipped.
    switch (kind)
    {
        case Kind::CheckBox: return ClickCheckBox(dice);
        case Kind::Radio: return ClickRadioItem(dice);
        case Kind::Button: return ClickButton(dice);
        case Kind::Resolution: return ChooseResolution(dice);
        case Kind::Slider: return UseSlider(dice);
        case Kind::ViewKeys: return PressViewKeys(dice);
        case Kind::ViewDrag: return DragView(dice);
        case Kind::ViewWheel: return WheelView(dice);
        case Kind::PlotClick: return ClickPlot(dice);
        case Kind::PlotDrag: return DragPlot(dice);
        case Kind::Colour: return ChooseColour(dice);
        case Kind::Light: return EditLight(dice);
        case Kind::FrameClick: return ClickFrame(dice);
        case Kind::PlotSave: return SavePlot(dice);
        case Kind::PlotLoad: return LoadPlot(dice);
        case Kind::DataSetLoad: return LoadDataSet(dice);
        case Kind::UndoKeys: return PressUndoKeys(dice);
        case Kind::Count: break;
    }
    return Outcome::Skipped;
}

// ---------------------------------------------------------------------------
// Checks
// ---------------------------------------------------------------------------

DataState RandomRun::ReadDataState()
{
    // Collects what the program shows and holds, without judging it. AcceptGoodLoad does not use
    // it, because there each part is compared with the file before it is taken over.
    DataState state;
    state.nameLabel = window->GetFiles()->GetDataSetNameText()->GetLabel().ToStdString();
    state.sizeLabel = window->GetFiles()->GetDataSetSizeText()->GetLabel().ToStdString();
    state.histogram.assign(256, 0);
    Renderer()->Renderer().Parts().volume.GetHistogram(state.histogram.data(), 256);
    const wxImage picture = Plot()->GetHistogramBitmap().ConvertToImage();
    state.histogramPicture =
        Hash(picture.GetData(), size_t(picture.GetWidth()) * picture.GetHeight() * 3);
    state.textureName = Renderer()->Renderer().Parts().volume.TextureName();
    std::vector<uint8_t> texels;
    // A failed readback is recorded, and the state is still returned with whatever was read.
    if (!ReadVolumeTexture(Renderer(), &texels, &state.textureSize))
        Expect(false, "the volume texture cannot be read back");
    // With no texture there are no bytes, and the checksum is the hash's starting value.
    state.textureChecksum = Hash(texels.data(), texels.size());
    return state;
}

bool RandomRun::CheckDataIntact(const std::string& after)
{
    // The recorded state goes first, as the expected side, so that the message has the two the
    // right way round.
    const std::string difference = Difference(reference, ReadDataState());
    return Expect(difference.empty(), "after " + after + ", " + difference);
}

// Checks what a good load shows against the file's samples, then takes it as the reference.
bool RandomRun::AcceptGoodLoad(const DataSetFile& file)
{
    const std::string size = std::to_string(file.width) + "x" + std::to_string(file.height) + "x" +
                             std::to_string(file.depth);
    const std::string what = "after loading " + file.name + ", ";
    DataState state;
    state.nameLabel = window->GetFiles()->GetDataSetNameText()->GetLabel().ToStdString();
    state.sizeLabel = window->GetFiles()->GetDataSetSizeText()->GetLabel().ToStdString();
    if (!Expect(state.nameLabel == file.name && state.sizeLabel == size,
                what + "the labels show '" + state.nameLabel + "' '" + state.sizeLabel + "'"))
        return false;
    // Counted from the samples that were written to disk, independently of the renderer, so an
    // error in the program's counting cannot hide in the expected value.
    const std::vector<unsigned> counts = CountValues(file.samples);
    state.histogram.assign(256, 0);
    Renderer()->Renderer().Parts().volume.GetHistogram(state.histogram.data(), 256);
    if (!Expect(state.histogram == counts, what + "the renderer's histogram is not the file's"))
        return false;
    // The reference plot has to use the scale the visible plot uses at this moment, or the two
    // pictures would differ with equal counts.
    referencePlot->SetLogScale(Plot()->GetOptions().logScale);
    referencePlot->SetHistogram(counts.data());
    const wxImage expectedPicture = referencePlot->GetHistogramBitmap().ConvertToImage();
    const wxImage picture = Plot()->GetHistogramBitmap().ConvertToImage();
    state.histogramPicture =
        Hash(picture.GetData(), size_t(picture.GetWidth()) * picture.GetHeight() * 3);
    if (!Expect(state.histogramPicture ==
                    Hash(expectedPicture.GetData(),
                         size_t(expectedPicture.GetWidth()) * expectedPicture.GetHeight() * 3),
                what + "the plot's histogram picture is not the file's"))
        return false;

    std::vector<uint8_t> texels;
    state.textureName = Renderer()->Renderer().Parts().volume.TextureName();
    // The size and the texels come from GL and not from the program's own notes, so this checks
    // what really arrived there.
    if (!Expect(ReadVolumeTexture(Renderer(), &texels, &state.textureSize),
                what + "the volume texture cannot be read back"))
        return false;
    // The texture has the data set's own size: every sample in the red byte of its texel.
    if (!Expect(state.textureSize ==
                    std::array<int, 3>{int(file.width), int(file.height), int(file.depth)},
                what + "the texture is not the data set's size"))
        return false;
    // Sample i lies in the red byte at 4 * i: sample 10 at byte 40. The size was checked just
    // before, so the texels reach at least that far. Stops at the first wrong one.
    for (size_t i = 0; i < file.samples.size(); ++i)
        if (texels[4 * i] != file.samples[i])
            return Expect(false, what + "texel " + std::to_string(i) + " holds " +
                                     std::to_string(texels[4 * i]) + ", the sample is " +
                                     std::to_string(file.samples[i]));
    state.textureChecksum = Hash(texels.data(), texels.size());
    // Replaced as a whole and after the last check, so a load that failed halfway through the
    // checks cannot become the new standard.
    reference = state;
    ++goodLoads;
    return true;
}

void RandomRun::CheckControls()
{
    RendererCanvas* renderer = Renderer();
    TransferFunctionPlot* plot = Plot();
    // Pairs each check box with the setting it controls. 'Detach camera' is the one shown
    // inverted: the box is on when the planes do not follow the camera.
    const struct
    {
        int id;
        bool state;
    } checks[] = {
        {ID_DRAW_CUBE, renderer->Renderer().Settings().drawFaces},
        {ID_DRAW_OUTLINE, renderer->Renderer().Settings().drawOutline},
        {ID_DRAW_PLANES, renderer->Renderer().Settings().drawPlanes},
        {ID_USE_TEXTURE, renderer->Renderer().Settings().useTexture},
        {ID_DETACH_CAMERA, !renderer->Renderer().Settings().planesFollowCamera},
        {ID_REAL_TIME, window->IsRealTime()},
        {ID_OPACITY_CORRECTION, renderer->Renderer().Settings().opacityCorrection},
        {ID_FAST_INTERACTION, renderer->Renderer().Settings().fastInteraction},
        {ID_HIGH_PRECISION, renderer->Renderer().Settings().highPrecision},
        {ID_PRE_INTEGRATION, renderer->Renderer().Settings().preIntegration},
        {ID_DRAW_ALL, plot->GetOptions().drawAll},
        {ID_HISTOGRAM, plot->GetOptions().showHistogram},
        {ID_LOG_HISTOGRAM, plot->GetOptions().logScale},
    };
    for (const auto& check : checks)
    {
        wxCheckBox* box = Control<wxCheckBox>(check.id);
        Expect(box->GetValue() == check.state,
               "'" + box->GetLabel().ToStdString() + "' shows " + (box->GetValue() ? "on" : "off") +
                   " but the program is " + (check.state ? "on" : "off"));
    }
    // Real-time mode lives in two places, and in both the flag means the opposite of the check
    // box: frames on demand and deferred plot updates belong to the box being off.
    Expect(renderer->Renderer().Parts().framePolicy.State().onDemand == !window->IsRealTime() &&
               plot->GetDocument().GetDeferUpdates() == !window->IsRealTime(),
           "'Real-Time' does not agree with the renderer's and the plot's update mode");
    Expect(Control<wxRadioBox>(ID_SELECT_CHANNEL)->GetSelection() == plot->GetActiveCurve(),
           "'Select' shows item " +
               std::to_string(Control<wxRadioBox>(ID_SELECT_CHANNEL)->GetSelection()) +
               " but the plot edits channel " + std::to_string(plot->GetActiveCurve()));
    Expect(Control<wxRadioBox>(ID_POINT_MODE)->GetSelection() == plot->GetOptions().pointMode,
           "'Point Mode' shows item " +
               std::to_string(Control<wxRadioBox>(ID_POINT_MODE)->GetSelection()) +
               " but the plot's tool is " + std::to_string(plot->GetOptions().pointMode));
    wxSlider* slider = Control<wxSlider>(ID_PLANES);
    Expect(slider->GetValue() == renderer->Renderer().Parts().cube.GetNumberOfPlanes(),
           "'Planes' shows " + std::to_string(slider->GetValue()) + " but the cube has " +
               std::to_string(renderer->Renderer().Parts().cube.GetNumberOfPlanes()) + " planes");
    const CropRange& crop = renderer->Renderer().Settings().crop;
    // The six sliders are pairs of lower and upper end for the three axes: slider 2 is the lower
    // and slider 3 the upper end of axis 1. They show hundredths, so 25 stands for 0.25. The lower
    // end may meet the upper one but not pass it.
    for (int i = 0; i < 6; ++i)
    {
        const int shown = Control<wxSlider>(ID_CROP_FIRST + i)->GetValue();
        const float end = i % 2 == 0 ? crop.min[i / 2] : crop.max[i / 2];
        Expect(std::abs(shown / 100.0f - end) < 1e-6f && crop.min[i / 2] <= crop.max[i / 2],
               "crop slider " + std::to_string(i) + " shows " + std::to_string(shown) +
                   " but the view crops at " + std::to_string(end));
    }
    // Has to be in the order of the items in the resolution box, because the item number is used
    // as the index.
    static const wxSize resolutions[] = {wxSize(320, 240), wxSize(640, 480), wxSize(800, 600),
                                         wxSize(1024, 768)};
    const int selection = Control<wxComboBox>(ID_RESOLUTION)->GetSelection();
    // The range is tested first and guards the index. Both the renderer's idea of its size and the
    // control's real size must match, as one can change without the other.
    Expect(selection >= 0 && selection < 4 &&
               wxSize(renderer->Renderer().Parts().canvasWidth,
                      renderer->Renderer().Parts().canvasHeight) == resolutions[selection] &&
               renderer->GetSize() == resolutions[selection],
           "the resolution box shows item " + std::to_string(selection) + " but the view is " +
               std::to_string(renderer->Renderer().Parts().canvasWidth) + "x" +
               std::to_string(renderer->Renderer().Parts().canvasHeight));
}

void RandomRun::CheckPlot()
{
    const Channels channels = PlotChannels(Plot());
    const char* const names[] = {"red", "green", "blue", "alpha"};
    for (int c = 0; c < 4; ++c)
    {
        const std::vector<PlotPoint>& points = channels.c[c];
        // The rule for a channel: at least two points, the first at data value 0 and the last at
        // 255. Without it some data values would lie outside the curve.
        bool usable =
            points.size() >= 2 && points.front().dataValue == 0 && points.back().dataValue == 255;
        // Data values may repeat, which gives a vertical step, but must not go back. Values have
        // to be finite but not between 0 and 1, since a file may hold others.
        for (size_t i = 0; usable && i < points.size(); ++i)
            usable = std::isfinite(points[i].value) &&
                     (i == 0 || points[i].dataValue >= points[i - 1].dataValue);
        Expect(usable,
               std::string("the ") + names[c] +
                   " channel is no longer a usable transfer function: " + Describe(channels));
    }
    // A selection lives as long as the button is held; -1 is none. One left over would make the
    // next motion drag a point.
    Expect(Plot()->GetSelectedPoint() == -1,
           "a plot point stays selected with no button held (point " +
               std::to_string(Plot()->GetSelectedPoint()) + ")");
}

void RandomRun::CheckView()
{
    const Camera& camera = Renderer()->Renderer().Parts().camera;
    const Point3& p = camera.GetPosition();
    const Vector3 f = camera.GetForward();
    // From the target to the eye, so that its length is the distance compared with the smallest
    // allowed one below.
    const Vector3 toEye(p.x - camera.GetTarget().x, p.y - camera.GetTarget().y,
                        p.z - camera.GetTarget().z);
    // A NaN anywhere fails this, since comparisons with NaN are false. The lengths are allowed to
    // be 0.001 off, for rounding that builds up over many turns.
    Expect(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z) &&
               std::fabs(Length(f) - 1.0f) < 1e-3f &&
               std::fabs(Length(camera.GetUp()) - 1.0f) < 1e-3f &&
               std::fabs(Length(camera.GetRight()) - 1.0f) < 1e-3f,
           "the camera is broken: eye (" + std::to_string(p.x) + ", " + std::to_string(p.y) + ", " +
               std::to_string(p.z) + "), forward length " + std::to_string(Length(f)));
    // The factor leaves room for rounding when the eye sits exactly at the smallest distance.
    Expect(Length(toEye) >= camera.GetMinDistance() * 0.999f,
           "the eye came within " + std::to_string(Length(toEye)) + " of the target");
    const Vector3& light = window->GetSettings()->GetLightDirection();
    // Catches texts such as "nan", "inf" or three zeros that got through the light fields, where
    // dividing by the length would give no direction.
    Expect(std::isfinite(light.x) && std::isfinite(light.y) && std::isfinite(light.z) &&
               std::fabs(Length(light) - 1.0f) < 1e-3f,
           "the light direction is not a unit vector: (" + std::to_string(light.x) + ", " +
               std::to_string(light.y) + ", " + std::to_string(light.z) + ")");
    // Checked after every kind of action and not just after a drag, because a click elsewhere may
    // have started or ended in the view.
    Expect(!Renderer()->Renderer().Parts().framePolicy.State().buttonDown,
           "the view holds the left button with none pressed");
}

void RandomRun::CheckColours()
{
    RendererCanvas* renderer = Renderer();
    harness::MakeCurrent(renderer);
    // Compares with a small tolerance, in case a colour is converted on its way between the swatch
    // and its user.
    const auto same = [](const Color& a, float r, float g, float b) {
        return std::fabs(a.r - r) < 1e-6f && std::fabs(a.g - g) < 1e-6f &&
               std::fabs(a.b - b) < 1e-6f;
    };
    const Cube& cube = renderer->Renderer().Parts().cube;
    // The swatch is the side the user sees, so it is taken as the expected value for the cube's
    // three colours.
    const Color faces = window->GetSettings()->GetColorBox(1)->GetColor();
    const Color outline = window->GetSettings()->GetColorBox(2)->GetColor();
    const Color planes = window->GetSettings()->GetColorBox(3)->GetColor();
    Expect(same(cube.GetFaceColor(), faces.r, faces.g, faces.b),
           "the cube faces are not the swatch's colour");
    Expect(same(cube.GetOutlineColor(), outline.r, outline.g, outline.b),
           "the outline is not the swatch's colour");
    Expect(same(cube.GetPlaneColor(), planes.r, planes.g, planes.b),
           "the planes are not the swatch's colour");
    // What the renderer hands to GL with its next frame.
    const Color& clear = renderer->Renderer().Settings().background;
    Expect(same(window->GetSettings()->GetColorBox(0)->GetColor(), clear.r, clear.g, clear.b),
           "the background is not the swatch's colour");
    const Color& light = renderer->Renderer().Settings().lightColor;
    Expect(same(window->GetSettings()->GetColorBox(4)->GetColor(), light.r, light.g, light.b),
           "the light's colour for the shader is not the swatch's");
    // The direction is held twice, by the window for its fields and by the renderer for the
    // shader; an edit must reach both.
    const Vector3& direction = renderer->Renderer().Settings().light.direction;
    const Vector3& shown = window->GetSettings()->GetLightDirection();
    Expect(std::fabs(direction.x - shown.x) < 1e-6f && std::fabs(direction.y - shown.y) < 1e-6f &&
               std::fabs(direction.z - shown.z) < 1e-6f,
           "the light direction for the shader is not the window's");
}

// The toolkit still handles queued work, and in real-time mode frames keep coming.
void RandomRun::CheckResponsive()
{
    // Set by the queued call below through a reference to this variable, so the function must not
    // return while the call is still waiting.
    bool handled = false;
    wxTheApp->CallAfter([&handled] { handled = true; });
    // Read before the frames are run, so that a later, larger number proves a new one.
    const unsigned swaps = Renderer()->Renderer().Figures().swaps;
    const bool realTime = window->IsRealTime();
    RunFrames(2);
    if (!Expect(PumpUntil([&] { return handled; }, 5000),
                "the program did not handle a queued event within 5 s"))
    {
        // The lambda refers to this frame: let it run before returning.
        PumpUntil([&] { return handled; }, 60000);
        return;
    }
    // In on-demand mode a still picture is right, so new frames are expected in real-time mode
    // alone.
    if (realTime)
        Expect(Renderer()->Renderer().Figures().swaps > swaps,
               "no frame was drawn in real-time mode");
}

void RandomRun::CheckWindows()
{
    // A modal dialog disables the window behind it, so a window still disabled now would accept no
    // further input.
    Expect(window->IsEnabled(), "the main window stays disabled");
    int shown = 0;
    std::string titles;
    // The toolkit's own list also holds the reference frame, which is never shown and so is not
    // counted. The titles go into the message to name what was left open.
    for (wxWindow* top : wxTopLevelWindows)
        if (top != window && top->IsShown())
        {
            ++shown;
            titles += " '" + top->GetLabel().ToStdString() + "'";
        }
    Expect(shown == 0, "windows left open:" + titles);
    // A second count through the harness, which would also notice a window that is missing from
    // the list above.
    Expect(TopLevelCount(false) == 1,
           std::to_string(TopLevelCount(false)) + " top-level windows on screen, expected 1");
}

void RandomRun::CheckAfterAction(Kind kind)
{
    // The order matters: pop-ups would be counted as open windows, and the frames and the queued
    // event let delayed updates happen before controls, plot, view and colours are compared.
    ClosePopups();
    RunFrames(2);
    CheckResponsive();
    CheckWindows();
    CheckControls();
    CheckPlot();
    CheckView();
    CheckColours();
    Expect(strayFileDialogs == 0, "a file dialog opened that no action asked for");
    const bool dialog =
        kind == Kind::DataSetLoad || kind == Kind::PlotLoad || kind == Kind::PlotSave;
    // The file actions compare the data set themselves. Otherwise the full comparison runs for
    // action numbers divisible by 20, because it reads the whole texture back from GL. Damage
    // found then may be up to many actions old, so its cause can lie before the action named.
    if (!dialog && action % 20 == 0)
        CheckDataIntact("ordinary input");
}

// ---------------------------------------------------------------------------
// Set-up, the loop, the summary
// ---------------------------------------------------------------------------

bool RandomRun::SetUp()
{
    // The dialogs open in ./DataSets, as when the program is started from its folder.
    if (chdir(HALCOSA_SOURCE_DIR) != 0)
        std::fprintf(stderr, "random input: cannot change to %s\n", HALCOSA_SOURCE_DIR);
    window = new MainWindow("HalcosaRendering");
    window->Show(true);
    // The window has to be on screen and its GL context set up before positions are asked for or
    // textures are read.
    harness::Pump(300);
    harness::Settle(Renderer(), Renderer()->GetContext());
    // Never shown, so it does not get in the way of clicks or count as an open window. The plot on
    // it draws into its bitmap all the same.
    referenceFrame = new wxFrame(nullptr, wxID_ANY, "reference");
    referencePlot = new TransferFunctionPlot(referenceFrame, referenceDocument);
    if (!MakeFiles())
        return false;
    // The state before any load. It is replaced as soon as the start-up load has been accepted.
    reference = ReadDataState();

    // The good data set that every refused file is checked against.
    action = 0;
    actionText.clear();
    watchdog.Enter(0, "loading caffeine.vt at start-up");
    // Goes through the same click and dialog as later loads, so broken input is noticed here and
    // not in the middle of the run.
    harness::FileDialogAnswer answer{"Load Data Set", dataSets.front().path};
    bool opened = false;
    const harness::FileDialogResult result = DriveDialog(answer, ID_LOAD_DATA_SET, &opened);
    // Stricter than during the run: here a click that opens no dialog is an error too, because
    // everything after it needs the data set.
    if (!opened || !result.driven || result.path != answer.path || ErrorCount() != 0)
    {
        std::fprintf(stderr, "random input: the start-up load of %s failed:\n%s\n",
                     answer.path.c_str(), result.log.c_str());
        return false;
    }
    ++loads;
    // The failure text is printed here because Execute, which usually reports it, is not reached.
    if (!AcceptGoodLoad(dataSets.front()))
    {
        std::fprintf(stderr, "random input: %s\n", failure.c_str());
        return false;
    }
    RunFrames(3);
    return true;
}

int RandomRun::Execute()
{
    const auto start = Clock::now();
    const auto end = start + std::chrono::milliseconds(static_cast<long>(options.seconds * 1000));
    // The time is looked at between actions, so the last one is finished even if it runs over. In
    // a replay the action count ends the loop instead.
    while (Clock::now() < end && (options.maxActions == 0 || action < options.maxActions))
    {
        ++action;
        // A fresh generator for each action. The attempts of one action share it, so a skipped
        // attempt uses up numbers, and a replay has to skip at the same places, which needs the
        // same screen size.
        Dice dice(options.seed, action);
        // The answer for a colour chooser is drawn before the kind, so it is ready for a chooser
        // that any action may open.
        colourCancel = dice.Chance(0.25);
        colourChoice = wxColour(static_cast<unsigned char>(dice.Int(0, 255)),
                                static_cast<unsigned char>(dice.Int(0, 255)),
                                static_cast<unsigned char>(dice.Int(0, 255)));
        Kind kind = Kind::Count;
        if (action == 1 && !options.first.empty())
        {
            // Decides under which name and figure the action is entered, by the ending alone.
            // LoadFirst looks the file up by its full name.
            kind = options.first.size() > 3 &&
                           options.first.compare(options.first.size() - 3, 3, ".vt") == 0
                       ? Kind::DataSetLoad
                       : Kind::PlotLoad;
            actionText.clear();
            watchdog.Enter(action, KIND_NAMES[static_cast<int>(kind)]);
            LoadFirst(dice);
        }
        // Passed over when --first has set the kind. Otherwise another kind is drawn, up to 20
        // times, until one finds its target on screen.
        for (int attempt = 0; attempt < 20 && kind == Kind::Count; ++attempt)
        {
            kind = static_cast<Kind>(dice.Weighted(KIND_WEIGHTS));
            actionText.clear();
            // Entered for each attempt with just the kind's name; the details are known when the
            // action has noted them.
            watchdog.Enter(action, KIND_NAMES[static_cast<int>(kind)]);
            if (Perform(kind, dice) == Outcome::Done)
                break;
            // Marks the attempt as not done, which keeps the loop going and tells the test below
            // that nothing was performed.
            kind = Kind::Count;
        }
        if (kind == Kind::Count)
        {
            std::fprintf(stderr, "random input: no action could be placed on screen at %ld\n",
                         action);
            return 1;
        }
        ++actions;
        ++perKind[static_cast<int>(kind)];
        // Gives the checks an allowance of their own, and lets a hang in them be told from a hang
        // in the action.
        watchdog.Enter(action, actionText + " (checks)");
        if (options.verbose)
            std::printf("action %ld: %s\n", action, actionText.c_str());
        // After a failed action the program may be in any state, and the checks would add nothing:
        // the first message is the one that is kept.
        if (failure.empty())
            CheckAfterAction(kind);
        // Ends the run at the first failure. The message carries the seed and the action, and the
        // run's files are left in place for a look at them.
        if (!failure.empty())
        {
            std::fflush(stdout);
            std::fprintf(stderr,
                         "random input: FAILED at action %ld (seed %llu): %s\n"
                         "random input: action %ld was: %s: %s\n"
                         "random input: files in %s\nreplay: %s\n",
                         action, static_cast<unsigned long long>(options.seed), failure.c_str(),
                         action, KIND_NAMES[static_cast<int>(kind)], actionText.c_str(),
                         folder.c_str(), ReplayCommand(options, action).c_str());
            return 1;
        }
    }
    // A final full check of the data set.
    CheckDataIntact("the last action");
    // This failure has no action to blame, since the last full comparison may lie several actions
    // back.
    if (!failure.empty())
    {
        std::fprintf(stderr, "random input: FAILED at the end (seed %llu): %s\n",
                     static_cast<unsigned long long>(options.seed), failure.c_str());
        return 1;
    }
    const double minutes = std::chrono::duration<double>(Clock::now() - start).count() / 60.0;
    if (options.verbose)
    {
        std::printf("random input: seed %llu; per kind (done / visible effect):\n",
                    static_cast<unsigned long long>(options.seed));
        // The first number counts the actions performed and the second those with a visible
        // effect.
        for (int k = 0; k < static_cast<int>(Kind::Count); ++k)
            std::printf("  %-16s %5ld / %5ld\n", KIND_NAMES[k], perKind[k], effective[k]);
        std::printf("  good data set loads %ld, cancelled dialogs %ld, clicks that opened no "
                    "dialog %ld, error boxes %zu, resident memory %ld MiB\n",
                    goodLoads, cancelled, missedOpens, ErrorCount(), ResidentMb());
    }
    std::printf("random input: %.1f minutes, %ld actions, %ld loads, %zu refusals, %ld saves, 0 "
                "sanitizer reports, 0 crashes\n",
                minutes, actions, loads, ErrorCount(), saves);
    return 0;
}

void RandomRun::CleanUp()
{
    // The form with an error code does not throw, so a file that cannot be removed does not turn a
    // passed run into a failed one. Links are removed as links; their targets, such as /dev/zero,
    // stay.
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

}  // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!ParseOptions(argc, argv, &options))
        return 2;
    // The toolkit sees no options of ours.
    int toolkitArgc = 1;
    // Just the program's name, closed with a null pointer as argv must be.
    char* toolkitArgv[] = {argv[0], nullptr};
    if (!harness::InitWx(toolkitArgc, toolkitArgv))
    {
        std::fprintf(stderr, "random input: the toolkit could not start: is DISPLAY set to a "
                             "running X server?\n");
        return 1;
    }
    std::printf("random input: seed %llu, %.0f s%s\n",
                static_cast<unsigned long long>(options.seed), options.seconds,
                options.specialFiles ? ", with the special files" : "");
    // Written out at once, so that the seed is on record even if the process ends abruptly.
    std::fflush(stdout);

    // Begins to count from here, so a hang while the main window is being built is caught too.
    Watchdog watchdog(options);
    HeartbeatTimer heartbeat(watchdog);
    // Ten beats a second against a hang time of at least one second, so a few late ones do no
    // harm.
    heartbeat.Start(100);
    RandomRun run(options, watchdog);
    int status = 1;
    // When set-up fails the status stays 1, and SetUp has already printed the reason.
    if (run.SetUp())
        status = run.Execute();
    heartbeat.Stop();
    // After a failure the files stay, because the message names their folder and a look at them
    // may explain it.
    if (status == 0)
        run.CleanUp();
    // _exit does not write out buffered output, so without these two lines the summary could be
    // lost.
    std::fflush(stdout);
    std::fflush(stderr);
    // Skip toolkit and driver tear-down, as the tests do.
    _exit(status);
}
