// Python text split into tokens, for the tests and fuzzers of the scripts the program writes:
// comments, string literals with their prefixes, words and single-character operators, and line
// ends. Good enough for the shapes the ParaView export writes (no line continuations, no
// f-string nesting); what Python would refuse or read otherwise shows as a "broken" token.
#pragma once

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <string>
#include <vector>

namespace testutil
{

enum class PythonTokenKind
{
    Comment,   // from '#' to the end of the line
    String,    // a string literal, prefix and quotes included
    Word,      // names, keywords and numbers ('.' included, so "os.path" and "0.5" are one)
    Operator,  // any other character but blanks
    LineEnd,   // '\n', or '\r' (which Python takes as a line end too)
    Broken,    // a string literal that a line end or the text's end cuts short
};

struct PythonToken
{
    PythonTokenKind kind;
    std::string text;
};

inline bool IsWordCharacter(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.';
}

// A word that may stand before a string literal's quote: b, r, u, f, br, rb, fr, rf, any case.
inline bool IsStringPrefix(const std::string& word)
{
    std::string lower;
    for (char c : word)
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const char* prefix : {"b", "r", "u", "f", "br", "rb", "fr", "rf"})
        if (lower == prefix)
            return true;
    return false;
}

// The literal starting with the quote at text[at] (after `prefix`), ending at *end.
inline PythonToken ScanString(const std::string& text, size_t at, const std::string& prefix,
                              size_t* end)
{
    const char quote = text[at];
    const bool triple = text.compare(at, 3, std::string(3, quote)) == 0;
    const size_t open = triple ? 3 : 1;
    size_t i = at + open;
    while (i < text.size())
    {
        const char c = text[i];
        if (c == '\\')
        {
            i += 2;  // the escaped character, also in a raw literal
            continue;
        }
        if (!triple && (c == '\n' || c == '\r'))
            break;
        if (c == quote && (!triple || text.compare(i, 3, std::string(3, quote)) == 0))
        {
            *end = i + open;
            return {PythonTokenKind::String, prefix + text.substr(at, *end - at)};
        }
        ++i;
    }
    *end = std::min(i, text.size());
    return {PythonTokenKind::Broken, prefix + text.substr(at, *end - at)};
}

inline std::vector<PythonToken> PythonTokens(const std::string& text)
{
    std::vector<PythonToken> tokens;
    size_t i = 0;
    while (i < text.size())
    {
        const char c = text[i];
        size_t end = i + 1;
        if (c == ' ' || c == '\t' || c == '\f')
        {
            ++i;
            continue;
        }
        if (c == '\n' || c == '\r')
            tokens.push_back({PythonTokenKind::LineEnd, std::string(1, c)});
        else if (c == '#')
        {
            end = text.find_first_of("\r\n", i);
            end = end == std::string::npos ? text.size() : end;
            tokens.push_back({PythonTokenKind::Comment, text.substr(i, end - i)});
        }
        else if (c == '\'' || c == '"')
            tokens.push_back(ScanString(text, i, "", &end));
        else if (IsWordCharacter(c))
        {
            while (end < text.size() && IsWordCharacter(text[end]))
                ++end;
            const std::string word = text.substr(i, end - i);
            if (end < text.size() && (text[end] == '\'' || text[end] == '"') &&
                IsStringPrefix(word))
                tokens.push_back(ScanString(text, end, word, &end));
            else
                tokens.push_back({PythonTokenKind::Word, word});
        }
        else
            tokens.push_back({PythonTokenKind::Operator, std::string(1, c)});
        i = end;
    }
    return tokens;
}

// The text's token structure: each token as it is, but a comment as "#" and a string literal
// as its prefix and opening quotes ("b'"): two scripts that differ only inside comments and
// literals have the same shape.
inline std::vector<std::string> PythonShape(const std::string& text)
{
    std::vector<std::string> shape;
    for (const PythonToken& token : PythonTokens(text))
    {
        if (token.kind == PythonTokenKind::Comment)
            shape.push_back("#");
        else if (token.kind == PythonTokenKind::String)
        {
            const size_t quote = token.text.find_first_of("'\"");
            const bool triple =
                token.text.size() - quote >= 6 &&
                token.text.compare(quote, 3, std::string(3, token.text[quote])) == 0;
            shape.push_back(token.text.substr(0, quote + (triple ? 3 : 1)));
        }
        else if (token.kind == PythonTokenKind::Broken)
            shape.push_back("<broken " + token.text + ">");
        else
            shape.push_back(token.text);
    }
    return shape;
}

// True when every byte of text is printable ASCII (0x20..0x7E) or '\n'.
inline bool IsPrintableAscii(const std::string& text)
{
    for (unsigned char c : text)
        if (c != '\n' && (c < 0x20 || c > 0x7E))
            return false;
    return true;
}

}  // namespace testutil
