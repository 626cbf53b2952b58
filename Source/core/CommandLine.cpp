// The program's command line, parsed once for the window and for a batch render.
#include "CommandLine.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <limits>

#include "SettingsTable.h"
#include "SettingsText.h"
#include "SliceGeometry.h"

namespace
{

// Judges the form of the text only. Each caller tests the range of the number itself, because the
// limits differ from option to option.
bool ToNumber(const std::string& text, double* value)
{
    return ParseDecimal(text, value);
}

// The whole text as a decimal integer in [low, high].
bool ToInteger(const std::string& text, long low, long high, int* value)
{
    // Twelve characters are enough for any int with its sign ("-2147483648" has 11). Longer text
    // is refused before the conversion, even if it is mostly leading zeros.
    if (text.empty() || text.size() > 12)
        return false;
    // Digits only, with a minus allowed at the front if something follows it. strtol alone would
    // be more lenient: it skips leading blanks, takes a plus sign and stops quietly at the "x" of
    // "12x".
    for (size_t i = 0; i < text.size(); ++i)
        if (!(text[i] >= '0' && text[i] <= '9') && !(i == 0 && text[i] == '-' && text.size() > 1))
            return false;
    const long v = std::strtol(text.c_str(), nullptr, 10);
    // The range is tested on the long, before the cast, so a number too big for an int is refused
    // and not cut down. *value is written on success only, which lets callers pass a field of the
    // options directly.
    if (v < low || v > high)
        return false;
    *value = static_cast<int>(v);
    return true;
}

// Splits at every separator; "1,2," gives three fields, the last empty.
std::vector<std::string> Split(const std::string& text, char separator)
{
    // Starting with one empty field makes n separators always give n + 1 fields, and an empty text
    // give one. Callers can therefore refuse missing or extra parts by the field count alone.
    std::vector<std::string> fields(1);
    for (char c : text)
    {
        if (c == separator)
            fields.emplace_back();
        else
            fields.back() += c;
    }
    return fields;
}

std::string Quoted(const std::string& text)
{
    return "'" + text + "'";
}

// Each side is written into the options as soon as it is accepted. For "640xabc" the width is
// already 640 when the height fails, so after false the options must not be used.
bool ParseSize(const std::string& text, RenderOptions* options, std::string* error)
{
    std::string lower = text;
    // Works on a copy, so that "640X480" splits like "640x480" while the message still quotes the
    // text as the user typed it.
    for (char& c : lower)
        if (c == 'X')
            c = 'x';
    const std::vector<std::string> fields = Split(lower, 'x');
    if (fields.size() == 2 &&
        ToInteger(fields[0], MIN_IMAGE_SIDE, MAX_IMAGE_SIDE, &options->width) &&
        ToInteger(fields[1], MIN_IMAGE_SIDE, MAX_IMAGE_SIDE, &options->height))
        return true;
    *error = "--size " + Quoted(text) + ": expected WIDTHxHEIGHT, each a whole number from " +
             std::to_string(MIN_IMAGE_SIDE) + " to " + std::to_string(MAX_IMAGE_SIDE);
    return false;
}

// Both angles are read into locals and stored together once both have passed, so a refused text
// changes neither. The message spells out -360 and 360, so it has to be edited along with
// MAX_TURN_DEGREES.
bool ParseTurn(const std::string& text, RenderOptions* options, std::string* error)
{
    const std::vector<std::string> fields = Split(text, ',');
    double azimuth = 0.0, elevation = 0.0;
    // The comparisons ask for "within the limit" and not for "beyond it", so a NaN, for which
    // every such comparison is false, would be refused too.
    if (fields.size() == 2 && ToNumber(fields[0], &azimuth) && ToNumber(fields[1], &elevation) &&
        std::fabs(azimuth) <= MAX_TURN_DEGREES && std::fabs(elevation) <= MAX_TURN_DEGREES)
    {
        options->azimuth = azimuth;
        options->elevation = elevation;
        return true;
    }
    *error = "--turn " + Quoted(text) +
             ": expected AZIMUTH,ELEVATION in degrees, each a number from -360 to 360";
    return false;
}

// Stores the zoom only when it lies in the range, both ends included. The message has the limits
// as plain text and must follow any change of MIN_ZOOM or MAX_ZOOM.
bool ParseZoom(const std::string& text, RenderOptions* options, std::string* error)
{
    double zoom = 0.0;
    if (ToNumber(text, &zoom) && zoom >= MIN_ZOOM && zoom <= MAX_ZOOM)
    {
        options->zoom = zoom;
        return true;
    }
    *error = "--zoom " + Quoted(text) + ": expected a number from 0.1 to 5";
    return false;
}

// The row whose option (or, for a switch, off option) is `argument`; null for none.
const SettingRow* SettingOption(const std::string& argument)
{
    // A row may lack either name, so each pointer is tested before the comparison; comparing a
    // std::string with a null pointer is undefined. The result points at the row itself, and
    // ParseRenderArguments keeps it in options->switched, so the table has to outlive the options.
    for (const SettingRow& row : SettingsTable())
        if ((row.option && argument == row.option) || (row.offOption && argument == row.offOption))
            return &row;
    return nullptr;
}

// Words a row's limits for a message. %g drops trailing zeros, so 0.0 and 1.0 give "0 to 1", and
// it keeps six significant digits, so a limit of 1000000 would read 1e+06. Two such numbers fit
// the 64 bytes with room to spare.
std::string RangeText(double low, double high)
{
    char text[64];
    std::snprintf(text, sizeof text, "%g to %g", low, high);
    return text;
}

// The value of a setting's option, checked as the type and range of its row ask.
bool ParseSetting(const SettingRow& row, const std::string& text, RenderOptions* options,
                  std::string* error)
{
    RenderSettings& settings = options->settings;
    // Used by the colour and direction cases only; the other types read the text as a whole.
    const std::vector<std::string> fields = Split(text, ',');
    std::string expected;
    switch (row.type)
    {
        case SettingType::Count:
        {
            // The row's limits are cast to long, so a limit with a fraction would be cut towards
            // zero. The type given to SettingField has to agree with row.type, here and in the
            // cases below.
            if (ToInteger(text, static_cast<long>(row.low), static_cast<long>(row.high),
                          &SettingField<int>(row, settings)))
                return true;
            expected = "a whole number from " + RangeText(row.low, row.high);
            break;
        }
        case SettingType::Strength:
        {
            double v = 0.0;
            // The range is checked in double, before the value is narrowed to float for the field.
            if (ToNumber(text, &v) && v >= row.low && v <= row.high)
            {
                SettingField<float>(row, settings) = static_cast<float>(v);
                return true;
            }
            expected = "a number from " + RangeText(row.low, row.high);
            break;
        }
        case SettingType::Colour:
        {
            int rgb[3] = {0, 0, 0};
            // All three parts must pass before the field is touched. Dividing by 255 maps the
            // whole numbers onto 0 to 1: "255,51,0" becomes (1, 0.2, 0).
            if (fields.size() == 3 && ToInteger(fields[0], 0, 255, &rgb[0]) &&
                ToInteger(fields[1], 0, 255, &rgb[1]) && ToInteger(fields[2], 0, 255, &rgb[2]))
            {
                SettingField<Color>(row, settings) =
                    Color(rgb[0] / 255.0f, rgb[1] / 255.0f, rgb[2] / 255.0f);
                return true;
            }
            expected = "RED,GREEN,BLUE, each a whole number from 0 to 255";
            break;
        }
        case SettingType::Direction:
        {
            // Three finite numbers not all 0, normalised as the settings box does.
            double v[3] = {0.0, 0.0, 0.0};
            if (fields.size() == 3 && ToNumber(fields[0], &v[0]) && ToNumber(fields[1], &v[1]) &&
                ToNumber(fields[2], &v[2]))
            {
                // Scaled by the largest component first, so that no square overflows.
                const double largest =
                    std::max({std::fabs(v[0]), std::fabs(v[1]), std::fabs(v[2])});
                // A zero vector has no direction and would make the next lines divide by zero, so
                // it falls through to the error message.
                if (largest > 0.0)
                {
                    // For "0,3,4" the largest is 4, the scaled vector (0, 0.75, 1) has length
                    // 1.25, and the stored direction is (0, 0.6, 0.8). Without the scaling, a
                    // component of 1e200 would have an infinite square.
                    const double x = v[0] / largest, y = v[1] / largest, z = v[2] / largest;
                    const double length = std::sqrt(x * x + y * y + z * z);
                    SettingField<Vector3>(row, settings) =
                        Vector3(static_cast<float>(x / length), static_cast<float>(y / length),
                                static_cast<float>(z / length));
                    return true;
                }
            }
            expected = "X,Y,Z, three numbers not all 0";
            break;
        }
        case SettingType::Quality:
        {
            // The words are matched exactly, so "Full" is refused.
            if (text == "half" || text == "full")
            {
                SettingField<ShadowQuality>(row, settings) =
                    text == "full" ? ShadowQuality::Full : ShadowQuality::Half;
                // Records that the user chose a quality, which the stored value alone cannot tell
                // from one that was there before.
                options->shadowQualityGiven = true;
                return true;
            }
            expected = "half or full";
            break;
        }
        // ParseRenderArguments handles switches before it looks for a value, so it never sends one
        // here. Crop and Resolution have no textual value in this function: nothing is stored and
        // the result is false.
        case SettingType::Switch:
        case SettingType::Crop:
        case SettingType::Resolution: break;
    }
    *error = std::string(row.option) + " " + Quoted(text) + ": expected " + expected;
    return false;
}

bool ParseSlice(const std::string& text, RenderOptions* options, std::string* error)
{
    const size_t colon = text.find(':');
    // Without a colon, find gives npos and substr then takes the whole text, so "axial" and
    // "axial:12" both yield the view "axial".
    const std::string view = text.substr(0, colon);
    static const struct
    {
        const char* name;
        SliceAxis axis;
    } views[] = {{"axial", SliceAxis::Axial},
                 {"coronal", SliceAxis::Coronal},
                 {"sagittal", SliceAxis::Sagittal}};
    const auto found = std::find_if(std::begin(views), std::end(views),
                                    [&](const auto& v) { return view == v.name; });
    // -1 means that no slice number was given. It cannot clash with a given one, since the range
    // below starts at 0.
    int number = -1;
    // The test for a missing colon must come first: npos + 1 wraps to 0, and substr would then
    // hand the view's name to ToInteger. "axial:" fails because its number is empty. The upper
    // limit is merely that of an int, as the number of slices is not known while parsing.
    if (found != std::end(views) &&
        (colon == std::string::npos ||
         ToInteger(text.substr(colon + 1), 0, std::numeric_limits<int>::max(), &number)))
    {
        options->sliceView = true;
        options->sliceAxis = found->axis;
        options->sliceNumber = number;
        return true;
    }
    *error = "--slice " + Quoted(text) +
             ": expected axial, coronal or sagittal, optionally followed by :N, a slice number "
             "from 0";
    return false;
}

bool ParseWindow(const std::string& text, RenderOptions* options, std::string* error)
{
    const std::vector<std::string> fields = Split(text, ',');
    double width = 0.0, level = 0.0;
    // The level may be any number, but a width of 0 or less is refused.
    if (fields.size() == 2 && ToNumber(fields[0], &width) && ToNumber(fields[1], &level) &&
        width > 0.0)
    {
        options->windowGiven = true;
        // The order changes here: the option gives the width first, the initialiser takes the
        // level first. "400,40" is stored as {40, 400}.
        options->window = {level, width};
        return true;
    }
    *error = "--window " + Quoted(text) +
             ": expected WIDTH,LEVEL, two numbers in the data's units, the width above 0";
    return false;
}

// ToInteger writes straight into options->frames, and does so only for an accepted number, so a
// refused text leaves the earlier count in place.
bool ParseFrames(const std::string& text, RenderOptions* options, std::string* error)
{
    if (ToInteger(text, MIN_MOVIE_FRAMES, MAX_MOVIE_FRAMES, &options->frames))
        return true;
    *error = "--frames " + Quoted(text) + ": expected a whole number from " +
             std::to_string(MIN_MOVIE_FRAMES) + " to " + std::to_string(MAX_MOVIE_FRAMES);
    return false;
}

// MovieAxisFromName decides which names count; the message repeats them by hand and has to be kept
// in step with it.
bool ParseAxis(const std::string& text, RenderOptions* options, std::string* error)
{
    if (MovieAxisFromName(text, &options->axis))
        return true;
    *error = "--axis " + Quoted(text) + ": expected vertical or horizontal";
    return false;
}

// A transfer-function file (".plot" or ".htf"), told by its extension in any case; a name that
// only starts with a dot (".plot") has no extension.
bool HasPlotExtension(const std::string& path)
{
    // Only the part after the last slash is searched, so the dot of a folder does not count:
    // "run.plot/brain" has no extension.
    const size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0)
        return false;
    std::string extension = name.substr(dot + 1);
    // Lowers the ASCII letters by hand, which does not depend on the locale: "Head.PLOT" gives
    // "plot".
    for (char& c : extension)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return extension == "plot" || extension == "htf";
}

