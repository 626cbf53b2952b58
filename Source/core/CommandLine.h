// The program's command line: the files the window opens at start, or one frame drawn into a
// file ("--render"); parsed once, before anything starts, with the arguments as the bytes they
// were given (a file name need not be UTF-8).
#pragma once

#include <string>
#include <vector>

#include "RenderOptions.h"

// "HalcosaRendering [FILE [PLOT]]": the files to open at start, a data set and a ".plot" or
// ".htf" (told apart by the extension, so the order does not matter); or "--render OUT DATA ...",
// a batch render (see ParseRenderArguments).
struct CommandLine
{
    std::string dataSet;
    std::string plot;
    // "-h" or "--help": print the usage and end.
    bool help = false;
    // "-v" or "--verbose": every successful data set load prints one line on standard output.
    bool verbose = false;
    // "--render" or "--movie" among the options (before "--") and no "-h" or "--help" there: a
    // batch render or movie (renderOptions.movie tells which), its options in renderOptions;
    // dataSet, plot, help and verbose are then left empty.
    bool render = false;
    RenderOptions renderOptions;
};

// Parses the arguments after the program's name. On an unknown option, more than one file of
// either kind or a batch render's mistake returns false with a message for the user in *error
// (print it with CommandLineUsage); *line is then unspecified.
bool ParseCommandLine(const std::vector<std::string>& arguments, CommandLine* line,
                      std::string* error);

// The window's command line alone: a "--render" is an unknown option here.
bool ParseWindowArguments(const std::vector<std::string>& arguments, CommandLine* line,
                          std::string* error);

// Parses "--render OUT DATA [--plot FILE] [--planes N] [--size WxH] [--turn AZ,EL] [--zoom F]
// [--background R,G,B] [--no-outline] ...", or the same with "--movie OUT" and also "[--frames N] [--axis
// vertical|horizontal]" (the options in any order, "--render OUT" anywhere, "-v" allowed and
// ignored). Every value is checked: whole numbers and finite numbers only, each in its range.
// False on the first mistake, with a message for the user in *error naming the option and
// the value; *options is then unspecified.
bool ParseRenderArguments(const std::vector<std::string>& arguments, RenderOptions* options,
                          std::string* error);

// The usage text printed for "--help" and after a command-line error.
const char* CommandLineUsage();