// "--render" among the options (before any "--") asks for a batch render, unless help is asked
// for there too.
bool AsksForRender(const std::vector<std::string>& arguments)
{
    bool render = false, help = false;
    for (const std::string& argument : arguments)
    {
        if (argument == "--")
            break;
        // The flags only ever go from false to true and the scan does not stop at the first output
        // option, because a help option further on still cancels the render.
        render = render || argument == "--render" || argument == "--movie" ||
                 argument == "--export-paraview";
        help = help || argument == "-h" || argument == "--help";
    }
    return render && !help;
}

// The option that names the batch output: "--render", "--movie" or "--export-paraview".
std::string OutputOption(const RenderOptions& options)
{
    // The answer comes from the two flags, with "--render" as the fallback, so it names the given
    // output only once ParseRenderArguments has noted one.
    return options.movie ? "--movie" : (options.paraView ? "--export-paraview" : "--render");
}

// The message for two different outputs, named in the order of the usage text.
std::string OutputsTogether(const std::string& a, const std::string& b)
{
    static const char* const order[] = {"--render", "--movie", "--export-paraview"};
    // The rank is the name's index in the order above. For "--movie" and "--render" the ranks are
    // 1 and 0, so the message starts with "--render" whichever came first on the command line.
    const auto rank = [](const std::string& name)
    { return std::find(std::begin(order), std::end(order), name) - std::begin(order); };
    return (rank(a) < rank(b) ? a + " and " + b : b + " and " + a) + " given together";
}

}  // namespace

// Goes through the arguments once, from left to right, then checks what depends on the whole line.
// An output, "--plot", "--scene" and the data set may be given once; for a repeated option such as
// "--size" the last value stays.
bool ParseRenderArguments(const std::vector<std::string>& arguments, RenderOptions* options,
                          std::string* error)
{
    *options = RenderOptions();
    bool haveOutput = false, havePlot = false, movieOption = false;
    // The options that can replace part of a scene, each with its bit in options->overrides. A bit
    // is set only if the option comes after "--scene", so the position on the command line
    // matters.
    static const struct
    {
        const char* name;
        unsigned bit;
    } overriding[] = {{"--plot", OVERRIDE_PLOT},   {"--planes", OVERRIDE_PLANES},
                      {"--size", OVERRIDE_SIZE},   {"--turn", OVERRIDE_TURN},
                      {"--zoom", OVERRIDE_ZOOM},   {"--background", OVERRIDE_BACKGROUND},
                      {"--light", OVERRIDE_LIGHT}, {"--specular", OVERRIDE_SPECULAR}};
    bool optionsEnd = false;
    for (size_t i = 0; i < arguments.size(); ++i)
    {
        const std::string& argument = arguments[i];
        if (!optionsEnd && argument == "--")
        {
            optionsEnd = true;
            continue;
        }
        // A lone "-" is no option and counts as the data set's name. After "--" everything does,
        // which is how a file whose name starts with a dash can be given.
        const bool isOption = !optionsEnd && argument.size() > 1 && argument[0] == '-';
        if (isOption && (argument == "-v" || argument == "--verbose"))
            continue;
        // The settings' switches, without a value.
        const SettingRow* setting = isOption ? SettingOption(argument) : nullptr;
        // Has to come before the code that fetches a value: a switch takes none, and the argument
        // after it must stay for the next round.
        if (setting && setting->type == SettingType::Switch)
        {
            // True for the row's option and false for its off option. The null test covers a row
            // that has an off option only, whose switch can then just be turned off.
            SettingField<bool>(*setting, options->settings) =
                setting->option != nullptr && argument == setting->option;
            // Either way of a switch that has both wins over a scene's, given anywhere.
            if (setting->option && setting->offOption &&
                std::find(options->switched.begin(), options->switched.end(), setting) ==
                    options->switched.end())
                options->switched.push_back(setting);
            continue;
        }
        if (!isOption)
        {
            if (!options->dataSet.empty())
            {
                *error = "more than one data set given ('" + options->dataSet + "' and '" +
                         argument + "')";
                return false;
            }
            options->dataSet = argument;
            // A data set named before "--scene" leaves this bit unset; one named after it sets the
            // bit.
            if (!options->scene.empty())
                options->overrides |= OVERRIDE_DATA_SET;
            continue;
        }
        using Parser = bool (*)(const std::string&, RenderOptions*, std::string*);
        // Options read by a function of their own, all with one signature so that a single loop
        // can call them. A new one goes here, and also into the table of overriding options if it
        // shall replace a scene's value.
        static const struct
        {
            const char* name;
            Parser parse;
        } valued[] = {{"--size", ParseSize},   {"--turn", ParseTurn},     {"--zoom", ParseZoom},
                      {"--slice", ParseSlice}, {"--window", ParseWindow}, {"--frames", ParseFrames},
                      {"--axis", ParseAxis}};
        const bool output =
            argument == "--render" || argument == "--movie" || argument == "--export-paraview";
        // Checked before the value is fetched, so that a misspelt option at the end of the line is
        // reported as unknown and not as lacking a value.
        const bool known = output || setting || argument == "--plot" || argument == "--scene" ||
                           std::any_of(std::begin(valued), std::end(valued),
                                       [&](const auto& v) { return argument == v.name; });
        if (!known)
        {
            *error = "unknown option '" + argument + "'";
            return false;
        }
        if (i + 1 >= arguments.size() || arguments[i + 1].empty())
        {
            *error = argument + " needs a value";
            return false;
        }
        // Advancing i here keeps the value from being read as an argument of its own. It is taken
        // whatever it starts with, so "--turn -30,10" works.
        const std::string& value = arguments[++i];
        if (argument == "--scene")
        {
            // A scene name that is not empty doubles as the mark that "--scene" was seen. This
            // works because an empty value has been refused above.
            if (!options->scene.empty())
            {
                *error = "--scene given more than once";
                return false;
            }
            options->scene = value;
            continue;
        }
        if (!options->scene.empty())
            for (const auto& o : overriding)
                if (argument == o.name)
                    options->overrides |= o.bit;
        if (output || argument == "--plot")
        {
            // The three output options share one flag and one file name, so any two of them clash,
            // while "--plot" has its own.
            bool& have = output ? haveOutput : havePlot;
            if (have)
            {
                // Must be read before the flags below are updated: at this point they still
                // describe the first output, which the message needs in order to tell a repeated
                // option from two different ones.
                const std::string first = OutputOption(*options);
                *error = output && argument != first ? OutputsTogether(first, argument)
                                                     : argument + " given more than once";
                return false;
            }
            have = true;
            (output ? options->output : options->plot) = value;
            // The old value is kept with "or" because "--plot" passes here too and must not clear
            // what an earlier "--movie" set. The same holds for the next line.
            options->movie = options->movie || argument == "--movie";
            options->paraView = options->paraView || argument == "--export-paraview";
            continue;
        }
        // Only noted here, since "--movie" may still follow; the complaint has to wait until all
        // arguments are read.
        movieOption = movieOption || argument == "--frames" || argument == "--axis";
        if (setting && !ParseSetting(*setting, value, options, error))
            return false;
        for (const auto& v : valued)
            if (argument == v.name && !v.parse(value, options, error))
                return false;
    }
    // Happens even when ParseCommandLine chose the batch path: in "--plot --render DATA" the word
    // "--render" is taken as the value of "--plot", and no output is left.
    if (!haveOutput)
    {
        *error = "--render needs the PNG file to write";
        return false;
    }
    const std::string mode = OutputOption(*options);
    // A scene can stand for the data set, so one of the two is enough.
    if (options->dataSet.empty() && options->scene.empty())
    {
        *error = mode + " needs a data set to draw";
        return false;
    }
    if (movieOption && !options->movie)
    {
        *error = "--frames and --axis are for --movie only";
        return false;
    }
    if (options->paraView && (options->sliceView || options->windowGiven))
    {
        *error = "--slice and --window are for --render only";
        return false;
    }
    return true;
}

// One pass that sorts the files by extension. A help option is noted and the pass goes on, so an
// unknown option after it still makes the call fail.
bool ParseWindowArguments(const std::vector<std::string>& arguments, CommandLine* line,
                          std::string* error)
{
    *line = CommandLine();
    bool options = true;
    for (const std::string& argument : arguments)
    {
        if (options && argument == "--")
        {
            options = false;
            continue;
        }
        if (options && (argument == "-h" || argument == "--help"))
        {
            line->help = true;
            continue;
        }
        if (options && (argument == "-v" || argument == "--verbose"))
        {
            line->verbose = true;
            continue;
        }
        if (options && argument.size() > 1 && argument[0] == '-')
        {
            *error = "unknown option '" + argument + "'";
            return false;
        }
        const bool plot = HasPlotExtension(argument);
        // The reference lets both kinds of file share the check and the assignment below. A slot
        // that is already filled means a second file of that kind.
        std::string& slot = plot ? line->plot : line->dataSet;
        if (!slot.empty())
        {
            *error =
                plot ? "more than one transfer function given" : "more than one data set given";
            return false;
        }
        slot = argument;
    }
    return true;
}

// Looks over all arguments first to choose the parser, then leaves the whole line to that one, so
// the two sets of options never mix.
bool ParseCommandLine(const std::vector<std::string>& arguments, CommandLine* line,
                      std::string* error)
{
    if (!AsksForRender(arguments))
        return ParseWindowArguments(arguments, line, error);
    *line = CommandLine();
    line->render = true;
    return ParseRenderArguments(arguments, &line->renderOptions, error);
}

namespace
{

// The usage lines of the batch options that are no settings, placed among the settings' own by
// their order (SettingRow::usageOrder).
const struct
{
    // The gaps leave room for the settings: a row with usageOrder 20 is printed between "--plot"
    // at 10 and "--size" at 30.
    int order;
    // Each text must end with a newline, as MakeUsage joins them with nothing in between.
    const char* usage;
} OTHER_OPTIONS[] = {
    {10, "  --plot FILE          transfer function (default: the grey ramp)\n"},
    {30, "  --size WxH           image size in pixels, each side 16 to the driver's limit\n"
         "                       (default 640x480, the view's default size)\n"},
    {40, "  --turn AZ,EL         degrees, -360 to 360 each, to turn the camera from its start:\n"
         "                       first AZ about the vertical axis through the volume's centre\n"
         "                       (positive moves the eye to the right, like the D key), then\n"
         "                       EL about the camera's horizontal axis (positive raises the\n"
         "                       eye, like the W key); default 0,0\n"},
    {50, "  --zoom F             0.1 to 5: the eye's distance to the centre divided by F\n"
         "                       (above 1 nearer; default 1)\n"},
    {140, "  --slice VIEW[:N]     write slice N of the axial, coronal or sagittal view instead\n"
          "                       of the 3D picture (counted from 0 at the feet, the back or\n"
          "                       the patient's right; default the middle one): one pixel a\n"
          "                       sample, grey; needs no display\n"},
    {150, "  --window W,L         the slice's grey window, width and level in the data's units\n"
          "                       (default: the 1st to the 99th percentile of the values)\n"},
    {200, "  --scene FILE         a scene (.hscene) stands for DATA and every setting: its\n"
          "                       transfer function, camera, crop, switches, colours, light\n"
          "                       and size; DATA and options given after it replace the\n"
          "                       scene's (--turn and --zoom then start from its camera)\n"},
};

// The usage text before the options' lines, and after them.
const char* const USAGE_HEAD =
    "Usage: HalcosaRendering [-v] [FILE [PLOT]]\n"
    "       HalcosaRendering --render OUT.png DATA [--plot FILE] [--planes N]\n"
    "                        [--size WxH] [--turn AZ,EL] [--zoom F] [--background R,G,B]\n"
    "                        [--light X,Y,Z] [--light-follows-view] [--specular S]\n"
    "                        [--smooth-gradients] [--jitter | --no-jitter]\n"
    "                        [--shadows [--soft-shadows] [--shadow-quality half|full]]\n"
    "                        [--slice VIEW[:N] [--window W,L]]\n"
    "                        [--orientation] [--scale-bar] [--no-outline]\n"
    "       HalcosaRendering --movie OUT DATA [--frames N] [--axis vertical|horizontal]\n"
    "                        [any option of --render]\n"
    "       HalcosaRendering --export-paraview OUT.py DATA [--plot FILE] [--planes N]\n"
    "                        [--size WxH] [--turn AZ,EL] [--zoom F] [--background R,G,B]\n"
    "       HalcosaRendering (--render OUT.png | --movie OUT | --export-paraview OUT.py)\n"
    "                        --scene FILE [options]\n"
    "  FILE  a data set to load at start: a .vt description, NIfTI (.nii, .nii.gz, .hdr),\n"
    "        NRRD (.nrrd, .nhdr), MetaImage (.mhd, .mha) or a DICOM file of a series\n"
    "  PLOT  a transfer function (.plot) to load at start\n"
    "  FILE may also be a scene (.hscene), saved with File > Save Scene...\n"
    "  -v, --verbose  print a line for every data set loaded\n"
    "  -h, --help     print this text\n"
    "Batch rendering: draws the data set DATA as the view would show it and writes the\n"
    "picture to OUT.png without any window (no display needed: it draws through EGL),\n"
    "then ends with status 0; on an error it prints it and ends with status 1 (a file\n"
    "that cannot be read or written, or no OpenGL from EGL) or 2 (a mistake in the\n"
    "command line).\n";
// Follows the last option line directly. It holds a literal %04d, so the usage has to be printed
// as plain text and never passed as a printf format.
const char* const USAGE_TAIL =
    "Batch movie: a whole turn of the view drawn as --render draws it, one frame at a\n"
    "time, written to OUT: .mp4 (H.264), .webm (VP9), .gif (animated), or .png (a\n"
    "numbered series: turn.png gives turn_0001.png, ...; a name with %04d is numbered\n"
    "through it). The first frame is the --render picture; 24 frames a second. The file\n"
    "is written whole or not at all.\n"
    "  --frames N           frames in the turn, 1 to 10000 (default 72)\n"
    "  --axis A             vertical (the eye goes round, default) or horizontal (the\n"
    "                       eye goes over the top)\n"
    "ParaView export: writes OUT.py, a script for ParaView's pvbatch that draws the view\n"
    "--render would draw (transfer function, camera, crop, background, size; not the\n"
    "light, outline or overlays) and saves OUT.png beside itself; it runs unchanged on\n"
    "several MPI ranks (mpiexec -n N pvbatch OUT.py). A NIfTI, NRRD or DICOM data set is\n"
    "also written beside it, once, as OUT.mha (MetaImage, which ParaView reads in\n"
    "parallel) at full resolution with its values, spacing and orientation. Needs no\n"
    "display and no OpenGL.\n";

// Gathers the lines of both sources as pairs of order and text, sorts them, and puts them between
// the head and the tail.
std::string MakeUsage()
{
    std::vector<std::pair<int, const char*>> lines;
    for (const auto& other : OTHER_OPTIONS)
        lines.emplace_back(other.order, other.usage);
    // A row without usage text adds no line, though its option is still accepted by the parser.
    for (const SettingRow& row : SettingsTable())
        if (row.usage)
            lines.emplace_back(row.usageOrder, row.usage);
    // Pairs compare by their number first. Equal numbers would be ordered by the addresses of the
    // texts, so each line needs a number of its own for a fixed order.
    std::sort(lines.begin(), lines.end());
    std::string text = USAGE_HEAD;
    for (const auto& line : lines)
        text += line.second;
    return text + USAGE_TAIL;
}

}  // namespace

const char* CommandLineUsage()
{
    // Built at the first call and kept until the program ends, so the returned pointer stays valid
    // and the caller must not free it.
    static const std::string usage = MakeUsage();
    return usage.c_str();
}
